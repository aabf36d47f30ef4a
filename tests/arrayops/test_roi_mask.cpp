// The ROI masks: every ROI kind, composites, bounds and counts; polygons against NumPy's
// per-pixel even-odd test and scikit-image's polygon.

#include "arrayops/roi/roi_polygon.h"
#include "core/cursors.h"
#include "roi_test_util.h"
#include "tests/support/peer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>

using namespace qv::test;

namespace {

// Builds ROI masks and compares them as text, as bounds and against Python references. The fixture
// tests put named ROI arrays into the data space, set the mouse mode of a view kind and then ask
// the ROI model for the mask of a plane; arrays and mode must be in place first, because they
// decide the result. The model also keeps its latest mask as "roi_mask", which the bounds and undo
// checks rely on. For polygons and ellipses, Python gets the shapes as arguments and prints pixels
// as strings of 0 and 1, read back in the same order.
struct MaskCase {
    const char* name;
    int mode; // the 2-D views' mouse mode
    std::uint64_t nx, ny;
    std::function<void(RoiTest&)> setup;
    const char* expected;
};

} // namespace

// Corners and Put are made public so that the setup lambdas can call them through a reference.
// Their cast from RoiTest& to RoiMask& holds only because the case loop passes *this, which is a
// RoiMask.
class RoiMask : public RoiTest {
public:
    using RoiTest::Corners;
    using RoiTest::Put;

    // Rebuilds the mask for an nx x ny plane under the mode that the kind has at this moment, and
    // returns it as text: # inside, . outside, | between rows. The call also replaces "roi_mask",
    // so some tests use it for that effect alone.
    std::string MaskFor(int kind, std::uint64_t nx, std::uint64_t ny)
    {
        COstData a;
        Plane(a, nx, ny);
        const qv::PlaneMask m = qv::roiModel().GetMaskForKind(kind, a);
        EXPECT_TRUE(bool(m));
        return MaskText(m);
    }
};

TEST_F(RoiMask, EveryRoiKindOfThe2dViews)
{
    // Each case states the ROI array, the mode that selects it and the plane size. Ranges and
    // rectangles include both ends, whatever order they are given in, and are cut to the plane.
    const std::vector<MaskCase> cases = {
        { "pointer: whole plane", 1, 4, 2, [](RoiTest&) {}, "####|####" },
        { "no mode: whole plane", 0, 4, 2, [](RoiTest&) {}, "####|####" },
        { "rect mode without roi_rect: whole plane", 4, 3, 1, [](RoiTest&) {}, "###" },
        { "x range given high first", 2, 10, 4,
            [](RoiTest& t) {
                // Sorted to 3..7 with both ends included, which gives five columns.
                static_cast<RoiMask&>(t).Put("roi_x", qv::kTypeI4, { 2, 1, 1, 1, 1, 1 }, { 7, 3 });
            },
            "...#####..|...#####..|...#####..|...#####.." },
        { "x range past the plane", 2, 10, 2,
            [](RoiTest& t) {
                // The end 20 is cut to the last column, 9, leaving columns 3..9.
                static_cast<RoiMask&>(t).Put("roi_x", qv::kTypeI4, { 2, 1, 1, 1, 1, 1 }, { 3, 20 });
            },
            "...#######|...#######" },
        { "y range", 3, 4, 4,
            [](RoiTest& t) {
                // The two values may lie along the second axis too; 2 and 0 select rows 0..2.
                static_cast<RoiMask&>(t).Put("roi_y", qv::kTypeI4, { 1, 2, 1, 1, 1, 1 }, { 2, 0 });
            },
            "####|####|####|...." },
        { "rectangle bottom-right first", 4, 7, 4,
            [](RoiTest& t) { static_cast<RoiMask&>(t).Corners("roi_rect", 5, 2, 1, 1); },
            ".......|.#####.|.#####.|......." },
        { "rectangle top-left first", 4, 7, 4,
            [](RoiTest& t) { static_cast<RoiMask&>(t).Corners("roi_rect", 1, 1, 5, 2); },
            ".......|.#####.|.#####.|......." },
        { "rectangle past the plane", 4, 5, 3,
            [](RoiTest& t) { static_cast<RoiMask&>(t).Corners("roi_rect", 20, 9, 2, 1); },
            ".....|..###|..###" },
        { "ellipse", 5, 7, 5,
            [](RoiTest& t) { static_cast<RoiMask&>(t).Corners("roi_ellip", 0, 0, 6, 4); },
            "...#...|#######|#######|#######|...#..." },
        { "ellipse of zero height", 5, 6, 4,
            [](RoiTest& t) { static_cast<RoiMask&>(t).Corners("roi_ellip", 4, 2, 1, 2); },
            "......|......|.####.|......" },
        { "ellipse cut by the plane", 5, 6, 5,
            [](RoiTest& t) { static_cast<RoiMask&>(t).Corners("roi_ellip", 2, 1, 30, 3); },
            "......|....#.|..####|....#.|......" },
        { "drawn square", 6, 7, 6,
            [](RoiTest& t) {
                // Unlike a rectangle ROI, the outline leaves out its right and bottom edges:
                // corners (1, 1) and (5, 4) fill columns 1..4 and rows 1..3. A pixel is inside
                // when an odd number of edges lies strictly to its right, and at x = 5 none does.
                static_cast<RoiMask&>(t).Put("roi_draw", qv::kTypeComplexI4, { 4, 1, 1, 1, 1, 1 },
                    { 1, 1, 5, 1, 5, 4, 1, 4 });
            },
            ".......|.####..|.####..|.####..|.......|......." },
        { "drawn outline crossing itself", 6, 6, 4,
            [](RoiTest& t) {
                // Two boxes traced as one outline: x 0..4 and x 2..6 over rows 0..3; the
                // overlap x 2..3 is covered twice and stays outside.
                static_cast<RoiMask&>(t).Put("roi_draw", qv::kTypeComplexI4, { 8, 1, 1, 1, 1, 1 },
                    { 0, 0, 4, 0, 4, 4, 2, 4, 2, 0, 6, 0, 6, 4, 0, 4 });
            },
            "##..##|##..##|##..##|##..##" },
        { "binary cut to the plane, low byte", 8, 5, 2,
            [](RoiTest& t) {
                // 256 has a low byte of 0 and so counts as outside, while 2 counts as inside. The
                // third row falls off the 2-row plane, and columns 3 and 4, which the array does
                // not reach, stay outside.
                static_cast<RoiMask&>(t).Put("roi_binary", qv::kTypeI2, { 3, 3, 1, 1, 1, 1 },
                    { 1, 0, 256, 0, 2, 0, 1, 1, 1 });
            },
            "#....|.#..." },
        { "binary as complex takes the real part", 8, 3, 1,
            [](RoiTest& t) {
                // The pairs are (0, 1), (3, 0) and (0, 0); the first stays outside although its
                // imaginary part is 1.
                static_cast<RoiMask&>(t).Put(
                    "roi_binary", qv::kTypeComplexR4, { 3, 1, 1, 1, 1, 1 }, { 0, 1, 3, 0, 0, 0 });
            },
            ".#." },
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(*this);
        CMdiView::SetMouseMode(CMdiView::kKind2d, c.mode);
        EXPECT_EQ(MaskFor(CMdiView::kKind2d, c.nx, c.ny), c.expected);
        // The data space is shared by the cases of this loop, so the ROI arrays are removed after
        // each one; a leftover array could otherwise be picked up by a later case that uses the
        // same mode. A case creates one array at most, hence the null check.
        for (const char* n :
            { "roi_x", "roi_y", "roi_rect", "roi_ellip", "roi_draw", "roi_binary" })
            if (COstData* a = space_.FindData(n))
                space_.DelData(a);
    }
}

TEST_F(RoiMask, MaskIsStoredAsUndoableRoiMaskAndCountsItsPixels)
{
    COstData a;
    Plane(a, 6, 3);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 1);
    // Mode 1 takes the whole plane, so the count is 6 * 3 = 18.
    EXPECT_EQ(qv::roiModel().CountMaskPixels(CMdiView::kKind2d, a), 18u);
    const COstData* mask = space_.FindData("roi_mask");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetType(), qv::kTypeN1);
    EXPECT_EQ(ShapeOf(*mask), (Shape { 6, 3, 1, 1, 1, 1 }));
    EXPECT_STREQ(mask->GetUndoText(), "undo roi");
    EXPECT_TRUE(qv::roiModel().HasRoiMask());
    // The views' fill value comes with the first mask.
    const COstData* fill = space_.FindData("roi_fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(Values(*fill), (std::vector<double> { 0, 0 }));
    // x-y plots and edit views have no mask.
    EXPECT_FALSE(qv::roiModel().GetMaskForKind(CMdiView::kKindXy, a));
    // A kind without a mask counts 0 pixels rather than the whole plane.
    EXPECT_EQ(qv::roiModel().CountMaskPixels(CMdiView::kKindXy, a), 0u);
}

TEST_F(RoiMask, HandedOutMaskOutlivesLaterRebuilds)
{
    COstData a;
    Plane(a, 4, 2);
    Corners("roi_rect", 1, 0, 2, 1);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    const qv::PlaneMask first = qv::roiModel().GetMaskForKind(CMdiView::kKind2d, a);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 1);
    // Each rebuild now covers the whole plane. If the handed-out mask shared storage that a
    // rebuild writes to, its text would turn into "####|####".
    for (int i = 0; i < 3; ++i)
        qv::roiModel().GetMaskForKind(CMdiView::kKind2d, a);
    EXPECT_EQ(MaskText(first), ".##.|.##.");
}

TEST_F(RoiMask, CompositeAddsLaterRoisFor2dAndRgbViewsOnly)
{
    Put("roi_x", qv::kTypeI4, { 2, 1, 1, 1, 1, 1 }, { 1, 2 });
    CMdiView::SetMouseMode(CMdiView::kKind2d, 2);
    EXPECT_EQ(MaskFor(CMdiView::kKind2d, 6, 3), ".##...|.##...|.##...");
    // Keeps the mask just built, columns 1..2, as the composite, so a mask must have been
    // requested before this call.
    qv::roiModel().KeepComposite();
    EXPECT_TRUE(qv::roiModel().HasComposite());
    ASSERT_NE(qv::roiModel().GetComposite(), nullptr);

    Corners("roi_rect", 4, 0, 5, 1);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    // The union of the kept columns 1..2 in all three rows and the rectangle's columns 4..5 in
    // rows 0..1.
    EXPECT_EQ(MaskFor(CMdiView::kKind2d, 6, 3), ".##.##|.##.##|.##...");
    // The mouse mode is held per view kind, so the RGB views need their own setting.
    CMdiView::SetMouseMode(CMdiView::kKindRgb, 4);
    EXPECT_EQ(MaskFor(CMdiView::kKindRgb, 6, 3), ".##.##|.##.##|.##...");
    // Reselecting the composite shows it alone; a larger plane keeps 0 outside it.
    CMdiView::SetMouseMode(CMdiView::kKind2d, 7);
    EXPECT_EQ(MaskFor(CMdiView::kKind2d, 7, 3), ".##....|.##....|.##....");
    // A 1-D view never sees the composite.
    CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    EXPECT_EQ(MaskFor(CMdiView::kKind1d, 6, 3), ".##...|.##...|.##...");
    CMdiView::SetMouseMode(CMdiView::kKind1d, 0);
    // With no 1-D mode the whole line is taken, again without the composite.
    EXPECT_EQ(MaskFor(CMdiView::kKind1d, 6, 1), "######");

    // Undo puts the composite back as "roi_mask" and refreshes the views.
    const int updates = host_->viewUpdates;
    qv::roiModel().Undo();
    EXPECT_EQ(host_->viewUpdates, updates + 1);
    std::uint64_t x0, x1, y0, y1;
    ASSERT_TRUE(qv::roiModel().GetMaskBounds(x0, x1, y0, y1));
    // The bounds come back as x0, x1, y0, y1, both ends included. Columns 1..2 and rows 0..2 are
    // those of the composite, not of the whole line built last.
    EXPECT_EQ((std::vector<std::uint64_t> { x0, x1, y0, y1 }),
        (std::vector<std::uint64_t> { 1, 2, 0, 2 }));

    qv::roiModel().ClearComposite();
    EXPECT_FALSE(qv::roiModel().HasComposite());
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    // The rectangle now stands alone, which shows that the earlier union did not alter "roi_rect".
    EXPECT_EQ(MaskFor(CMdiView::kKind2d, 6, 3), "....##|....##|......");
    // Mode 7 without a composite is no valid ROI: the whole plane.
    CMdiView::SetMouseMode(CMdiView::kKind2d, 7);
    EXPECT_EQ(MaskFor(CMdiView::kKind2d, 2, 1), "##");
}

TEST_F(RoiMask, BoundsOfTheMask)
{
    std::uint64_t x0 = 9, x1 = 9, y0 = 9, y1 = 9;
    EXPECT_FALSE(qv::roiModel().GetMaskBounds(x0, x1, y0, y1)); // no "roi_mask" yet
    Corners("roi_rect", 5, 2, 1, 1);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    // Called only to build "roi_mask", which GetMaskBounds reads.
    MaskFor(CMdiView::kKind2d, 7, 4);
    ASSERT_TRUE(qv::roiModel().GetMaskBounds(x0, x1, y0, y1));
    EXPECT_EQ((std::vector<std::uint64_t> { x0, x1, y0, y1 }),
        (std::vector<std::uint64_t> { 1, 5, 1, 2 }));
    // An empty mask has no box, except on a 1 x 1 plane.
    Put("roi_binary", qv::kTypeN1, { 3, 2, 1, 1, 1, 1 }, {});
    CMdiView::SetMouseMode(CMdiView::kKind2d, 8);
    EXPECT_EQ(MaskFor(CMdiView::kKind2d, 3, 2), "...|...");
    EXPECT_FALSE(qv::roiModel().GetMaskBounds(x0, x1, y0, y1));
    EXPECT_EQ(MaskFor(CMdiView::kKind2d, 1, 1), ".");
    // The single pixel is outside, as the text above shows, and yet a box is reported. Callers
    // cannot take true as proof that a pixel is set.
    EXPECT_TRUE(qv::roiModel().GetMaskBounds(x0, x1, y0, y1));
}

TEST_F(RoiMask, OverlaysAndTheOneDimensionalRange)
{
    std::int32_t start = -1, end = -1;
    EXPECT_FALSE(qv::roiModel().Get1dRoiRange(start, end));
    Put("roi_x", qv::kTypeI4, { 2, 1, 1, 1, 1, 1 }, { 8, 3 });
    // The array alone is not enough: the range also needs the 1-D views in mode 2.
    EXPECT_FALSE(qv::roiModel().Get1dRoiRange(start, end)); // the 1-D mode is not the x range
    CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    EXPECT_EQ(qv::Overlay1d(), 2);
    ASSERT_TRUE(qv::roiModel().Get1dRoiRange(start, end));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 8);
    // A range needs two values; with one, the overlay is off although the mode is still 2.
    Put("roi_x", qv::kTypeI4, { 1, 1, 1, 1, 1, 1 }, { 8 }); // a drag not yet moved
    EXPECT_EQ(qv::Overlay1d(), 0);

    CMdiView::SetMouseMode(CMdiView::kKind2d, 6);
    EXPECT_EQ(qv::Overlay2d(CMdiView::kKind2d, false), 6);
    // With false the overlay follows the mode alone; with true it also needs the ROI's array, and
    // "roi_draw" does not exist yet.
    EXPECT_EQ(qv::Overlay2d(CMdiView::kKind2d, true), 0);
    EXPECT_EQ(qv::RoiDefined2d(), 0);
    Put("roi_draw", qv::kTypeComplexI4, { 2, 1, 1, 1, 1, 1 }, { 0, 0, 1, 1 });
    EXPECT_EQ(qv::Overlay2d(CMdiView::kKind2d, true), 6);
    EXPECT_EQ(qv::RoiDefined2d(), 1);
    // These modes show their overlay without any ROI array, but they do not count as a defined
    // ROI.
    for (int mode : { 1, 13, 14, 15 }) {
        CMdiView::SetMouseMode(CMdiView::kKind2d, mode);
        EXPECT_EQ(qv::Overlay2d(CMdiView::kKind2d, true), mode);
        EXPECT_EQ(qv::RoiDefined2d(), 0);
    }
    CMdiView::SetMouseMode(CMdiView::kKind2d, 9);
    // Mode 9 has no overlay, even when no array is asked for.
    EXPECT_EQ(qv::Overlay2d(CMdiView::kKind2d, false), 0);
}

TEST_F(RoiMask, SettingAModeTellsTheViewsOfThatKind)
{
    COstData a;
    Plane(a, 2, 2);
    FakeView v2(CMdiView::kKind2d, &a), v1(CMdiView::kKind1d, &a);
    WindowItem* i2 = windows_.NewData();
    WindowItem* i1 = windows_.NewData();
    // The views have to be attached to window items before the mode is set, since the notice is
    // expected to reach them through the window list.
    v2.AttachItem(i2);
    v1.AttachItem(i1);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    EXPECT_EQ(v2.modeNotices, 1);
    EXPECT_EQ(v1.modeNotices, 0);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind2d), 4);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKindXy), 0);
    windows_.DelData(i2);
    windows_.DelData(i1);
}

TEST_F(RoiMask, CopyOverlapConvertsTheCommonBlockOnly)
{
    COstData d, s;
    Fill(d, qv::kTypeI2, { 3, 2, 2, 1, 1, 1 }, std::vector<double>(12, -1));
    Fill(s, qv::kTypeR4, { 2, 3, 1, 1, 1, 1 }, { 1.7, 2, 3, 4, 5, 6 });
    CopyOverlap(d, s);
    // The common block is 2 x 2 x 1. Its values 1.7, 2, 3, 4 are truncated to 1, 2, 3, 4 and land
    // at the start of each row of the first plane; the third column and the second plane keep -1.
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 2, -1, 3, 4, -1, -1, -1, -1, -1, -1, -1 }));
}

// Our scanline fill against a per-pixel even-odd count in NumPy (same crossing rule, so exact)
// and against scikit-image's polygon away from the outline.
TEST(RoiPolygonOracle, ScanlineFillMatchesPerPixelEvenOddTest)
{
    const std::uint64_t nx = 40, ny = 30;
    // A fixed seed gives the same polygons on each run with a given library. The ranges go 5
    // pixels past the plane on every side, so clipping is covered as well.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> px(-5, 44), py(-5, 34);
    std::vector<std::vector<qv::PolygonPoint>> polygons = {
        { { 20, 0 }, { 32, 29 }, { 0, 10 }, { 39, 10 }, { 8, 29 } }, // a pentagram
    };
    for (int k = 0; k < 6; ++k) {
        // The polygons have 3, 5, 7, 9, 11 and 13 corners; random corners let the outlines cross
        // themselves.
        std::vector<qv::PolygonPoint> p(std::size_t(3 + k * 2));
        for (auto& q : p)
            q = { px(rng), py(rng) };
        polygons.push_back(p);
    }
    // Prints three strings per polygon: the even-odd result, scikit-image's result limited to far
    // pixels, and the far pixels themselves. In Python (i - 1) % n is n - 1 for i = 0, which
    // closes the outline. Horizontal edges divide by zero in xc, but their cross is false, so the
    // value has no effect. Far means more than 1 from the nearest point of every edge, where
    // different rules for outline pixels no longer matter.
    const char* code = R"(
import sys, numpy as np
from skimage.draw import polygon
nx, ny = int(sys.argv[1]), int(sys.argv[2])
for line in sys.argv[3].split(';'):
    v = np.array([float(t) for t in line.split()]).reshape(-1, 2)
    xs, ys = v[:, 0], v[:, 1]
    X, Y = np.meshgrid(np.arange(nx, dtype=float), np.arange(ny, dtype=float))
    inside = np.zeros((ny, nx), bool)
    n = len(v)
    for i in range(n):
        j = (i - 1) % n
        xi, yi, xj, yj = xs[i], ys[i], xs[j], ys[j]
        cross = (yi > Y) != (yj > Y)
        with np.errstate(divide='ignore', invalid='ignore'):
            xc = xi + (Y - yi) * (xj - xi) / (yj - yi)
        inside ^= cross & (X < xc)
    sk = np.zeros((ny, nx), bool)
    rr, cc = polygon(ys, xs, shape=(ny, nx))
    sk[rr, cc] = True
    # pixels farther than 1 from every edge
    far = np.ones((ny, nx), bool)
    for i in range(n):
        j = (i - 1) % n
        ax, ay, bx, by = xs[j], ys[j], xs[i], ys[i]
        dx, dy = bx - ax, by - ay
        L = dx * dx + dy * dy
        t = np.clip(((X - ax) * dx + (Y - ay) * dy) / L if L else 0 * X, 0, 1)
        d = np.hypot(X - (ax + t * dx), Y - (ay + t * dy))
        far &= d > 1.0
    print(''.join('1' if b else '0' for b in inside.ravel()), ''.join('1' if b else '0' for b in (sk & far).ravel()), ''.join('1' if b else '0' for b in far.ravel()))
)";
    std::ostringstream arg;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        // The separator goes between polygons only, because the script does not strip a trailing
        // one and would parse an empty polygon.
        if (k)
            arg << ';';
        for (const auto& q : polygons[k])
            arg << q.x << ' ' << q.y << ' ';
    }
    const PeerResult r = runPython(code, { std::to_string(nx), std::to_string(ny), arg.str() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    for (const auto& poly : polygons) {
        std::string exact, skimage, far;
        lines >> exact >> skimage >> far;
        // Stops here if the output is short, before the strings are indexed pixel by pixel.
        ASSERT_EQ(exact.size(), nx * ny);
        std::vector<std::uint8_t> mask(nx * ny, 0);
        qv::FillPolygonEvenOdd(mask.data(), nx, ny, poly);
        std::string ours;
        for (std::uint8_t b : mask)
            ours += b ? '1' : '0';
        // Both sides use the same crossing rule, so even pixels on the outline have to match.
        EXPECT_EQ(ours, exact);
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (far[i] == '1') {
                EXPECT_EQ(ours[i], skimage[i]) << "pixel " << i;
            }
        }
    }
    // The pentagram's centre is covered twice: outside; a tip is inside.
    std::vector<std::uint8_t> star(nx * ny, 0);
    qv::FillPolygonEvenOdd(star.data(), nx, ny, polygons[0]);
    // On row 15 two edges lie to the right of x = 20, at about 26.2 and 30.8: an even count, so
    // outside. On row 5 only the one at about 22.1 does, so that pixel is inside.
    EXPECT_EQ(star[15 * nx + 20], 0);
    EXPECT_EQ(star[5 * nx + 20], 1);
}

// The ellipse mask holds every pixel strictly inside scikit-image's ellipse of the same box
// and nothing farther than half a pixel outside the exact ellipse along its row.
TEST_F(RoiMask, EllipseAgreesWithScikitImageUpToTheOutline)
{
    const std::uint64_t nx = 48, ny = 40;
    // Besides an ordinary box there are a narrow one, one that fills the plane, a flat one and one
    // given bottom-right first. None has zero width or height, which matters because the check
    // below divides by ry.
    const std::vector<std::array<int, 4>> boxes = { { 2, 3, 30, 20 }, { 10, 1, 13, 38 },
        { 0, 0, 47, 39 }, { 5, 7, 44, 9 }, { 40, 30, 21, 11 } };
    std::ostringstream arg;
    for (const auto& b : boxes)
        arg << b[0] << ' ' << b[1] << ' ' << b[2] << ' ' << b[3] << ';';
    // scikit-image takes centre and radii in row, column order, so the first box becomes
    // ellipse(11.5, 16, 8.5, 14). The script strips the trailing semicolon that the loop above
    // leaves.
    const char* code = R"(
import sys, numpy as np
from skimage.draw import ellipse
nx, ny = int(sys.argv[1]), int(sys.argv[2])
for box in sys.argv[3].strip(';').split(';'):
    xa, ya, xb, yb = [int(t) for t in box.split()]
    x0, x1, y0, y1 = min(xa, xb), max(xa, xb), min(ya, yb), max(ya, yb)
    m = np.zeros((ny, nx), bool)
    rr, cc = ellipse((y0 + y1) / 2, (x0 + x1) / 2, (y1 - y0) / 2, (x1 - x0) / 2, shape=(ny, nx))
    m[rr, cc] = True
    print(''.join('1' if b else '0' for b in m.ravel()))
)";
    const PeerResult r = runPython(code, { std::to_string(nx), std::to_string(ny), arg.str() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 5);
    for (const auto& b : boxes) {
        SCOPED_TRACE(::testing::PrintToString(b));
        std::string reference;
        lines >> reference;
        ASSERT_EQ(reference.size(), nx * ny);
        Corners("roi_ellip", b[0], b[1], b[2], b[3]);
        COstData plane;
        Plane(plane, nx, ny);
        const qv::PlaneMask m = qv::roiModel().GetMaskForKind(CMdiView::kKind2d, plane);
        ASSERT_TRUE(bool(m));
        const double x0 = std::min(b[0], b[2]), x1 = std::max(b[0], b[2]);
        const double y0 = std::min(b[1], b[3]), y1 = std::max(b[1], b[3]);
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x) {
                // Checked in one direction only: our mask may hold outline pixels that the
                // reference lacks, and those are limited by the next check.
                if (reference[y * nx + x] == '1') {
                    EXPECT_TRUE(m.at(x, y)) << x << "," << y;
                }
                if (m.at(x, y)) {
                    const double dy = (double(y) - cy) / ry;
                    // Half the width of the exact ellipse on this row. For the first box at y = 7,
                    // dy is about -0.53 and h about 11.9, so with the half pixel x may run from 4
                    // to 28. The max keeps the root real when a row lies outside the ellipse,
                    // which the check on dy then reports.
                    const double h = rx * std::sqrt(std::max(0.0, 1 - dy * dy));
                    EXPECT_LE(std::abs(double(x) - cx), h + 0.5 + 1e-4) << x << "," << y;
                    EXPECT_LE(std::abs(dy), 1.0) << x << "," << y;
                }
            }
    }
}
