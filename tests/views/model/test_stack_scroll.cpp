// Stack stepping, plane indices of steps, position texts and the axis mapping.

#include "tests/views/model/model_fixture.h"

#include "core/mdi_view.h"
#include "views/model/stack_scroll.h"

#include <cstring>

namespace {

using namespace qv::views;

// Drives stack scrolling on bare view objects: a test hangs arrays on a view, picks the scroll
// axis and position, then steps or asks for plane indices and texts. Positions are held per axis
// in the order z, t, u, v, and an array smaller than the view's largest is indexed modulo its own
// sizes. The last test needs no view and checks how an orientation command reorders sizes and
// strides.
class StackTest : public qv::test::ViewsModelTest {
protected:
    // The stack sizes come first and the in-plane sizes last, the reverse of what NewData takes,
    // so tests can leave out the 2 x 3 plane.
    COstData* array(const char* name, std::uint64_t nz, std::uint64_t nt, std::uint64_t nu = 1,
        std::uint64_t nv = 1, std::uint64_t nx = 2, std::uint64_t ny = 3)
    {
        COstData* a = data.NewData(8, nx, ny, nz, nt, nu, nv, name);
        // The mixed-size test sums elements and expects exactly 0, so the buffer may not keep
        // whatever it was allocated with.
        std::memset(a->GetBuffer(), 0, std::size_t(a->GetBytes()));
        return a;
    }
};

TEST_F(StackTest, StepsWrapOnEveryAxis)
{
    CMdiView v(CMdiView::kKind2d);
    v.m_data[0] = array("a", 3, 2, 2, 1);
    v.m_scrollAxis = CMdiView::kScrollZ;
    // Plane 2 is the last of three, so one step forward wraps to 0 and one back from 0 returns to
    // 2.
    v.m_position[0] = 2;
    StepForward(v);
    EXPECT_EQ(v.m_position[0], 0u);
    StepBackward(v);
    EXPECT_EQ(v.m_position[0], 2u);
    v.m_scrollAxis = CMdiView::kScrollU;
    StepForward(v);
    EXPECT_EQ(v.m_position[2], 1u);
    StepForward(v);
    EXPECT_EQ(v.m_position[2], 0u);
    EXPECT_EQ(v.m_position[0], 2u); // other axes untouched
    // A single plane stays at 0 and has no position text.
    CMdiView one(CMdiView::kKind2d);
    one.m_data[0] = array("one", 1, 1);
    one.m_scrollAxis = CMdiView::kScrollZ;
    StepForward(one);
    StepBackward(one);
    EXPECT_EQ(one.m_position[0], 0u);
    EXPECT_EQ(PositionText(one, false), "");
}

// Scrolling over all axes runs z fastest and carries into t. With 2 x 3 planes, (1, 2) is the last
// one, so a step forward resets both coordinates and a step back restores them.
TEST_F(StackTest, AllRunsLikeAnOdometer)
{
    CMdiView v(CMdiView::kKind2d);
    v.m_data[0] = array("a", 2, 3);
    v.m_scrollAxis = CMdiView::kScrollAll;
    v.m_position[0] = 1;
    v.m_position[1] = 2;
    StepForward(v);
    EXPECT_EQ(v.m_position[0], 0u);
    EXPECT_EQ(v.m_position[1], 0u);
    StepBackward(v);
    EXPECT_EQ(v.m_position[0], 1u);
    EXPECT_EQ(v.m_position[1], 2u);
    // Six forward steps come back to the start.
    for (int i = 0; i < 6; ++i)
        StepForward(v);
    EXPECT_EQ(v.m_position[0], 1u);
    EXPECT_EQ(v.m_position[1], 2u);
    // From the last plane the first step wraps to (0, 0) and the second moves z alone, giving (1,
    // 0).
    StepForward(v);
    StepForward(v);
    EXPECT_EQ(v.m_position[0], 1u);
    EXPECT_EQ(v.m_position[1], 0u);
}

TEST_F(StackTest, MixedSizesStepToTheLargestAndIndexInTheirOwn)
{
    // x-y view: x array nz 5 nt 2, y array nz 3 nt 4.
    CMdiView v(CMdiView::kKindXy);
    COstData* a = array("x", 5, 2);
    COstData* b = array("y", 3, 4);
    v.m_data[0] = a;
    v.m_data[1] = b;
    v.m_scrollAxis = CMdiView::kScrollZ;
    EXPECT_EQ(v.AxisLength(), 5u);
    v.m_position[0] = 4;
    StepForward(v);
    EXPECT_EQ(v.m_position[0], 0u);
    v.m_position[1] = 3; // t 3: past a's nt 2
    // Every plane index lies inside its own array, at each coordinate modulo its sizes.
    for (std::uint64_t n = 0; n < 12; ++n) {
        const std::uint64_t ia = v.StackIndex(a, n), ib = v.StackIndex(b, n);
        EXPECT_LT(ia, a->GetPlaneCount());
        EXPECT_LT(ib, b->GetPlaneCount());
        EXPECT_EQ(ia, n % 5 + 5 * (3 % 2));
        EXPECT_EQ(ib, n % 3 + 3 * 3);
    }
    v.m_scrollAxis = CMdiView::kScrollT;
    v.m_position[0] = 4; // z 4: past b's nz 3
    // Now the step counts along t and z stays at 4. In b that is z 1 and t 2, plane 1 + 3 * 2 = 7;
    // in a it is z 4 and t 0, plane 4.
    EXPECT_EQ(v.StackIndex(b, 6), 4 % 3 + 3 * (6 % 4));
    EXPECT_EQ(v.StackIndex(a, 6), 4 + 5 * (6 % 2));
    // Reading every plane the view steps to stays inside both buffers (the sanitizer build
    // catches a miss).
    float sum = 0;
    for (std::uint64_t n = 0; n < v.AxisLength(); ++n)
        for (COstData* d : { a, b }) {
            // The plane index is already flat over z, t, u and v, so it goes in the z place with
            // the later coordinates at 0. The last element of the plane is read because it lies
            // furthest into the buffer.
            const float* p = reinterpret_cast<const float*>(d->GetAddress(0, 0, v.StackIndex(d, n), 0, 0, 0));
            sum += p[d->GetResXy() - 1];
        }
    EXPECT_EQ(sum, 0.0f);
    // RGB with a missing colour array takes its sizes from the arrays present.
    CMdiView rgb(CMdiView::kKindRgb);
    // Slot 1 stays empty. z is then the larger of 3 and 5, and t the larger of 4 and 2.
    rgb.m_data[0] = b;
    rgb.m_data[2] = a;
    EXPECT_EQ(ViewSize(rgb, 2), 5u);
    EXPECT_EQ(ViewSize(rgb, 3), 4u);
    CMdiView none(CMdiView::kKind2d);
    EXPECT_EQ(ViewSize(none, 2), 0u);
}

TEST_F(StackTest, PositionTexts)
{
    CMdiView v(CMdiView::kKind2d);
    COstData* a = data.NewData(8, 64, 64, 10, 4, 1, 1, "a");
    a->SetSpacing(1, 1, 2.5f, 0.1f, 1, 1);
    v.m_data[0] = a;
    v.m_position[0] = 2;
    v.m_position[1] = 3;
    EXPECT_EQ(PositionText(v, false), "[2][3]");
    // With units each index is multiplied by its axis spacing: 2 * 2.5 = 5 and 3 * 0.1 = 0.3.
    EXPECT_EQ(PositionText(v, true), "[5][0.3]");
    v.m_scrollAxis = CMdiView::kScrollZ;
    // The step replaces the coordinate of the scrolled axis and the others keep the view's
    // position. When scrolling over all axes, the text is the flat step number alone.
    EXPECT_EQ(StepPositionText(v, 7), "[7][3]");
    v.m_scrollAxis = CMdiView::kScrollT;
    EXPECT_EQ(StepPositionText(v, 1), "[2][1]");
    v.m_scrollAxis = CMdiView::kScrollAll;
    EXPECT_EQ(StepPositionText(v, 11), "[11]");
    COstData* b = data.NewData(8, 4, 4, 2, 1, 3, 2, "b");
    v.m_data[0] = b;
    v.m_position[2] = 1;
    v.m_position[3] = 1;
    // The text shows positions as stored: 2 and 3 lie past b's z size of 2 and t size of 1 and are
    // not reduced.
    EXPECT_EQ(PositionText(v, false), "[2][3][1][1]");
    v.m_scrollAxis = CMdiView::kScrollU;
    EXPECT_EQ(StepPositionText(v, 2), "[2][3][2][1]");
    EXPECT_EQ(StatusScrollMode(CMdiView::kScrollZ), 2);
    EXPECT_EQ(StatusScrollMode(CMdiView::kScrollAll), 6);
}

TEST_F(StackTest, AxisMappingByMode)
{
    struct Case {
        int command;
        std::int64_t dims[4];
        std::int64_t strides[4];
    } cases[] = {
        { 25397, { 4, 3, 2, 5 }, { 1, 4, 12, 24 } },
        { 25398, { 4, 2, 3, 5 }, { 1, 12, 4, 24 } },
        { 25394, { 4, 5, 3, 2 }, { 1, 24, 4, 12 } },
        { 25402, { 3, 2, 4, 5 }, { 4, 12, 1, 24 } },
        { 25399, { 3, 5, 4, 2 }, { 4, 24, 1, 12 } },
        { 25403, { 2, 5, 4, 3 }, { 12, 24, 1, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        AxisMapping m;
        // The source strides are 1, 4, 12, 24, 120 and 720, running products of the sizes, and
        // each output axis takes size and stride from the same source axis. For 25402 the first
        // output axis is the source y: size 3, stride 4. The last two axes stay in place in all
        // six orientations.
        ASSERT_TRUE(ComputeAxisMapping(OrientationMode(c.command), 4, 3, 2, 5, 6, 7, m));
        for (int a = 0; a < 4; ++a) {
            EXPECT_EQ(m.dims[a], c.dims[a]) << a;
            EXPECT_EQ(m.strides[a], c.strides[a]) << a;
        }
        EXPECT_EQ(m.dims[4], 6);
        EXPECT_EQ(m.dims[5], 7);
        EXPECT_EQ(m.strides[4], 120);
        EXPECT_EQ(m.strides[5], 720);
    }
    AxisMapping m;
    // A marker value, to show that a refused mode leaves the caller's mapping as it was.
    m.dims[0] = 99;
    EXPECT_FALSE(ComputeAxisMapping(3, 4, 3, 2, 5, 1, 1, m));
    EXPECT_EQ(m.dims[0], 99);
    EXPECT_EQ(OrientationMode(12345), -1);
}

} // namespace
