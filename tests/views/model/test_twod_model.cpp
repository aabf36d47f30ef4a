// The 2-D views' plain part: options, mode checks, ROI starters, overlay shapes, zoom fits.

#include "tests/views/model/model_fixture.h"

#include "arrayops/roi/roi_model.h"
#include "core/mdi_view.h"
#include "views/model/rgb_model.h"
#include "views/model/twod_model.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace qv::views;
using Shape = OverlayShape;

class TwoDModelTest : public qv::test::ViewsModelTest {
protected:
    TwoDState saved = twoD();
    void TearDown() override
    {
        twoD() = saved;
        SetOverlayMode2d(0);
        qv::roiModel().ClearComposite();
    }
    // A complex i4 array of points (x, y).
    COstData* points(const char* name, std::initializer_list<std::pair<int, int>> pts)
    {
        COstData* a = data.NewData(12, pts.size(), 1, 1, 1, 1, 1, name);
        auto* p = static_cast<std::int32_t*>(a->GetBuffer());
        for (const auto& [x, y] : pts) {
            *p++ = x;
            *p++ = y;
        }
        return a;
    }
    std::vector<Shape> shapesOf(Shape::Kind kind, float s = 1.0f)
    {
        std::vector<Shape> out;
        for (Shape& sh : OverlayShapes(64, 48, s, s))
            if (sh.kind == kind)
                out.push_back(sh);
        return out;
    }
};

TEST_F(TwoDModelTest, OptionsAreRangeChecked)
{
    struct Case {
        const char* text;
        int profileWidth, stack, lock, full;
    } cases[] = {
        { "profile_width= 4\n", 4, 1, 0, 1 },
        { "profile_width= 0\n", 1, 1, 0, 1 },
        { "profile_width= 11\n", 1, 1, 0, 1 },
        { "profile_width= -2147483648\n", 1, 1, 0, 1 },
        { "stack_window/level= 0\nlock_window/level= 1\n2d_full_title= 0\n", 1, 0, 1, 0 },
        { "stack_window/level= 7\n", 1, 1, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        twoD() = TwoDState();
        std::FILE* f = qv::test::textFile(c.text);
        OptionReader r(f, 1);
        while (r.NextToken(0))
            twoD().ScanfOptions(r);
        std::fclose(f);
        EXPECT_EQ(twoD().profileWidth, c.profileWidth);
        EXPECT_EQ(twoD().stackWindowLevel, c.stack);
        EXPECT_EQ(twoD().lockWindowLevel, c.lock);
        EXPECT_EQ(twoD().fullTitle, c.full);
    }
    twoD() = TwoDState();
    twoD().profileWidth = 3;
    twoD().lockWindowLevel = 1;
    twoD().stackWindowLevel = 0;
    twoD().fullTitle = 0;
    const std::string text = qv::test::writeToText([](std::FILE* f) { twoD().PrintfOptions(f); });
    EXPECT_EQ(text, "\n//2d options\nlock_window/level= 1\nstack_window/level= 0\nprofile_width= 3\n"
                    "2d_full_title= 0\n");
}

TEST_F(TwoDModelTest, ModeChecks)
{
    struct Case {
        int mode;
        int unchecked, checked, defined;
    };
    points("roi_rect", { { 3, 4 } }); // one corner only
    const Case before[] = { { 4, 4, 0, 0 }, { 9, 0, 0, 0 }, { 16, 0, 0, 0 }, { 1, 1, 1, 0 },
        { 13, 13, 13, 0 }, { 10, 10, 0, 0 } };
    for (const Case& c : before) {
        SCOPED_TRACE(c.mode);
        SetOverlayMode2d(c.mode);
        EXPECT_EQ(GetOverlay2d(false), c.unchecked);
        EXPECT_EQ(GetOverlay2d(true), c.checked);
        EXPECT_EQ(RoiDefined2dView(), c.defined);
    }
    points("ost_profile", { { 0, 0 }, { 3, 4 } });
    data.DelData("roi_rect");
    points("roi_rect", { { 3, 4 }, { 9, 9 } });
    const Case after[] = { { 4, 4, 4, 1 }, { 10, 10, 10, 0 } };
    for (const Case& c : after) {
        SCOPED_TRACE(c.mode);
        SetOverlayMode2d(c.mode);
        EXPECT_EQ(GetOverlay2d(true), c.checked);
        EXPECT_EQ(RoiDefined2dView(), c.defined);
    }
    EXPECT_EQ(OverlayButton(4), 25429);
    EXPECT_EQ(OverlayButton(7), 25017);
    EXPECT_EQ(OverlayButton(9), 25017);
}

TEST_F(TwoDModelTest, StartingADefinitionKeepsTheOldContentAsUndo)
{
    COstData* old = points("roi_rect", { { 1, 2 }, { 5, 6 } });
    EXPECT_EQ(BeginRoi(4), " drag left button to define roi");
    EXPECT_EQ(twoD().defineKind, 4);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind2d), 4);
    COstData* a = data.FindData("roi_rect");
    ASSERT_EQ(a, old);
    EXPECT_EQ(a->GetType(), 12);
    EXPECT_EQ(a->GetRes(0), 0u);
    EXPECT_TRUE(a->HasUndo());
    EXPECT_STREQ(a->GetUndoText(), "undo roi");
    EXPECT_EQ(RoiReadable(*a), 2u);
    EXPECT_EQ(BeginRoi(11), " click left button 3 times to define angle");
    COstData* angle = data.FindData("ost_angle");
    ASSERT_TRUE(angle);
    EXPECT_EQ(RoiReadable(*angle), 3u);
    EXPECT_EQ(BeginRoi(3), " drag left button to define roi");
    EXPECT_EQ(data.FindData("roi_y")->GetRes(1), 0u);
    EXPECT_EQ(data.FindData("roi_y")->GetRes(0), 1u);
    EXPECT_EQ(BeginRoi(7), "");
}

TEST_F(TwoDModelTest, OverlayShapes)
{
    // The rectangle (10, 20)-(5, 3): the box (6, 4)-(10, 20) after normalising.
    points("roi_rect", { { 10, 20 }, { 5, 3 } });
    SetOverlayMode2d(4);
    auto rects = shapesOf(Shape::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].xy, (std::vector<int> { 6, 4, 10, 20 }));
    // Scaled 2 x: (20, 40) and (5 * 2 + 1, 3 * 2 + 1).
    rects = shapesOf(Shape::Rect, 2.0f);
    EXPECT_EQ(rects[0].xy, (std::vector<int> { 11, 7, 20, 40 }));
    // A locked rectangle stays while the profile mode is on; both are drawn.
    points("ost_profile", { { 1, 2 }, { 30, 40 } });
    twoD().lockBits = 0x04;
    SetOverlayMode2d(10);
    EXPECT_EQ(shapesOf(Shape::Rect).size(), 1u);
    auto lines = shapesOf(Shape::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].xy, (std::vector<int> { 1, 2, 30, 40 }));
    twoD().lockBits = 0;
    // x ROI with one value: one vertical line over the array's rows.
    COstData* rx = data.NewData(2, 1, 1, 1, 1, 1, 1, "roi_x");
    *static_cast<std::int32_t*>(rx->GetBuffer()) = 17;
    SetOverlayMode2d(2);
    lines = shapesOf(Shape::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].xy, (std::vector<int> { 17, 0, 17, 47 }));
    EXPECT_EQ(GetOverlay2d(true), 0);
    // Line segments: three points after the definition: one polyline of three points.
    points("ost_line", { { 1, 1 }, { 5, 1 }, { 5, 9 } });
    SetOverlayMode2d(12);
    auto poly = shapesOf(Shape::Polyline);
    ASSERT_EQ(poly.size(), 1u);
    EXPECT_EQ(poly[0].xy.size(), 6u);
    EXPECT_FALSE(poly[0].closed);
    // Mode 9 draws nothing.
    SetOverlayMode2d(9);
    EXPECT_TRUE(OverlayShapes(64, 48, 1, 1).empty());
}

TEST_F(TwoDModelTest, RewrittenRoiArraysAreReadOnlyToTheirCount)
{
    // A starter made room for three angle points; the array is then rewritten elsewhere with
    // exactly one point: the follow point past the count is not read.
    BeginRoi(11);
    data.DelData("ost_angle");
    points("ost_angle", { { 4, 4 } });
    SetOverlayMode2d(11);
    EXPECT_TRUE(shapesOf(Shape::Line).empty());
    // While defining with a starter's buffer the follow point is drawn.
    BeginRoi(11);
    COstData* a = data.FindData("ost_angle");
    auto* p = static_cast<std::int32_t*>(a->GetBuffer());
    p[0] = 2, p[1] = 3, p[2] = 8, p[3] = 9; // P0 and the follow point
    a->SetRes(1, 1, 1, 1, 1, 1);
    auto lines = shapesOf(Shape::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].xy, (std::vector<int> { 2, 3, 8, 9 }));
}

TEST_F(TwoDModelTest, BinaryMaskIsClippedToTheView)
{
    // 80 x 60 binary (larger than the 64 x 48 view), set on the diagonal.
    COstData* b = data.NewData(0, 80, 60, 1, 1, 1, 1, "roi_binary");
    auto* p = static_cast<std::int8_t*>(b->GetBuffer());
    std::memset(p, 0, 80 * 60);
    for (int i = 0; i < 60; ++i)
        p[i * 80 + i] = 1;
    SetOverlayMode2d(8);
    auto px = shapesOf(Shape::Pixels);
    ASSERT_EQ(px.size(), 1u);
    EXPECT_EQ(px[0].xy.size(), 2u * 48u);
    EXPECT_EQ(px[0].xy.back(), 47);
}

TEST_F(TwoDModelTest, CompositeOnlyWithAKeptMask)
{
    EXPECT_TRUE(CompositeShape(64, 48, 1, 1).xy.empty());
    COstData* m = data.NewData(4, 64, 48, 1, 1, 1, 1, "roi_mask");
    std::memset(m->GetBuffer(), 0, 64 * 48);
    static_cast<std::uint8_t*>(m->GetBuffer())[5 + 64 * 7] = 1;
    qv::roiModel().KeepComposite();
    const Shape s = CompositeShape(64, 48, 2.0f, 3.0f);
    EXPECT_EQ(s.xy, (std::vector<int> { 10, 21 }));
}

TEST_F(TwoDModelTest, ZoomFitsAndFrameSizes)
{
    float zx = 100, zy = 100;
    FitZoom(4, 300, 150, 100, 100, zx, zy);
    EXPECT_EQ(zx, 150.0f);
    EXPECT_EQ(zy, 150.0f);
    zx = zy = 100;
    FitZoom(1, 3, 150, 1000, 100, zx, zy);
    EXPECT_EQ(zx, 1.0f);
    EXPECT_EQ(zy, 100.0f);
    zx = zy = 100;
    FitZoom(2, 300, 150, 100, 50, zx, zy);
    EXPECT_EQ(zx, 100.0f);
    EXPECT_EQ(zy, 300.0f);
    // 512 x 512 at 100 % in a client 600 high: y shrinks, x stays at 100.
    const FrameFit f = FitFrame(512, 512, 100, 100, 26, 120, 1200, 560, 8, 30);
    EXPECT_EQ(f.zx, 100.0f);
    EXPECT_LT(f.zy, 100.0f);
    EXPECT_LE(f.clientH + 30, 560);
    EXPECT_EQ(f.clientW, 516);
    // Fits: untouched, the minimum width holds.
    const FrameFit g = FitFrame(20, 10, 100, 100, 26, 120, 1200, 600, 8, 30);
    EXPECT_EQ(g.clientW, 120);
    EXPECT_EQ(g.clientH, 26 + 10 + 4);
    // Sizes past 32 bits stay 64-bit.
    EXPECT_EQ(DisplayedSize(3000000000ull, 100.0f), 3000000000ll);
    EXPECT_EQ(DisplayedSize(3, 50.0f), 2);
}

TEST(FrameFitting, AShrunkPictureKeepsAPixelAlongEachAxis)
{
    // A huge zoom along one axis shrinks both to fit the area: the other axis never falls
    // below one screen pixel, in 2-D images and RGB composites alike.
    struct Case {
        const char* what;
        std::uint64_t nx, ny;
        float zx, zy;
    } cases[] = {
        { "x zoom 1e10", 40, 30, 1e10f, 100.0f },
        { "y zoom 1e10", 40, 30, 100.0f, 1e10f },
        { "a long thin picture", 100000, 3, 100.0f, 100.0f },
    };
    using Fit = FrameFit (*)(std::uint64_t, std::uint64_t, float, float, int, int, int, int, int, int);
    for (auto [name, fit] : { std::pair<const char*, Fit> { "2-D", &FitFrame }, { "RGB", &FitFrameRgb } })
        for (const Case& c : cases) {
            const FrameFit f = fit(c.nx, c.ny, c.zx, c.zy, 26, 120, 1200, 800, 8, 30);
            EXPECT_GE(DisplayedSize(c.nx, f.zx), 1) << name << ", " << c.what;
            EXPECT_GE(DisplayedSize(c.ny, f.zy), 1) << name << ", " << c.what;
        }
    EXPECT_EQ(AtLeastOnePixel(40, 0.0001f) * 40 / 100, 1.0f);
    EXPECT_EQ(AtLeastOnePixel(40, 50.0f), 50.0f); // already more than a pixel
}

} // namespace
