// The checked formats: what is accepted, what is refused, and that accepted formats give
// what printf gives for a value of the argument's own type.

#include "core/format_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using qv::ConversionClass;

namespace {

struct ClassCase {
    const char* format;
    int integers; // CountConversions with the integer class (-1 refused)
    int floatings; // ... with the floating class
};

// -1 means the whole format is refused, 0 that it holds no conversion; "%d %d" is counted as 2 and
// left to the caller to judge. A width or precision of 100 is refused, and so is a "*", which
// would take an extra argument.
const ClassCase kClassCases[] = {
    { "%d", 1, -1 },
    { "%5.2f", -1, 1 },
    { "value %g units", -1, 1 },
    { "%-+ #08.3e", -1, 1 },
    { "100%% %x", 1, -1 },
    { "no conversion", 0, 0 },
    { "%%", 0, 0 },
    { "%d %d", 2, -1 },
    { "%Iu", 1, -1 },
    { "%I64d", 1, -1 },
    { "%lld", 1, -1 },
    { "%hhx", 1, -1 },
    { "%Lf", -1, 1 },
    { "%lf", -1, 1 },
    // hostile or unusable
    { "%n", -1, -1 },
    { "%d%n", -1, -1 },
    { "%s", -1, -1 },
    { "%c", -1, -1 },
    { "%p", -1, -1 },
    { "%*d", -1, -1 },
    { "%.*f", -1, -1 },
    { "%1$d", -1, -1 },
    { "%", -1, -1 },
    { "abc%", -1, -1 },
    { "%5", -1, -1 },
    { "%100d", -1, -1 },
    { "%.100f", -1, -1 },
    { "%99999999999999999999d", -1, -1 },
    { "%5%", -1, -1 },
    { "%ls", -1, -1 },
};

TEST(CheckedFormat, ClassifiesConversions)
{
    for (const auto& c : kClassCases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(qv::CountConversions(c.format, ConversionClass::Integer), c.integers);
        EXPECT_EQ(qv::CountConversions(c.format, ConversionClass::Floating), c.floatings);
    }
    // The count must match exactly, one unless given: "plain" has none and is refused as well.
    EXPECT_TRUE(qv::IsFormatAllowed("%.2f", ConversionClass::Floating));
    EXPECT_FALSE(qv::IsFormatAllowed("%.2f %f", ConversionClass::Floating));
    EXPECT_TRUE(qv::IsFormatAllowed("%.2f %f", ConversionClass::Floating, 2));
    EXPECT_FALSE(qv::IsFormatAllowed("plain", ConversionClass::Floating));
}

TEST(CheckedFormat, RefusedFormatsGiveNothing)
{
    EXPECT_FALSE(qv::FormatCheckedDouble("%s", 1.0));
    EXPECT_FALSE(qv::FormatCheckedDouble("%n", 1.0));
    EXPECT_FALSE(qv::FormatCheckedDouble("%d", 1.0));
    EXPECT_FALSE(qv::FormatCheckedInt("%f", 1));
    EXPECT_FALSE(qv::FormatCheckedInt("%d %d", 1));
    EXPECT_FALSE(qv::FormatCheckedInt("plain", 1));
    EXPECT_FALSE(qv::FormatCheckedInt("%*d", 1));
}

TEST(CheckedFormat, AcceptedFormatsMatchPrintf)
{
    EXPECT_EQ(*qv::FormatCheckedDouble("%.2f", 3.14159), "3.14");
    EXPECT_EQ(*qv::FormatCheckedDouble("x=%8.3e!", 12345.678), "x=1.235e+04!");
    EXPECT_EQ(*qv::FormatCheckedDouble("%#.0f", 3.0), "3.");
    EXPECT_EQ(*qv::FormatCheckedDouble("%+g%%", 0.5), "+0.5%");
    EXPECT_EQ(*qv::FormatCheckedDouble("%Lf", 1.5), "1.500000");
    EXPECT_EQ(*qv::FormatCheckedInt("%05d", -42, 32), "-0042");
    EXPECT_EQ(*qv::FormatCheckedInt("%x", -1, 32), "ffffffff");
    // The last argument is the width in bits the value is cut to: -1 is 65535 in 16 bits and
    // ffffffff in 32.
    EXPECT_EQ(*qv::FormatCheckedInt("%u", -1, 16), "65535");
    EXPECT_EQ(*qv::FormatCheckedInt("%#o", 8, 32), "010");
    EXPECT_EQ(*qv::FormatCheckedInt("%#d", 8, 32), "8"); // '#' has no meaning for d: dropped
    // Cut to a char, 300 would print as 44 (300 - 256).
    EXPECT_EQ(*qv::FormatCheckedInt("%hhd", 300, 32), "300"); // length modifiers are ignored
    EXPECT_EQ(*qv::FormatCheckedUInt("%Iu", ULLONG_MAX), "18446744073709551615");
    // The argument's own signedness decides, not the letter: with %d, ULLONG_MAX still prints
    // unsigned instead of as -1.
    EXPECT_EQ(*qv::FormatCheckedUInt("%d", ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(*qv::FormatCheckedInt("%d", INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(*qv::FormatCheckedInts("%d-%03d", { qv::IntArg::Signed(7), qv::IntArg::Signed(9) }),
        "7-009");
    // No conversion and an empty argument list match, so the text comes back with "%%" reduced to
    // one sign.
    EXPECT_EQ(*qv::FormatCheckedInts("50%% done", {}), "50% done");
}

TEST(CheckedFormat, WideFieldsStayBounded)
{
    // The width 99 is a minimum and adds no padding here: 1e300 has 301 digits before the point,
    // then come the point and 99 decimals, 401 characters in all.
    const auto s = qv::FormatCheckedDouble("%99.99f", 1e300);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 301u + 1u + 99u);
}

} // namespace
