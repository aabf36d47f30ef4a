// The 2-D view's mouse arithmetic: pixel mapping, nearest-handle grabs and the ROI definition
// and editing steps on the shared ROI arrays.

#include "tests/views/model/model_fixture.h"

#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace qv::views;

class TwoDMouseTest : public qv::test::ViewsModelTest {
protected:
    TwoDState saved = twoD();
    void TearDown() override
    {
        twoD() = saved;
        SetOverlayMode2d(0);
    }
    std::vector<std::pair<long, long>> points(int mode)
    {
        std::vector<double> xs, ys;
        COstData* a = RoiArrayOf(mode);
        EXPECT_NE(a, nullptr);
        std::vector<std::pair<long, long>> out;
        if (!a)
            return out;
        ReadRoiPoints(*a, a->GetRes(0), xs, ys);
        for (std::size_t i = 0; i < xs.size(); ++i)
            out.emplace_back(long(xs[i]), long(ys[i]));
        return out;
    }
    // Defines a two-point ROI by a press and one drag step.
    void define(int mode, ImagePixel a, ImagePixel b)
    {
        BeginRoi(mode);
        MouseEdit e;
        bool done = false;
        DefinePress(mode, a, e, done);
        DefineMove(mode, b);
        twoD().defineKind = 0;
    }
};

TEST_F(TwoDMouseTest, WindowToPixelTruncatesTowardZero)
{
    struct Case {
        PixelMapping m;
        int px, py;
        long ix, iy;
    } cases[] = {
        { { 200, 200, 0, 0, 10, 10 }, 11, 11, 1, 1 },
        { { 200, 200, 0, 0, 10, 10 }, 10, 10, 0, 0 },
        { { 200, 200, 0, 0, 10, 10 }, 9, 10, 0, 0 }, // -0.5 + 0.5 truncates to 0
        { { 200, 200, 0, 0, 10, 10 }, 7, 10, -1, 0 },
        // non-square zoom: x stretched, y shrunk; pan shifts toward larger pixels
        { { 300, 50, 6, 4, 2, 3 }, 20, 10, 8, 22 },
        { { 100, 100, 0, 0, 0, 0 }, 5, 7, 5, 7 },
    };
    for (const Case& c : cases) {
        const ImagePixel p = WindowToPixel(c.m, c.px, c.py);
        EXPECT_EQ(p.x, c.ix) << c.px << "," << c.py;
        EXPECT_EQ(p.y, c.iy) << c.px << "," << c.py;
    }
    // and back: the arrow keys put the pointer where the same pixel is read again
    const PixelMapping m { 300, 50, 6, 4, 2, 3 };
    for (std::uint64_t i : { 0u, 1u, 7u, 30u }) {
        int wx, wy;
        PixelToWindow(m, i, 2 * i, wx, wy);
        const ImagePixel p = WindowToPixel(m, wx, wy);
        EXPECT_EQ(p.x, long(i));
        EXPECT_EQ(p.y, long(2 * i));
    }
    EXPECT_FALSE(PixelInside({ -1, 0 }, 10, 5));
    EXPECT_FALSE(PixelInside({ 0, 5 }, 10, 5));
    EXPECT_TRUE(PixelInside({ 9, 4 }, 10, 5));
}

TEST_F(TwoDMouseTest, GrabsTheNearestHandle)
{
    // x ROI 10..20: centre wins its ties with the ends
    EXPECT_EQ(GrabValue(10, 20, 15), -1);
    EXPECT_EQ(GrabValue(10, 20, 11), 0);
    EXPECT_EQ(GrabValue(10, 20, 19), 1);
    EXPECT_EQ(GrabValue(10, 14, 11), -1); // dc = d0 = 1
    struct Case {
        ImagePixel p;
        int hx, hy;
    } rect[] = {
        { { 2, 2 }, -1, -1 }, // the centre of (0, 0)-(4, 4)
        { { 1, 1 }, 0, 0 }, // as near the corner as the centre: the corner
        { { 0, 5 }, 0, 1 },
        { { 5, 0 }, 1, 0 },
        { { 4, 3 }, 1, 1 },
    };
    for (const Case& c : rect) {
        const Grab g = GrabCorners(0, 0, 4, 4, c.p);
        EXPECT_EQ(g.x, c.hx) << c.p.x << "," << c.p.y;
        EXPECT_EQ(g.y, c.hy) << c.p.x << "," << c.p.y;
    }
    const Grab pg = GrabProfile(0, 0, 10, 2, { 9, 2 });
    EXPECT_EQ(pg.x, 1);
    const double ax[] = { 10, 0, 0 }, ay[] = { 0, 0, 10 };
    EXPECT_EQ(GrabAngle(ax, ay, { 5, 1 }).x, -1); // the midpoint of P0 and P1
    EXPECT_EQ(GrabAngle(ax, ay, { 0, 9 }).x, 2);
    EXPECT_EQ(GrabAngle(ax, ay, { 1, 1 }).x, 1);
}

TEST_F(TwoDMouseTest, MarginPressWhileDefiningStoresThePoint)
{
    BeginRoi(4);
    MouseEdit e;
    bool done = false;
    EXPECT_TRUE(DefinePress(4, { -3, 5 }, e, done));
    EXPECT_EQ(RoiArrayOf(4)->GetRes(0), 1u);
    EXPECT_EQ(points(4)[0], std::make_pair(-3L, 5L));
    DefineMove(4, { 7, 2 });
    EXPECT_EQ(points(4), (std::vector<std::pair<long, long>> { { -3, 5 }, { 7, 2 } }));
}

TEST_F(TwoDMouseTest, ThreePressesDefineAnAngle)
{
    BeginRoi(11);
    MouseEdit e;
    bool done = false;
    DefinePress(11, { 10, 0 }, e, done);
    EXPECT_FALSE(done);
    AngleFollow({ 3, 3 }); // the rubber band point follows the pointer
    EXPECT_EQ(points(11)[0], std::make_pair(10L, 0L));
    DefinePress(11, { 0, 0 }, e, done);
    EXPECT_EQ(RoiArrayOf(11)->GetRes(0), 2u);
    DefinePress(11, { 0, 10 }, e, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(twoD().defineKind, 0);
    EXPECT_EQ(e.grab.x, -2);
    EXPECT_EQ(points(11), (std::vector<std::pair<long, long>> { { 10, 0 }, { 0, 0 }, { 0, 10 } }));
    // a fourth press grabs P2 and drags it, within the image
    EditPress(11, { 1, 9 }, e);
    EXPECT_EQ(e.grab.x, 2);
    EditMove(11, { 3, 12 }, e, 20, 12);
    EXPECT_EQ(points(11)[2], std::make_pair(2L, 11L));
}

TEST_F(TwoDMouseTest, DrawnRoiStopsAtItsCapacity)
{
    BeginRoi(6);
    MouseEdit e;
    bool done = false;
    DefinePress(6, { 1, 1 }, e, done);
    for (int i = 0; i < 1600; ++i)
        DefineMove(6, { i % 50, i % 40 });
    EXPECT_EQ(RoiArrayOf(6)->GetRes(0), 1500u);
    // an array rewritten elsewhere holds only its own elements
    data.DelData("roi_draw");
    COstData* small = data.NewData(12, 3, 1, 1, 1, 1, 1, "roi_draw");
    std::memset(small->GetBuffer(), 0, std::size_t(small->GetBytes()));
    for (int i = 0; i < 10; ++i)
        DefineMove(6, { i, i });
    EXPECT_EQ(small->GetRes(0), 3u);
    EXPECT_EQ(RoiArrayOf(6), small);
}

TEST_F(TwoDMouseTest, DraggedRoisStayInsideTheImage)
{
    // a drawn ROI moves as a whole only while every point stays inside
    BeginRoi(6);
    MouseEdit e;
    bool done = false;
    DefinePress(6, { 2, 2 }, e, done);
    DefineMove(6, { 5, 3 });
    DefineMove(6, { 4, 6 });
    twoD().defineKind = 0;
    e.anchor = { 4, 6 };
    EditMove(6, { 7, 6 }, e, 10, 8); // +3: x 5..8 fits
    EXPECT_EQ(points(6)[1], std::make_pair(8L, 3L));
    EditMove(6, { 9, 6 }, e, 10, 8); // +2 would reach x 10: nothing moves
    EXPECT_EQ(points(6)[1], std::make_pair(8L, 3L));

    // a rectangle's corner and the whole rectangle stop at the border
    define(4, { 2, 1 }, { 5, 4 });
    SetOverlayMode2d(4);
    EditPress(4, { 5, 4 }, e);
    EXPECT_EQ(e.grab.x, 1);
    EditMove(4, { 30, -20 }, e, 12, 7);
    EXPECT_EQ(points(4), (std::vector<std::pair<long, long>> { { 2, 1 }, { 11, 0 } }));
    EditPress(4, { 6, 1 }, e);
    EXPECT_EQ(e.grab.x, -1);
    EditMove(4, { 0, 9 }, e, 12, 7); // (-6, +8) limited to (-2, +5)
    EXPECT_EQ(points(4), (std::vector<std::pair<long, long>> { { 0, 6 }, { 9, 5 } }));

    // an x ROI end
    define(2, { 3, 0 }, { 6, 0 });
    EditPress(2, { 6, 0 }, e);
    EXPECT_EQ(e.grab.x, 1);
    EditMove(2, { 50, 0 }, e, 9, 9);
    EXPECT_EQ(ReadRoiValues(*RoiArrayOf(2), 2), (std::vector<double> { 3, 8 }));
}

TEST_F(TwoDMouseTest, CtrlArrowsNudgeWithinTheImage)
{
    define(2, { 0, 0 }, { 4, 0 });
    EXPECT_FALSE(NudgeRoi(2, -1, 0, 10, 10));
    EXPECT_TRUE(NudgeRoi(2, 1, 0, 10, 10));
    EXPECT_EQ(ReadRoiValues(*RoiArrayOf(2), 2), (std::vector<double> { 1, 5 }));
    define(3, { 0, 2 }, { 0, 7 });
    EXPECT_FALSE(NudgeRoi(3, 0, 1, 10, 8)); // the larger row is y size - 1
    EXPECT_TRUE(NudgeRoi(3, 0, -1, 10, 8));
    EXPECT_EQ(ReadRoiValues(*RoiArrayOf(3), 2), (std::vector<double> { 1, 6 }));
    define(10, { 1, 1 }, { 8, 3 });
    EXPECT_TRUE(NudgeRoi(10, 0, 1, 10, 8));
    EXPECT_EQ(points(10), (std::vector<std::pair<long, long>> { { 1, 2 }, { 8, 4 } }));
}

} // namespace

namespace {

TEST(TwoDFrameSizing, CornerDragKeepsTheAspect)
{
    struct Case {
        std::uint64_t nx, ny;
        float zx, zy;
        int w, width, height;
    } cases[] = {
        { 100, 100, 100, 50, 300, 300, 150 },
        { 64, 32, 200, 100, 100, 100, 25 },
        { 10, 30, 100, 100, 0, 1, 1 }, // nothing left: one pixel each way
        { 3, 1, 100, 100, 1, 1, 1 },
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        qv::views::CornerImageSize(c.nx, c.ny, c.zx, c.zy, c.w, w, h);
        EXPECT_EQ(w, c.width) << c.nx << "x" << c.ny;
        EXPECT_EQ(h, c.height) << c.nx << "x" << c.ny;
    }
}

} // namespace

namespace {

TEST(FrameSizing, EdgesKeepTheMinimumAndCornersKeepTheAspect)
{
    using namespace qv::views;
    // Border 8 x 28 around the view, a 20-pixel strip; 100 x 100 at zoom 100 x 50 unless said.
    struct Case {
        int edges;
        int left, top, right, bottom;
        std::uint64_t nx, ny;
        float zx, zy;
        int fit;
        int wantLeft, wantTop, wantRight, wantBottom;
    } cases[] = {
        // Bottom-right: 300 image pixels wide, 150 high below the top.
        { kSizeRight | kSizeBottom, 10, 20, 322, 90, 100, 100, 100, 50, 3, 10, 20, 322, 222 },
        // Top-left: the bottom-right corner stays.
        { kSizeLeft | kSizeTop, 88, 250, 400, 300, 100, 100, 100, 50, 3, 88, 98, 400, 300 },
        // Top-right of 64 x 32 at 200 x 100: 200 wide shows 50 high.
        { kSizeRight | kSizeTop, 0, 0, 212, 500, 64, 32, 200, 100, 3, 0, 398, 212, 500 },
        // Narrower than the minimum frame: the image takes the minimum's width.
        { kSizeRight | kSizeTop, 0, 0, 112, 500, 64, 32, 200, 100, 3, 0, 421, 120, 500 },
        // Bottom-left: the top-right corner stays.
        { kSizeLeft | kSizeBottom, 50, 10, 362, 11, 100, 100, 100, 50, 3, 50, 10, 362, 212 },
        // Edges: at least the minimum width (120) and height (28 + 20 + 5).
        { kSizeLeft, 390, 0, 400, 300, 100, 100, 100, 50, 1, 280, 0, 400, 300 },
        { kSizeRight, 0, 0, 500, 300, 100, 100, 100, 50, 1, 0, 0, 500, 300 },
        { kSizeTop, 0, 290, 400, 300, 100, 100, 100, 50, 2, 0, 247, 400, 300 },
        { kSizeBottom, 0, 0, 400, 10, 100, 100, 100, 50, 2, 0, 0, 400, 53 },
        // No edge: nothing changes.
        { 0, 1, 2, 3, 4, 100, 100, 100, 50, 0, 1, 2, 3, 4 },
    };
    for (const Case& c : cases) {
        FrameSizing s;
        s.edges = c.edges;
        s.left = c.left;
        s.top = c.top;
        s.right = c.right;
        s.bottom = c.bottom;
        s.minWidth = 120;
        s.minHeight = 27;
        s.borderW = 8;
        s.borderH = 28;
        s.strip = 20;
        s.nx = c.nx;
        s.ny = c.ny;
        s.zx = c.zx;
        s.zy = c.zy;
        EXPECT_EQ(SizeFrameRect(s), c.fit) << c.edges;
        EXPECT_EQ(s.left, c.wantLeft) << c.edges;
        EXPECT_EQ(s.top, c.wantTop) << c.edges;
        EXPECT_EQ(s.right, c.wantRight) << c.edges;
        EXPECT_EQ(s.bottom, c.wantBottom) << c.edges;
    }
}

TEST(FrameSizing, RgbPassesRunPerPlaneAndTheRightEdgeKeepsTheRectangle)
{
    using namespace qv::views;
    // 100 x 100 under border 8 x 28 and a 20-pixel strip; planes with differing zooms.
    struct Case {
        int edges;
        int left, top, right, bottom;
        std::vector<PlaneZoom> planes;
        int fit;
        int wantLeft, wantTop, wantRight, wantBottom;
    } cases[] = {
        // Bottom-right: the last plane's aspect (100 x 50) decides; width 300 stays.
        { kSizeRight | kSizeBottom, 10, 20, 322, 90, { { 100, 200 }, { 100, 100 }, { 100, 50 } },
            3, 10, 20, 322, 222 },
        // Top-left with one plane at 200 x 100: 300 wide shows 150 high.
        { kSizeLeft | kSizeTop, 88, 250, 400, 300, { { 200, 100 } }, 3, 88, 98, 400, 300 },
        // The right edge leaves even a frame under the minimum width as it is.
        { kSizeRight, 0, 0, 50, 300, { { 100, 50 }, { 100, 50 }, { 100, 50 } }, 3, 0, 0, 50, 300 },
        // The other edges keep the minimum as a 2-D frame's do.
        { kSizeLeft, 390, 0, 400, 300, { { 100, 50 } }, 1, 280, 0, 400, 300 },
        { kSizeBottom, 0, 0, 400, 10, { { 100, 50 } }, 2, 0, 0, 400, 53 },
        // Without planes nothing changes.
        { kSizeRight | kSizeBottom, 1, 2, 3, 4, {}, 0, 1, 2, 3, 4 },
    };
    for (const Case& c : cases) {
        FrameSizing s;
        s.edges = c.edges;
        s.left = c.left;
        s.top = c.top;
        s.right = c.right;
        s.bottom = c.bottom;
        s.minWidth = 120;
        s.minHeight = 27;
        s.borderW = 8;
        s.borderH = 28;
        s.strip = 20;
        s.nx = 100;
        s.ny = 100;
        EXPECT_EQ(SizeRgbFrameRect(s, c.planes), c.fit) << c.edges;
        EXPECT_EQ((std::array { s.left, s.top, s.right, s.bottom }),
            (std::array { c.wantLeft, c.wantTop, c.wantRight, c.wantBottom }))
            << c.edges;
    }
}

} // namespace
