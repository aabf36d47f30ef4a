// The x-y view: opening (line count from "xy_ncolor", the data ranges and the status), the
// pixels of lines and symbols (a shorter array repeats) and the plot scale, zoom, rezoom and
// pan with the mouse, the components with the axis lock, the nearest point shared by the
// selected views, the arrow keys, duplicate, closing with and without the arrays, and the
// histogram of a 2-D view shown as an x-y plot.

#include "tests/views/views_fixture.h"

#include "core/element_type.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "views/edit/view_edit.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/display_options.h"
#include "views/tool_hooks.h"
#include "views/xy/viewxy.h"

#include <QMdiSubWindow>

#include <cmath>

namespace {

int countColour(const QImage& image, QRgb colour, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

constexpr std::uint32_t kRed = 0x0000ff; // 0x00BBGGRR
constexpr QRgb kRedRgb = 0xff0000;

class ViewXyTest : public qv::test::ViewsWidgetTest {
protected:
    CNewXy savedOptions = CNewXy::Instance();
    qv::views::XyState savedState = qv::views::xyState();

    void SetUp() override
    {
        ViewsWidgetTest::SetUp();
        qv::views::xyState() = qv::views::XyState();
        CNewXy::Instance().ncolor = 1;
    }
    void TearDown() override
    {
        ViewsWidgetTest::TearDown();
        CNewXy::Instance() = savedOptions;
        qv::views::xyState() = savedState;
    }
    static CViewXy* viewOf(CFrameXy* f) { return f ? static_cast<CViewXy*>(f->widget()) : nullptr; }
    static CViewXy* open(COstData* x, COstData* y, const char* name = "plot")
    {
        CViewXy* v = viewOf(CXy::DisplayWindow(x, y, 0, name));
        if (v)
            v->RenderPlot();
        return v;
    }
    // No axes, black background, red lines of width 1 without symbols, fixed ranges.
    static void bareLook(CViewXy* v, float x0, float x1, float y0, float y1)
    {
        CLook& look = *v->Look();
        for (auto& a : look.axes)
            a->show = 0;
        look.screen.background = 0;
        look.screen.userX[0] = x0;
        look.screen.userX[1] = x1;
        look.screen.userY[0] = y0;
        look.screen.userY[1] = y1;
        for (CLookLine& l : look.lines) {
            l.color = kRed;
            l.thick = 1;
            l.symbol = 0;
        }
        v->DrawNow();
    }
    static void move(QWidget* w, QPoint p, Qt::MouseButtons buttons)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton,
            buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void drag(QWidget* w, QPoint from, QPoint to)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        if (to != from)
            move(w, to, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }
    // Client pixel of a data position.
    static QPoint pixelOf(const CViewXy* v, float x, float y)
    {
        const qv::views::PlotMap& m = v->Map();
        return QPoint(m.L + m.X(x), m.T + m.Y(y));
    }
};

TEST_F(ViewXyTest, OneLinePerRowOfTheLargerArrayWithNcolorTwo)
{
    struct Case {
        int ncolor;
        std::size_t lines;
    };
    COstData* x = floats("x", 100, 3, 1, [](std::uint64_t i) { return float(i % 100); });
    COstData* y
        = floats("y", 100, 5, 1, [](std::uint64_t i) { return float((i / 100) * 10 + i % 7); });
    for (const Case c : { Case { 2, 5 }, Case { 1, 1 }, Case { 0, 1 } }) {
        CNewXy::Instance().ncolor = c.ncolor;
        auto look = CXy::NewLook(*x, *y);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->lines.size(), c.lines) << c.ncolor;
    }
}

TEST_F(ViewXyTest, OpensWithDataRangesAndTheStatus)
{
    struct Case {
        const char* what;
        float lo, hi; // y values spread between these
        float min, max; // the y data range
    } cases[] = {
        { "all equal", 5, 5, 4, 6 },
        { "relatively narrow", 1000.0f, 1000.0001f, 999, 1001 },
        { "negative maximum", -3.2f, -3.1f, -4, -2 },
        { "ordinary", -2, 7, -2, 7 },
    };
    COstData* x = floats("x", 10, 1, 1, [](std::uint64_t i) { return float(i) * 0.5f; });
    for (const Case& c : cases) {
        COstData* y = floats(
            "y", 10, 1, 1, [&](std::uint64_t i) { return c.lo + (c.hi - c.lo) * float(i) / 9.0f; });
        CViewXy* v = viewOf(CXy::DisplayWindow(x, y, 0, "plot"));
        ASSERT_NE(v, nullptr) << c.what;
        EXPECT_FLOAT_EQ(v->DataY()[0], c.min) << c.what;
        EXPECT_FLOAT_EQ(v->DataY()[1], c.max) << c.what;
        EXPECT_FLOAT_EQ(v->DataX()[1], 4.5f) << c.what;
        std::string lo, hi;
        y->FormatValue(lo, c.min);
        y->FormatValue(hi, c.max);
        EXPECT_EQ(v->StatusText(), " min,max= " + lo + ", " + hi) << c.what;
        v->handle(25516);
        flush();
    }
}

TEST_F(ViewXyTest, ShorterArrayRepeatsAndSymbolsWithoutLines)
{
    // x has 4 columns, y 8: points 4..7 reuse x 0..3, so the line goes back from (3, 3) to
    // (0, 4); with the last x value held instead it would run up the right edge.
    COstData* x = floats("xs", 4, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("ys", 8, 1, 1, [](std::uint64_t i) { return float(i); });
    CViewXy* v = open(x, y);
    ASSERT_NE(v, nullptr);
    bareLook(v, 0, 3, 0, 7);
    const QImage& image = v->Image();
    auto at = [&](float px, float py) {
        const QPoint p = pixelOf(v, px, py);
        return countColour(image, kRedRgb, QRect(p.x() - 1, p.y() - 1, 3, 3)) > 0;
    };
    EXPECT_TRUE(at(1.5f, 3.5f)); // on the segment (3, 3) - (0, 4)
    EXPECT_TRUE(at(0, 4));
    EXPECT_TRUE(at(1.5f, 5.5f));
    EXPECT_FALSE(at(3, 5.5f));
    // Thick 0 with a symbol: symbols at the points, nothing between them.
    v->Look()->lines[0].thick = 0;
    v->Look()->lines[0].symbol = 3;
    v->Look()->lines[0].symsize = 3;
    v->DrawNow();
    EXPECT_TRUE(at(1, 1));
    EXPECT_TRUE(at(2, 6));
    EXPECT_FALSE(at(1.5f, 3.5f));
    EXPECT_FALSE(at(0.5f, 0.5f));
}

TEST_F(ViewXyTest, NonFiniteValuesBreakTheLine)
{
    COstData* x = floats("xn", 5, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("yn", 5, 1, 1, [](std::uint64_t i) { return i == 2 ? INFINITY : 1.0f; });
    CViewXy* v = open(x, y);
    ASSERT_NE(v, nullptr);
    bareLook(v, 0, 4, 0, 2);
    const QPoint a = pixelOf(v, 0.5f, 1), b = pixelOf(v, 2, 1), c = pixelOf(v, 3.5f, 1);
    EXPECT_EQ(countColour(v->Image(), kRedRgb, QRect(a.x(), a.y() - 1, 1, 3)), 1);
    EXPECT_EQ(countColour(v->Image(), kRedRgb, QRect(b.x(), b.y() - 1, 1, 3)), 0);
    EXPECT_EQ(countColour(v->Image(), kRedRgb, QRect(c.x(), c.y() - 1, 1, 3)), 1);
}

TEST_F(ViewXyTest, PlotScaleTwoDoublesMarginsAndPens)
{
    COstData* x = floats("xp", 3, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("yp", 3, 1, 1, [](std::uint64_t) { return 1.0f; });
    CViewXy* v = open(x, y);
    ASSERT_NE(v, nullptr);
    v->Look()->screen.background = 0;
    v->Look()->lines[0].color = kRed;
    v->Look()->lines[0].thick = 1;
    v->Look()->lines[0].symbol = 0;
    QImage one, two;
    v->SetPlotSize(-1, -1, 1.0f);
    v->InitBitmap(one);
    v->DrawBitmap(one);
    const qv::views::PlotMap m1 = v->Map();
    v->SetPlotSize(-1, -1, 2.0f);
    v->InitBitmap(two);
    v->DrawBitmap(two);
    const qv::views::PlotMap m2 = v->Map();
    EXPECT_EQ(two.width(), 2 * one.width());
    EXPECT_EQ(two.height(), 2 * one.height());
    EXPECT_GT(m1.L, 5);
    EXPECT_NEAR(m2.L, 2 * m1.L, 1);
    EXPECT_NEAR(m2.H - m2.T - m2.AH, 2 * (m1.H - m1.T - m1.AH), 1);
    // The flat line: one row at scale 1, two at scale 2.
    const int x1 = m1.L + m1.X(1), x2 = m2.L + m2.X(1);
    EXPECT_EQ(countColour(one, kRedRgb, QRect(x1, 0, 1, one.height())), 1);
    EXPECT_EQ(countColour(two, kRedRgb, QRect(x2, 0, 1, two.height())), 2);
    auto info = v->GetBitmapInfo(true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, one.width());
    EXPECT_EQ(v->GetBitmapInfo(false)->width, two.width());
}

TEST_F(ViewXyTest, ZoomRezoomAndPan)
{
    COstData* x = floats("xz", 101, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("yz", 101, 1, 1, [](std::uint64_t i) { return float(i) * 0.5f; });
    CViewXy* v = open(x, y);
    ASSERT_NE(v, nullptr);
    const QPoint p0 = pixelOf(v, 13.3f, 7.7f), p1 = pixelOf(v, 41.2f, 33.1f);
    v->handle(25438);
    EXPECT_EQ(qv::views::xyState().mouseMode, 9);
    drag(v, p0, p1);
    EXPECT_EQ(v->Zoomed(), 1);
    EXPECT_EQ(qv::views::xyState().mouseMode, 0);
    EXPECT_EQ(v->StatusText(), "");
    // The window begins and ends on multiples of the new minor step, around the rectangle.
    const CLook& look = *v->Look();
    const CLookAxis& bottom = *look.axes[0];
    const CLookAxis& left = *look.axes[1];
    ASSERT_GT(bottom.minortick, 0.0f);
    ASSERT_GT(left.minortick, 0.0f);
    const float* zx = v->ZoomRect();
    for (float e : { look.screen.userX[0], look.screen.userX[1] })
        EXPECT_NEAR(std::remainder(e, bottom.minortick), 0.0f, 1e-3f) << e;
    for (float e : { look.screen.userY[0], look.screen.userY[1] })
        EXPECT_NEAR(std::remainder(e, left.minortick), 0.0f, 1e-3f) << e;
    EXPECT_LE(look.screen.userX[0], std::min(zx[0], zx[2]));
    EXPECT_GT(look.screen.userX[0], std::min(zx[0], zx[2]) - bottom.minortick);
    EXPECT_GE(look.screen.userY[1], std::max(zx[1], zx[3]));
    EXPECT_LT(look.screen.userY[1], std::max(zx[1], zx[3]) + left.minortick);
    EXPECT_LT(look.screen.userX[1] - look.screen.userX[0], 40.0f);
    EXPECT_TRUE(bottom.clip);
    // A rectangle in force: pan and zoom out offered, rezoom not.
    EXPECT_EQ(v->PopupItems(), (std::vector<int> { 25017, 25438, 25052, 25541, 25520 }));

    // Pan: dragging 10 pixels right moves the window left by a tenth of the rectangle.
    v->handle(25052);
    EXPECT_EQ(v->StatusText(), "pan with left button");
    const float w = std::fabs(zx[2] - zx[0]), before = zx[0];
    const QPoint c = pixelOf(v, 25, 20);
    QTest::mousePress(v, Qt::LeftButton, {}, c);
    move(v, c + QPoint(10, 0), Qt::LeftButton);
    QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(10, 0));
    EXPECT_NEAR(v->ZoomRect()[0], before - w / 10, 1e-3f);
    EXPECT_EQ(v->Zoomed(), 1);

    // Zoom out keeps the rectangle; rezoom is offered then.
    const float x1 = v->ZoomRect()[2], y1 = v->ZoomRect()[3];
    v->handle(25541);
    EXPECT_EQ(v->Zoomed(), 0);
    EXPECT_EQ(qv::views::xyState().mouseMode, 0);
    EXPECT_FLOAT_EQ(v->Look()->screen.userX[1], 100.0f);
    EXPECT_EQ(v->PopupItems(), (std::vector<int> { 25017, 25438, 25543, 25520 }));
    EXPECT_TRUE(v->state(25543)->enabled);

    // A click without a drag: the rectangle runs from the click to the previous second corner.
    v->handle(25438);
    const QPoint click = pixelOf(v, 70, 45);
    drag(v, click, click);
    EXPECT_EQ(v->Zoomed(), 1);
    EXPECT_FLOAT_EQ(v->ZoomRect()[2], x1);
    EXPECT_FLOAT_EQ(v->ZoomRect()[3], y1);
    EXPECT_NEAR(v->ZoomRect()[0], 70.0f, 1.0f);
    EXPECT_GE(v->Look()->screen.userX[1], 70.0f);
    EXPECT_FALSE(v->state(25543)->enabled);

    // A rectangle of no width is refused and the plot stays; rezoom is offered again.
    const float keepX0 = v->Look()->screen.userX[0];
    v->handle(25438);
    const QPoint a = pixelOf(v, 50, 30);
    drag(v, a, a + QPoint(0, 30));
    EXPECT_EQ(v->StatusText(), "zoomed to less than 1 x point");
    EXPECT_EQ(v->Zoomed(), 0);
    EXPECT_FLOAT_EQ(v->Look()->screen.userX[0], keepX0);
    EXPECT_NE(
        std::find(v->PopupItems().begin(), v->PopupItems().end(), 25543), v->PopupItems().end());
}

TEST_F(ViewXyTest, PanWithoutARectangleIsRefused)
{
    COstData* x = floats("xq", 5, 1, 1, [](std::uint64_t i) { return float(i); });
    CViewXy* v = open(x, x);
    ASSERT_NE(v, nullptr);
    const float x0 = v->Look()->screen.userX[0];
    v->handle(25052);
    EXPECT_EQ(qv::views::xyState().mouseMode, 13);
    drag(v, QPoint(60, 40), QPoint(80, 40));
    EXPECT_EQ(v->StatusText(), "zoomed to less than 1 x point");
    EXPECT_FLOAT_EQ(v->Look()->screen.userX[0], x0);
    v->handle(25017);
    EXPECT_EQ(qv::views::xyState().mouseMode, 0);
    EXPECT_EQ(qv::views::xyState().defineKind, 0);
}

TEST_F(ViewXyTest, ComponentsRefitOnlyWithoutTheLock)
{
    // Complex x: i = k, q = 10 k, so the magnitude runs about ten times as far.
    COstData* x = data.NewData(qv::kTypeComplexR4, 20, 1, 1, 1, 1, 1, "cx");
    auto* p = static_cast<float*>(x->GetBuffer());
    for (int k = 0; k < 20; ++k) {
        p[2 * k] = float(k);
        p[2 * k + 1] = 10.0f * float(k);
    }
    COstData* y = floats("cy", 20, 1, 1, [](std::uint64_t i) { return float(i % 5); });
    struct Case {
        int lock;
        int command;
        bool xRefit;
    } cases[] = {
        { 1, 25047, false }, // both arrays, locked: axes stay
        { 0, 25047, true }, // both arrays: refit (the magnitude of the positive y: same range)
        { 0, 25048, true }, // the x array alone
        { 0, 25049, false }, // the y array alone leaves x
    };
    for (const Case& c : cases) {
        CViewXy* v = viewOf(CXy::DisplayWindow(x, y, 0, "c"));
        ASSERT_NE(v, nullptr);
        qv::views::xyState().lockAxis = c.lock;
        const float xmax = v->Look()->screen.userX[1];
        const float ymax = v->Look()->screen.userY[1];
        v->handle(c.command);
        const CLookLine& l = v->Look()->lines[0];
        EXPECT_EQ(l.iqmp, c.command == 25049 ? 0 : 2) << c.command;
        EXPECT_EQ(l.iqmpy, c.command == 25048 ? 0 : 2) << c.command;
        if (c.xRefit) {
            EXPECT_GT(v->Look()->screen.userX[1], 5 * xmax) << c.lock << " " << c.command;
        } else {
            EXPECT_FLOAT_EQ(v->Look()->screen.userX[1], xmax) << c.lock << " " << c.command;
        }
        EXPECT_FLOAT_EQ(v->Look()->screen.userY[1], ymax) << c.command;
        EXPECT_EQ(x->IsRescaleRequested(), 0);
        v->handle(25516);
        flush();
    }
    // The lock button toggles the shared lock.
    qv::views::xyState().lockAxis = 0;
    CViewXy* v = viewOf(CXy::DisplayWindow(x, y, 0, "c"));
    v->handle(25153);
    EXPECT_EQ(qv::views::xyState().lockAxis, 1);
    EXPECT_TRUE(v->state(25153)->checked);
}

TEST_F(ViewXyTest, SelectedViewsShowOneNearestPointAndKeysMoveIt)
{
    // Points (k, k^2 / 10); two selected views of different sizes.
    COstData* x = floats("xr", 12, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("yr", 12, 1, 1, [](std::uint64_t i) { return float(i * i) / 10.0f; });
    CViewXy* a = open(x, y, "a");
    CViewXy* b = open(x, y, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->m_item->width = 400;
    a->m_item->height = 150;
    a->SizeFrame();
    a->RenderPlot();
    b->RenderPlot();
    a->m_item->selection |= 2;
    b->m_item->selection |= 2;
    move(a, pixelOf(a, 6.2f, 3.9f), Qt::NoButton);
    std::string xv, yv;
    x->FormatValue(xv, 6);
    y->FormatValue(yv, 3.6f);
    EXPECT_EQ(a->StatusText(), " i [6] = (" + xv + ", " + yv + ")");
    EXPECT_EQ(b->StatusText(), a->StatusText());
    // Outside the plot area the position is held at the labelled axis range.
    move(b, QPoint(b->width() - 1, 0), Qt::NoButton);
    EXPECT_FLOAT_EQ(b->Cursor()[0], b->Look()->axes[0]->range[1]);
    EXPECT_FLOAT_EQ(b->Cursor()[1], b->Look()->axes[1]->range[1]);
    x->FormatValue(xv, 11);
    y->FormatValue(yv, 12.1f);
    EXPECT_EQ(a->StatusText(), " i [11] = (" + xv + ", " + yv + ")");
    // Arrow keys step the pointer within the plot bitmap.
    const QPoint m = a->MousePoint();
    a->handle(20333);
    a->handle(25514);
    EXPECT_EQ(a->MousePoint(), m + QPoint(-1, -1));
    for (int i = 0; i < 500; ++i)
        a->handle(25411);
    EXPECT_EQ(a->MousePoint().x(), a->PlotWidth() - 1);
}

// A caption tool that only counts its openings.
class FakeCaption : public CMfi {
public:
    FakeCaption()
        : CMfi(0x10000, "caption")
    {
    }
    void DisplayMfi() override { ++opened; }
    int opened = 0;
};

TEST_F(ViewXyTest, DuplicateThenCloseKeepingOrDroppingBothArrays)
{
    links.link.editData = [](COstData* a) { CMdiEdit::DisplayWindow(a); };
    FakeCaption caption;
    qv::FillToolSlot("CCaption", &caption);
    COstData* x = floats("dx", 6, 2, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("dy", 6, 1, 1, [](std::uint64_t i) { return float(i) * 2; });
    CViewXy* v = open(x, y, "dup");
    ASSERT_NE(v, nullptr);
    v->Look()->lines[0].color = 0x030201;
    v->handle(25018);
    qv::FillToolSlot("CCaption", nullptr);
    EXPECT_EQ(caption.opened, 1);
    COstData* cx = data.FindData("dx.");
    COstData* cy = data.FindData("dy.");
    ASSERT_NE(cx, nullptr);
    ASSERT_NE(cy, nullptr);
    EXPECT_EQ(cx->GetRes(1), 2u);
    EXPECT_FLOAT_EQ(static_cast<const float*>(cy->GetBuffer())[5], 10.0f);
    CViewXy* w = nullptr;
    for (QMdiSubWindow* s : area.subWindowList())
        if (auto* view = qobject_cast<CViewXy*>(s->widget()); view && view->m_data[0] == cx)
            w = view;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_data[1], cy);
    EXPECT_EQ(w->Look()->lines[0].color, 0x030201u);
    EXPECT_EQ(w->Document()->m_suffix, "dup");

    // The close box removes both copies and their edit grids.
    w->handle(25195);
    auto editWindows = [&] {
        int n = 0;
        for (int i = 0; i < windows.GetCount(); ++i)
            n += windows.GetData(i)->kind == CMdiView::kKindEdit;
        return n;
    };
    EXPECT_EQ(editWindows(), 2);
    w->Frame()->close();
    flush();
    flush(); // the edit windows the closing view closed
    EXPECT_EQ(data.FindData("dx."), nullptr);
    EXPECT_EQ(data.FindData("dy."), nullptr);
    EXPECT_EQ(editWindows(), 0);
    // "save data and close" keeps both arrays.
    const int before = windows.GetCount();
    v->handle(25516);
    flush();
    EXPECT_EQ(windows.GetCount(), before - 1);
    EXPECT_EQ(data.FindData("dx"), x);
    EXPECT_EQ(data.FindData("dy"), y);
}

TEST_F(ViewXyTest, FrameSmallerThanTheStripGivesPlotHeightOne)
{
    COstData* x = floats("xh", 5, 1, 1, [](std::uint64_t i) { return float(i); });
    CViewXy* v = open(x, x);
    ASSERT_NE(v, nullptr);
    v->resize(200, v->StripHeight() / 2);
    EXPECT_EQ(v->m_item->height, 1);
    EXPECT_EQ(v->m_item->width, 196);
}

TEST_F(ViewXyTest, F11OnATwoDViewOpensItsHistogram)
{
    links.link.openXy = [](COstData* bx, COstData* by, const std::string& name) {
        return CXy::DisplayWindow(bx, by, 0, name) != nullptr;
    };
    COstData* a = floats("a", 7, 5, 1, [](std::uint64_t i) { return 0.5f + float(i % 4); });
    CView2d* v = ViewsWidgetTest::viewOf(C2d::DisplayWindow(a, 0, 1.0f, 0));
    ASSERT_NE(v, nullptr);
    const int before = int(area.subWindowList().size());
    v->HandleCommand(25415);
    ASSERT_EQ(int(area.subWindowList().size()), before + 1);
    COstData* bx = data.FindData("a_h00.x");
    COstData* by = data.FindData("a_h00.y");
    ASSERT_NE(bx, nullptr);
    ASSERT_NE(by, nullptr);
    const auto* counts = static_cast<const std::int32_t*>(by->GetBuffer());
    ASSERT_EQ(by->GetRes(0), 4u);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 35);
    EXPECT_EQ(counts[3], 8); // i % 4 == 3 for 8 of 35 pixels
    auto* xy = qobject_cast<CViewXy*>(area.subWindowList().back()->widget());
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->m_data[0], bx);
    EXPECT_EQ(xy->m_data[1], by);
    // the second from the same view
    v->HandleCommand(25415);
    EXPECT_NE(data.FindData("a_h01.y"), nullptr);
}

} // namespace
