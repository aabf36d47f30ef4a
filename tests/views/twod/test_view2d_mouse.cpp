// The 2-D view's gestures and keys with QTest input: pixel mapping, definitions, grabs,
// window/level steps, the hover read-out in every selected window, arrows and the popup.

#include "tests/views/views_fixture.h"

#include "core/ost_data.h"
#include "shell/model/routing.h"
#include "views/model/twod_mouse.h"
#include "views/tool_hooks.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

using namespace qv::views;

// Drives a live 2-D view with synthetic mouse, key and context-menu events and checks the ROI
// points, pan, read-out and zoom that result. A test opens a window through open(), which paints
// it so that the image has an origin, then aims its events with at(), which adds image offsets to
// that origin. The outcome is read back from the view, from the shared twoD() state or, through
// points(), from the ROI array of a mode.
class View2dMouseTest : public qv::test::ViewsWidgetTest {
protected:
    CView2d* open(COstData* a, float zoom)
    {
        CFrame2d* f = C2d::DisplayWindow(a, 0, zoom, 0);
        CView2d* v = viewOf(f);
        EXPECT_TRUE(v);
        v->repaint(); // places the image (its origin)
        return v;
    }
    // Client point of a window offset from the image's origin.
    static QPoint at(CView2d* v, int dx, int dy) { return { v->ImageOriginX() + dx, v->ImageOriginY() + dy }; }
    // QTest::mouseMove has no parameter for held buttons, so the event is built by hand. sendEvent
    // delivers it before returning, which lets a test check the effect on its next line.
    static void move(CView2d* v, QPoint p, Qt::MouseButtons buttons)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(v->mapToGlobal(p)), Qt::NoButton, buttons,
            Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }
    static void press(CView2d* v, QPoint p) { QTest::mousePress(v, Qt::LeftButton, {}, p); }
    static void release(CView2d* v, QPoint p) { QTest::mouseRelease(v, Qt::LeftButton, {}, p); }
    // The first dimension of the ROI array is the number of points defined so far. A mode without
    // an array gives an empty list, so a size check fails cleanly instead of reading through null.
    std::vector<std::pair<long, long>> points(int mode)
    {
        std::vector<double> xs, ys;
        COstData* a = RoiArrayOf(mode);
        std::vector<std::pair<long, long>> out;
        if (!a)
            return out;
        ReadRoiPoints(*a, a->GetRes(0), xs, ys);
        for (std::size_t i = 0; i < xs.size(); ++i)
            out.emplace_back(long(xs[i]), long(ys[i]));
        return out;
    }
};

TEST_F(View2dMouseTest, PressesMapToPixelsAtZoom200)
{
    COstData* a = floats("img", 20, 12, 1, [](std::uint64_t i) { return float(i); });
    CView2d* v = open(a, 200.0f);
    // The cases reach 5 window pixels left of the image, so the origin must be at least 5 for
    // those presses to land inside the view.
    ASSERT_GT(v->ImageOriginX(), 4);
    struct Case {
        int dx, dy;
        long x, y;
    } cases[] = { { 1, 1, 1, 1 }, { 0, 0, 0, 0 }, { -1, 0, 0, 0 }, { 5, 2, 3, 1 }, { -4, 0, -1, 0 }, { -5, 0, -2, 0 } };
    for (const Case& c : cases) {
        BeginRoi(4);
        press(v, at(v, c.dx, c.dy));
        ASSERT_EQ(points(4).size(), 1u);
        EXPECT_EQ(points(4)[0], std::make_pair(c.x, c.y)) << c.dx << "," << c.dy;
        // moves in the margin change nothing
        move(v, at(v, -6, 3), Qt::LeftButton);
        EXPECT_EQ(RoiArrayOf(4)->GetRes(0), 1u);
        // By the same mapping 9 gives 5 and 7 gives 4. This is the first move inside the image,
        // and it adds the second point.
        move(v, at(v, 9, 7), Qt::LeftButton);
        EXPECT_EQ(points(4)[1], std::make_pair(5L, 4L));
        release(v, at(v, 9, 7));
        EXPECT_EQ(twoD().defineKind, 0);
        EXPECT_FALSE(v->Edit().buttonDown);
    }
}

TEST_F(View2dMouseTest, AngleByThreePressesThenAGrab)
{
    COstData* a = floats("img", 40, 30, 1, [](std::uint64_t i) { return float(i); });
    CView2d* v = open(a, 100.0f);
    BeginRoi(11);
    press(v, at(v, 20, 5));
    release(v, at(v, 20, 5));
    // No button is held here: between presses, the second point follows the bare pointer until the
    // next press fixes it.
    move(v, at(v, 8, 8), Qt::NoButton); // the rubber band
    std::vector<double> xs, ys;
    ReadRoiPoints(*RoiArrayOf(11), 2, xs, ys);
    EXPECT_EQ(xs[1], 8);
    EXPECT_EQ(ys[1], 8);
    press(v, at(v, 10, 5));
    release(v, at(v, 10, 5));
    press(v, at(v, 10, 25));
    release(v, at(v, 10, 25));
    EXPECT_EQ(twoD().defineKind, 0);
    EXPECT_EQ(points(11), (std::vector<std::pair<long, long>> { { 20, 5 }, { 10, 5 }, { 10, 25 } }));
    v->repaint();
    QApplication::processEvents(); // the read-out follows the paint
    // The second point is the vertex: from (10,5) one side runs along x to (20,5) and the other
    // along y to (10,25), hence 90 degrees.
    EXPECT_NE(v->StatusText().find("90.000 degrees"), std::string::npos) << v->StatusText();
    // the fourth press grabs the midpoint of P1 and P2 and moves the whole angle
    press(v, at(v, 10, 14));
    EXPECT_EQ(v->Edit().grab.x, -1);
    move(v, at(v, 12, 13), Qt::LeftButton);
    EXPECT_EQ(points(11), (std::vector<std::pair<long, long>> { { 22, 4 }, { 12, 4 }, { 12, 24 } }));
    release(v, at(v, 12, 13));
}

TEST_F(View2dMouseTest, WindowLevelDropsLargeSteps)
{
    COstData* a = floats("img", 64, 48, 1, [](std::uint64_t i) { return float(i); });
    CView2d* v = open(a, 100.0f);
    std::vector<std::pair<int, int>> steps;
    links.link.mouseWindowLevel = [&](WindowItem*, int dx, int dy) { steps.emplace_back(dx, dy); };
    SetOverlayMode2d(1);
    press(v, at(v, 10, 10));
    move(v, at(v, 40, 40), Qt::LeftButton); // |30| + |30| = 60: dropped
    EXPECT_TRUE(steps.empty());
    move(v, at(v, 43, 38), Qt::LeftButton); // continues from the new position
    ASSERT_EQ(steps.size(), 1u);
    // The dropped move still became the new reference, so the step runs from (40,40) to (43,38)
    // and not from the press. Upward movement counts as positive: y falls by 2 and dy is 2.
    EXPECT_EQ(steps[0], std::make_pair(3, 2));
    release(v, at(v, 43, 38));
}

TEST_F(View2dMouseTest, HoverShowsOnePixelInEverySelectedWindow)
{
    std::vector<CView2d*> views;
    for (const char* name : { "a", "b", "c", "d" }) {
        COstData* arr = floats(name, 30, 20, 1, [](std::uint64_t i) { return float(i); });
        views.push_back(open(arr, 100.0f));
    }
    // Lets pending paints finish before the fill counts are taken, so that a late one is not
    // blamed on the hover.
    QApplication::processEvents();
    EXPECT_EQ(qv::SelectAllOfKind(CMdiView::kKind2d).size(), 4u);
    std::vector<int> fills;
    for (CView2d* v : views)
        fills.push_back(v->ImageFills());
    const ImagePixel p = views[1]->PixelAt(at(views[1], 7, 4));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 4);
    move(views[1], at(views[1], 7, 4), Qt::NoButton);
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->KeyboardX(), 7u) << i;
        EXPECT_EQ(views[i]->KeyboardY(), 4u) << i;
        // Each array holds its own index, so pixel (7,4) in a row length of 30 reads 4 * 30 + 7 =
        // 127. The unchanged fill count shows that the read-out moves without the image being
        // filled again.
        EXPECT_EQ(views[i]->StatusText(), " i[7][4] = 127") << i;
        EXPECT_EQ(views[i]->ImageFills(), fills[i]) << i;
    }
}

TEST_F(View2dMouseTest, ArrowsStopAtTheLastColumnAndCtrlArrowsMoveTheRoi)
{
    COstData* a = floats("img", 6, 5, 1, [](std::uint64_t i) { return float(i); });
    CView2d* v = open(a, 100.0f);
    move(v, at(v, 4, 4), Qt::NoButton);
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(v->KeyboardX(), 5u);
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(v->KeyboardX(), 5u);
    QTest::keyClick(v, Qt::Key_Up);
    EXPECT_EQ(v->KeyboardY(), 3u);
    // The hover left row 4 and Up lowers it to 3; with 6 columns the value is 3 * 6 + 5 = 23.
    EXPECT_EQ(v->StatusText(), " i[5][3] = 23");

    BeginRoi(4);
    press(v, at(v, 1, 1));
    move(v, at(v, 3, 2), Qt::LeftButton);
    release(v, at(v, 3, 2));
    QTest::keyClick(v, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(points(4), (std::vector<std::pair<long, long>> { { 0, 1 }, { 2, 2 } }));
    // The first point is already at x = 0, so the whole move is refused. Clamping single points
    // would shrink the rectangle instead.
    QTest::keyClick(v, Qt::Key_Left, Qt::ControlModifier); // x would leave the image
    EXPECT_EQ(points(4), (std::vector<std::pair<long, long>> { { 0, 1 }, { 2, 2 } }));
    QTest::keyClick(v, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(points(4), (std::vector<std::pair<long, long>> { { 0, 2 }, { 2, 3 } }));
}

TEST_F(View2dMouseTest, PanFollowsThePointerBothWays)
{
    COstData* a = floats("img", 400, 300, 1, [](std::uint64_t i) { return float(i % 7); });
    CView2d* v = open(a, 400.0f);
    SetOverlayMode2d(13);
    press(v, QPoint(50, 50));
    move(v, QPoint(40, 45), Qt::LeftButton);
    // The pan is the press position minus the pointer, in window pixels: 50 - 40 = 10 even at zoom
    // 400. The second move is again measured from the press, giving 50 - 45 = 5, so going back
    // undoes the pan.
    EXPECT_EQ(v->Look()->PalPlane().panX, 10);
    EXPECT_EQ(v->Look()->PalPlane().panY, 5);
    move(v, QPoint(45, 47), Qt::LeftButton);
    EXPECT_EQ(v->Look()->PalPlane().panX, 5);
    EXPECT_EQ(v->Look()->PalPlane().panY, 3);
    release(v, QPoint(45, 47));
}

TEST_F(View2dMouseTest, FrameCaptionClicksReachTheViewAndCornersKeepTheAspect)
{
    COstData* a = floats("img", 100, 100, 1, [](std::uint64_t i) { return float(i % 13); });
    CView2d* v = open(a, 100.0f);
    auto* f = static_cast<CFrame2d*>(v->Frame());
    // A press and a release on the caption while a rectangle is being defined end it.
    BeginRoi(4);
    const QPoint caption(f->width() / 2, std::max(1, f->contentsMargins().top() / 2));
    // Zero means that the point lies on no sizing edge, so the press counts as a caption click and
    // does not start a resize.
    ASSERT_EQ(f->SizingEdgesAt(caption), 0);
    QTest::mousePress(f, Qt::LeftButton, {}, caption);
    EXPECT_TRUE(v->Edit().buttonDown);
    EXPECT_EQ(points(4).size(), 1u);
    QTest::mouseRelease(f, Qt::LeftButton, {}, caption);
    EXPECT_FALSE(v->Edit().buttonDown);
    EXPECT_EQ(twoD().defineKind, 0);

    // 100 x 100 at zoom 100 x 50; the bottom-right corner dragged to 300 image pixels wide.
    SetOverlayMode2d(0);
    v->Look()->PalPlane().zoomY = 50.0f;
    v->SizeFrame();
    flush();
    ASSERT_EQ(v->m_item->height, 50);
    // The width the frame adds around its view, needed below to turn a wanted view width into a
    // pointer position.
    const int bw = f->width() - v->width();
    const QPoint corner(f->width() - 2, f->height() - 2);
    ASSERT_EQ(f->SizingEdgesAt(corner), kSizeRight | kSizeBottom);
    EXPECT_EQ(f->SizingEdgesAt(QPoint(f->width() - 2, f->height() / 2)), kSizeRight);
    // The frame picks its operation from where the pointer hovers before the press.
    QMouseEvent hover(QEvent::MouseMove, QPointF(corner), QPointF(f->mapToGlobal(corner)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f, &hover);
    QTest::mousePress(f, Qt::LeftButton, {}, corner);
    // The pointer leaves the frame's width at 300 + 4 + border and its height anywhere.
    const QPoint to = corner + QPoint(300 + 4 + bw - f->width(), 17);
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), QPointF(f->mapToGlobal(to)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f, &drag);
    QTest::mouseRelease(f, Qt::LeftButton, {}, to);
    flush();
    v->repaint();
    EXPECT_EQ(v->m_item->width, 300);
    EXPECT_EQ(v->m_item->height, 150);
    EXPECT_EQ(v->Look()->PalPlane().zoomX, 300.0f);
    EXPECT_EQ(v->Look()->PalPlane().zoomY, 150.0f);
}

TEST_F(View2dMouseTest, PopupOffersAddsOnlyWithAMask)
{
    COstData* a = floats("img", 16, 16, 1, [](std::uint64_t i) { return float(i); });
    CView2d* v = open(a, 100.0f);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at(v, 2, 2), v->mapToGlobal(at(v, 2, 2)));
    QApplication::sendEvent(v, &e);
    // The menu is a child of the view and is still open when sendEvent returns, so it can be
    // inspected here and has to be closed at the end.
    QMenu* menu = v->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* act : menu->actions())
        texts << act->text();
    EXPECT_EQ(texts.first(), QStringLiteral("pointer"));
    EXPECT_EQ(texts.last(), QStringLiteral("refresh"));
    EXPECT_FALSE(texts.contains(QStringLiteral("+ x roi")));
    // actions() also returns separators, so any in the menu are part of this count.
    EXPECT_EQ(texts.size(), 11);
    menu->close();
}

} // namespace
