// Number and label texts: values, counts, complex values, axis labels, tick steps, powers of
// two, name templates and index lists.

#include "core/number_text.h"
#include "core/ost_data.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ff(const char* name, float x)
{
    // Starts from a non-empty string, so a FormatFloat that wrote nothing, or appended instead of
    // replacing, would fail the comparison.
    std::string s = "unchanged";
    FormatFloat(s, name, x);
    return s;
}

struct FloatCase {
    const char* name;
    float value;
    const char* text;
};

const FloatCase kFloatCases[] = {
    { "default", 0.0f, "0" },
    { "default", -0.0f, "0" },
    { "default", 7.0f, "7" },
    { "default", -9999.0f, "-9999" },
    { "default", 0.25f, "0.25" },
    { "default", 1e-7f, "100.e-9" },
    { "default", 0.05f, "50.e-3" },
    { "default", -0.05f, "-50.e-3" },
    { "default", 0.5f, "0.5" },
    { "default", 123.25f, "123.25" },
    { "default", 2500.7f, "2501" },
    { "default", 12345.6f, "12.346e3" },
    { "default", 1e6f, "1.e6" },
    { "default", 1.5e-16f, "150.e-18" },
    { "default", 2.5e-13f, "250.e-15" },
    { "default", 3.5e16f, "35.e15" },
    { "default", 1e-20f, "1e-20" },
    { "default", 1e20f, "1e+20" },
    { "default", 1e-6f, "1.e-6" },
    { "default", 0.001f, "1.e-3" },
    { "long_default", 0.123456789f, "0.123457" },
    { "long_default", 12345.6f, "12.3456e3" },
    { "long_default", 7.0f, "7" },
    { "my long_default", 0.5f, "0.5" }, // substring test
    { "xdefaulty", 0.05f, "50.e-3" },
    // printf-style formats for one floating value
    { "%.2f", 3.14159f, "3.14" },
    { "%.2f", 7.0f, "7" }, // whole numbers are taken before the format
    { "%e", 12345.6f, "1.234560e+04" },
    { "v=%.1f mm", 0.25f, "v=0.2 mm" },
    // unusable formats show the value as "default"
    { "%s", 0.05f, "50.e-3" },
    { "%n", 0.05f, "50.e-3" },
    { "%d", 0.05f, "50.e-3" },
    { "%f %f", 0.05f, "50.e-3" },
    { "%*f", 0.05f, "50.e-3" },
    { "plain text", 0.05f, "50.e-3" },
};

TEST(NumberText, FormatFloatTable)
{
    for (const auto& c : kFloatCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        EXPECT_EQ(ff(c.name, c.value), c.text);
    }
    EXPECT_EQ(ff("default", std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(ff("default", -std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(ff("default", std::numeric_limits<float>::infinity()), "+inf");
    std::string s;
    FormatFloatDefault(s, 0.05f);
    EXPECT_EQ(s, "50.e-3");
}

struct IntCase {
    const char* name;
    std::int32_t value;
    const char* text;
};

// default keeps 999999 plain and takes an exponent for 1234567, while long_default already does so
// for 15000. The negative rows stay plain, even -50000 under long_default. With "%x" the value
// counts as 32 bits, so -1 gives eight f digits. "%d.0" first gives "5.0", then loses the zero.
const IntCase kIntCases[] = {
    { "default", 0, "0" },
    { "default", 999999, "999999" },
    { "default", 1234567, "1.234567e6" },
    { "default", 2000000000, "2.e9" },
    { "default", -50000, "-50000" },
    { "default", INT_MIN, "-2147483648" },
    { "long_default", 9999, "9999" },
    { "long_default", 15000, "15.e3" },
    { "long_default", 1500000, "1.5e6" },
    { "long_default", 1234567890, "1.235e9" },
    { "long_default", -50000, "-50000" },
    { "%05d", 42, "00042" },
    { "%x", 255, "ff" },
    { "%x", -1, "ffffffff" },
    { "%d.0", 5, "5." }, // a "." in the text: trailing zeros go
    { "%s", 42, "42" },
    { "%n", 42, "42" },
    { "%.2f", 42, "42" },
};

TEST(NumberText, FormatIntTable)
{
    for (const auto& c : kIntCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        std::string s;
        FormatInt(s, c.name, c.value);
        EXPECT_EQ(s, c.text);
    }
}

struct UIntCase {
    const char* name;
    std::uint64_t value;
    const char* text;
};

// Values are 64 bits wide, so the multiple-of-three form reaches its end inside the table: 2 *
// 10^17 is still "200.e15", 10^18 is "1e+18". "%Iu" and "%I64u" use length modifiers of the
// Microsoft C runtime and must take a full 64-bit unsigned value here.
const UIntCase kUIntCases[] = {
    { "default", 0, "0" },
    { "default", 999999, "999999" },
    { "default", 1000000, "1.e6" },
    { "default", 1234567890123ull, "1.234568e12" },
    { "default", 200000000000000000ull, "200.e15" },
    { "default", 1000000000000000000ull, "1e+18" },
    { "default", ULLONG_MAX, "1.84467e+19" },
    { "long_default", 9999, "9999" },
    { "long_default", 10000, "10.e3" },
    { "long_default", 123456789012345ull, "123.457e12" },
    { "long_default", 5000000000ull, "5.e9" },
    { "%Iu", 123, "123" },
    { "%Iu", ULLONG_MAX, "18446744073709551615" },
    { "%I64u items", 7, "7 items" },
    { "%s", 1234567, "1.234567e6" },
};

TEST(NumberText, FormatUInt64Table)
{
    for (const auto& c : kUIntCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        std::string s;
        FormatUInt64(s, c.name, c.value);
        EXPECT_EQ(s, c.text);
    }
}

TEST(NumberText, FormatComplexValueBySelector)
{
    // For 3 + 4i the selectors give, from 0 to 5: real part, imaginary part, magnitude sqrt(9 +
    // 16) = 5, phase atan2(4, 3) = 0.9273 in radians, real and imaginary part together, magnitude
    // and phase together.
    const char* expected[] = { "3", "4", "5", "0.9273", "3, 4", "5, 0.9273" };
    for (int component = 0; component < 6; ++component) {
        std::string s;
        FormatComplexValue(s, "default", component, 3.0f, 4.0f);
        EXPECT_EQ(s, expected[component]) << component;
    }
    // A selector outside 0 to 5 leaves the output string as it was instead of clearing it.
    std::string s = "kept";
    FormatComplexValue(s, "default", 6, 3.0f, 4.0f);
    EXPECT_EQ(s, "kept");
    FormatComplexValue(s, "default", -1, 3.0f, 4.0f);
    EXPECT_EQ(s, "kept");
    FormatComplexValue(s, "default", 3, -1.0f, 0.0f);
    EXPECT_EQ(s, "3.142");
}

struct AxisCase {
    float value, magnitude, step;
    const char* name;
    const char* text;
};

const AxisCase kAxisCases[] = {
    { 64.0f, 255.0f, 64.0f, "default", "64" },
    { 0.0f, 255.0f, 64.0f, "default", "0" },
    { 0.002f, 0.004f, 0.001f, "default", "2e-3" },
    { 1.0f, 1.5f, 0.5f, "default", "1.0" },
    { 2500.0f, 12000.0f, 2500.0f, "default", "2.5e3" },
    { 0.25f, 0.5f, 0.25f, "default", "0.25" },
    { 3e-7f, 5e-7f, 1e-7f, "default", "300e-9" },
    { 1e-20f, 1e-20f, 1e-21f, "default", "1e-20" },
    { 2e19f, 5e19f, 1e19f, "default", "2e+19" },
    { 64.0f, 255.0f, 64.0f, "%.1f", "64.0" },
    { 64.0f, 255.0f, 64.0f, "long_default", "64" }, // not a usable format: as "default"
    { 64.0f, 255.0f, 64.0f, "%n", "64" },
    { 64.0f, 255.0f, 64.0f, "%s", "64" },
};

TEST(NumberText, FormatAxisValueTable)
{
    for (const auto& c : kAxisCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        std::string s;
        FormatAxisValue(s, c.value, c.magnitude, c.step, c.name);
        EXPECT_EQ(s, c.text);
    }
}

TEST(NumberText, NiceSteps)
{
    // Ranges of 0..255 and 0..1023 get steps of 64 and 256, a quarter of their 256 and 1024 whole
    // values, while 0..100 gets 50. The comparison allows a few units in the last place, as 0.01
    // has no exact float.
    struct {
        float lo, hi, step;
    } const ranges[] = {
        { 0, 255, 64 },
        { 0, 100, 50 },
        { 0, 60, 20 },
        { 0, 30, 10 },
        { 2, 9, 2 },
        { 0, 1023, 256 },
        { 0, 1, 0.5f },
        { -3, 7, 5 },
        { 0, 0.05f, 0.01f },
        // a flat or empty range still gives a usable step
        { 10, 10, 5 },
        { 0, 0, 1 },
        { 5, 3, 1 },
    };
    for (const auto& r : ranges)
        EXPECT_FLOAT_EQ(NiceStepRange(r.lo, r.hi), r.step) << r.lo << ".." << r.hi;

    EXPECT_FLOAT_EQ(NiceStep(256), 64);
    EXPECT_FLOAT_EQ(NiceStep(100), 50);
    EXPECT_FLOAT_EQ(NiceStep(7), 2);
    EXPECT_FLOAT_EQ(NiceStep(0), 1);
    // 3e38 is near the largest float, about 3.4e38, and the span from -3e38 to 3e38 is beyond it,
    // so a difference taken in float would be infinite.
    EXPECT_TRUE(std::isfinite(NiceStepRange(0, 3e38f)));
    EXPECT_TRUE(std::isfinite(NiceStepRange(-3e38f, 3e38f)));

    // NiceRange moves the ends outward to multiples of the step: with step 2, 0.3 goes to 0 and
    // 9.7 to 10; with step 5, -3 goes to -5. The result for a flat 4..4 is 4, not a span of zero.
    float lo = 0, hi = 0, step = 0;
    EXPECT_FLOAT_EQ(NiceRange(0.3f, 9.7f, &lo, &hi, &step), 10);
    EXPECT_FLOAT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, 10);
    EXPECT_FLOAT_EQ(step, 2);
    EXPECT_FLOAT_EQ(NiceRange(-3, 7, &lo, &hi, &step), 10);
    EXPECT_FLOAT_EQ(lo, -5);
    EXPECT_FLOAT_EQ(step, 5);
    EXPECT_FLOAT_EQ(NiceRange(4, 4, &lo, &hi, &step), 4); // flat: no division by zero
    EXPECT_FLOAT_EQ(lo, 4);
}

TEST(NumberText, PowersOfTwo)
{
    for (int k = 0; k <= 29; ++k)
        EXPECT_EQ(IsPow2(1 << k), 1) << k;
    // Zero and negative numbers answer 0, and so does 1 << 30: the accepted powers end at 1 << 29,
    // the last one the loop above tries.
    for (std::int32_t n : { 0, -1, -4, 3, 6, 1000, 1 << 30, INT_MAX, INT_MIN, (1 << 29) + 1 })
        EXPECT_EQ(IsPow2(n), 0) << n;
}

TEST(NameTemplates, NamesAreLiteralAndTheNumberIsChecked)
{
    // One usable integer conversion takes the number; with two of them, or one such as %n, %f or
    // %*d, that text stays as written and just the names are filled in. "%%" becomes a single
    // percent sign.
    struct {
        const char* templ;
        const char* name;
        int number;
        const char* text;
    } const cases[] = {
        { "%s_p%02d", "img", 3, "img_p03" },
        { "%s_h%02d", "a%n%s%d", 1, "a%n%s%d_h01" }, // names never reach printf
        { "%s_mag", "img", 3, "img_mag" },
        { "%s_%s", "a", 1, "a_a" },
        { "%s_%d_%d", "a", 1, "a_%d_%d" }, // two conversions: names only
        { "%s%n", "a", 1, "a%n" },
        { "%s_%f", "a", 1, "a_%f" },
        { "%s_%*d", "a", 1, "a_%*d" },
        { "100%%_%s", "x", 1, "100%_x" },
        { "%s_%x", "a", 255, "a_ff" },
        { "", "a", 1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templ);
        std::string s;
        ExpandNameTemplate(s, c.templ, c.name, c.number);
        EXPECT_EQ(s, c.text);
    }
    std::string s = "x";
    ExpandNameTemplate(s, static_cast<const char*>(nullptr), "a", 1);
    EXPECT_EQ(s, "");
}

TEST(NameTemplates, XyAndRgb)
{
    std::string s;
    ExpandNameTemplateXy(s, "%x_vs_%y_%d", "t", "amp", 5);
    EXPECT_EQ(s, "t_vs_amp_5");
    ExpandNameTemplateXy(s, "%x%02x", "a", "b", 255); // "%02x" is the number in hex
    EXPECT_EQ(s, "aff");
    ExpandNameTemplateXy(s, "%x_%y", "%y", "q", 0); // a name is not searched again
    EXPECT_EQ(s, "%y_q");

    // The three names are written into templ itself while %03d is left there, so the number can be
    // filled in anew on a later call.
    std::string templ = "%r+%g+%b%03d";
    ExpandNameTemplateRgb(s, templ, "red", "grn", "blu", 7);
    EXPECT_EQ(s, "red+grn+blu007");
    EXPECT_EQ(templ, "red+grn+blu%03d"); // the caller's template changes
}

TEST(NameTemplates, StrFormsChangeTheCallersTemplate)
{
    std::string templ = "%s_p%02d";
    std::string s;
    ExpandNameTemplateStr(s, templ, "img", 3);
    EXPECT_EQ(s, "img_p03");
    EXPECT_EQ(templ, "img_p%02d");
    // The first call has already replaced %s in templ, so the name "other" finds no place and the
    // new number alone shows.
    ExpandNameTemplateStr(s, templ, "other", 4);
    EXPECT_EQ(s, "img_p04");

    templ = "%x-%y";
    ExpandNameTemplateXyStr(s, templ, "a", "b", 1);
    EXPECT_EQ(s, "a-b");
    EXPECT_EQ(templ, "a-b");
}

TEST(NameTemplates, FromTheStringTable)
{
    std::string s = "x";
    // The lookup is shared state that outlives the call, so the test starts and ends by clearing
    // it. Without a lookup a template id expands to nothing and the old "x" goes.
    qv::SetStringResourceLookup(nullptr);
    ExpandNameTemplate(s, 100u, "n", 2);
    EXPECT_EQ(s, "");
    // Ids other than 100 and 101 give an empty template, which is what 70000 meets below. The
    // unsigned literals select the overload that takes an id.
    qv::SetStringResourceLookup([](unsigned id) {
        return id == 100 ? std::string("%s_r%d") : id == 101 ? std::string("%x_%y") : std::string();
    });
    ExpandNameTemplate(s, 100u, "n", 2);
    EXPECT_EQ(s, "n_r2");
    ExpandNameTemplateXy(s, 101u, "a", "b", 2);
    EXPECT_EQ(s, "a_b");
    ExpandNameTemplate(s, 70000u, "n", 2);
    EXPECT_EQ(s, "");
    qv::SetStringResourceLookup(nullptr);
}

struct ListCase {
    const char* list;
    std::int64_t limit;
    std::int64_t count;
    std::vector<int> indices; // what the reader yields (when count > 0)
};

// A dash steps from one number to the next in either direction and the shared number is not
// repeated: "2-7-4" gives 2 to 7, six indices, then 6, 5, 4, nine in all. An index must be below
// limit, so "1,3-5" counts 4 with limit 6 and 0 with limit 5. One bad item makes the whole list
// count 0, while blanks and a trailing comma are ignored.
const ListCase kListCases[] = {
    { "1,3-5", 6, 4, { 1, 3, 4, 5 } },
    { "1,3-5", 5, 0, {} },
    { "1,a", 10, 0, {} },
    { "5-3", 10, 3, { 5, 4, 3 } },
    { "4-2,0", 6, 4, { 4, 3, 2, 0 } },
    { "5-3,1", 6, 4, { 5, 4, 3, 1 } },
    { "5-3,1", 5, 0, {} },
    { "2-7-4", 8, 9, { 2, 3, 4, 5, 6, 7, 6, 5, 4 } },
    { "9 - 0", 10, 10, { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 } },
    { "1-0,0-1", 2, 4, { 1, 0, 0, 1 } },
    { "", 10, 0, {} },
    { " 2 , 7 - 9 ", 10, 4, { 2, 7, 8, 9 } },
    { "1,2,", 10, 2, { 1, 2 } },
    { "0-9", 10, 10, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
    { "0-10", 10, 0, {} },
    { "1-3-5", 10, 5, { 1, 2, 3, 4, 5 } },
    { "3-3,4", 10, 2, { 3, 4 } },
    { "0,0", 1, 2, { 0, 0 } },
    { "7", 8, 1, { 7 } },
    { "1;2", 10, 0, {} },
    { "99999999999999999999", 10, 0, {} },
};

TEST(IndexLists, CountAndRead)
{
    for (const auto& c : kListCases) {
        SCOPED_TRACE(c.list);
        const std::int64_t n = CountIndexList(c.list, c.limit);
        EXPECT_EQ(n, c.count);
        // The reader gets no limit and no count, so the caller must take just n values; a refused
        // list has n = 0 and is not read.
        IndexListReader reader(c.list);
        std::vector<int> got;
        for (std::int64_t i = 0; i < n; ++i)
            got.push_back(reader.Next());
        if (n > 0) {
            EXPECT_EQ(got, c.indices);
        }
    }
    EXPECT_EQ(CountIndexList(nullptr, 10), 0);
}

// The script takes the first number of an item by itself and each further part without its start.
// For "4-2" that is a[4:5], then a[3:1:-1], giving 4, 3, 2. Downward to 0 the stop must be None,
// as -1 would mean the last row.
TEST(IndexLists, ReaderTakesTheRowsNumpySlicingTakes)
{
    // Every list of the table that counts: its rows of an array of limit rows, against
    // NumPy's slices of the same rows ("a-b" is a:b+1 upward, a:b-1:-1 downward).
    std::string script = "import numpy as np\n"
                         "def rows(text, limit):\n"
                         "    a = np.arange(limit)\n"
                         "    parts = []\n"
                         "    for item in text.replace(' ', '').split(','):\n"
                         "        if not item: continue\n"
                         "        n = [int(x) if x else 0 for x in item.split('-')]\n"
                         "        parts.append(a[n[0]:n[0] + 1])\n"
                         "        for p, q in zip(n, n[1:]):\n"
                         "            down = a[p - 1:(q - 1 if q else None):-1]\n"
                         "            parts.append(a[p + 1:q + 1] if q >= p else down)\n"
                         "    return np.concatenate(parts)\n";
    // Keeps the order of the print calls, so the nth output line belongs to the nth case.
    std::vector<const ListCase*> used;
    for (const auto& c : kListCases)
        if (c.count > 0) {
            used.push_back(&c);
            script += "print(*rows('" + std::string(c.list) + "', " + std::to_string(c.limit)
                + "))\n";
        }
    const qv::test::PeerResult r = qv::test::runPython(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    for (const ListCase* c : used) {
        SCOPED_TRACE(c->list);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        std::vector<int> numpy;
        for (int v = 0; values >> v;)
            numpy.push_back(v);
        ASSERT_EQ(CountIndexList(c->list, c->limit), std::int64_t(numpy.size()));
        IndexListReader reader(c->list);
        std::vector<int> got;
        for (std::size_t i = 0; i < numpy.size(); ++i)
            got.push_back(reader.Next());
        EXPECT_EQ(got, numpy);
    }
}

TEST(IndexLists, NoLimit)
{
    EXPECT_EQ(CountIndexListNoLimit("1,3-5"), 4);
    EXPECT_EQ(CountIndexListNoLimit("1000,3"), 2);
    EXPECT_EQ(CountIndexListNoLimit("1,x"), 0);
    // numbers saturate at 2^31 - 1, so the count cannot overflow
    EXPECT_EQ(CountIndexListNoLimit("0-99999999999"), 2147483648LL);
    // The upper bound is cut to 2147483647 here too, so the range holds two indices and Next does
    // not wrap.
    IndexListReader reader("2147483646-99999999999");
    EXPECT_EQ(reader.Next(), 2147483646);
    EXPECT_EQ(reader.Next(), 2147483647);
}

TEST(NumberText, ArrayFormsUseTheArraysFormat)
{
    // A new array formats as "default" does. Cut to 32 bits, the 5000000000 below would show as
    // 705032704.
    COstData d;
    std::string s;
    d.FormatValue(s, 0.05f);
    EXPECT_EQ(s, "50.e-3");
    d.FormatCount(s, 1234567);
    EXPECT_EQ(s, "1.234567e6");
    d.FormatCount(s, 5000000000LL); // beyond 32 bits: not cut to the low bits
    EXPECT_EQ(s, "5.e9");
    d.FormatComplex(s, 2, 3.0f, 4.0f);
    EXPECT_EQ(s, "5");
    d.SetNumberFormat("long_default");
    d.FormatValue(s, 0.123456789f);
    EXPECT_EQ(s, "0.123457");
    d.FormatCount(s, 15000);
    EXPECT_EQ(s, "15.e3");
    // The %n makes the format unusable, so the value falls back to the default text.
    d.SetNumberFormat("%.1f%n");
    d.FormatValue(s, 0.05f);
    EXPECT_EQ(s, "50.e-3");
}

} // namespace
