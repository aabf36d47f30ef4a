// Moving region-of-interest point lists.

#include "core/ost_data.h"
#include "core/roi_shift.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// A "complex n8" point list of nx x ny x nz elements.
class RoiPoints : public ::testing::Test {
protected:
    // Needs room for all of p, so p.size() may not exceed nx * ny * nz; elements past p are not
    // written here. A failed ASSERT_NE returns from this helper only, not from the calling test.
    void make(const Points& p, std::uint64_t nx, std::uint64_t ny = 1, std::uint64_t nz = 1)
    {
        data.SetTypeRes(qv::kTypeComplexN8, nx, ny, nz, 1, 1, 1);
        ASSERT_NE(data.Allocate(), nullptr);
        auto* e = static_cast<std::uint64_t*>(data.GetBuffer());
        for (std::size_t i = 0; i < p.size(); ++i) {
            e[2 * i] = p[i].first;
            e[2 * i + 1] = p[i].second;
        }
    }
    // n must not exceed the number of elements allocated by make.
    Points read(std::size_t n) const
    {
        Points p;
        const auto* e = static_cast<const std::uint64_t*>(data.GetBuffer());
        for (std::size_t i = 0; i < n; ++i)
            p.emplace_back(e[2 * i], e[2 * i + 1]);
        return p;
    }
    // GoogleTest builds a new fixture for each test, so no points or modified mark carry over.
    COstData data;
};

TEST_F(RoiPoints, MovesAllPointsOrNone)
{
    const Points start = { { 2, 5 }, { 4, 1 }, { 7, 7 } };
    make(start, 3);

    ShiftRoiPoints(&data, -3, 0, 10, 8); // the point at x = 2 would leave
    EXPECT_EQ(read(3), start);
    // A refused move must not mark the array as modified either.
    EXPECT_EQ(data.IsModified(), 0);

    ShiftRoiPoints(&data, 3, 0, 10, 8); // 7 + 3 reaches the width
    ShiftRoiPoints(&data, 0, -2, 10, 8); // y = 1 would go below 0
    ShiftRoiPoints(&data, 0, 1, 10, 8); // y = 7 + 1 reaches the height
    EXPECT_EQ(read(3), start);
    EXPECT_EQ(data.IsModified(), 0);

    // Both limits are just met: x = 7 + 2 is 9 in a width of 10, and y = 1 - 1 is 0.
    ShiftRoiPoints(&data, 2, -1, 10, 8);
    EXPECT_EQ(read(3), (Points { { 4, 4 }, { 6, 0 }, { 9, 6 } }));
    EXPECT_EQ(data.IsModified(), 1);

    // Starts from the points already moved, whose smallest x is now 4.
    ShiftRoiPoints(&data, -4, 0, 10, 8); // exactly to the left edge
    EXPECT_EQ(read(3), (Points { { 0, 4 }, { 2, 0 }, { 5, 6 } }));
}

TEST_F(RoiPoints, ExtremeStepsAreRefusedWithoutOverflow)
{
    const Points start = { { 2, 5 } };
    make(start, 1);
    // INT64_MIN has no positive counterpart in 64 bits, so a bounds test that negates the step
    // would overflow.
    ShiftRoiPoints(&data, INT64_MIN, 0, 10, 8);
    ShiftRoiPoints(&data, INT64_MAX, 0, 10, 8);
    // The result, 2^63 + 4, is beyond INT64_MAX, so the coordinates have to be handled as
    // unsigned. That x is still 2 afterwards shows that both earlier steps were refused.
    ShiftRoiPoints(&data, 0, INT64_MAX, UINT64_MAX, UINT64_MAX); // 5 + (2^63 - 1) fits
    EXPECT_EQ(read(1), (Points { { 2, 5 + std::uint64_t(INT64_MAX) } }));
}

TEST_F(RoiPoints, OnlyTheFirstPlaneIsAPointList)
{
    // Eight elements as 2 x 2 x 2: the first four are the points, and a 9 counted among them would
    // refuse the move in a 6 x 6 area.
    make({ { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 9, 9 }, { 9, 9 }, { 9, 9 }, { 9, 9 } }, 2, 2,
        2);
    ShiftRoiPoints(&data, 1, 1, 6, 6); // the second plane's 9s would be outside
    EXPECT_EQ(read(8),
        (Points {
            { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 9, 9 }, { 9, 9 }, { 9, 9 }, { 9, 9 } }));
}

TEST(RoiPointsOtherTypes, FloatPairsAndEmptyArrays)
{
    COstData d;
    d.SetTypeRes(qv::kTypeComplexR4, 2, 1, 1, 1, 1, 1);
    ASSERT_NE(d.Allocate(), nullptr);
    auto* f = static_cast<float*>(d.GetBuffer());
    f[0] = 2.0f;
    f[1] = 3.0f;
    f[2] = 4.0f;
    f[3] = 0.0f;
    // The step is added in the array's own component type: (2, 3) and (4, 0) become (3, 5) and (5,
    // 2).
    ShiftRoiPoints(&d, 1, 2, 10, 10);
    EXPECT_EQ(f[0], 3.0f);
    EXPECT_EQ(f[1], 5.0f);
    EXPECT_EQ(f[2], 5.0f);
    EXPECT_EQ(f[3], 2.0f);

    COstData none;
    // An array without type or buffer is left alone and stays unmodified; a null array is accepted
    // as well.
    ShiftRoiPoints(&none, 1, 1, 10, 10);
    EXPECT_EQ(none.IsModified(), 0);
    ShiftRoiPoints(nullptr, 1, 1, 10, 10);
}

} // namespace
