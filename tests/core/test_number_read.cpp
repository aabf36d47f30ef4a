// Numbers read from text: the correctly rounded double at any length, +-inf beyond the range,
// a zero of the number's sign below it, and the float rounding of the same.

#include "core/number_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string Repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

TEST(NumberRead, EdgesOfTheDoubleRange)
{
    const struct {
        std::string text;
        double value;
    } cases[] = {
        { "1e400", kInf },
        { "-1e309", -kInf },
        { "+1e309", kInf },
        { "1.8e308", kInf },
        { "1.7976931348623157e308", 1.7976931348623157e308 },
        { "1e-400", 0.0 },
        { "-1e-400", -0.0 },
        { "4.9406564584124654e-324", 4.9406564584124654e-324 },
        { "2e-324", 0.0 }, // below half the smallest subnormal
        { "0.000001e-320", 0.0 },
        { "100000e303", 1e308 },
        { "0.0001e312", 1e308 },
        { "0.0001e313", kInf },
        { "1e99999999999999999999", kInf },
        { "1e-99999999999999999999", 0.0 },
        { "0e999999", 0.0 },
        { "inf", kInf },
        { "-Infinity", -kInf },
        { ".5", 0.5 },
        { "5.", 5.0 },
        // 5,000 digits: beyond the range, below it, and 1 + 2^-53 (exactly halfway, to even)
        // pushed above the half by a digit far out.
        { Repeat('9', 5000) + ".", kInf },
        { "0." + Repeat('0', 4996) + "7", 0.0 },
        { "1.00000000000000011102230246251565404236316680908203125", 1.0 },
        { "1.00000000000000011102230246251565404236316680908203125" + Repeat('0', 4900) + "1",
            1.0000000000000002220446049250313 },
        { "1" + Repeat('0', 300) + "." + Repeat('0', 4690), 1e300 },
    };
    for (const auto& c : cases) {
        double got = 12345;
        ASSERT_TRUE(qv::ParseReal(c.text, got)) << c.text.substr(0, 60);
        EXPECT_EQ(got, c.value) << c.text.substr(0, 60);
        EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.text.substr(0, 60);
        EXPECT_EQ(qv::ReadRealPrefix(c.text).length, c.text.size()) << c.text.substr(0, 60);
    }
    double nan = 0;
    ASSERT_TRUE(qv::ParseReal(" nan ", nan));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(NumberRead, FloatsRoundBeyondTheirRangeToInfinity)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {
        { "1e39", std::numeric_limits<float>::infinity() },
        { "-1e39", -std::numeric_limits<float>::infinity() },
        { "3.4028234663852886e38", std::numeric_limits<float>::max() },
        // Below the midpoint above the largest float rounds down, the midpoint up (read in
        // double precision first, so within half a double's step of it counts as it).
        { "3.40282356e38", std::numeric_limits<float>::max() },
        { "340282356779733661637539395458142568448", std::numeric_limits<float>::infinity() },
        { "1e-46", 0.0f },
        { "-1e-46", -0.0f },
        { "1e400", std::numeric_limits<float>::infinity() },
    };
    for (const auto& c : cases) {
        float got = 7;
        ASSERT_TRUE(qv::ParseReal(c.text, got)) << c.text;
        EXPECT_EQ(got, c.value) << c.text;
        EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.text;
    }
}

TEST(NumberRead, OnlyWholeNumbersParse)
{
    for (const char* text : { "", " ", "+", "-", "e5", ".", "1e", "--1", "+-1", "1.5x", "1,5",
             "0x10", "1 2", "nanx" }) {
        double got = 3;
        EXPECT_FALSE(qv::ParseReal(text, got)) << text;
        EXPECT_EQ(got, 3.0) << text;
    }
    double got = 0;
    EXPECT_TRUE(qv::ParseReal("\t-2.5e1 \n", got));
    EXPECT_EQ(got, -25.0);
    // A prefix: the number and how far it went.
    const qv::RealRead r = qv::ReadRealPrefix("1e400, 1");
    EXPECT_EQ(r.length, 5u);
    EXPECT_EQ(r.value, kInf);
    EXPECT_EQ(qv::ReadRealPrefix("x1").length, 0u);
}

} // namespace

namespace {

// The field scans: blanks first, the number at the start, the rest ignored; integers beyond
// the int range saturate instead of wrapping.
TEST(NumberRead, FieldScansTakeTheLeadingNumber)
{
    const struct {
        const char* text;
        bool read;
        int value;
        std::size_t used;
    } ints[] = {
        { " 42 x", true, 42, 3 },
        { "-7", true, -7, 2 },
        { "+3", true, 3, 2 },
        { "99999999999999999999", true, 2147483647, 20 },
        { "-99999999999999999999", true, -2147483647 - 1, 21 },
        { "2147483648", true, 2147483647, 10 },
        { "-2147483648", true, -2147483647 - 1, 11 },
        { "x1", false, 5, 0 },
        { "-", false, 5, 0 },
        { "", false, 5, 0 },
    };
    for (const auto& c : ints) {
        int v = 5;
        std::size_t used = 0;
        EXPECT_EQ(qv::ScanInt(c.text, v, &used), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        if (c.read) {
            EXPECT_EQ(used, c.used) << c.text;
        }
    }
    const struct {
        const char* text;
        bool read;
        std::uint64_t value;
    } counts[] = {
        { " 42 x", true, 42 },
        { "+3", true, 3 },
        { "4294967295", true, 4294967295u },
        { "4294967296", true, 4294967295u },
        { "99999999999999999999999", true, 4294967295u },
        { "-1", false, 5 },
        { "x1", false, 5 },
        { "", false, 5 },
    };
    for (const auto& c : counts) {
        std::uint64_t v = 5;
        EXPECT_EQ(qv::ScanUnsigned(c.text, v, 4294967295u), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    std::uint64_t big = 0;
    EXPECT_TRUE(qv::ScanUnsigned("18446744073709551616", big, UINT64_MAX));
    EXPECT_EQ(big, UINT64_MAX);
    EXPECT_TRUE(qv::ScanUnsigned("18446744073709551615", big, UINT64_MAX));
    EXPECT_EQ(big, UINT64_MAX);
    EXPECT_TRUE(qv::ScanUnsigned("18446744073709551614", big, UINT64_MAX));
    EXPECT_EQ(big, UINT64_MAX - 1);
    float f = 5;
    EXPECT_TRUE(qv::ScanReal("  2.5e1mm", f));
    EXPECT_EQ(f, 25.0f);
    EXPECT_TRUE(qv::ScanReal("1e400", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(qv::ScanReal("-1e-400", f));
    EXPECT_TRUE(f == 0.0f && std::signbit(f));
    f = 5;
    EXPECT_FALSE(qv::ScanReal("mm", f));
    EXPECT_EQ(f, 5.0f);
}

} // namespace
