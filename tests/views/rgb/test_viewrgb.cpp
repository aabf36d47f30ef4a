// The RGB view: opening a composite, sizing and fits, the mouse (ROI drags both ways, the
// window/level step limit, hover, arrows and pan), zoom steps, duplicate with a failing copy, closing with and
// without the data, clipboard copies, snapshots, the read-out and command states.

#include "tests/views/views_fixture.h"

#include "shell/modal.h"
#include "tests/support/toolbar_pictures.h"
#include "views/base/view_snapshot.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/twod_commands.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"
#include "views/rgb/viewrgb.h"
#include "views/tool_hooks.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include <cstring>

namespace {

class ViewRgbTest : public qv::test::ViewsWidgetTest {
protected:
    std::vector<QString> boxes;

    void SetUp() override
    {
        ViewsWidgetTest::SetUp();
        qv::views::SetRgbMode(0);
        qv::views::rgbState() = qv::views::RgbState();
        qv::ModalHooks hooks;
        hooks.message = [this](const QString& text) { boxes.push_back(text); };
        qv::setModalHooks(hooks);
    }
    void TearDown() override
    {
        ViewsWidgetTest::TearDown();
        qv::setModalHooks({});
        qv::views::RgbDuplicateStep() = &qv::views::DuplicateArray;
        qv::views::SetRgbMode(0);
        qv::views::rgbState() = qv::views::RgbState();
    }
    static CViewRgb* open(COstData* r, COstData* g, COstData* b, const char* name = "rgb")
    {
        CFrameRgb* f = CRgb::DisplayWindow(r, g, b, name);
        return f ? static_cast<CViewRgb*>(f->widget()) : nullptr;
    }
    // Paints the view (builds its composite).
    static QImage paint(CViewRgb* v)
    {
        QImage image(v->size(), QImage::Format_RGB32);
        v->render(&image);
        return image;
    }
    // Sets a channel's linear window so that value v maps to byte v (W 256, L 128).
    static void identity(CViewRgb* v)
    {
        for (int c = 0; c < 3; ++c) {
            v->Plane(c).wl.window = 256.0f;
            v->Plane(c).wl.level = 128.0f;
            v->Plane(c).wl.wscale = 0;
            v->Plane(c).wl.inv = 0;
        }
        v->m_redraw = 1;
    }
    COstData* roiX(std::int32_t a, std::int32_t b)
    {
        COstData* x = data.NewData(qv::kTypeI4, 2, 1, 1, 1, 1, 1, "roi_x");
        static_cast<std::int32_t*>(x->GetBuffer())[0] = a;
        static_cast<std::int32_t*>(x->GetBuffer())[1] = b;
        return x;
    }
    // The view's point showing pixel (x, y) at the red plane's zoom and pan.
    static QPoint windowPoint(const CViewRgb* v, int x, int y)
    {
        int wx = 0, wy = 0;
        const CLookPlane& p = v->Plane(0);
        qv::views::PixelToWindow(
            { p.zoomX, p.zoomY, p.panX, p.panY, v->ImageOriginX(), v->ImageOriginY() },
            std::uint64_t(x), std::uint64_t(y), wx, wy);
        return QPoint(wx, wy);
    }
    static std::int32_t value(const char* name, int i)
    {
        return static_cast<const std::int32_t*>(
            qv::globalDataSpace().FindData(name)->GetBuffer())[i];
    }
};

TEST_F(ViewRgbTest, CompositeShowsEachChannelAndAShorterArrayInTheBottomRows)
{
    COstData* r = floats("r", 64, 64, 1, [](std::uint64_t i) { return float(i % 64); });
    COstData* g = floats("g", 64, 32, 1, [](std::uint64_t i) { return float(100 + i / 64); });
    CViewRgb* v = open(r, g, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->SizeX(), 64u);
    EXPECT_EQ(v->SizeY(), 64u);
    identity(v);
    paint(v);
    const QImage& c = v->Image();
    ASSERT_EQ(c.size(), QSize(64, 64));
    EXPECT_EQ(qRed(c.pixel(5, 3)), 5);
    EXPECT_EQ(qRed(c.pixel(40, 60)), 40);
    EXPECT_EQ(qGreen(c.pixel(7, 10)), 0); // above the green data
    EXPECT_EQ(qGreen(c.pixel(7, 32)), 100); // green row 0
    EXPECT_EQ(qGreen(c.pixel(7, 63)), 131);
    EXPECT_EQ(qBlue(c.pixel(7, 40)), 0); // no blue array

    // the read-out of a pixel names the bytes shown and each array's value at the pixel's own
    // coordinates (none in the shorter green array's row 40)
    qv::views::rgbState().sharedCursor[0] = 7;
    qv::views::rgbState().sharedCursor[1] = 40;
    v->OnCursorSync();
    EXPECT_EQ(v->StatusText(), " [7][40] = [7.000][0.000][0.000] = rgb[7][108][0]");
    qv::views::rgbState().sharedCursor[1] = 3;
    v->OnCursorSync();
    EXPECT_EQ(v->StatusText(), " [7][3] = [7.000][103.000][0.000] = rgb[7][0][0]");

    // the red channel's items are disabled without a red array, checked by component with it
    CViewRgb* noRed = open(nullptr, g, nullptr, "nored");
    ASSERT_NE(noRed, nullptr);
    EXPECT_FALSE(noRed->state(25272)->enabled);
    EXPECT_TRUE(noRed->state(25273)->enabled);
    EXPECT_TRUE(noRed->state(25273)->checked);
    EXPECT_FALSE(noRed->state(25278)->checked);
    EXPECT_TRUE(v->state(25272)->enabled);
}

TEST_F(ViewRgbTest, PrintDrawShowsTheAskedPlaneAndKeepsThePosition)
{
    // plane z of the 4 x 2 red array holds 10 + 50 z
    COstData* r = floats("r", 4, 2, 3, [](std::uint64_t i) { return float(10 + 50 * (i / 8)); });
    CViewRgb* v = open(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    identity(v);
    QImage page(8, 4, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    v->DrawInto(painter, 8, 4, 2, 0);
    painter.end();
    EXPECT_EQ(page.pixel(7, 3) & 0xffffff, qRgb(110, 0, 0) & 0xffffff);
    EXPECT_EQ(v->m_position[0], 0u);
}

TEST_F(ViewRgbTest, ChannelItemsAndLockedWindowLevel)
{
    COstData* r = floats("r", 8, 6, 1, [](std::uint64_t i) { return float(i); });
    COstData* g = floats("g", 8, 6, 1, [](std::uint64_t i) { return -float(i); });
    CViewRgb* v = open(r, g, nullptr);
    ASSERT_NE(v, nullptr);
    // magnitude on all planes recomputes window and level (green's magnitudes are positive)
    const float before = v->Plane(1).wl.level;
    ASSERT_TRUE(v->handle(25047));
    EXPECT_EQ(v->Plane(0).component, 2);
    EXPECT_EQ(v->Plane(2).component, 2);
    EXPECT_GT(v->Plane(1).wl.level, before);
    EXPECT_FALSE(r->IsRescaleRequested());
    // with lock only the component changes
    v->handle(25522);
    EXPECT_EQ(qv::views::rgbState().lockWindowLevel, 1);
    const float locked = v->Plane(1).wl.level;
    v->handle(25055); // green phase
    EXPECT_EQ(v->Plane(1).component, 3);
    EXPECT_EQ(v->Plane(0).component, 2);
    EXPECT_EQ(v->Plane(1).wl.level, locked);
}

TEST_F(ViewRgbTest, FitModesAndAFrameShrunkIntoTheArea)
{
    area.resize(400 + area.width() - area.viewport()->width(),
        300 + area.height() - area.viewport()->height());
    COstData* r = floats("big", 512, 512, 1, [](std::uint64_t i) { return float(i % 7); });
    CViewRgb* v = open(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    const CLookPlane& p = v->Plane(0);
    EXPECT_LT(p.zoomX, 100.0f);
    EXPECT_FLOAT_EQ(p.zoomX, p.zoomY); // one factor for both
    QMdiSubWindow* f = area.subWindowList().back();
    EXPECT_GE(f->geometry().left(), 0);
    EXPECT_GE(f->geometry().top(), 0);
    EXPECT_LE(f->geometry().bottom(), area.viewport()->height());

    auto* d = static_cast<CDocRgb*>(v->Document());
    const float zx = p.zoomX;
    v->m_item->width = 128;
    v->m_item->height = 64;
    d->m_fitMode = 5; // resized by hand: the zoom stays
    v->SizeFrame();
    EXPECT_EQ(p.zoomX, zx);
    EXPECT_EQ(d->m_fitMode, 0);
    v->m_item->width = 128;
    v->m_item->height = 64;
    d->m_fitMode = 4; // rearranged: refit keeping the aspect
    v->SizeFrame();
    EXPECT_FLOAT_EQ(p.zoomX, 12.5f);
    EXPECT_FLOAT_EQ(p.zoomY, 12.5f);
}

TEST_F(ViewRgbTest, ANewWindowShowsItsWholeImageAtZoom100)
{
    // The frame's first resize comes before its borders are known; it must not leave a fit
    // pending that keeps the frame at that first size.
    COstData* r = floats("wide", 64, 48, 1, [](std::uint64_t i) { return float(i % 5); });
    CViewRgb* v = open(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 3; ++i) {
        paint(v);
        QApplication::processEvents();
    }
    EXPECT_EQ(v->Plane(0).zoomX, 100.0f);
    EXPECT_EQ(v->Plane(0).zoomY, 100.0f);
    EXPECT_GE(v->m_item->width, 64);
    EXPECT_GE(v->m_item->height, 48);
    EXPECT_EQ(static_cast<CDocRgb*>(v->Document())->m_fitMode, 0);
}

TEST_F(ViewRgbTest, CornerDragKeepsTheAspectAndTheLeftEdgeRefitsAlongX)
{
    COstData* r = floats("red", 100, 100, 1, [](std::uint64_t i) { return float(i % 13); });
    CViewRgb* v = open(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    auto* f = static_cast<CFrameRgb*>(v->Frame());
    // The closing strip shows its two pictures.
    const auto* strip = v->findChild<QToolBar*>();
    ASSERT_NE(strip, nullptr);
    qv::test::ExpectPicturedToolBar(*strip);
    // 100 x 100 at zoom 100 x 50: the bottom-right corner dragged to 300 image pixels wide.
    for (int c = 0; c < 3; ++c) {
        v->Plane(c).zoomX = 100.0f;
        v->Plane(c).zoomY = 50.0f;
    }
    v->SizeFrame();
    flush();
    ASSERT_EQ(v->m_item->height, 50);
    const int bw = f->width() - v->width();
    const QPoint corner(f->width() - 2, f->height() - 2);
    ASSERT_EQ(f->SizingEdgesAt(corner), qv::views::kSizeRight | qv::views::kSizeBottom);
    const auto drag = [&](QPoint from, QPoint to) {
        QMouseEvent hover(QEvent::MouseMove, QPointF(from), QPointF(f->mapToGlobal(from)),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f, &hover);
        QTest::mousePress(f, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(f->mapToGlobal(to)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &move);
        QTest::mouseRelease(f, Qt::LeftButton, {}, to);
        flush();
        v->repaint();
    };
    // The pointer leaves the frame's width at 300 + 4 + border and its height anywhere.
    drag(corner, corner + QPoint(300 + 4 + bw - f->width(), 17));
    EXPECT_EQ(v->m_item->width, 300);
    EXPECT_EQ(v->m_item->height, 150);
    EXPECT_EQ(v->Plane(0).zoomX, 300.0f);
    EXPECT_EQ(v->Plane(0).zoomY, 150.0f);

    // The left edge dragged 60 pixels in: the zoom refits along x alone.
    const QPoint edge(1, f->height() / 2);
    ASSERT_EQ(f->SizingEdgesAt(edge), qv::views::kSizeLeft);
    const int height = v->m_item->height;
    drag(edge, edge + QPoint(60, 0));
    EXPECT_EQ(v->m_item->width, 240);
    EXPECT_EQ(v->m_item->height, height);
    EXPECT_EQ(v->Plane(0).zoomX, 240.0f);
    EXPECT_EQ(v->Plane(0).zoomY, 150.0f);
}

TEST_F(ViewRgbTest, ZoomStepsAndPresets)
{
    COstData* r = floats("r", 20, 10, 1, [](std::uint64_t i) { return float(i); });
    CViewRgb* v = open(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    CLookPlane& p = v->Plane(0);
    v->handle(25529); // 100 %
    p.panX = 3;
    p.panY = -2;
    v->handle(25540);
    v->handle(25540);
    EXPECT_EQ(p.zoomX, 400.0f);
    EXPECT_EQ(v->Plane(2).zoomY, 400.0f);
    EXPECT_EQ(p.panX, 12);
    EXPECT_EQ(p.panY, -8);
    for (int c = 0; c < 3; ++c)
        v->Plane(c).zoomX = v->Plane(c).zoomY = 1.5f;
    v->handle(25541);
    EXPECT_EQ(p.zoomX, 1.0f); // not 0.75
    v->m_item->width = 200;
    v->handle(25536); // image to fit x: 200 pixels for 20 columns
    EXPECT_EQ(p.zoomX, 1000.0f);
    EXPECT_EQ(p.zoomY, 1000.0f);
}

TEST_F(ViewRgbTest, RoiDragsFollowThePointerBothWaysAndBigWindowLevelStepsAreDropped)
{
    COstData* r = floats("r", 40, 30, 1, [](std::uint64_t i) { return float(i); });
    CViewRgb* v = open(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    v->handle(25529);
    paint(v);
    roiX(10, 20);
    qv::views::SetRgbMode(2);
    auto at = [&](int x, int y) { return windowPoint(v, x, y); };
    // the whole ROI, grabbed at its centre, dragged left by 6 moves with the pointer
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at(15, 5));
    QTest::mouseMove(v, at(9, 5));
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at(9, 5));
    EXPECT_EQ(value("roi_x", 0), 4);
    EXPECT_EQ(value("roi_x", 1), 14);
    // ... and is kept inside the image
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at(9, 5));
    QTest::mouseMove(v, at(0, 5));
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at(0, 5));
    EXPECT_EQ(value("roi_x", 0), 0);
    EXPECT_EQ(value("roi_x", 1), 10);
    // the read-out of the x ROI counts both end pixels
    v->OverlayInfo(2, false);
    EXPECT_EQ(v->StatusText().substr(v->StatusText().rfind("= ")), "= 11");

    std::vector<std::pair<int, int>> steps;
    links.link.mouseWindowLevel
        = [&](WindowItem*, int dx, int dy) { steps.emplace_back(dx, dy); };
    qv::views::SetRgbMode(1);
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at(5, 20));
    QTest::mouseMove(v, at(35, 0)); // 30 right, 20 up: 50, dropped
    QTest::mouseMove(v, at(38, 2)); // 3 right, 2 down
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at(38, 2));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], std::make_pair(3, -2));
}

TEST_F(ViewRgbTest, HoverArrowsAndPanKeepToTheRgbCursorAndTheRedPlane)
{
    COstData* r = floats("r", 6, 5, 1, [](std::uint64_t i) { return float(i); });
    COstData* g = floats("g", 6, 5, 1, [](std::uint64_t i) { return float(i); });
    CViewRgb* v = open(r, g, nullptr);
    ASSERT_NE(v, nullptr);
    v->handle(25529);
    paint(v);
    qv::views::twoD().sharedCursor[0] = qv::views::twoD().sharedCursor[1] = 0;
    auto at = [&](int x, int y) { return windowPoint(v, x, y); };
    QTest::mouseMove(v, at(4, 2));
    EXPECT_EQ(v->KeyboardX(), 4u);
    EXPECT_EQ(v->KeyboardY(), 2u);
    QTest::keyClick(v, Qt::Key_Right);
    QTest::keyClick(v, Qt::Key_Right); // stops at the last column
    QTest::keyClick(v, Qt::Key_Up);
    EXPECT_EQ(v->KeyboardX(), 5u);
    EXPECT_EQ(v->KeyboardY(), 1u);
    EXPECT_EQ(qv::views::rgbState().sharedCursor[0], 5u);
    EXPECT_EQ(qv::views::rgbState().sharedCursor[1], 1u);
    // the 2-D views' cursor is not this kind's
    EXPECT_EQ(qv::views::twoD().sharedCursor[0], 0u);
    EXPECT_EQ(qv::views::twoD().sharedCursor[1], 0u);

    // panning moves the red plane's pan by the pointer's way, the others stay
    qv::views::SetRgbMode(13);
    const QPoint start = at(2, 2);
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(v, start + QPoint(-3, 2));
    EXPECT_EQ(v->Plane(0).panX, 3);
    EXPECT_EQ(v->Plane(0).panY, -2);
    EXPECT_EQ(v->Plane(1).panX, 0);
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, start + QPoint(-3, 2));
}

TEST_F(ViewRgbTest, DuplicateWithAFailingCopyLeavesNothingBehind)
{
    COstData* r = floats("r", 6, 4, 1, [](std::uint64_t i) { return float(i); });
    COstData* g = floats("g", 6, 4, 1, [](std::uint64_t i) { return float(2 * i); });
    COstData* b = floats("b", 6, 4, 1, [](std::uint64_t i) { return float(3 * i); });
    CViewRgb* v = open(r, g, b);
    ASSERT_NE(v, nullptr);
    const int arrays = data.GetCount();
    const auto windows = area.subWindowList().size();
    qv::views::RgbDuplicateStep() = [](const COstData& a) -> COstData* {
        return std::strcmp(a.GetName(), "g") == 0 ? nullptr : qv::views::DuplicateArray(a);
    };
    EXPECT_FALSE(v->OnDuplicate());
    EXPECT_EQ(data.GetCount(), arrays); // the red copy is freed again
    EXPECT_EQ(area.subWindowList().size(), windows);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "sorry, out of memory");

    qv::views::RgbDuplicateStep() = &qv::views::DuplicateArray;
    EXPECT_TRUE(v->OnDuplicate());
    EXPECT_EQ(data.GetCount(), arrays + 3);
    EXPECT_EQ(area.subWindowList().size(), windows + 1);
}

TEST_F(ViewRgbTest, ClosingDeletesOrKeepsAllThreeArrays)
{
    struct Case {
        int command;
        bool kept;
    };
    for (const Case c : { Case { 25515, false }, Case { 25516, true } }) {
        COstData* r = floats("r", 4, 3, 1, [](std::uint64_t i) { return float(i); });
        COstData* g = floats("g", 4, 3, 1, [](std::uint64_t i) { return float(i); });
        COstData* b = floats("b", 4, 3, 1, [](std::uint64_t i) { return float(i); });
        CViewRgb* v = open(r, g, b);
        ASSERT_NE(v, nullptr);
        CViewRgb* other = open(r, nullptr, nullptr, "other");
        v->setFocus();
        v->handle(c.command);
        flush();
        for (COstData* a : { r, g, b })
            EXPECT_EQ(data.IsDataValid(a) != 0, c.kept) << c.command;
        EXPECT_NE(CRgb::ActiveView(), v);
        if (c.kept) {
            other->handle(25516);
            flush();
            for (COstData* a : { r, g, b })
                data.DelData(a);
        }
    }
}

TEST_F(ViewRgbTest, CopiesAndSnapshotsCarryTheCompositeAndItsRoi)
{
    COstData* r = floats("r", 10, 10, 1, [](std::uint64_t i) { return float(i % 10) * 20.0f; });
    COstData* b = floats("b", 10, 10, 1, [](std::uint64_t i) { return float(i / 10) * 20.0f; });
    CViewRgb* v = open(r, nullptr, b);
    ASSERT_NE(v, nullptr);
    identity(v);
    v->Look()->roiColor = 0x00ff00; // green, which no channel has
    roiX(3, 6);
    qv::views::SetRgbMode(2);

    // the header of a 10 x 10 copy: 40 bytes and 10 rows of 32
    auto h = v->BitmapHeader();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->headerSize + h->imageSize, 360u);
    EXPECT_EQ(h->bitCount, 24);

    // a copy before the first paint builds the composite first
    v->handle(57634);
    EXPECT_EQ(v->StatusText(), "24 bit copy complete");
    const QImage copy = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copy.size(), QSize(10, 10));
    EXPECT_EQ(copy.pixel(3, 4) & 0xffffff, 0x00ff00u); // the ROI line
    EXPECT_EQ(copy.pixel(8, 2) & 0xffffff, qRgb(160, 0, 40) & 0xffffff);

    QComboBox box;
    ViewSnapshot s(v, &box);
    s.FillFormats();
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.itemText(0), "24 bit bitmap");
    ASSERT_TRUE(s.InitBitmap());
    s.Draw();
    ASSERT_NE(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.GetBitmap()->convertToFormat(QImage::Format_RGB32),
        copy.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(s.GetBitmapInfo()->imageSize, 320u);
}

TEST_F(ViewRgbTest, ModesStatesAndDefinitions)
{
    COstData* r = floats("r", 10, 8, 1, [](std::uint64_t i) { return float(i); });
    CViewRgb* v = open(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    // reselect binary without "roi_binary": nothing checked, the pointer's button
    v->handle(25563);
    EXPECT_EQ(CRgb::GetOverlay(false), 8);
    EXPECT_EQ(CRgb::GetOverlay(true), 0);
    EXPECT_FALSE(v->state(25563)->enabled);
    // profile reselect reads as pointer
    v->handle(25115);
    EXPECT_EQ(CRgb::GetOverlay(false), 0);
    // the 2-D kind keeps its own mode while RGB defines a rectangle
    CMdiView::SetMouseMode(CMdiView::kKind2d, 3);
    v->handle(25429);
    EXPECT_EQ(qv::views::rgbState().defineKind, 4);
    EXPECT_EQ(CRgb::GetOverlay(false), 4);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind2d), 3);
    EXPECT_EQ(v->StatusText(), " drag left button to define roi");
    EXPECT_EQ(qv::globalDataSpace().FindData("roi_rect")->GetRes(0), 0u);
    // press, drag and release define it and rebuild the mask at the picture's size
    v->handle(25529);
    paint(v);
    const QPoint o(v->ImageOriginX(), v->ImageOriginY());
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, o + QPoint(2, 1));
    QTest::mouseMove(v, o + QPoint(6, 4));
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, o + QPoint(6, 4));
    EXPECT_EQ(qv::views::rgbState().defineKind, 0);
    const COstData* rect = qv::globalDataSpace().FindData("roi_rect");
    ASSERT_EQ(rect->GetRes(0), 2u);
    EXPECT_EQ(value("roi_rect", 0), 2);
    EXPECT_EQ(value("roi_rect", 3), 4);
    const COstData* mask = qv::globalDataSpace().FindData("roi_mask");
    ASSERT_TRUE(mask && mask->GetBuffer());
    EXPECT_EQ(mask->GetRes(0), 10u);
    EXPECT_EQ(mask->GetRes(1), 8u);
    EXPECT_EQ(CRgb::GetOverlay(true), 4);
    // "+ rectangle roi" keeps the mask as the composite and starts the next rectangle
    v->handle(25127);
    EXPECT_TRUE(v->CompositePending());
    EXPECT_EQ(qv::views::rgbState().defineKind, 4);
    paint(v);
    EXPECT_FALSE(v->CompositePending());
    // units
    v->handle(25507);
    EXPECT_EQ(v->Look()->units, 2);
    EXPECT_TRUE(v->state(25507)->checked);
    EXPECT_FALSE(v->state(25509)->checked);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 0);
}

} // namespace
