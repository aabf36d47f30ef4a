// Flip, fill and strip along one axis, and the strip by radius.

#include "arrayops/frame/flip_fill_strip.h"
#include "arrayops/frame/worker_frame.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

using namespace qv::test;

namespace {

// A one-element array for the workers' index and value arguments. A complex type needs two numbers
// in v, the real and the imaginary part.
COstData Scalar(ElementType type, std::vector<double> v)
{
    COstData a;
    Fill(a, type, { 1, 1, 1, 1, 1, 1 }, v);
    return a;
}

} // namespace

TEST(Flip, ReversesAlongEachAxisAndTwiceRestores)
{
    COstData s;
    // Three rows along y of two elements along x: 0 1, 2 3, 4 5. FlipY reverses the order of the
    // rows, FlipX the order within each row.
    Fill(s, qv::kTypeI2, { 2, 3, 1, 1, 1, 1 }, Iota(6));
    COstData y;
    EXPECT_EQ(FlipY(y, s), 0);
    EXPECT_EQ(Values(y), (std::vector<double> { 4, 5, 2, 3, 0, 1 }));
    COstData x, xx;
    EXPECT_EQ(FlipX(x, s), 0);
    EXPECT_EQ(Values(x), (std::vector<double> { 1, 0, 3, 2, 5, 4 }));
    EXPECT_EQ(FlipX(xx, x), 0);
    EXPECT_EQ(Values(xx), Iota(6));
    COstData t; // size 1: a copy
    EXPECT_EQ(FlipT(t, s), 0);
    EXPECT_EQ(Values(t), Iota(6));
}

TEST(Flip, FailedAllocationReturnsOneWithTrace)
{
    qv::test::RecordingHostScope host;
    COstData huge, d;
    // 2^40 * 2^30 = 2^70 elements do not fit a 64-bit count. The request must end as out of memory
    // and not wrap round to a small size.
    huge.SetTypeRes(qv::kTypeR8, 1ull << 40, 1ull << 30, 1, 1, 1, 1);
    eval_err_message.clear();
    EXPECT_EQ(FlipX(d, huge), 1);
    EXPECT_EQ(eval_err_message, "out of memory");
    // One failure adds two history entries, the label and then a line number. The number is only
    // required to be positive, so edits to the worker's source do not break the test.
    ASSERT_EQ(host->history.size(), 2u);
    EXPECT_EQ(host->history[0], "error caught: FlipX:");
    EXPECT_GT(std::stoi(host->history[1]), 0);
    COstData untyped;
    EXPECT_EQ(FlipZ(d, untyped), 1);
    EXPECT_EQ(eval_err_message, "invalid data type");
    // The second failure appends after the first pair, so its label is entry 2.
    EXPECT_EQ(host->history[2], "error caught: FlipZ:");
}

TEST(Fill, OverwritesTheRangeWithTheConvertedValue)
{
    COstData s;
    Fill(s, qv::kTypeI4, { 5, 2, 1, 1, 1, 1 }, Iota(10));
    COstData d;
    // The range includes both ends and applies to every line along x. 9.7 becomes 9 in the integer
    // array, and the last 9 of the second row is its own source value, not a filled one.
    FillX(d, s, Scalar(qv::kTypeR4, { 9.7 }), 1, 3);
    EXPECT_EQ(Values(d), (std::vector<double> { 0, 9, 9, 9, 4, 5, 9, 9, 9, 9 }));
    COstData one;
    // Equal ends fill a single element per line, here positions 2 and 7.
    FillX(one, s, Scalar(qv::kTypeI4, { -1 }), 2, 2);
    EXPECT_EQ(Values(one), (std::vector<double> { 0, 1, -1, 3, 4, 5, 6, -1, 8, 9 }));
    COstData rows;
    FillY(rows, s, Scalar(qv::kTypeComplexR4, { 7, 3 }), 1, 1); // complex into real: real part
    EXPECT_EQ(Values(rows), (std::vector<double> { 0, 1, 2, 3, 4, 7, 7, 7, 7, 7 }));
    COstData cx, cs;
    Fill(cs, qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 1, 1, 2, 2 });
    FillX(cx, cs, Scalar(qv::kTypeR4, { 5 }), 0, 0); // real into complex: imaginary 0
    EXPECT_EQ(Values(cx), (std::vector<double> { 5, 0, 2, 2 }));
}

TEST(Fill, RangeBeyondTheSizeThrows)
{
    COstData s, d;
    Fill(s, qv::kTypeR4, { 5, 1, 1, 4, 1, 1 });
    const COstData v = Scalar(qv::kTypeR4, { 1 });
    try {
        // Size 4 allows indices 0 to 3, so an inclusive end of 4 is one too many.
        FillT(d, s, v, 0, 4);
        FAIL();
    } catch (const char* t) {
        EXPECT_STREQ(t, "fill index > resolution");
    }
    try {
        // The start 5 is also beyond the x size, so the expected text shows that reversed ends are
        // reported ahead of the size.
        FillX(d, s, v, 5, 1);
        FAIL();
    } catch (const char* t) {
        EXPECT_STREQ(t, "invalid fill range");
    }
}

TEST(Strip, KeepsTheRangeInEitherOrderAndRefusesBeyondTheSize)
{
    qv::test::RecordingHostScope host;
    COstData s, d;
    Fill(s, qv::kTypeR4, { 5, 1, 1, 1, 1, 1 }, Iota(5, 10));
    // The ends come as 3 and 1.9; the second is cut to 1 and the two are put in order, so 1 to 3
    // is kept and the rest becomes -1.
    EXPECT_EQ(StripX(d, s, Scalar(qv::kTypeI4, { 3 }), Scalar(qv::kTypeR4, { 1.9 }),
                  Scalar(qv::kTypeR4, { -1 })),
        0);
    EXPECT_EQ(Values(d), (std::vector<double> { -1, 11, 12, 13, -1 }));
    COstData bad;
    eval_err_message.clear();
    // The upper end is inclusive, so 5 is already outside an axis of length 5.
    EXPECT_EQ(StripX(bad, s, Scalar(qv::kTypeI4, { 0 }), Scalar(qv::kTypeI4, { 5 }),
                  Scalar(qv::kTypeR4, { 0 })),
        1);
    EXPECT_EQ(eval_err_message, "index > resolution");
    EXPECT_EQ(bad.GetBuffer(), nullptr);
    ASSERT_EQ(host->history.size(), 2u);
    EXPECT_EQ(host->history[0], "error caught: StripX:");
    // a negative index arrives as a huge one and fails the range test
    EXPECT_EQ(StripZ(bad, s, Scalar(qv::kTypeI4, { -1 }), Scalar(qv::kTypeI4, { 0 }),
                  Scalar(qv::kTypeR4, { 0 })),
        1);
}

TEST(Strip, ByRadiusInThePlaneAndTheVolume)
{
    struct Case {
        bool volume;
        Shape shape;
        double i, j;
        int kept;
    };
    // Distances are measured from the middle of the plane or volume, (n - 1) / 2 on each axis. For
    // 4 x 4 that is 1.5: the middle four lie at about 0.71, within 1, and the next nearest at
    // about 1.58. Unlike StripX, the radii are not put in order when i > j.
    const Case cases[] = {
        { false, { 5, 5, 1, 1, 1, 1 }, 0, 1, 5 }, // centre and its four neighbours
        { false, { 4, 4, 1, 1, 1, 1 }, 0, 1, 4 }, // centre between elements: sqrt(0.5)
        { false, { 5, 5, 1, 1, 1, 1 }, 2, 1, 0 }, // i > j fills everything
        { true, { 3, 3, 3, 1, 1, 1 }, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        COstData s, d;
        const std::uint64_t count = c.shape[0] * c.shape[1] * c.shape[2];
        // The values start at 1 and the fill value is 0, so counting the non-zero results counts
        // the kept elements.
        Fill(s, qv::kTypeR4, c.shape, Iota(count, 1));
        const COstData i = Scalar(qv::kTypeR4, { c.i }), j = Scalar(qv::kTypeR4, { c.j });
        const COstData v = Scalar(qv::kTypeR4, { 0 });
        EXPECT_EQ(c.volume ? StripS(d, s, i, j, v) : StripR(d, s, i, j, v), 0);
        int kept = 0;
        for (double x : Values(d))
            kept += x != 0;
        EXPECT_EQ(kept, c.kept) << c.shape[0];
    }
    // the kept elements of the 4 x 4 plane are the middle four, on every plane of a stack
    COstData s, d;
    Fill(s, qv::kTypeI2, { 4, 4, 2, 1, 1, 1 }, Iota(32, 1));
    StripR(
        d, s, Scalar(qv::kTypeI2, { 0 }), Scalar(qv::kTypeI2, { 1 }), Scalar(qv::kTypeI2, { 0 }));
    const std::vector<double> v = Values(d);
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 16; ++k) {
            // In a row length of 4, positions 5, 6, 9 and 10 are columns 1 and 2 of rows 1 and 2.
            // The source starts at 1, so position 5 of the second plane must still hold 16 + 5 + 1
            // = 22.
            const bool middle = (k == 5 || k == 6 || k == 9 || k == 10);
            EXPECT_EQ(v[p * 16 + k], middle ? p * 16 + k + 1 : 0) << p << " " << k;
        }
}
