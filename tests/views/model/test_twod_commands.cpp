// The plain part of the 2-D view's commands: zoom steps, fits, select all, concatenation and
// duplicate names.

#include "tests/views/model/model_fixture.h"

#include "core/ost_data.h"
#include "views/model/twod_commands.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"

#include <cstring>

namespace {

using namespace qv::views;

// Runs the 2-D view's commands without a window: zoom arithmetic first, then commands that change
// the named arrays. Select all writes a rectangle ROI and switches the overlay mode, which is why
// the mode is reset after each test. Concatenation grows its first array in place, while
// duplication leaves the source alone and adds a new array.
class TwoDCommandsTest : public qv::test::ViewsModelTest {
protected:
    void TearDown() override { SetOverlayMode2d(0); }
};

TEST_F(TwoDCommandsTest, ZoomStepsAndFits)
{
    // Zooming out halves but stops at 1 percent: 1.5 would become 0.75 and is held at 1.
    EXPECT_FLOAT_EQ(ZoomOutStep(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(ZoomOutStep(ZoomOutStep(1.5f)), 1.0f);
    EXPECT_FLOAT_EQ(ZoomOutStep(300.0f), 150.0f);
    EXPECT_FLOAT_EQ(ZoomInStep(1.0e6f), 2.0e6f); // no upper bound here
    EXPECT_FLOAT_EQ(FitZoomTo(512, 256), 200.0f);
    EXPECT_FLOAT_EQ(FitZoomTo(300, 400), 75.0f);
}

TEST_F(TwoDCommandsTest, SelectAllCoversTheImage)
{
    ASSERT_TRUE(SelectAllRoi(128, 64));
    EXPECT_EQ(GetOverlay2d(false), 4);
    std::vector<double> xs, ys;
    ReadRoiPoints(*RoiArrayOf(4), 2, xs, ys);
    // The corners are inclusive pixel positions, so a width of 128 ends at 127.
    EXPECT_EQ(xs, (std::vector<double> { 0, 127 }));
    EXPECT_EQ(ys, (std::vector<double> { 0, 63 }));
    EXPECT_EQ(RoiArrayOf(4)->GetRes(0), 2u);
}

TEST_F(TwoDCommandsTest, ConcatenationsJoinAlongTheirAxis)
{
    struct Case {
        int which;
        std::uint64_t nx, ny, nz, zShift;
        const char* message;
        float first; // the result's first element: A's (0) or B's (1000)
    } cases[] = {
        { 0, 7, 3, 2, 0, "cat right complete", 0 },
        { 1, 7, 3, 2, 0, "cat left complete", 1000 },
        { 2, 4, 6, 2, 0, "cat top complete", 1000 },
        { 3, 4, 6, 2, 0, "cat bottom complete", 0 },
        { 4, 4, 3, 5, 3, "cat front complete", 1000 },
        { 5, 4, 3, 5, 0, "cat back complete", 0 },
    };
    for (const Case& c : cases) {
        // The previous case enlarged a, so both arrays are made afresh.
        data.DelData("a");
        data.DelData("b");
        COstData* a = floats("a", 4, 3, 2, [](std::uint64_t i) { return float(i); });
        // b fits every join with a: 3 x 3 x 2 for x, 4 x 3 x 2 for y, 4 x 3 x 3 for z
        const bool z = c.which >= 4, y = c.which == 2 || c.which == 3;
        floats("b", z || y ? 4 : 3, 3, z ? 3 : 2, [](std::uint64_t i) { return 1000.0f + float(i); });
        // Starts at a value no case expects, so a join that left the shift unset would fail.
        // Joining in front gives 3, the number of planes b puts before a's.
        std::uint64_t shift = 99;
        EXPECT_EQ(Concatenate(*a, "b", c.which, shift), c.message);
        EXPECT_EQ(shift, c.zShift);
        EXPECT_EQ(a->GetRes(0), c.nx) << c.which;
        EXPECT_EQ(a->GetRes(1), c.ny) << c.which;
        EXPECT_EQ(a->GetRes(2), c.nz) << c.which;
        EXPECT_FLOAT_EQ(static_cast<const float*>(a->GetBuffer())[0], c.first) << c.which;
    }
    std::uint64_t shift = 0;
    EXPECT_EQ(Concatenate(*data.FindData("a"), "nothing", 0, shift), "");
}

TEST_F(TwoDCommandsTest, DuplicatesTakeTheNextFreeName)
{
    COstData* a = floats("a", 3, 2, 1, [](std::uint64_t i) { return float(i) * 0.5f; });
    COstData* one = DuplicateArray(*a);
    // The name "a." is taken by now, so another dot is added.
    COstData* two = DuplicateArray(*a);
    ASSERT_TRUE(one && two);
    EXPECT_STREQ(one->GetName(), "a.");
    EXPECT_STREQ(two->GetName(), "a..");
    EXPECT_EQ(std::memcmp(one->GetBuffer(), a->GetBuffer(), std::size_t(a->GetBytes())), 0);
}

} // namespace
