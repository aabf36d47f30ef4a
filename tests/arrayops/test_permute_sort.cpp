// Permute, squeeze and line sorting.

#include "arrayops/frame/permute_sort.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace qv::test;

TEST(Permute, IdentityCopiesAndSwapTransposes)
{
    COstData s;
    Fill(s, qv::kTypeR4, { 3, 2, 1, 1, 1, 1 }, Iota(6, 1));
    // Entry k names the source axis that becomes destination axis k.
    const std::int32_t identity[6] = { 0, 1, 2, 3, 4, 5 };
    const std::int32_t swap[6] = { 1, 0, 2, 3, 4, 5 };
    COstData same, d;
    Permute(same, s, identity);
    EXPECT_EQ(Values(same), Iota(6, 1));
    Permute(d, s, swap);
    EXPECT_EQ(d.GetType(), qv::kTypeR4);
    EXPECT_EQ(ShapeOf(d), (Shape { 2, 3, 1, 1, 1, 1 }));
    // The source rows are (1 2 3) and (4 5 6); the destination reads them column by column.
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 4, 2, 5, 3, 6 }));
    // a rotation of x, y, z: destination axes (z, x, y)
    COstData c, r;
    Fill(c, qv::kTypeI2, { 2, 3, 4, 1, 1, 1 }, Iota(24));
    const std::int32_t zxy[6] = { 2, 0, 1, 3, 4, 5 };
    Permute(r, c, zxy);
    EXPECT_EQ(ShapeOf(r), (Shape { 4, 2, 3, 1, 1, 1 }));
    // Each source value equals its own offset, so the value tells where an element came from. For
    // x 1, y 0, z 2 the result index is (0*2 + 1)*4 + 2 = 6 and the value there is (2*3 + 0)*2 + 1
    // = 13.
    const std::vector<double> v = Values(r);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            for (int z = 0; z < 4; ++z)
                ASSERT_EQ(v[(y * 2 + x) * 4 + z], (z * 3 + y) * 2 + x);
}

TEST(Permute, RepeatedAxisIsRefusedWithTrace)
{
    qv::test::RecordingHostScope host;
    COstData s, d;
    Fill(s, qv::kTypeR4, { 3, 2, 1, 1, 1, 1 });
    // Axis 0 is named twice and axis 1 is missing, so this is no permutation.
    const std::int32_t twice[6] = { 0, 0, 2, 3, 4, 5 };
    try {
        Permute(d, s, twice);
        FAIL();
    } catch (const char* t) {
        EXPECT_STREQ(t, "invalid direction");
    }
    // The trace must be the first message the host receives; at() throws if nothing was recorded.
    EXPECT_EQ(host->history.at(0), "error caught: Permute:");
    COstData square, sd; // equal sizes do not let a repeated axis through either
    // With sizes 3 and 2 the repeated axis would give 9 elements instead of 6, which a count could
    // catch. Here both counts are 9, so the axes themselves must be checked.
    Fill(square, qv::kTypeR4, { 3, 3, 1, 1, 1, 1 });
    EXPECT_THROW(Permute(sd, square, twice), const char*);
}

TEST(Squeeze, MovesLongAxesDown)
{
    // Axes of size 1 move to the end while the longer ones keep their order: 1,3,1,4,1,2 becomes
    // 3,4,2,1,1,1.
    const std::pair<Shape, Shape> cases[] = {
        { { 1, 1, 1, 7, 1, 1 }, { 7, 1, 1, 1, 1, 1 } },
        { { 5, 1, 3, 1, 1, 1 }, { 5, 3, 1, 1, 1, 1 } },
        { { 4, 4, 1, 1, 1, 1 }, { 4, 4, 1, 1, 1, 1 } },
        { { 1, 3, 1, 4, 1, 2 }, { 3, 4, 2, 1, 1, 1 } },
    };
    for (const auto& [from, to] : cases) {
        COstData a;
        a.SetTypeRes(qv::kTypeR4, from[0], from[1], from[2], from[3], from[4], from[5]);
        Squeeze(a);
        EXPECT_EQ(ShapeOf(a), to);
    }
}

TEST(SortLines, AscendingPerLineInTheTypesOrder)
{
    COstData s, d;
    // Lines run along y, so the two lines are 3,1,2 (x 0) and 6,5,4 (x 1). Each is sorted on its
    // own and the results interleave as 1,4,2,5,3,6.
    Fill(s, qv::kTypeR4, { 2, 3, 1, 1, 1, 1 }, { 3, 6, 1, 5, 2, 4 });
    // The destination is given its type, sizes and memory before SortLines is called.
    d.CopyTypeRes(s);
    d.AllocateOrThrow();
    SortLines(d, s);
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 4, 2, 5, 3, 6 }));
    COstData u, ud;
    // Read as a signed byte, 200 would be -56 and come first.
    Fill(u, qv::kTypeN1, { 1, 2, 1, 1, 1, 1 }, { 200, 10 });
    ud.CopyTypeRes(u);
    ud.AllocateOrThrow();
    SortLines(ud, u);
    EXPECT_EQ(Values(ud), (std::vector<double> { 10, 200 }));
    COstData i, id;
    // Read as an unsigned byte, -1 would be 255 and stay last.
    Fill(i, qv::kTypeI1, { 1, 2, 1, 1, 1, 1 }, { 1, -1 });
    id.CopyTypeRes(i);
    id.AllocateOrThrow();
    SortLines(id, i);
    EXPECT_EQ(Values(id), (std::vector<double> { -1, 1 }));
    COstData c, cd; // complex: by the real part, whole elements kept
    Fill(c, qv::kTypeComplexR8, { 1, 3, 1, 1, 1, 1 }, { 3, 30, 1, 10, 2, 20 });
    cd.CopyTypeRes(c);
    cd.AllocateOrThrow();
    SortLines(cd, c);
    EXPECT_EQ(Values(cd), (std::vector<double> { 1, 10, 2, 20, 3, 30 }));
}

TEST(SortLines, NaNsGoLastWithoutBreakingTheSort)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v;
    // The multiplier 37 scatters the numbers, and they repeat after 101 steps, so the line also
    // holds duplicates. With NaNs present a plain < is no valid ordering for std::sort.
    for (int k = 0; k < 200; ++k)
        v.push_back(k % 7 == 0 ? nan : double((k * 37) % 101));
    COstData s, d;
    Fill(s, qv::kTypeR4, { 1, 200, 1, 1, 1, 1 }, v);
    d.CopyTypeRes(s);
    d.AllocateOrThrow();
    SortLines(d, s);
    const std::vector<double> got = Values(d);
    int nans = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::isnan(got[k])) {
            ++nans;
            continue;
        }
        EXPECT_EQ(nans, 0) << "number after a NaN at " << k;
        // Once the check above holds, no NaN has been seen yet, so the previous element is a
        // number and can be compared.
        if (k > 0) {
            EXPECT_LE(got[k - 1], got[k]);
        }
    }
    // k = 0, 7, ..., 196 gives 196 / 7 + 1 = 29, so no NaN was lost or duplicated.
    EXPECT_EQ(nans, 29);
}

// Sorts one line of raw values of type T along y (stride nx) and returns the line's bits.
template <class V>
std::vector<V> sortedLine(ElementType type, const std::vector<V>& line, std::uint64_t nx = 1)
{
    const std::uint64_t ny = line.size();
    COstData s, d;
    Fill(s, type, { nx, ny, 1, 1, 1, 1 });
    // Raw values are written through V*, so V must match the element type exactly. Going through
    // doubles would round the largest 64-bit integers.
    V* in = static_cast<V*>(s.GetBuffer());
    // The line sits in the last x column and the other columns are zeros. With nx 3, line[1] is at
    // 1*3 + 2 = 5, so neighbours on the line are 3 elements apart.
    for (std::uint64_t y = 0; y < ny; ++y)
        for (std::uint64_t x = 0; x < nx; ++x)
            in[y * nx + x] = x == nx - 1 ? line[y] : V(0);
    d.CopyTypeRes(s);
    d.AllocateOrThrow();
    SortLines(d, s);
    std::vector<V> out(ny);
    for (std::uint64_t y = 0; y < ny; ++y)
        out[y] = static_cast<const V*>(d.GetBuffer())[y * nx + nx - 1];
    return out;
}

// Comparing bytes tells +0 from -0 and lets a NaN equal itself, both unlike ==. The sizes are
// compared first so that memcmp never reads past the shorter vector.
template <class V> bool sameBits(const std::vector<V>& a, const std::vector<V>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(V)) == 0;
}

TEST(SortLines, SignedZerosInfinitiesAndExtremesKeepTheirBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        std::vector<float> in, out;
    };
    // No line holds equal values with different bits, so each has just one right answer, whatever
    // the sorting method.
    const Case cases[] = {
        { { 2.5f }, { 2.5f } },
        { { -0.0f, 3.0f, -2.0f }, { -2.0f, -0.0f, 3.0f } },
        { { 0.0f, -tiny, tiny }, { -tiny, 0.0f, tiny } },
        { { inf, nan, -inf, -1e30f, 1e30f }, { -inf, -1e30f, 1e30f, inf, nan } },
        { { -nan, 1.0f, -nan }, { 1.0f, -nan, -nan } },
    };
    for (const Case& c : cases)
        for (std::uint64_t nx : { 1, 3 }) // contiguous lines and lines along a strided axis
            EXPECT_TRUE(sameBits(sortedLine(qv::kTypeR4, c.in, nx), c.out))
                << "case " << &c - cases << " nx " << nx;
    const double dinf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(sameBits(sortedLine(qv::kTypeR8, std::vector<double> { 1.0, -0.0, -dinf, -1e300 }),
        std::vector<double> { -dinf, -1e300, -0.0, 1.0 }));
    using L = std::numeric_limits<std::int64_t>;
    // The extremes catch a comparison by subtraction, since max - (-1) overflows. Plain equality
    // is enough here because equal integers have equal bits.
    EXPECT_EQ(sortedLine(qv::kTypeI8, std::vector<std::int64_t> { L::max(), -1, L::min(), 0 }),
        (std::vector<std::int64_t> { L::min(), -1, 0, L::max() }));
    EXPECT_EQ(sortedLine(qv::kTypeN2, std::vector<std::uint16_t> { 65535, 256, 255, 0 }),
        (std::vector<std::uint16_t> { 0, 255, 256, 65535 }));
}

// Lines whose equal values differ in their bits (+0 beside -0, NaNs of both signs) keep the
// order of a comparison sort on the same line.
TEST(SortLines, TiesOfDifferentBitsSortAsTheComparisonSortDoes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> line;
    for (int k = 0; k < 300; ++k) {
        // The index (k * 7) % 5 cycles through 0, 2, 4, 1, 3, so zeros and NaNs of both signs are
        // spread along the whole line.
        const float pool[] = { 0.0f, -0.0f, nan, -nan, float(k % 13) - 6.0f };
        line.push_back(pool[(k * 7) % 5]);
    }
    std::vector<float> expected = line;
    // The order treats all NaNs as equal and +0 as equal to -0, and std::sort is not stable, so
    // where ties land depends on its algorithm. The expected bits can therefore only come from
    // running it on the same line.
    std::sort(expected.begin(), expected.end(),
        [](float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
    EXPECT_TRUE(sameBits(sortedLine(qv::kTypeR4, line), expected));
}

// Lines of every length around the register widths of the short-line sort and past its limit,
// with repeated values, both signs, infinities and one +0 (no -0): the bits std::sort gives.
TEST(SortLines, LinesOfEveryShortLengthSortLikeTheComparisonSort)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::uint32_t state = 12345;
    for (std::size_t n : { 1, 2, 15, 16, 17, 31, 33, 64, 100, 128, 129, 255, 256, 257, 300 }) {
        std::vector<float> line(n);
        for (std::size_t k = 0; k < n; ++k) {
            // The unsigned product wraps modulo 2^32, and the fixed start value gives the same
            // lines on every run.
            state = state * 1664525u + 1013904223u;
            // The top 10 bits give 0 to 1023, shifted to -512 to 511. Only 1024 values are
            // possible, which brings repeats, and an integer 0 becomes +0, never -0.
            line[k] = float(int(state >> 22) - 512) * 0.37f;
        }
        line[n / 2] = 0.0f;
        // For n 1 or 2 the last element is also line[n / 2], so the infinities would overwrite the
        // zero. In longer lines each starts at the end opposite to where it belongs.
        if (n > 2) {
            line[0] = inf;
            line[n - 1] = -inf;
        }
        std::vector<float> expected = line;
        // Without NaNs the plain < is a valid order, and equal values share their bits, so the
        // sorted line is unique.
        std::sort(expected.begin(), expected.end());
        for (std::uint64_t nx : { 1, 2 })
            EXPECT_TRUE(sameBits(sortedLine(qv::kTypeR4, line, nx), expected))
                << "n " << n << " nx " << nx;
    }
}
