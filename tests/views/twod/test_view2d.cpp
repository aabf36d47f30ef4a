// The 2-D view: opening, pixels against NumPy's mapping through grey and jet at several zooms
// and pans, overlays by pixels (the wave-direction point among them), frame sizing.

#include "tests/views/views_fixture.h"

#include "arrayops/roi/roi_model.h"
#include "tests/support/peer.h"

#include <QMenu>
#include <QPainter>

#include <climits>
#include <random>
#include <sstream>

namespace {

// Adds three helpers to the shared widget fixture: an independent calculation of the palette
// indices, a direct way to set a view's look, and the overlay colour as Qt sees it.
class View2dTest : public qv::test::ViewsWidgetTest {
protected:
    // The indices NumPy's mapping gives for the array's first plane (linear scale).
    std::vector<int> numpyIndices(const COstData& a, float w, float l, int inv)
    {
        // The folder must live until Python has read the file, so it belongs to the function and
        // not to a smaller block.
        qv::test::TempDir dir;
        const auto file = dir / "plane.f32";
        // GetBytesXy limits the write to one plane, even when the array has several.
        qv::test::writeFileBytes(file, a.GetBuffer(), std::size_t(a.GetBytesXy()));
        // With window 90 and level 35, a value of 35 gives 0.5 * 256 = 128 and 40 gives 142.2,
        // rounded to 142. The upper clamp is written as "below 255, else 255", so a NaN, which
        // fails the comparison, ends at 255. Inversion comes after rounding, as 255 - k.
        const char* code = R"PY(
import sys, numpy as np
v = np.fromfile(sys.argv[1], dtype=np.float32)
w, l, inv = np.float32(sys.argv[2]), np.float32(sys.argv[3]), int(sys.argv[4])
with np.errstate(invalid='ignore'):
    u = (v - l) / w + np.float32(0.5)
    t = u * np.float32(256)
    t = np.where(t < 255, t, np.float32(255))
    t = np.where(t < 0, np.float32(0), t)
k = np.floor(t.astype(np.float64) + 0.5).astype(int)
if inv: k = 255 - k
print(' '.join(str(x) for x in k))
)PY";
        // to_string keeps six decimals, so window and level should be values that survive this,
        // such as 90 and 35.
        auto peer = qv::test::runPython(code, { file.string(), std::to_string(w), std::to_string(l), std::to_string(inv) });
        EXPECT_EQ(peer.exitCode, 0) << peer.err;
        std::istringstream in(peer.out);
        std::vector<int> k;
        int x;
        while (in >> x)
            k.push_back(x);
        return k;
    }
    // Sets window/level and palette, repaints from the data.
    static void setLook(CView2d* v, float w, float l, int inv, const char* pal, float zoom, int panX, int panY)
    {
        CLookPlane& p = v->Look()->PalPlane();
        p.wl.window = w;
        p.wl.level = l;
        p.wl.inv = inv;
        p.palette->SelectByName(pal);
        p.zoomX = p.zoomY = zoom;
        p.panX = panX;
        p.panY = panY;
        // The fields above are written directly, so the redraw flag has to be raised by hand;
        // painting itself waits for the next render.
        v->m_redraw = 1;
    }
    static QRgb roiColour(const CView2d* v)
    {
        // The low byte is red: 0x0000ff is red and 0x00ff00 is green. qRgb adds full alpha, which
        // is why the comparisons mask with 0xffffff.
        const std::uint32_t c = v->Look()->roiColor;
        return qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
    }
};

TEST_F(View2dTest, OpeningNamesTheWindowAndFillsItsEntry)
{
    // The remainder runs from 0 to 100, so the data maximum expected below is exactly 100.
    COstData* a = floats("img", 64, 48, 3, [](std::uint64_t i) { return float(i % 101); });
    CFrame2d* f = C2d::DisplayWindow(a, 2, 100.0f, 1);
    ASSERT_TRUE(f);
    CView2d* v = viewOf(f);
    // The title carries a trailing blank that the window entry's name does not have.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("img "));
    EXPECT_STREQ(f->m_item->name, "img");
    EXPECT_EQ(f->m_item->kind, CMdiView::kKind2d);
    EXPECT_EQ(f->m_item->nz, 3u);
    // The image area: at least the image (a frame is at least as wide as its title).
    EXPECT_GE(f->m_item->width, 64);
    EXPECT_EQ(f->m_item->height, 48);
    EXPECT_EQ(v->GetIqmp(0), 2);
    EXPECT_EQ(v->Look()->PalPlane().wl.datamax, 100.0f);
    EXPECT_EQ(v->StatusText().rfind(" min,max= ", 0), 0u);
    EXPECT_EQ(v->m_item->view, v);
    // No MDI area or no array: nothing opens and no entry is left.
    EXPECT_EQ(C2d::DisplayWindow(nullptr, 0, 100.0f, 0), nullptr);
    // Only the window opened at the start is counted, so the refused call left no entry behind.
    EXPECT_EQ(windows.GetCount(), 1);
}

TEST_F(View2dTest, PixelsFollowNumPysMappingThroughGreyAndJet)
{
    // A fixed seed keeps the data repeatable. The expected indices are computed from the same
    // array, so the exact numbers do not matter.
    std::mt19937 rng(3);
    std::normal_distribution<float> normal(40.0f, 30.0f);
    struct Case {
        std::uint64_t nx, ny;
        float zoom;
        int panX, panY;
        const char* pal;
        int inv;
    } cases[] = {
        { 3, 2, 100, 0, 0, "grey", 0 },
        { 64, 48, 100, 0, 0, "jet", 0 },
        { 64, 48, 200, 0, 0, "grey", 1 },
        { 64, 48, 50, 0, 0, "jet", 0 },
        { 64, 48, 200, 30, -7, "jet", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nx << "x" << c.ny << " zoom " << c.zoom << " pan "
                                          << c.panX << "," << c.panY << " " << c.pal);
        COstData* a = floats("pix", c.nx, c.ny, 1, [&](std::uint64_t) { return normal(rng); });
        CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
        ASSERT_TRUE(v);
        // This window runs from 35 - 45 = -10 to 80. With a mean of 40 and a deviation of 30 some
        // samples fall outside, so both clamps are exercised.
        const float W = 90.0f, L = 35.0f;
        setLook(v, W, L, c.inv, c.pal, c.zoom, c.panX, c.panY);
        // The zoom changed after the window opened, so the frame is sized again before the picture
        // is taken.
        v->SizeFrame();
        const QImage img = render(v);
        const std::vector<int> k = numpyIndices(*a, W, L, c.inv);
        // The size is asserted because the loop below indexes k without a check.
        ASSERT_EQ(k.size(), c.nx * c.ny);
        const CPal& pal = *v->Look()->PalPlane().palette;
        const int dw = int(qv::views::DisplayedSize(c.nx, c.zoom)), dh = int(qv::views::DisplayedSize(c.ny, c.zoom));
        // The pan moves the image against its sign: 30 shifts it 30 pixels to the left and -7
        // shifts it 7 down.
        const int ex = v->ImageOriginX() - c.panX, ey = v->ImageOriginY() - c.panY;
        const int W0 = v->m_item->width, H0 = v->m_item->height;
        int checked = 0;
        // The loops cover only the part of the image inside the view, since panning and zooming
        // can push its edges out.
        for (int Y = std::max(0, ey); Y < std::min(H0, ey + dh); ++Y)
            for (int X = std::max(0, ex); X < std::min(W0, ex + dw); ++X) {
                // The source column is taken at the centre of the screen pixel. At zoom 200,
                // offset 3 gives 3.5 * 64 / 128 = 1.75, so column 1; at zoom 50 it gives 3.5 * 64
                // / 32 = 7.
                const int sx = int((double(X - ex) + 0.5) * double(c.nx) / dw);
                const int sy = int((double(Y - ey) + 0.5) * double(c.ny) / dh);
                const QRgb want = pal.Rgb(k[std::size_t(sy) * c.nx + std::size_t(sx)]);
                ASSERT_EQ(img.pixel(X, Y) & 0xffffff, want & 0xffffff) << X << "," << Y;
                ++checked;
            }
        // Guards against a pass in which the loops had nothing to compare.
        EXPECT_GT(checked, 0);
        // Outside the image, the workspace colour.
        if (ex > 0) {
            EXPECT_EQ(img.pixel(ex - 1, std::max(0, ey)), v->palette().color(QPalette::Dark).rgb());
        }
        // The window is closed before the next case, so the cases do not share the area.
        area.closeAllSubWindows();
        flush();
    }
}

TEST_F(View2dTest, ScrollingShowsTheNextPlane)
{
    // A plane holds 8 * 6 = 48 values, so the first is 0 and the second 100. Window 100 at level
    // 50 maps these to the two ends of the grey palette, 0 and 255.
    COstData* a = floats("st", 8, 6, 2, [](std::uint64_t i) { return i < 48 ? 0.0f : 100.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    setLook(v, 100, 50, 0, "grey", 100, 0, 0);
    render(v); // places the image
    const QPoint inside(v->ImageOriginX() + 2, v->ImageOriginY() + 2);
    EXPECT_EQ(qGray(render(v).pixel(inside)), 0);
    // The command moves the view to the second plane; the same pixel must turn from black to
    // white.
    v->handle(25462);
    EXPECT_EQ(qGray(render(v).pixel(inside)), 255);
}

TEST_F(View2dTest, RectangleOverlayIsNormalised)
{
    COstData* a = floats("ov", 64, 48, 1, [](std::uint64_t) { return 50.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    setLook(v, 100, 50, 0, "grey", 100, 0, 0);
    v->Look()->roiColor = 0x00ff00;
    COstData* r = data.NewData(12, 2, 1, 1, 1, 1, 1, "roi_rect");
    // The corners are given backwards, larger one first. The outline must still appear, on columns
    // 6 and 9 and rows 4 and 19, which is one pixel inside the box from (5, 3) to (10, 20).
    const std::int32_t corners[4] = { 10, 20, 5, 3 };
    std::memcpy(r->GetBuffer(), corners, sizeof corners);
    C2d::SetOverlay(4);
    const QImage img = render(v);
    const int ox = v->ImageOriginX(), oy = v->ImageOriginY();
    const QRgb green = roiColour(v);
    // Takes positions relative to the image, so the checks do not depend on where the view centres
    // it.
    auto at = [&](int x, int y) { return img.pixel(ox + x, oy + y) & 0xffffff; };
    EXPECT_EQ(at(6, 4), green & 0xffffff);
    EXPECT_EQ(at(9, 4), green & 0xffffff);
    EXPECT_EQ(at(6, 19), green & 0xffffff);
    EXPECT_EQ(at(9, 19), green & 0xffffff);
    EXPECT_EQ(at(6, 12), green & 0xffffff);
    EXPECT_NE(at(7, 12), green & 0xffffff); // inside: hollow
    EXPECT_NE(at(10, 12), green & 0xffffff);
    EXPECT_NE(at(6, 20), green & 0xffffff);
    EXPECT_NE(at(5, 12), green & 0xffffff);
}

TEST_F(View2dTest, LockedRoiStaysInProfileModeAndBinaryIsClipped)
{
    COstData* a = floats("ov", 40, 30, 1, [](std::uint64_t) { return 50.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    setLook(v, 100, 50, 0, "grey", 100, 0, 0);
    v->Look()->roiColor = 0x0000ff;
    COstData* r = data.NewData(12, 2, 1, 1, 1, 1, 1, "roi_rect");
    // Given in rising order, the first corner puts the left edge on column 2 itself; the backwards
    // corners of the rectangle test start one pixel further in.
    const std::int32_t corners[4] = { 2, 2, 8, 8 };
    std::memcpy(r->GetBuffer(), corners, sizeof corners);
    COstData* p = data.NewData(12, 2, 1, 1, 1, 1, 1, "ost_profile");
    // A vertical line on column 20 from row 5 to row 25; the check looks at its middle.
    const std::int32_t ends[4] = { 20, 5, 20, 25 };
    std::memcpy(p->GetBuffer(), ends, sizeof ends);
    // The lock bit keeps the rectangle visible although the overlay mode asks for the profile. It
    // sits in state shared by the 2-D views, so it is cleared again below.
    qv::views::twoD().lockBits = 0x04;
    C2d::SetOverlay(10);
    QImage img = render(v);
    const int ox = v->ImageOriginX(), oy = v->ImageOriginY();
    const QRgb red = roiColour(v) & 0xffffff;
    EXPECT_EQ(img.pixel(ox + 2, oy + 5) & 0xffffff, red); // the locked rectangle
    EXPECT_EQ(img.pixel(ox + 20, oy + 15) & 0xffffff, red); // the profile
    qv::views::twoD().lockBits = 0;
    // Changing the shared state does not by itself tell the view to repaint.
    v->update();
    img = render(v);
    EXPECT_NE(img.pixel(ox + 2, oy + 5) & 0xffffff, red);
    // A binary mask larger than the array: only the part over the image is drawn.
    COstData* b = data.NewData(4, 60, 50, 1, 1, 1, 1, "roi_binary");
    // The mask holds one byte per pixel, 60 * 50 in total, and with every byte set a missing clip
    // would colour pixels outside the image.
    std::memset(b->GetBuffer(), 1, 60 * 50);
    C2d::SetOverlay(8);
    img = render(v);
    EXPECT_EQ(img.pixel(ox + 39, oy + 29) & 0xffffff, red);
    // Column 40 exists only when the view is wider than the image, which depends on the frame.
    if (ox + 40 < v->m_item->width) {
        EXPECT_NE(img.pixel(ox + 40, oy + 10) & 0xffffff, red);
    }
    EXPECT_NE(img.pixel(ox + 10, oy + 30) & 0xffffff, red);
}

TEST_F(View2dTest, WaveDirectionPointShowsForTheRedrawAskedInItsMode)
{
    COstData* a = floats("wd", 40, 30, 1, [](std::uint64_t) { return 50.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 200.0f, 0));
    setLook(v, 100, 50, 0, "grey", 200, 0, 0);
    v->Look()->roiColor = 0x00ff00;
    render(v); // places the image
    // The point is in array coordinates; zoom 200 doubles it, so (10, 6) appears 20 and 12 pixels
    // from the image origin.
    qv::views::twoD().wavePoint[0] = 10.0f;
    qv::views::twoD().wavePoint[1] = 6.0f;
    // The tool's sequence: its mode, one redraw, the previous mode back before the paint.
    C2d::SetOverlay(15);
    static_cast<CMdiView*>(v)->Redraw(false, false);
    // The mode is already back when the paint happens, so the cross can appear only if the redraw
    // request remembered the mode it was made in.
    C2d::SetOverlay(0);
    const QImage img = render(v);
    const int cx = v->ImageOriginX() + 20, cy = v->ImageOriginY() + 12; // the point at zoom 200
    const QRgb green = roiColour(v) & 0xffffff;
    struct Case {
        int dx, dy;
        bool on;
    };
    // The cross has arms along the axes that reach 3 pixels but not 6; (2, 2) and (3, 1) lie off
    // the axes and rule out a filled blob.
    const Case cases[] = { { 0, 0, true }, { -3, 0, true }, { 3, 0, true }, { 0, -3, true },
        { 0, 3, true }, { 2, 2, false }, { -6, 0, false }, { 0, 6, false }, { 3, 1, false } };
    for (const Case& c : cases)
        EXPECT_EQ((img.pixel(cx + c.dx, cy + c.dy) & 0xffffff) == green, c.on) << c.dx << "," << c.dy;
    // Shown once: the next paint in the pointer mode has no cross.
    EXPECT_NE(render(v).pixel(cx, cy) & 0xffffff, green);
}

TEST_F(View2dTest, CompositeShowsOnlyAfterAnAdd)
{
    COstData* a = floats("cmp", 32, 24, 1, [](std::uint64_t) { return 50.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    setLook(v, 100, 50, 0, "grey", 100, 0, 0);
    COstData* m = data.NewData(4, 32, 24, 1, 1, 1, 1, "roi_mask");
    std::memset(m->GetBuffer(), 0, 32 * 24);
    // Rows follow one another, so column 5 of row 7 is byte 5 + 32 * 7 = 229. A single set pixel
    // is enough to see whether the mask is drawn.
    static_cast<std::uint8_t*>(m->GetBuffer())[5 + 32 * 7] = 1;
    // The kept composite belongs to the shared region model, not to the view, so the test clears
    // it at the end.
    qv::roiModel().KeepComposite();
    C2d::SetOverlay(7);
    render(v); // places the image
    const QPoint px(v->ImageOriginX() + 5, v->ImageOriginY() + 7);
    const QRgb colour = roiColour(v) & 0xffffff;
    // Having a mask and the composite mode is not enough; the mask stays hidden until an add
    // command asks for it.
    EXPECT_NE(render(v).pixel(px) & 0xffffff, colour);
    v->handle(25127); // add rectangle: the kept composite is shown once
    EXPECT_EQ(render(v).pixel(px) & 0xffffff, colour);
    EXPECT_NE(render(v).pixel(px) & 0xffffff, colour);
    // The command also switched the overlay mode from 7 to 4, the mode the rectangle test uses.
    EXPECT_EQ(qv::views::GetOverlay2d(false), 4);
    qv::roiModel().ClearComposite();
}

TEST_F(View2dTest, FrameSizing)
{
    // 512 x 512 in an area 560 high: the y zoom shrinks, x stays at 100.
    area.resize(1200, 560);
    COstData* big = floats("big", 512, 512, 1, [](std::uint64_t i) { return float(i % 7); });
    CFrame2d* f = C2d::DisplayWindow(big, 0, 100.0f, 0);
    CView2d* v = viewOf(f);
    EXPECT_EQ(v->Look()->PalPlane().zoomX, 100.0f);
    EXPECT_LT(v->Look()->PalPlane().zoomY, 100.0f);
    // The shrunken frame has to end within the visible part of the area.
    EXPECT_LE(f->geometry().bottom(), area.viewport()->height());
    // A pending fit keeping the aspect on an area of 300 x 150 for 100 x 100 at 100 %.
    COstData* sq = floats("sq", 100, 100, 1, [](std::uint64_t) { return 1.0f; });
    CView2d* s = viewOf(C2d::DisplayWindow(sq, 0, 100.0f, 0));
    static_cast<CDoc2d*>(s->Document())->m_fitMode = 4;
    // The entry's size is set by hand to make an area that is not square. Width allows 300 / 100 =
    // 300 % and height 150 / 100 = 150 %; the smaller value goes to both axes to keep the aspect.
    s->m_item->width = 300;
    s->m_item->height = 150;
    s->SizeFrame();
    EXPECT_EQ(s->Look()->PalPlane().zoomX, 150.0f);
    EXPECT_EQ(s->Look()->PalPlane().zoomY, 150.0f);
    // The fit is used up by one sizing, so later calls do not override a zoom chosen since.
    EXPECT_EQ(static_cast<CDoc2d*>(s->Document())->m_fitMode, 0);
}

TEST_F(View2dTest, CopyPalToRgbPadsRows)
{
    COstData* a = floats("rgb", 3, 2, 1, [](std::uint64_t i) { return float(i) * 20.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    setLook(v, 100, 50, 0, "jet", 100, 0, 0);
    render(v);
    // Three pixels take 9 bytes, padded to 12, and there are 2 rows. The 0xaa fill shows whether
    // the padding was really written.
    std::vector<unsigned char> out(2 * 12, 0xaa);
    v->CopyPalToRgb(out.data());
    const CPal& pal = *v->Look()->PalPlane().palette;
    // The last pixel holds 5 * 20 = 100, the top of the window. Its expected colour is looked up
    // through the index the view itself stored.
    const int k = v->Image().pixelIndex(2, 1);
    // Pixel 2 of row 1 starts at byte 12 + 6, blue first and red last; the rows run from top to
    // bottom as in the view's image.
    EXPECT_EQ(out[12 + 6], pal.Entries()[std::size_t(k)].blue);
    EXPECT_EQ(out[12 + 8], pal.Entries()[std::size_t(k)].red);
    EXPECT_EQ(out[9], 0); // padding
    EXPECT_EQ(out[11], 0);
}

} // namespace

namespace {

TEST_F(View2dTest, ConcatenateAndAppendSubmenus)
{
    COstData* v = floats("v", 64, 64, 1, [](std::uint64_t) { return 0.0f; });
    floats("a", 64, 64, 1, [](std::uint64_t) { return 0.0f; });
    floats("b", 64, 64, 1, [](std::uint64_t) { return 0.0f; });
    // Same size but another element type, so it must not be offered as a partner; only three items
    // are expected below.
    data.NewData(4, 64, 64, 1, 1, 1, 1, "other type");
    CView2d* view = viewOf(C2d::DisplayWindow(v, 0, 100.0f, 0));
    QMenu popup;
    QMenu* concatenate = popup.addMenu("concatenate");
    concatenate->addMenu("right"); // an old popup, replaced
    QMenu* profile = popup.addMenu("profile");
    // A leftover entry from an earlier opening of the menu; the update has to take it away when
    // appending does not apply.
    profile->addAction("append to...");
    view->UpdateMenu(&popup);
    const QList<QAction*> popups = concatenate->actions();
    // Six popups and not seven: the old "right" menu was removed before the new ones were added.
    ASSERT_EQ(popups.size(), 6);
    const char* names[6] = { "right", "left", "top", "bottom", "front", "back" };
    const int bases[6] = { 13859, 16427, 8725, 6159, 3591, 11293 };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(popups[i]->text(), names[i]);
        const QList<QAction*> items = popups[i]->menu()->actions();
        // a, b and the view's own array, in the data space's order; ids advance by 6 per
        // array (2 per pair of popups).
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), "a");
        EXPECT_EQ(items[1]->text(), "b");
        // i / 2 is an integer division, so both popups of a pair share an offset: "right" starts
        // at 13859 + 0, "top" at 8725 + 2 and "back" at 11293 + 4. The second array is 6 higher,
        // for example 13865 under "right".
        EXPECT_EQ(items[0]->data().toInt(), bases[i] + (i / 2) * 2);
        EXPECT_EQ(items[1]->data().toInt(), bases[i] + 6 + (i / 2) * 2);
    }
    // Pointer mode on a single plane: no "append to..." popup (length below 2).
    for (QAction* a : profile->actions())
        EXPECT_NE(a->text(), "append to...");
}

TEST_F(View2dTest, PrintDrawUsesTheGivenPlane)
{
    // A plane holds 4 * 2 = 8 values, so planes 0 and 1 are 0 and only plane 2 is 100. Drawing the
    // plane on screen by mistake would give black.
    COstData* a = floats("pr", 4, 2, 3, [](std::uint64_t i) { return i < 16 ? 0.0f : 100.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    setLook(v, 100, 50, 0, "grey", 100, 0, 0);
    QImage page(40, 20, QImage::Format_RGB32);
    // Blue has a grey value far from 255, so an area left unpainted cannot pass as white.
    page.fill(Qt::blue);
    QPainter painter(&page);
    v->DrawInto(painter, 40, 20, v->Look()->PalPlane(), 2, 0);
    // The painter must finish with the page before its pixels are read.
    painter.end();
    EXPECT_EQ(qGray(page.pixel(39, 19)), 255); // plane 2 holds 100: the top of the window
    EXPECT_EQ(v->m_position[0], 0u); // the position is restored
    EXPECT_FALSE(rec->historyContains("in Draw()")) << "no debugging line in the history";
}

TEST_F(View2dTest, ZoomsStayWhereTheyFitAnInt)
{
    COstData* a = floats("z", 1000, 10, 1, [](std::uint64_t) { return 0.0f; });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    // At this zoom 1000 columns would be 1000 * 1e9 / 100 = 1e10 pixels wide, well above INT_MAX;
    // ImageZoom has to bring the value down.
    v->Look()->PalPlane().zoomX = 1e9f;
    v->ImageZoom(false);
    // The comparison is made in 64 bits, so a size that is too large is seen as such and not
    // wrapped.
    EXPECT_LE(qv::views::DisplayedSize(1000, v->Look()->PalPlane().zoomX), std::int64_t(INT_MAX));
    render(v); // paints without overflow
}

} // namespace

#include "shell/app.h"

namespace {

TEST(View2dRegistration, TemplateAndOptionsReachTheApplication)
{
    COstrelApp app;
    // The view kinds have to be registered before registerAll and the lookup that follows.
    qv::views::RegisterViewKinds(app);
    app.templates.registerAll();
    const qv::DocTemplate* t = app.templates.find("C2d");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->resourceId, 117);
    EXPECT_EQ(t->title, "Quilvar");
    // The options are read straight into the state shared by the 2-D views, so it is saved here
    // and put back at the end. The ASSERT comes before this point, so an early return cannot leave
    // changed values for other tests.
    const qv::views::TwoDState saved = qv::views::twoD();
    app.preferences.readText("profile_width= 6\nstack_window/level= 0\n");
    EXPECT_EQ(qv::views::twoD().profileWidth, 6);
    EXPECT_EQ(qv::views::twoD().stackWindowLevel, 0);
    const std::string text = app.preferences.compose();
    // The group is written as a whole and in a fixed order: the lock option appears although the
    // text read above did not mention it.
    EXPECT_NE(text.find("\n//2d options\nlock_window/level= 0\nstack_window/level= 0\nprofile_width= 6\n"),
        std::string::npos);
    qv::views::twoD() = saved;
}

} // namespace
