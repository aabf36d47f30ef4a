// Complex builders and PrintF with its format check.

#include "arrayops/frame/complex_print.h"
#include "arrayops/frame/print_format.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace qv::test;

TEST(CExp, CosAndSinOfTheRealPart)
{
    // This is pi / 2 rounded to float. The expected values use the float overloads of cos and sin
    // on the same number, so exact equality holds although cos(half) is not quite 0.
    const float half = float(std::atan(1.0) * 2);
    COstData s, d;
    Fill(s, qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 0, half });
    CExp(d, s);
    EXPECT_EQ(d.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(
        Values(d), (std::vector<double> { 1, 0, double(std::cos(half)), double(std::sin(half)) }));
    struct Case {
        ElementType from, to;
    };
    // Integer input gives single precision and double input stays double. For the complex source
    // the 5 is the imaginary part, so using it would change the result from cos 0 = 1, sin 0 = 0.
    for (const Case c :
        { Case { qv::kTypeI2, qv::kTypeComplexR4 }, Case { qv::kTypeR8, qv::kTypeComplexR8 },
            Case { qv::kTypeComplexR4, qv::kTypeComplexR4 } }) {
        COstData a, b;
        Fill(a, c.from, { 1, 1, 1, 1, 1, 1 }, { 0, 5 });
        CExp(b, a);
        EXPECT_EQ(b.GetType(), c.to);
        EXPECT_EQ(Values(b), (std::vector<double> { 1, 0 })); // the imaginary part is not used
    }
}

TEST(MakeIq, RealPartsBroadcastAndTyped)
{
    COstData i, q, d;
    Fill(i, qv::kTypeR4, { 4, 4, 1, 1, 1, 1 }, Iota(16));
    Fill(q, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 2 });
    // The single q element is repeated for each of the 16 i elements.
    MakeIq(d, i, q);
    EXPECT_EQ(d.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(ShapeOf(d), (Shape { 4, 4, 1, 1, 1, 1 }));
    const std::vector<double> v = Values(d);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(v[2 * k], k);
        EXPECT_EQ(v[2 * k + 1], 2);
    }
    COstData a, b, ab;
    Fill(a, qv::kTypeI2, { 2, 1, 1, 1, 1, 1 }, { 1, 2 });
    Fill(b, qv::kTypeComplexI4, { 1, 2, 1, 1, 1, 1 }, { 3, 9, 4, 9 });
    // Neither operand has the full shape: a runs along x and b along y, and together they give 2
    // by 2. Only the real parts 3 and 4 of b are taken; the 9s must not appear.
    MakeIq(ab, a, b);
    EXPECT_EQ(ab.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(Values(ab), (std::vector<double> { 1, 3, 2, 3, 1, 4, 2, 4 }));
    COstData r8, r8d;
    Fill(r8, qv::kTypeR8, { 1, 1, 1, 1, 1, 1 }, { 1 });
    // One double operand, here the second, is enough to make the result double.
    MakeIq(r8d, a, r8);
    EXPECT_EQ(r8d.GetType(), qv::kTypeComplexR8);
}

TEST(PolarToIq, MagnitudeAndPhase)
{
    const double pi = 4 * std::atan(1.0);
    COstData m, p, d;
    Fill(m, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 2 });
    Fill(p, qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 0, pi });
    PolarToIq(d, m, p);
    const std::vector<double> v = Values(d);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], -2);
    // pi is not exact in single precision, so its sine leaves a small remainder, while the cosine
    // still rounds to -1.
    EXPECT_NEAR(v[3], 0, 1e-6);
}

TEST(PrintF, DefaultNotationRealAndComplex)
{
    qv::test::RecordingHostScope host;
    COstData r;
    Fill(r, qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 1.5, 2 });
    PrintF("", r);
    // In the default notation each real value is followed by a comma and a space, the last one
    // included, and the line ends once.
    EXPECT_EQ(host->historyLog(), "1.5, 2, \r\n");
    // The log accumulates, so it is emptied before the next print.
    host->history.clear();
    COstData c;
    Fill(c, qv::kTypeComplexR4, { 1, 1, 1, 1, 1, 1 }, { 1, -1 });
    PrintF("", c);
    EXPECT_EQ(host->historyLog(), "(1,-1) \r\n");
    host->history.clear();
    COstData i1;
    Fill(i1, qv::kTypeI1, { 1, 1, 1, 1, 1, 1 }, { 65 });
    PrintF("", i1);
    // A one-byte integer is printed as the number 65, not as the character A.
    EXPECT_EQ(host->historyLog(), "65, \r\n");
}

TEST(PrintF, FloatingFormatsAndEmptyArrays)
{
    qv::test::RecordingHostScope host;
    COstData v;
    Fill(v, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 3.14159 });
    PrintF("%10.2f", v);
    EXPECT_EQ(host->historyLog(), "      3.14\r\n");
    host->history.clear();
    COstData c;
    Fill(c, qv::kTypeComplexR8, { 2, 1, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    // A complex element fills two conversions, real then imaginary, and the format is repeated for
    // each element; %% takes no value.
    PrintF("%g%%%+g ", c);
    EXPECT_EQ(host->historyLog(), "1%+2 3%+4 \r\n");
    host->history.clear();
    COstData empty;
    Fill(empty, qv::kTypeR4, { 0, 1, 1, 1, 1, 1 });
    // With no elements nothing is sent to the host, not even the line end.
    PrintF("%f", empty);
    PrintF("", empty);
    EXPECT_TRUE(host->history.empty());
}

TEST(PrintF, TextFormatIsBoundedByTheArray)
{
    qv::test::RecordingHostScope host;
    COstData bytes; // no zero byte inside: the text ends with the array
    Fill(bytes, qv::kTypeN1, { 3, 1, 1, 1, 1, 1 }, { 'a', 'b', 'c' });
    PrintF("<%s>", bytes);
    EXPECT_EQ(host->historyLog(), "<abc>\r\n");
    host->history.clear();
    COstData zero;
    Fill(zero, qv::kTypeN1, { 4, 1, 1, 1, 1, 1 }, { 'h', 'i', 0, 'x' });
    PrintF("%-4s|", zero);
    // The text stops at the zero byte, so x is left out, and -4 pads hi to four characters on the
    // right.
    EXPECT_EQ(host->historyLog(), "hi  |\r\n");
    host->history.clear();
    COstData wide; // a text longer than the line buffer is cut
    Fill(wide, qv::kTypeN1, { 300, 1, 1, 1, 1, 1 }, std::vector<double>(300, 'z'));
    PrintF("%s", wide);
    EXPECT_EQ(host->history.at(0).size(), 126u);
}

TEST(PrintF, RefusedFormatsThrowWithTrace)
{
    qv::test::RecordingHostScope host;
    COstData v;
    Fill(v, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    // Among these are conversions that do not suit a float, more conversions than an element has
    // parts, a width taken from an additional argument, a positional argument and an unfinished
    // conversion. Passed on to a printf call, several would read arguments that were never
    // supplied.
    for (const char* bad :
        { "%n", "%d", "%s%s", "%s %f", "%f %f %f", "%*f", "%1$f", "%", "%p", "%999f" }) {
        // Emptied for each format, so that entry 0 checked below belongs to this call.
        host->history.clear();
        try {
            PrintF(bad, v);
            ADD_FAILURE() << bad;
        } catch (const char* t) {
            EXPECT_STREQ(t, "invalid print format") << bad;
        }
        ASSERT_FALSE(host->history.empty()) << bad;
        EXPECT_EQ(host->history[0], "error caught: PrintF:") << bad;
    }
}

TEST(PrintFormat, TextCheck)
{
    EXPECT_TRUE(qv::HasTextConversion("a %s b"));
    // %% is consumed as a literal percent sign, which leaves the s as plain text.
    EXPECT_FALSE(qv::HasTextConversion("100%%s"));
    // The width 5 puts three spaces before ab, after the one already in the format.
    EXPECT_EQ(qv::FormatCheckedText("100%% %5s", "ab"), std::optional<std::string>("100%    ab"));
    EXPECT_EQ(qv::FormatCheckedText("%.1s", "ab"), std::optional<std::string>("a"));
    // A refusal is an empty optional, distinct from an empty string: the + flag does not go with
    // %s, and a format without a conversion has no place for the text.
    EXPECT_FALSE(qv::FormatCheckedText("%+s", "ab"));
    EXPECT_FALSE(qv::FormatCheckedText("no conversion", "ab"));
}
