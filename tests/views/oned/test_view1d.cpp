// The 1-D view: plot symbols and plot pixels, the mouse and key interaction with the x ROI and
// the zoom, the read-out, and the commands (statistics against NumPy, components with the
// axis lock, duplicate, closing into the recycle bin).

#include "tests/views/views_fixture.h"

#include "resources/command_ids.h"

#include "arrayops/roi/roi_model.h"
#include "core/element_type.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "tests/support/peer.h"
#include "views/model/display_options.h"
#include "views/oned/plot_symbol.h"
#include "views/oned/view1d.h"

#include <QMenu>
#include <QMdiSubWindow>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// Each test builds a small array of known values, opens a view on it through open(), and drives it
// by command numbers passed to handle(), mouse events, or settings written directly into the look.
// Results are read back from the rendered image, the status text, the recorded history, or the
// arrays in the data space. Pixel positions for clicks and scans come from the view's PlotMap, so
// the plot must be rendered before a test reads the map. The mouse mode, the 1-D options and the
// 1-D state are shared by all views; the fixture resets the mode and puts the saved options and
// state back after each test.
std::uint32_t rgb(int r, int g, int b)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

// The look keeps red in the lowest byte, while QRgb keeps it in bits 16 to 23, so a look colour
// must pass through here before it is compared with a pixel. For example rgb(10, 200, 0) is
// 0x00c80a and becomes 0xff0ac800.
QRgb fromColour(std::uint32_t c)
{
    return qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

// The symbol is drawn at (10, 10), the exact middle of the 21 x 21 image, in white on black, so
// counting white pixels tells whether anything was drawn. A pen of width 0 is cosmetic, one pixel
// wide whatever the transform.
QImage symbolImage(int symbol, int size = 4, bool withBrush = true)
{
    QImage image(21, 21, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 0));
    const QBrush brush(Qt::white);
    PlotSymbol(&p, symbol, size, 0xffffff, withBrush ? &brush : nullptr).Draw(10, 10);
    return image;
}

// Compares the three colour bytes only, so the alpha of either side does not matter. A default
// QRect stands for the whole image; any other area must lie inside the image, since it is not
// clipped here.
int countColour(const QImage& image, QRgb colour, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

class View1dTest : public qv::test::ViewsWidgetTest {
protected:
    // Both copies are taken when the fixture object is constructed, before SetUp changes anything,
    // so they hold the state the test found.
    CNew1d savedOptions = CNew1d::Instance();
    qv::views::OneDState savedState = qv::views::oneD();

    void SetUp() override
    {
        // Mouse mode 0 and defineKind 0 give each test the same start; a mode left over from
        // elsewhere would change what a mouse press does.
        ViewsWidgetTest::SetUp();
        CMdiView::SetMouseMode(CMdiView::kKind1d, 0);
        qv::views::oneD().defineKind = 0;
    }
    void TearDown() override
    {
        // The base class tears down first and the shared state is restored afterwards, so whatever
        // that tear-down changes in it is overwritten too.
        ViewsWidgetTest::TearDown();
        CNew1d::Instance() = savedOptions;
        qv::views::oneD() = savedState;
        CMdiView::SetMouseMode(CMdiView::kKind1d, 0);
    }
    // Returns null when no frame was made, so callers assert on the result before using it. The
    // default arguments ask for component 0 with the rows overlaid.
    static CView1d* open(COstData* a, int component = 0, int overlay = 1)
    {
        CFrame1d* f = C1d::DisplayWindow(a, component, overlay);
        return f ? static_cast<CView1d*>(f->widget()) : nullptr;
    }
    // A plain look: no axes shown, black background, given line colours.
    static void bareLook(CView1d* v)
    {
        // With the axes hidden and a black background, a pixel in a line's own colour can be
        // counted as belonging to that line.
        for (auto& a : v->Look()->axes)
            a->show = 0;
        v->Look()->screen.background = 0;
    }
    // Sets the ROI by building a fresh array of two int32 values, first and last index, both
    // inclusive, and handing it to roi_x through NewUndo. The array is created on first use, and
    // later calls replace its contents.
    COstData* roiX(std::int32_t a, std::int32_t b)
    {
        COstData* r = data.FindOrNewData("roi_x");
        COstData fresh;
        fresh.SetTypeRes(qv::kTypeI4, 2, 1, 1, 1, 1, 1);
        fresh.Allocate();
        auto* p = static_cast<std::int32_t*>(fresh.GetBuffer());
        p[0] = a;
        p[1] = b;
        r->NewUndo("roi", &fresh);
        return r;
    }
    // Looks roi_x up again on every call, because its buffer may be replaced between two checks.
    // The array must exist and hold two values.
    static const std::int32_t* roiValues() { return static_cast<const std::int32_t*>(qv::globalDataSpace().FindData("roi_x")->GetBuffer()); }
};

TEST(PlotSymbol, StarIsPlusAndCrossAndFilledShapesNeedABrush)
{
    const QImage none = symbolImage(0);
    EXPECT_EQ(countColour(none, 0xffffff), 0);
    const QImage plus = symbolImage(2), cross = symbolImage(3), star = symbolImage(4);
    EXPECT_GT(countColour(plus, 0xffffff), 0);
    EXPECT_GT(countColour(cross, 0xffffff), 0);
    // Builds the expected star by painting the white pixels of the cross over the plus; the star
    // must equal this union pixel for pixel.
    QImage both = plus;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if ((cross.pixel(x, y) & 0xffffff) == 0xffffff)
                both.setPixel(x, y, 0xffffffff);
    EXPECT_EQ(star, both);
    // Without a brush these three symbols leave the image black, outline included; with one they
    // must cover more than 10 pixels.
    for (int filled : { 10, 12, 14 }) {
        EXPECT_EQ(countColour(symbolImage(filled, 4, false), 0xffffff), 0) << filled;
        EXPECT_GT(countColour(symbolImage(filled, 4, true), 0xffffff), 10) << filled;
    }
}

TEST_F(View1dTest, OpensFittedWithTheStatusRange)
{
    COstData* a = floats("p", 50, 1, 1, [](std::uint64_t i) { return float(i) * 0.1f - 1.0f; });
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    // The values run from 0 * 0.1 - 1 = -1.0 to 49 * 0.1 - 1 = 3.9, and the fitted range equals
    // them without a margin.
    EXPECT_FLOAT_EQ(v->DataYMin(), -1.0f);
    EXPECT_FLOAT_EQ(v->DataYMax(), 3.9f);
    // rfind with start position 0 can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(v->StatusText().rfind(" min,max= ", 0), 0u);
    EXPECT_EQ(v->MenuResource(), 116);
    // A 1 x 1 array opens with one point.
    COstData* one = floats("one", 1, 1, 1, [](std::uint64_t) { return 5.0f; });
    CView1d* w = open(one);
    ASSERT_NE(w, nullptr);
    // A single value has no extent of its own, so the range is opened by 1 to each side: 5 gives
    // 4..6.
    EXPECT_FLOAT_EQ(w->DataYMin(), 4.0f);
    EXPECT_FLOAT_EQ(w->DataYMax(), 6.0f);
    w->RenderPlot();
    EXPECT_FALSE(w->Image().isNull());
}

TEST_F(View1dTest, NewLookLinesByOptions)
{
    CNew1d& o = CNew1d::Instance();
    COstData* a = floats("a", 64, 8, 1, [](std::uint64_t i) { return float(i); });
    // With -1 for both arguments the options decide: one shared line record while the rows are
    // overlaid, or one record per row, with overlays 0 to 7, once linesOverlayed is 0.
    o.ncolor = 1;
    o.linesOverlayed = 1;
    EXPECT_EQ(C1d::NewLook(*a, -1, -1)->lines.size(), 1u);
    o.linesOverlayed = 0;
    auto look = C1d::NewLook(*a, -1, -1);
    ASSERT_EQ(look->lines.size(), 8u);
    EXPECT_FLOAT_EQ(look->lines[7].overlay, 7.0f);
    o.ncolor = 2;
    // linesOverlayed is still 0 here, yet the explicit overlay argument 1 wins and all eight
    // records get overlay 0. The component argument 3 goes into the iqmp of each record.
    look = C1d::NewLook(*a, 3, 1);
    ASSERT_EQ(look->lines.size(), 8u);
    for (const CLookLine& l : look->lines) {
        EXPECT_FLOAT_EQ(l.overlay, 0.0f);
        EXPECT_EQ(l.iqmp, 3);
    }
}

TEST_F(View1dTest, EightRowsInEightBandsAxisInTheBottomBand)
{
    // Row r is constant r; eight line records with overlays 0..7 and eight colours.
    COstData* a = floats("b", 40, 8, 1, [](std::uint64_t i) { return float(i / 40 % 2); });
    // The data alternates by row: i / 40 % 2 gives 0 for row 0, 1 for row 1, 0 for row 2. Both
    // values lie well inside the y range -1..2 set below, so no trace runs along the edge of its
    // band.
    CNew1d::Instance().linesOverlayed = 0;
    CNew1d::Instance().ncolor = 1;
    CView1d* v = open(a, 0, 0);
    ASSERT_NE(v, nullptr);
    bareLook(v);
    CLook& look = *v->Look();
    ASSERT_EQ(look.lines.size(), 8u);
    // The red part steps by 30, from 10 for row 0 to 220 for row 7, so each row has a colour that
    // identifies its pixels in the image.
    for (int r = 0; r < 8; ++r)
        look.lines[std::size_t(r)].color = rgb(10 + 30 * r, 200, 0);
    look.screen.userY[0] = -1;
    look.screen.userY[1] = 2;
    look.axes[1]->show = 1; // the left axis
    look.axes[1]->range[0] = -1;
    look.axes[1]->range[1] = 2;
    look.axes[1]->crossat = 0;
    look.axes[1]->color = rgb(255, 255, 255);
    look.axes[1]->label = 0;
    look.axes[1]->showtick = 0;
    v->RenderPlot();
    const QImage& img = v->Image();
    const qv::views::PlotMap& m = v->Map();
    // B is the height of one band: the plot area's height AH shared by the eight rows.
    EXPECT_FLOAT_EQ(m.B, float(m.AH) / 8.0f);
    for (int r = 0; r < 8; ++r) {
        // Each row's pixels lie inside its own band.
        const QRgb c = fromColour(rgb(10 + 30 * r, 200, 0));
        int found = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xffffff) == (c & 0xffffff)) {
                    ++found;
                    // Converts the pixel row into band units counted from the top of the plot
                    // area. With B = 40, a pixel 100 rows below T gives 2.5, which is inside band
                    // 2. The 0.01 allows for rounding at the band edges.
                    const float band = (float(y - m.T)) / m.B;
                    outside += band < float(r) - 0.01f || band > float(r + 1) + 0.01f;
                }
        EXPECT_GT(found, 20) << r;
        EXPECT_EQ(outside, 0) << r;
    }
    // The y axis (white) covers the bottom band only.
    int top = img.height(), bottom = -1;
    // The axis crosses at x = 0, the left edge of the plot area, so scanning the single column m.L
    // finds its extent.
    for (int y = 0; y < img.height(); ++y)
        if ((img.pixel(m.L, y) & 0xffffff) == 0xffffff) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // Seven bands lie above the bottom one, so the axis may start no higher than 7 * B below T,
    // with one pixel left for rounding.
    EXPECT_GE(top, m.T + qv::views::PixelRound(7 * m.B) - 1);
    EXPECT_LE(bottom, m.T + m.AH + 1);
}

TEST_F(View1dTest, TicksLabelsGridClipAndPlotScale)
{
    COstData* a = floats("t", 51, 1, 1, [](std::uint64_t i) { return float(i); });
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    bareLook(v);
    CLook& look = *v->Look();
    look.lines[0].color = rgb(0, 255, 0);
    // The user range 0..50 matches the 51 points, whose values equal their index, so the line is
    // the diagonal of the plot area.
    look.screen.userX[0] = 0;
    look.screen.userX[1] = 50;
    look.screen.userY[0] = 0;
    look.screen.userY[1] = 50;
    CLookAxis& left = *look.axes[1];
    left.show = 1;
    left.label = 1;
    left.color = rgb(255, 255, 255);
    left.range[0] = 0;
    left.range[1] = 50;
    left.crossat = 0;
    // Tick 0: the line only, no labels: the margin holds no text width.
    left.tick = 0;
    v->RenderPlot();
    const int labelledLeft = [&] {
        // The lambda leaves the tick at 10 after measuring the left margin with labels, so the
        // tick has to go back to 0 before the unlabelled picture is rendered.
        left.tick = 10;
        v->RenderPlot();
        return v->Map().L;
    }();
    left.tick = 0;
    v->RenderPlot();
    const QImage noTick = v->Image();
    // The area stops short of the axis column, so the white axis line itself is not counted; max
    // keeps at least one column in the scan when the margin is very narrow.
    int whiteLeftOfAxis = countColour(noTick, 0xffffff, QRect(0, 0, std::max(1, v->Map().L - 1), noTick.height()));
    EXPECT_EQ(whiteLeftOfAxis, 0);
    left.tick = 10;
    v->RenderPlot();
    EXPECT_GT(countColour(v->Image(), 0xffffff, QRect(0, 0, v->Map().L - 1, v->Image().height())), 0);
    // Going from tick 10 to 0 and back to 10 must give the same left margin, so the layout depends
    // on the settings and not on the previous render.
    EXPECT_EQ(labelledLeft, v->Map().L);
    // A y grid every minor tick: 0, 2, ..., 50 gives 26 lines in the grid colour, across the
    // box of the bottom axis (whose own line covers the grid line at 0).
    look.axes[0]->show = 1;
    look.axes[0]->range[0] = 0;
    look.axes[0]->range[1] = 50;
    look.axes[0]->tick = 0;
    look.axes[0]->crossat = 0;
    look.axes[0]->color = rgb(255, 255, 255);
    left.label = 0;
    left.showtick = 0;
    left.grid = 1;
    left.minortick = 2;
    // The data line is a diagonal that crosses the column scanned below, so its thickness is 0 for
    // the grid count and goes back to 1 for the clip check.
    look.lines[0].thick = 0;
    v->RenderPlot();
    const QImage grid = v->Image();
    const qv::views::PlotMap& m = v->Map();
    const QRgb gc = 0xff7f7f7f; // white and black halved and added
    int rows = 0;
    // Scans one column through the middle of the plot area, where each horizontal grid line shows
    // as one pixel. Of the 26 lines, the one at 0 lies under the bottom axis, which leaves 25.
    for (int y = 0; y < grid.height(); ++y)
        rows += (grid.pixel(m.L + m.AW / 2, y) & 0xffffff) == (gc & 0xffffff);
    EXPECT_EQ(rows, 25);
    // Clip data: the bottom axis over 10..20 stops the line there.
    left.grid = 0;
    look.lines[0].thick = 1;
    CLookAxis& bottom = *look.axes[0];
    bottom.show = 1;
    bottom.range[0] = 10;
    bottom.range[1] = 20;
    bottom.tick = 0;
    bottom.crossat = 0;
    bottom.clip = 1;
    v->RenderPlot();
    const QImage clipped = v->Image();
    const qv::views::PlotMap& cm = v->Map();
    int greenOutside = 0, greenInside = 0;
    for (int y = 0; y < clipped.height(); ++y)
        for (int x = 0; x < clipped.width(); ++x)
            if ((clipped.pixel(x, y) & 0xffffff) == 0x00ff00) {
                // X() gives an offset from the left edge of the plot area, so L is added to get an
                // image column. One pixel on each side is allowed for rounding.
                if (x < cm.L + cm.X(10) - 1 || x > cm.L + cm.X(20) + 1)
                    ++greenOutside;
                else
                    ++greenInside;
            }
    EXPECT_EQ(greenOutside, 0);
    EXPECT_GT(greenInside, 5);
    // Plot scale 2 doubles margins.
    bottom.clip = 0;
    left.label = 1;
    left.tick = 10;
    left.showtick = 1;
    QImage big(600, 400, QImage::Format_RGB32);
    // Size and scale are both doubled in the second pass below, so the two layouts should differ
    // only by the factor 2.
    v->SetPlotSize(300, 200, 1.0f);
    {
        // The inner block ends the painter before the next one opens on the same image, since a
        // paint device takes only one active painter at a time.
        QPainter p(&big);
        v->RepaintPlot(p);
    }
    // L is the left margin, and what remains of the height H below the top margin and the plot
    // area is the bottom margin.
    const int L1 = v->Map().L, B1 = v->Map().H - v->Map().T - v->Map().AH;
    v->SetPlotSize(600, 400, 2.0f);
    {
        QPainter p(&big);
        v->RepaintPlot(p);
    }
    // Margins are whole pixels, so doubling may be off by one through rounding.
    EXPECT_NEAR(v->Map().L, 2 * L1, 1);
    EXPECT_NEAR(v->Map().H - v->Map().T - v->Map().AH, 2 * B1, 1);
}

TEST_F(View1dTest, RoiClicksDragsAndKeys)
{
    COstData* a = floats("r", 40, 1, 1, [](std::uint64_t i) { return float(i % 7); });
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    v->RenderPlot();
    // A reference, so xOf() follows the view's current map; the zoom test takes a copy instead.
    const qv::views::PlotMap& m = v->Map();
    auto xOf = [&](float i) { return m.L + m.X(i); };
    roiX(10, 20);
    CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    // Half-way grabs both edges; dragging moves both.
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(xOf(15), m.T + 5));
    // Index 15 is equally far from both edges of 10..20, and -1 stands for both being grabbed. The
    // next press, at 11, is nearer to 10 and grabs edge 0 alone.
    EXPECT_EQ(v->GrabbedEdge(), -1);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(xOf(15), m.T + 5));
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(xOf(11), m.T + 5));
    EXPECT_EQ(v->GrabbedEdge(), 0);
    // A drag far to the left keeps the edge at 0.
    QMouseEvent move(QEvent::MouseMove, QPointF(xOf(11) - 500, m.T + 5), v->mapToGlobal(QPointF(xOf(11) - 500, m.T + 5)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The move event is built by hand to state that the left button is held during it; NoButton is
    // the changed button, as for any move. The position lies 500 pixels left of index 11, so the
    // edge has to be limited to 0 while the other stays at 20.
    QApplication::sendEvent(v, &move);
    EXPECT_EQ(roiValues()[0], 0);
    EXPECT_EQ(roiValues()[1], 20);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(xOf(1), m.T + 5));
    // Ctrl+Right at nx - 1 moves nothing; otherwise both move.
    roiX(30, 39);
    v->handle(25159);
    // The upper edge is already at 39, the last of 40 points, so neither edge moves; moving only
    // the lower one would change the width of the ROI.
    EXPECT_EQ(roiValues()[0], 30);
    EXPECT_EQ(roiValues()[1], 39);
    v->handle(25158);
    EXPECT_EQ(roiValues()[0], 29);
    EXPECT_EQ(roiValues()[1], 38);
    // A new ROI by press and drag; left of the plot gives index 0.
    v->handle(25526);
    // The command leaves roi_x with no elements, so roiValues() must not be read until the press
    // below has written a new ROI.
    EXPECT_EQ(qv::globalDataSpace().FindData("roi_x")->GetRes(0), 0u);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(0, m.T + 5));
    EXPECT_EQ(roiValues()[0], 0);
    QMouseEvent drag(QEvent::MouseMove, QPointF(xOf(12), m.T + 5), v->mapToGlobal(QPointF(xOf(12), m.T + 5)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &drag);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(xOf(12), m.T + 5));
    EXPECT_EQ(roiValues()[1], 12);
    // Finishing the drag also ends the defining: the overlay is 2 and defineKind is 0 again.
    EXPECT_EQ(C1d::GetOverlay(), 2);
    EXPECT_EQ(qv::views::oneD().defineKind, 0);
    // The read-out of the ROI 10..20: 11 points; with units mm and spacing 0.5, 5 mm.
    roiX(10, 20);
    v->OverlayInfo(2, false);
    EXPECT_NE(v->StatusText().find("[10]..[20]"), std::string::npos) << v->StatusText();
    EXPECT_NE(v->StatusText().find("= 11 points"), std::string::npos) << v->StatusText();
    v->Look()->units = 2;
    // Positions are now index times spacing: 10 * 0.5 = 5 and 20 * 0.5 = 10. The length is their
    // difference, 5 mm, covering 10 steps, whereas the point count above includes both ends and is
    // 11.
    a->SetSpacing(0.5f, 1, 1, 1, 1, 1);
    v->OverlayInfo(2, false);
    EXPECT_NE(v->StatusText().find("[5]..[10]"), std::string::npos) << v->StatusText();
    EXPECT_NE(v->StatusText().find("= 5 mm"), std::string::npos) << v->StatusText();
    // Arrow keys move the keyboard cursor within the row.
    const std::uint64_t c0 = v->CursorIndex();
    // The three steps to the left need room, otherwise the cursor would stop at 0 and the
    // difference would not be 3.
    ASSERT_GE(c0, 3u);
    for (int k = 0; k < 3; ++k)
        v->handle(20333);
    EXPECT_EQ(v->CursorIndex(), c0 - 3);
    // Fifty steps are more than the row has points, so this checks that the cursor stops at the
    // end; the index is unsigned and must not wrap below 0.
    for (int k = 0; k < 50; ++k)
        v->handle(20333);
    EXPECT_EQ(v->CursorIndex(), 0u);
    v->handle(25411);
    EXPECT_EQ(v->CursorIndex(), 1u);
    for (int k = 0; k < 50; ++k)
        v->handle(25411);
    EXPECT_EQ(v->CursorIndex(), 39u);
}

TEST_F(View1dTest, ZoomPanAndRefusals)
{
    COstData* a = floats("z", 100, 1, 1, [](std::uint64_t i) { return std::sin(float(i) * 0.1f); });
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    v->RenderPlot();
    // A copy of the map before any zoom, so xOf() keeps giving the pixel positions of the full
    // range while the view's own map changes.
    const qv::views::PlotMap m = v->Map();
    auto xOf = [&](float i) { return m.L + m.X(i); };
    // Pan before a zoom.
    v->handle(25052);
    // With nothing zoomed, the pan command only reports this and leaves the mouse mode at 0.
    EXPECT_EQ(v->StatusText(), " zoom in 1st");
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind1d), 0);
    // A one-element zoom rectangle is refused and keeps the ranges.
    const float x1 = v->Look()->screen.userX[1];
    v->handle(25438);
    // Press and release share one column and differ only in y by 30 pixels, so the rectangle spans
    // no range in x.
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(xOf(40), m.T + 10));
    QMouseEvent same(QEvent::MouseMove, QPointF(xOf(40), m.T + 40), v->mapToGlobal(QPointF(xOf(40), m.T + 40)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &same);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(xOf(40), m.T + 40));
    EXPECT_EQ(v->StatusText(), "zoomed to less than 1 x point");
    EXPECT_FLOAT_EQ(v->Look()->screen.userX[1], x1);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind1d), 0);
    // A real rectangle zooms in; pan then shifts the range; zoom out restores it.
    v->handle(25438);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(xOf(20), m.T + 5));
    QMouseEvent drag(QEvent::MouseMove, QPointF(xOf(50), m.T + 50), v->mapToGlobal(QPointF(xOf(50), m.T + 50)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &drag);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(xOf(50), m.T + 50));
    EXPECT_EQ(v->Zoomed(), 1);
    // The new range must contain 20..50 but may be somewhat wider, as long as it stays below 60 of
    // the original 100 points.
    EXPECT_LE(v->Look()->screen.userX[0], 20.0f);
    EXPECT_GE(v->Look()->screen.userX[1], 50.0f);
    EXPECT_LT(v->Look()->screen.userX[1] - v->Look()->screen.userX[0], 60.0f);
    v->handle(25052);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind1d), 13);
    const float before = v->Look()->screen.userX[0];
    // Dragging 60 pixels to the left pulls the curve with it, so the start of the visible range
    // moves to a higher index.
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(200, 50));
    QMouseEvent pan(QEvent::MouseMove, QPointF(140, 50), v->mapToGlobal(QPointF(140, 50)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &pan);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(140, 50));
    EXPECT_GT(v->Look()->screen.userX[0], before);
    v->handle(25541);
    EXPECT_EQ(v->Zoomed(), 0);
    EXPECT_FLOAT_EQ(v->Look()->screen.userX[0], 0.0f);
    EXPECT_TRUE(v->state(25543)->enabled);
}

TEST_F(View1dTest, MixedReadOut)
{
    // Three rows of complex values; the line records show i, i and mag.
    COstData* a = data.NewData(qv::kTypeComplexR4, 5, 3, 1, 1, 1, 1, "c");
    auto* p = static_cast<float*>(a->GetBuffer());
    // Element i holds the pair (i, 2). With 5 points per row, column 3 is element 3 in row 0, 8 in
    // row 1 and 13 in row 2.
    for (int i = 0; i < 15; ++i) {
        p[2 * i] = float(i);
        p[2 * i + 1] = 2.0f;
    }
    CView1d* v = open(a, -1, 0);
    ASSERT_NE(v, nullptr);
    v->Look()->SetLineCount(3);
    v->Look()->lines[0].iqmp = 0;
    v->Look()->lines[1].iqmp = 0;
    v->Look()->lines[2].iqmp = 2;
    v->RenderPlot();
    QMouseEvent hover(QEvent::MouseMove, QPointF(v->Map().L + v->Map().X(3), 10), v->mapToGlobal(QPointF(0, 0)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // No button is held, so this is plain hovering; the x position over index 3 selects the column
    // read from all three rows.
    QApplication::sendEvent(v, &hover);
    std::string mag;
    // The expected magnitude of (13, 2), about 13.15, goes through the array's own formatter so
    // that the text matches digit for digit.
    a->FormatValue(mag, std::hypot(13.0f, 2.0f));
    EXPECT_EQ(v->StatusText(), " [3][*] = i[3], i[8], mag[" + mag + "]");
    EXPECT_EQ(qv::views::oneD().sharedCursor, 3u);
}

TEST_F(View1dTest, MinMaxPerPlaneOverTAndPerRow)
{
    COstData* a = floats("m", 6, 4, 1, [](std::uint64_t i) { return float(i % 24) + float(i / 24) * 100; }, 5);
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    v->handle(qv::CmdScrollInT); // "scroll/in t"
    ASSERT_EQ(v->m_scrollAxis, CMdiView::kScrollT);
    // Columns 1 to 4 of four rows give 16 values per plane. In plane 4 the smallest is 400 + 1 =
    // 401 and the largest is 400 + 3 * 6 + 4 = 422.
    roiX(1, 4);
    CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    rec->history.clear();
    v->handle(25425);
    // One history record per step in t, and the status keeps the result of the last one.
    ASSERT_EQ(rec->history.size(), 5u);
    EXPECT_EQ(rec->history[4].rfind("[][]", 0), 0u);
    EXPECT_NE(rec->history[4].find("401, 422, 16\r\n"), std::string::npos) << rec->history[4];
    EXPECT_EQ(v->StatusText(), " min=401; max=422; n=16");
    rec->history.clear();
    v->handle(25426);
    ASSERT_EQ(rec->history.size(), 4u);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rec->history[std::size_t(r)].rfind("[][" + std::to_string(r) + "]", 0), 0u);
    // The per-row command covers only one plane, here the first: row 3 holds 18..23, and columns 1
    // to 4 of it are 19..22.
    EXPECT_EQ(v->StatusText(), " min=19; max=22; n=4");
}

TEST_F(View1dTest, MeanAndSdInsideTheRoiEqualNumpy)
{
    COstData* a = floats("s", 30, 2, 1, [](std::uint64_t i) { return std::cos(float(i) * 0.7f) * 3.0f + float(i % 5); });
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    roiX(7, 19);
    CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    rec->history.clear();
    v->handle(25020);
    ASSERT_EQ(rec->history.size(), 1u);
    // The peer computes the same data in float32 before widening to float64. The ROI 7..19
    // includes both ends, hence the slice 7:20; 13 columns in 2 rows give 26 values. ddof=1
    // divides by n - 1.
    const auto peer = qv::test::runPython(
        "import numpy as np\n"
        "v = (np.cos(np.arange(60, dtype=np.float32) * np.float32(0.7)) * np.float32(3) + (np.arange(60) % 5).astype(np.float32)).reshape(2, 30)\n"
        "s = v[:, 7:20].astype(np.float64)\n"
        "print(s.mean(), s.std(ddof=1), s.size)\n");
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    std::istringstream in(peer.out);
    double mean = 0, sd = 0;
    int n = 0;
    in >> mean >> sd >> n;
    const std::string& status = v->StatusText();
    // Reads the number that follows a key; stod stops at the first character that is not part of
    // it. A missing key gives NAN, which fails any EXPECT_NEAR.
    const auto field = [&](const char* key) {
        const auto at = status.find(key);
        return at == std::string::npos ? NAN : std::stod(status.substr(at + std::strlen(key)));
    };
    EXPECT_NEAR(field("mean="), mean, 1e-3 * std::max(1.0, std::fabs(mean))) << status;
    EXPECT_NEAR(field("sd="), sd, 1e-3 * sd) << status;
    // The semicolon is part of the key because "n=" alone would already match at the end of
    // "mean=".
    EXPECT_NEAR(field(";n="), n, 0.5) << status;
    EXPECT_EQ(rec->history[0].rfind("[][], ", 0), 0u) << rec->history[0];
}

TEST_F(View1dTest, AxisLockKeepsTheYAxis)
{
    COstData* a = data.NewData(qv::kTypeComplexR4, 20, 1, 1, 1, 1, 1, "c");
    auto* p = static_cast<float*>(a->GetBuffer());
    // The two parts differ widely in size, at most 0.19 against a constant 50, so a refitted y
    // axis is easily told from a kept one.
    for (int i = 0; i < 20; ++i) {
        p[2 * i] = float(i) * 0.01f;
        p[2 * i + 1] = 50.0f;
    }
    CView1d* v = open(a, 0);
    ASSERT_NE(v, nullptr);
    const float y1 = v->Look()->screen.userY[1];
    EXPECT_LT(y1, 1.0f);
    v->handle(25153);
    EXPECT_EQ(qv::views::oneD().lockAxis, 1);
    v->handle(25047);
    // The other component is now shown, but with the lock on, the y range is still the one fitted
    // to the first.
    EXPECT_FLOAT_EQ(v->Look()->screen.userY[1], y1);
    EXPECT_TRUE(v->state(25047)->checked);
    EXPECT_FALSE(v->state(25040)->checked);
    // The x-y view's items for one of its arrays are not the 1-D view's.
    EXPECT_FALSE(v->handle(25062));
    EXPECT_TRUE(v->state(25047)->checked);
    // The same command toggles the lock off again; choosing the component once more then refits
    // the y range to reach 50.
    v->handle(25153);
    v->handle(25047);
    EXPECT_GE(v->Look()->screen.userY[1], 50.0f);
}

// A rename tool that only counts its openings.
class FakeRename : public CMfi {
public:
    // Built as a CMfi so that it can stand in the "CRename" tool slot, where the duplicate command
    // looks for the tool to open.
    FakeRename()
        : CMfi(0x10000, "rename")
    {
    }
    void DisplayMfi() override { ++opened; }
    int opened = 0;
};

TEST_F(View1dTest, DuplicateOpensACopyAndClosingKeepsTheArrayInTheBin)
{
    FakeRename rename;
    qv::FillToolSlot("CRename", &rename);
    COstData* a = floats("p", 10, 1, 1, [](std::uint64_t i) { return float(i); });
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    v->Look()->lines[0].color = rgb(1, 2, 3);
    v->handle(25018);
    // The slot is emptied as soon as the command has run, because rename is a local object and the
    // slot would otherwise keep a pointer to it after the test.
    qv::FillToolSlot("CRename", nullptr);
    EXPECT_EQ(rename.opened, 1);
    COstData* copy = data.FindData("p.");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRes(0), 10u);
    CView1d* w = nullptr;
    // The copy's window is found by the array it shows, since the original's window is open in the
    // same area.
    for (QMdiSubWindow* s : area.subWindowList())
        if (auto* view = qobject_cast<CView1d*>(s->widget()); view && view->GetData() == copy)
            w = view;
    ASSERT_NE(w, nullptr);
    // The duplicate takes over the look as well as the data, here the line colour set before the
    // command.
    EXPECT_EQ(w->Look()->lines[0].color, rgb(1, 2, 3));
    // Closing with "delete data and close" moves the contents into "recycle_bin".
    w->Frame()->close();
    flush();
    EXPECT_EQ(data.FindData("p."), nullptr);
    COstData* bin = data.FindData("recycle_bin");
    ASSERT_NE(bin, nullptr);
    // All 10 points are found in the bin, while the name "p." no longer exists in the data space.
    EXPECT_EQ(bin->GetRes(0), 10u);
    // "save data and close" keeps the array.
    v->handle(25516);
    flush();
    EXPECT_NE(data.FindData("p"), nullptr);
}

TEST_F(View1dTest, ConcatenateRightWithTheOwnArray)
{
    COstData* a = floats("v", 4, 2, 1, [](std::uint64_t i) { return float(i); });
    CView1d* v = open(a);
    ASSERT_NE(v, nullptr);
    QMenu popup;
    QMenu* cat = popup.addMenu("concatenate");
    cat->addAction("right");
    // The menu is filled in just before it is shown, so the test does this by hand. Only entries
    // that carry a submenu count as sides below; the plain "right" action added above would not.
    v->UpdateMenu(&popup);
    QMenu* right = nullptr;
    int sides = 0;
    for (QAction* act : cat->actions())
        if (act->menu()) {
            ++sides;
            if (act->text() == "right")
                right = act->menu();
        }
    EXPECT_EQ(sides, 6);
    ASSERT_NE(right, nullptr);
    // The submenu offers a single array, the view's own, and triggering it appends the array to
    // itself.
    ASSERT_EQ(right->actions().size(), 1);
    right->actions()[0]->trigger();
    EXPECT_EQ(a->GetRes(0), 8u);
    const float* p = static_cast<const float*>(a->GetBuffer());
    // Each row of 4 becomes 8 long: row 0 is 0 1 2 3 0 1 2 3, so p[4] is 0 again, and row 1 now
    // starts at p[8] with 4. Joining without regard to rows would put 4 at p[4].
    EXPECT_FLOAT_EQ(p[4], 0.0f);
    EXPECT_FLOAT_EQ(p[8], 4.0f);
    EXPECT_STREQ(a->GetUndoText(), "undo cat right");
}

} // namespace
