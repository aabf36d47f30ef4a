// Text number files from numpy.savetxt: both per-line layouts, complex pairs, numbers that
// single precision would change, a last number without a following character, bad words.

#include "tests/fileio/fileio_test_util.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace qv::test {
namespace {

class TextFiles : public FileioTest {
protected:
    COpen textPanel(int type, const char* x, const char* y, const char* z, int perLine)
    {
        COpen o = panel(type, { x, y, z, "1", "1", "1" });
        o.perline = perLine;
        return o;
    }
    void writeText(const std::string& name, const std::string& text)
    {
        writeFileBytes(file(name), text.data(), text.size());
    }
};

TEST_F(TextFiles, SmallLayoutsPlaceEachNumber)
{
    writeText("small.txt", "1.5,2.5\n3.5,4.5\n");
    struct Case {
        int perLine;
        std::vector<double> expected; // memory order (x fastest)
    } cases[] = {
        { 0, { 1.5, 2.5, 3.5, 4.5 } },
        { 1, { 1.5, 3.5, 2.5, 4.5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perLine);
        COstData* a = load(4, textPanel(kTypeR4, "2", "2", "1", c.perLine), file("small.txt"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(values(*a), c.expected);
        space.DelData(a);
    }
}

TEST_F(TextFiles, SavetxtInBothLayoutsKeepsIntegersAndDoubles)
{
    // 4 x 3 x 2 values that single precision would round: int32 and uint32 extremes and
    // doubles with 17 significant digits. "1 x line": rows of x; "1 y line": per plane, rows
    // of the y values of each x. The last number has no character after it.
    python(R"(
import sys, numpy as np
out = sys.argv[1]
z, y, x = np.indices((2, 3, 4))
cases = {
    'i4': ((x * 1000003 + y * 16777217 - z * 2147483647).clip(-2147483648, 2147483647), '%d'),
    'n4': ((4294967295 - x * 16777217 - y * 3 - z * 65536), '%d'),
    'r8': ((x + 0.1) * 1.0000000000000002 + y * 1e-12 - z * 3.3e100, '%.17g'),
}
for name, (v, fmt) in cases.items():
    v = np.asarray(v)
    for layout, rows in (('x', v.reshape(-1, 4)), ('y', np.concatenate([p.T for p in v]))):
        path = '%s/%s_%s.txt' % (out, name, layout)
        np.savetxt(path, rows, fmt=fmt)
        text = open(path).read().rstrip('\n')
        open(path, 'w').write(text)
    v.astype(np.float64).tofile('%s/%s.f8' % (out, name))
)");
    struct Case {
        const char* name;
        int type;
    } cases[] = { { "i4", kTypeI4 }, { "n4", kTypeN4 }, { "r8", kTypeR8 } };
    for (const Case& c : cases) {
        const std::vector<double> truth = readDoubles(file(std::string(c.name) + ".f8"));
        for (int perLine = 0; perLine < 2; ++perLine) {
            SCOPED_TRACE(std::string(c.name) + (perLine ? " 1 y line" : " 1 x line"));
            const std::string path = file(std::string(c.name) + (perLine ? "_y.txt" : "_x.txt"));
            COstData* a = load(4, textPanel(c.type, "4", "3", "2", perLine), path);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(values(*a), truth);
            space.DelData(a);
        }
    }
}

TEST_F(TextFiles, ComplexPairsInTheYLineLayout)
{
    // Complex r8 values of a 3 x 2 plane: per x a row of (re, im) for each y, comma-separated.
    python(R"(
import sys, numpy as np
out = sys.argv[1]
y, x = np.indices((2, 3))
v = (x * 1.25 - 2) + 1j * (y * 0.5 + x * 10 + 0.75)
rows = np.array([[f for yy in range(2) for f in (v[yy, xx].real, v[yy, xx].imag)] for xx in range(3)])
np.savetxt(out + '/complex.txt', rows, fmt='%.17g', delimiter=',')
np.stack([v.real, v.imag], axis=-1).astype(np.float64).tofile(out + '/complex.f8')
)");
    COstData* a = load(4, textPanel(kTypeComplexR8, "3", "2", "1", 1), file("complex.txt"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(values(*a), readDoubles(file("complex.f8")));
}

// Numbers at the edges of the double range read as a correctly rounded parse gives them: +-inf
// beyond it, a signed 0 below it, 5,000 digits to the nearest double; an r4 array takes the
// float rounding and an i4 array its conversion of inf (0).
TEST_F(TextFiles, NumbersBeyondTheRangeAreInfiniteAndBelowItZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    writeText("edges.txt", "1e400,-1e309,1e-400,-1e-400\n" + std::string(5000, '9') + ".,0."
            + std::string(4996, '0') + "7," + halfway + "," + halfway + std::string(4900, '0')
            + "1\n");
    COstData* a = load(4, textPanel(kTypeR8, "4", "2", "1", 0), file("edges.txt"));
    ASSERT_NE(a, nullptr);
    const std::vector<double> got = values(*a);
    const std::vector<double> want
        = { inf, -inf, 0.0, -0.0, inf, 0.0, 1.0, 1.0000000000000002220446049250313 };
    EXPECT_EQ(got, want);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << i;
    space.DelData(a);
    COstData* f = load(4, textPanel(kTypeR4, "4", "2", "1", 0), file("edges.txt"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(values(*f), (std::vector<double> { inf, -inf, 0, 0, inf, 0, 1, 1 }));
    space.DelData(f);
}

TEST_F(TextFiles, TooFewNumbersOrAWordFailAndLeaveNoArray)
{
    writeText("few.txt", "1 2 3");
    writeText("word.txt", "1 2 x 4");
    for (const char* name : { "few.txt", "word.txt" }) {
        SCOPED_TRACE(name);
        OpenFileInfo record;
        EXPECT_EQ(load(4, textPanel(kTypeR4, "2", "2", "1", 0), file(name), &record), nullptr);
        EXPECT_EQ(record.status, "read failed");
        EXPECT_EQ(space.GetCount(), 0);
    }
    // A text file's header names the whole path when the file is missing.
    COpen o = textPanel(kTypeR4, "2", "2", "1", 0);
    OpenFileInfo record;
    record.path = file("absent.txt");
    HeaderContext context { o, 4 };
    EXPECT_EQ(ReadTextHeader(context, record), 0);
    EXPECT_EQ(context.status, "can't open file '" + file("absent.txt") + "' for reading");
}

TEST_F(TextFiles, HeaderTakesFourSizesAndThePerLineText)
{
    COpen o = panel(kTypeI2, { "3", "4", "5", "6", "7", "8" }, { "1", "2", "3", "4", "5", "6" }, "9");
    o.perline = 1;
    writeText("h.txt", "1");
    OpenFileInfo record;
    record.path = file("h.txt");
    HeaderContext context { o, 4 };
    ASSERT_EQ(ReadTextHeader(context, record), 1);
    EXPECT_STREQ(record.per_line, "1 y line");
    EXPECT_EQ(record.desc.GetRes(3), 6u);
    EXPECT_EQ(record.desc.GetRes(4), 1u);
    EXPECT_EQ(record.desc.GetRes(5), 1u);
    EXPECT_EQ(record.skip_t, 4);
    EXPECT_EQ(record.skip_u, 0);
    EXPECT_EQ(record.offset, 9);
    EXPECT_EQ(record.baseline_count, -1);
}

} // namespace
} // namespace qv::test
