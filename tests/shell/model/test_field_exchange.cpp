// The exchange of a form's number fields without a form: what reads as a whole number or a
// number, the messages that name the field, the stop at the first refused field, the quiet
// reads while typing, and the bound of a value a step cannot use.

#include "shell/model/field_exchange.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace qv {
namespace {

// Reading a field returns whether the text was taken and writes the target only then. The cases
// cover both halves of that rule, with blanks allowed around the number but not inside it.
TEST(FieldExchange, WholeNumbersAreSignAndDigitsInTheMembersRange)
{
    struct Case {
        const char* text;
        bool reads;
        long long value;
    };
    // The limits are tested on both sides: 2147483647 is INT_MAX and reads, while 2147483648 is
    // one more and must be refused, not wrapped to a negative number or cut to the limit.
    for (const Case& c : { Case { "0", true, 0 }, Case { " 7 ", true, 7 }, Case { "\t-5", true, -5 },
             Case { "+12", true, 12 }, Case { "2147483647", true, INT_MAX }, Case { "-2147483648", true, INT_MIN },
             Case { "2147483648", false, 0 }, Case { "-2147483649", false, 0 }, Case { "99999999999", false, 0 },
             Case { "", false, 0 }, Case { " ", false, 0 }, Case { "-", false, 0 }, Case { "+", false, 0 },
             Case { "1e3", false, 0 }, Case { "2.5", false, 0 }, Case { "3,5", false, 0 }, Case { "0x10", false, 0 },
             Case { "1 2", false, 0 }, Case { "--1", false, 0 }, Case { "7a", false, 0 } }) {
        // No case reads as 42, so a refused text that still wrote to the target would be noticed.
        int v = 42;
        EXPECT_EQ(ReadWholeField(c.text, v), c.reads) << c.text;
        EXPECT_EQ(v, c.reads ? c.value : 42) << c.text;
    }
    // The range follows the type of the target. 18446744073709551615 is 2^64 - 1, the largest
    // value that fits; one more is refused. "-5" is refused too, not wrapped round to 2^64 - 5,
    // but "-0" is a plain zero and replaces the earlier maximum.
    std::uint64_t size = 5;
    EXPECT_TRUE(ReadWholeField("18446744073709551615", size));
    EXPECT_EQ(size, UINT64_MAX);
    EXPECT_FALSE(ReadWholeField("18446744073709551616", size));
    EXPECT_FALSE(ReadWholeField("-5", size));
    EXPECT_TRUE(ReadWholeField("-0", size));
    EXPECT_EQ(size, 0u);
}

TEST(FieldExchange, NumbersAreOneFiniteRealInTheFloatRange)
{
    struct Case {
        const char* text;
        bool reads;
        float value;
    };
    // 1e39 would fit a double but lies above FLT_MAX, about 3.4e38, so it is refused; 1e400 is
    // beyond even a double. Too small is not an error: 1e-50 reads as 0. Spellings that strtod
    // would take, such as "nan", "inf" and "0x1p3", are refused.
    for (const Case& c : { Case { "-0.5", true, -0.5f }, Case { ".5", true, 0.5f }, Case { "5.", true, 5.0f },
             Case { "0.192", true, 0.192f }, Case { "1e-3", true, 0.001f }, Case { "2.5e+2", true, 250.0f },
             Case { "1E3", true, 1000.0f }, Case { " 7 ", true, 7.0f }, Case { "3.4028234e38", true, FLT_MAX },
             Case { "1e-50", true, 0.0f }, Case { "1e39", false, 0 }, Case { "-1e39", false, 0 },
             Case { "1e400", false, 0 }, Case { "nan", false, 0 }, Case { "inf", false, 0 }, Case { "-", false, 0 },
             Case { "", false, 0 }, Case { "3,5", false, 0 }, Case { "1e", false, 0 }, Case { ".", false, 0 },
             Case { "1.5x", false, 0 }, Case { "0x1p3", false, 0 } }) {
        float v = 42;
        EXPECT_EQ(ReadNumberField(c.text, v), c.reads) << c.text;
        // The comparison is exact, so "0.192" has to give the very float that the literal 0.192f
        // gives.
        EXPECT_EQ(v, c.reads ? c.value : 42.0f) << c.text;
    }
}

// Any int written in decimal with blanks around reads back; anything after it is refused. Any
// finite float written with 9 significant digits reads back exactly.
TEST(FieldExchange, WrittenValuesReadBack)
{
    // A fixed seed makes a failure repeatable, and each message prints it.
    const unsigned seed = 117;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> ints(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> blanks(0, 3);
    // Without arguments the distribution covers all 32-bit values, so the floats below come from
    // arbitrary bit patterns, tiny and huge ones included.
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 5000; ++i) {
        const int v = ints(rng);
        const std::string text = std::string(std::size_t(blanks(rng)), ' ') + std::to_string(v)
            + std::string(std::size_t(blanks(rng)), ' ');
        int read = 0;
        ASSERT_TRUE(ReadWholeField(text, read)) << text << " seed " << seed;
        ASSERT_EQ(read, v) << text << " seed " << seed;
        // The added "e" is what forces the refusal. A lone "5" behind "12" without blanks would
        // read as 125, while "125e" and "12  5e" are both no whole number.
        ASSERT_FALSE(ReadWholeField(text + "5e", read)) << text << " seed " << seed;

        float f = 0;
        std::uint32_t b = bits(rng);
        std::memcpy(&f, &b, sizeof f);
        // Patterns with all exponent bits set are infinities or NaN. They print as words, which
        // the reader refuses, so they are left out.
        if (!std::isfinite(f))
            continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.9g ", double(f));
        // Starts at 1 so that a float of 0 has to be written to pass.
        float back = 1;
        ASSERT_TRUE(ReadNumberField(buf, back)) << buf << " seed " << seed;
        ASSERT_EQ(back, f) << buf << " seed " << seed;
        ASSERT_FALSE(ReadNumberField(std::string(buf) + ",", back)) << buf << " seed " << seed;
    }
}

TEST(FieldExchange, StopsAtTheFirstRefusedFieldWithItsMessage)
{
    int a = 1, b = 2;
    float c = 3;
    FieldExchange x;
    EXPECT_TRUE(x.Whole("x res", "8", a));
    EXPECT_FALSE(x.Number("frequency", "1e39", c));
    // "9" would read well on its own, so b staying 2 shows that the earlier refusal blocks it.
    EXPECT_FALSE(x.Whole("y res", "9", b)); // after the refusal: passed over
    EXPECT_TRUE(x.Failed());
    EXPECT_EQ(x.Message(), "frequency: enter a number");
    // Fields are counted from 0 in call order: "x res" is 0, "frequency" is 1.
    EXPECT_EQ(x.FailedField(), 1);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3.0f);

    // A refusal lasts as long as its exchange, so the next message needs a new one.
    FieldExchange y;
    EXPECT_FALSE(y.Whole("x res", "3,5", a));
    EXPECT_EQ(y.Message(), "x res: enter a whole number");

    // While typing nothing is refused: what reads is taken, the rest stays.
    FieldExchange quiet(true);
    // The return value still tells that the text did not read, but no failure is kept, so the next
    // field is read. The 8 in a comes from the first exchange.
    EXPECT_FALSE(quiet.Whole("x res", "1e", a));
    EXPECT_TRUE(quiet.Whole("y res", "4", b));
    EXPECT_FALSE(quiet.Failed());
    EXPECT_EQ(quiet.Message(), "");
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 4);
}

TEST(FieldExchange, AStepRefusesValuesThatAreNotPositiveAndFinite)
{
    // NaN compares false with everything, so a check written only as "refuse if value <= 0" would
    // let it pass. Negative zero equals zero and is refused with it.
    for (double bad : { 0.0, -0.0, -1e-30, -5.0, double(NAN), double(INFINITY), -double(INFINITY) })
        EXPECT_EQ(PositiveFieldCheck("fov x", bad), "set: fov x > 0") << bad;
    for (double good : { 1e-30, 0.5, 60.0, double(FLT_MAX) })
        EXPECT_EQ(PositiveFieldCheck("frequency", good), "") << good;
}

} // namespace
} // namespace qv
