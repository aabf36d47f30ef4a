// The input the 2-D and RGB views share: mouse glue, keyboard cursor, popup and common commands.

#include "views/base/view_image.h"

#include "resources/command_ids.h"

#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/window_space.h"
#include "shell/main_frame.h"
#include "shell/model/routing.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_strip.h"
#include "views/model/twod_commands.h"
#include "views/model/twod_model.h"
#include "views/tool_hooks.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>

#include <algorithm>
#include <climits>
#include <cmath>

using qv::views::ImagePixel;

namespace {

// The arrow keys' commands: the keyboard cursor steps, with Ctrl the current ROI.
struct ArrowCommand {
    int key;
    bool ctrl;
    int id;
    int dx, dy;
};
// Each row serves both directions: ArrowKeyCommand turns a key with or without Ctrl into an id,
// and HandleImageCommand turns that id back into a step. Picture rows count downwards, so Up is dy
// -1 and Down is dy 1. A command missing here is neither sent by a key nor answered as an arrow.
constexpr ArrowCommand kArrows[] = {
    { Qt::Key_Left, false, qv::CmdCaretLeft, -1, 0 },
    { Qt::Key_Right, false, qv::CmdCaretRight, 1, 0 },
    { Qt::Key_Up, false, qv::CmdCaretUp, 0, -1 },
    { Qt::Key_Down, false, qv::CmdCaretDown, 0, 1 },
    { Qt::Key_Left, true, qv::CmdCtrlLeft, -1, 0 },
    { Qt::Key_Right, true, qv::CmdCtrlRight, 1, 0 },
    { Qt::Key_Up, true, qv::CmdCtrlUp, 0, -1 },
    { Qt::Key_Down, true, qv::CmdCtrlDown, 0, 1 },
};

} // namespace

CViewImage::CViewImage(int kind, QWidget* parent)
    : CViewBase(kind, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the read-out and the
    // shared cursor would not follow a free pointer.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so the kinds' painting has to cover the
    // margin around the picture as well.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The strip's commands reach the kind's handler (the view is whole by the time they come).
    m_toolbar = qv::views::MakeCloseToolBar(this, [this](int id) { handle(id); });
    m_statusLabel = new QLabel(this);
}

void CViewImage::UpdateViewsAndTools()
{
    qv::host().updateViews();
    qv::views::toolLink().UpdateAll();
}

// The result may lie outside the picture, so callers test it with PixelInside before using it as
// an index. Without a zoom plane only the origin is filled in and the rest of the mapping keeps
// its defaults.
ImagePixel CViewImage::PixelAt(const QPoint& client) const
{
    qv::views::PixelMapping m;
    m.originX = m_originX;
    m.originY = m_originY;
    if (const CLookPlane* p = ZoomPlane()) {
        m.zoomX = p->zoomX;
        m.zoomY = p->zoomY;
        m.panX = p->panX;
        m.panY = p->panY;
    }
    return qv::views::WindowToPixel(m, client.x(), client.y());
}

void CViewImage::ShowCursor()
{
    qv::Guarded(Location("ShowCursor").c_str(), [&] {
        // The checked mode is asked for, so a ROI mode whose ROI is no longer valid does not show
        // its edit cursor. The fixed modes are tested before DragEdits, which leaves the cross to
        // the remaining edit modes.
        const int mode = MouseMode(true);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (mode == 1)
            shape = Qt::SizeAllCursor; // window/level drag
        else if (mode == 2)
            shape = Qt::SplitHCursor;
        else if (mode == 3)
            shape = Qt::SplitVCursor;
        else if (mode == 13)
            shape = Qt::OpenHandCursor;
        else if (DragEdits(mode))
            shape = Qt::CrossCursor;
        setCursor(shape);
    });
}

std::vector<CLookPlane*> CViewImage::ZoomedPlanes()
{
    CLookPlane* p = ZoomPlane();
    return p ? std::vector<CLookPlane*> { p } : std::vector<CLookPlane*> {};
}

// Callers set the new zoom on the planes first; this then limits it and asks for a repaint.
// Without a zoom plane nothing happens, not even the repaint.
void CViewImage::ImageZoom(bool resetPan)
{
    qv::Guarded(Location("ImageZoom").c_str(), [&] {
        CLookPlane* p = ZoomPlane();
        if (!p)
            return;
        // Zooms stay where the displayed size fits an int, on every plane that is zoomed.
        auto limit = [](std::uint64_t n, float& zoom) {
            // Zooms are percentages. With n = 1000 the limit is 1073741823 * 100 / 1000, about 107
            // million percent; a larger zoom is cut to that. Testing n first keeps an empty side
            // from dividing by zero.
            if (n && qv::views::DisplayedSize(n, zoom) > INT_MAX / 2)
                zoom = static_cast<float>(double(INT_MAX / 2) * 100.0 / double(n));
        };
        std::uint64_t nx = 0, ny = 0;
        if (PictureSize(nx, ny))
            for (CLookPlane* zoomed : ZoomedPlanes()) {
                limit(nx, zoomed->zoomX);
                limit(ny, zoomed->zoomY);
            }
        // Only the zoom plane's pan is cleared, while the limit above went over every zoomed
        // plane. SizeFrame comes after the limit so that the frame is fitted to the zoom that
        // really holds.
        if (resetPan) {
            p->panX = p->panY = 0;
            SizeFrame();
        }
        m_redraw = 1;
        update();
    });
}

// Works from the picture area stored in the window entry, so width and height must be up to date
// there before the call; resizeEvent and FitFrameAround both store them first.
void CViewImage::SizeTools()
{
    qv::Guarded(Location("SizeTools").c_str(), [&] {
        if (!m_item)
            return;
        qv::views::PlaceStrip(m_toolbar, m_statusLabel, m_item->width, m_item->height);
        update();
    });
}

int CViewImage::StripHeight() const
{
    return qv::views::StripHeight(m_toolbar, m_statusLabel);
}

void CViewImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_item)
        return;
    // The picture area is the view less 4 pixels each way and less the strip: a view of 300 x 200
    // with a strip of 24 gives 296 x 172. A view smaller than that gives 0, not a negative size.
    m_item->width = std::max(0, width() - 4);
    m_item->height = std::max(0, height() - 4 - StripHeight());
    SizeTools();
}

void CViewImage::FrameMetrics(const CMdiFrame& frame, QSize& client, int& borderW, int& borderH) const
{
    QMdiArea* area = frame.mdiArea();
    // Without an MDI area the size is huge but well below INT_MAX, which leaves room for adding
    // borders and strip without overflow.
    client = area ? area->viewport()->size() : QSize(INT_MAX / 4, INT_MAX / 4);
    const QSize inner = frame.widget() ? frame.widget()->size() : QSize(0, 0);
    // The borders are what the frame has beyond its inner widget. A hidden frame, or an inner
    // widget larger than the frame, gives no usable difference, so both borders then count as 0.
    borderW = frame.width() - inner.width();
    borderH = frame.height() - inner.height();
    if (!frame.isVisible() || borderW < 0 || borderH < 0)
        borderW = borderH = 0;
}

int CViewImage::MinClientWidth(const CMdiFrame& frame, int borderW)
{
    constexpr int kMinClientWidth = 120;
    // The size hint covers the whole frame, so the borders come off before the comparison: a hint
    // of 160 with borders of 8 gives 152, a hint of 100 gives the fixed 120.
    return std::max(kMinClientWidth, frame.minimumSizeHint().width() - borderW);
}

void CViewImage::PlaceFrame(CMdiFrame& frame, int w, int h, int borderW, int borderH, const QSize& client)
{
    resize(w, h);
    QRect g(frame.pos(), QSize(w + borderW, h + borderH));
    if (frame.mdiArea()) {
        // QRect's bottom() and right() are the last pixel inside, hence the + 1. A frame at left
        // 50, 400 wide, in a client of 420 passes the edge by 30 and moves to 20. In a client of
        // 380 it passes by 70, but the move is held to 50 and it stops at 0. A negative overhang
        // moves nothing.
        const int overBottom = g.bottom() + 1 - client.height();
        const int overRight = g.right() + 1 - client.width();
        g.translate(-std::max(0, std::min(overRight, g.left())), -std::max(0, std::min(overBottom, g.top())));
    }
    frame.setGeometry(g);
}

// The view's window entry must be set, as its size is read or written without a test. A pending
// fit mode leaves the frame alone and changes the zoom; otherwise the fitter decides both zoom and
// client size. The mode is the caller's variable and serves for one call.
void CViewImage::FitFrameAround(CMdiFrame& frame, int& fitMode, CLookPlane& p, std::uint64_t nx,
    std::uint64_t ny, const FrameFitter& fit)
{
    const int strip = StripHeight();
    if (fitMode != 0) {
        qv::views::FitZoom(fitMode, m_item->width, m_item->height, nx, ny, p.zoomX, p.zoomY);
    } else {
        m_redraw = 1;
        QSize client;
        int borderW = 0, borderH = 0;
        FrameMetrics(frame, client, borderW, borderH);
        const qv::views::FrameFit f = fit(strip, client.width(), client.height(), borderW, borderH);
        p.zoomX = f.zx;
        p.zoomY = f.zy;
        const int w = qv::views::ClampInt(f.clientW), h = qv::views::ClampInt(f.clientH);
        // The same margin and strip as in resizeEvent, so the resize that PlaceFrame causes
        // arrives at the same picture area.
        m_item->width = std::max(0, w - 4);
        m_item->height = std::max(0, h - 4 - strip);
        PlaceFrame(frame, w, h, borderW, borderH, client);
    }
    qv::views::toolLink().RefreshZoomTool();
    SizeTools();
    // The frame's own resize asks for no refit.
    fitMode = 0;
}

// Without a window entry the companions keep their default values.
qv::views::MapCompanions CViewImage::Companions() const
{
    qv::views::MapCompanions companions;
    if (m_item) {
        CDataSpace& space = qv::globalDataSpace();
        companions.window = space.FindWindowData(m_item);
        companions.level = space.FindLevelData(m_item);
    }
    return companions;
}

void CViewImage::PaintShapes(
    QPainter& painter, std::span<const qv::views::OverlayShape> shapes, const QColor& colour)
{
    using Shape = qv::views::OverlayShape;
    // Lines, rectangles and ellipses need four values in xy: the two corners or end points.
    // Polylines and pixels take x, y pairs, and an unpaired last value is left out.
    for (const Shape& s : shapes) {
        const auto& v = s.xy;
        switch (s.kind) {
        case Shape::Line:
            painter.drawLine(v[0], v[1], v[2], v[3]);
            break;
        case Shape::Rect:
            // The second corner is exclusive, and a one-pixel pen draws one pixel beyond the
            // QRect's size. From 10 to 20 the width passed is 9, and the outline covers 10 to 19.
            painter.drawRect(QRect(v[0], v[1], std::max(0, v[2] - v[0] - 1), std::max(0, v[3] - v[1] - 1)));
            break;
        case Shape::Ellipse:
            painter.drawEllipse(QRect(v[0], v[1], std::max(0, v[2] - v[0] - 1), std::max(0, v[3] - v[1] - 1)));
            break;
        case Shape::Polyline: {
            QPolygon poly;
            for (std::size_t i = 0; i + 1 < v.size(); i += 2)
                poly << QPoint(v[i], v[i + 1]);
            if (s.closed)
                painter.drawPolygon(poly);
            else
                painter.drawPolyline(poly);
            break;
        }
        case Shape::Pixels:
            for (std::size_t i = 0; i + 1 < v.size(); i += 2)
                painter.fillRect(v[i], v[i + 1], 1, 1, colour);
            break;
        }
    }
}

void CViewImage::mousePressEvent(QMouseEvent* event)
{
    // Only the left button acts, but every press is accepted so that Qt does not pass it on to the
    // parent widget.
    if (event->button() == Qt::LeftButton)
        qv::Guarded(Location("OnLButtonDown").c_str(), [&] { leftDown(event->position().toPoint()); });
    event->accept();
}

void CViewImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        qv::Guarded(Location("OnLButtonUp").c_str(), [&] { leftUp(); });
    event->accept();
}

void CViewImage::mouseMoveEvent(QMouseEvent* event)
{
    qv::Guarded(Location("OnMouseMove").c_str(), [&] {
        // A move event carries no button of its own; the held ones are in buttons().
        mouseMoved(event->position().toPoint(), (event->buttons() & Qt::LeftButton) != 0);
    });
}

// Order matters here: panning comes first because it works outside the picture, then everything
// that needs a pixel. With the button down the move drives a definition, a window/level drag or an
// edit; with it up it feeds the angle definition or the shared cursor.
void CViewImage::mouseMoved(const QPoint& client, bool leftHeld)
{
    ShowCursor();
    std::uint64_t nx = 0, ny = 0;
    CLookPlane* zoom = ZoomPlane();
    if (!zoom || !PictureSize(nx, ny))
        return;
    const ImagePixel p = PixelAt(client);
    const int defineKind = DefineKind();
    const int mode = MouseMode(true);
    // Panning follows the pointer in window pixels, also over the margin.
    if (m_edit.buttonDown && leftHeld && defineKind == 0 && mode == 13) {
        // The pan grows against the pointer: from x 100 to x 90 it rises by 10, and the picture
        // moves left with the hand. The anchor then moves along, so each event adds only its own
        // step.
        zoom->panX += m_panAnchor.x() - client.x();
        zoom->panY += m_panAnchor.y() - client.y();
        m_panAnchor = client;
        DrawUpdate();
        return;
    }
    if (!qv::views::PixelInside(p, nx, ny))
        return;
    if (m_edit.buttonDown) {
        if (!leftHeld) {
            // The release happened outside the window.
            leftUp();
        } else if (defineKind != 0) {
            if (qv::views::DefineMove(defineKind, p))
                DrawUpdate();
        } else if (mode == 1) {
            // Steps are in picture pixels, and dy is turned round so that dragging up is positive.
            const float dx = float(p.x - m_edit.anchor.x), dy = float(m_edit.anchor.y - p.y);
            m_edit.anchor = p;
            // Jumps of 50 pixels or more in sum are dropped: 30 and 10 pass, 30 and 25 do not. The
            // anchor has already moved, so the next step counts from the new place and the jump is
            // not caught up later.
            if (std::fabs(dx) + std::fabs(dy) < 50.0f) {
                qv::views::toolLink().MouseWindowLevel(m_item, int(dx), int(dy));
                WindowLevelDragged();
            }
        } else if (DragEdits(mode)) {
            if (qv::views::EditMove(mode, p, m_edit, nx, ny))
                DrawUpdate();
        }
    } else if (defineKind == 11) {
        if (qv::views::AngleFollow(p))
            DrawUpdate();
    } else {
        // After an arrow key the pointer was moved by OnArrow, and its window position may map
        // back to another pixel. At 50 percent two pixels share one window pixel, so a step from
        // 10 to 11 could be undone here. The key's pixel is kept for that one move.
        if (!m_keyMoved) {
            m_keyX = std::min<std::uint64_t>(std::uint64_t(p.x), nx - 1);
            m_keyY = std::min<std::uint64_t>(std::uint64_t(p.y), ny - 1);
        }
        SharedCursor()[0] = m_keyX;
        SharedCursor()[1] = m_keyY;
        OnCursorSync();
        // Every selected window shows the same pixel.
        qv::ForwardToSelected(qv::CmdPlotCursor);
    }
    m_keyMoved = false;
}

// Reads the shared cursor and neither writes nor forwards it, so the windows that answer
// CmdPlotCursor do not start another round.
void CViewImage::OnCursorSync()
{
    m_keyX = SharedCursor()[0];
    m_keyY = SharedCursor()[1];
    OverlayInfo(0, false);
}

// Stops at the picture's edges. The other selected windows are not told here; they follow through
// mouseMoved when the moved pointer's event arrives.
void CViewImage::OnArrow(int dx, int dy)
{
    qv::Guarded(Location("OnArrow").c_str(), [&] {
        std::uint64_t nx = 0, ny = 0;
        const CLookPlane* p = ZoomPlane();
        if (!p || !PictureSize(nx, ny) || !nx || !ny)
            return;
        // The positions are unsigned: stepping below 0 would wrap to a huge value, so 0 is tested
        // before the decrement.
        if (dx < 0 && m_keyX > 0)
            --m_keyX;
        if (dx > 0)
            m_keyX = std::min(m_keyX + 1, nx - 1);
        if (dy < 0 && m_keyY > 0)
            --m_keyY;
        if (dy > 0)
            m_keyY = std::min(m_keyY + 1, ny - 1);
        int wx = 0, wy = 0;
        qv::views::PixelToWindow(
            { p->zoomX, p->zoomY, p->panX, p->panY, m_originX, m_originY }, m_keyX, m_keyY, wx, wy);
        // Set before the pointer moves, because mouseMoved reads it when that move arrives.
        m_keyMoved = true;
        QCursor::setPos(mapToGlobal(QPoint(wx, wy)));
        // The read-out shows the key's pixel at once (the pointer's move may not arrive).
        SharedCursor()[0] = m_keyX;
        SharedCursor()[1] = m_keyY;
        OverlayInfo(0, false);
    });
}

// Only Ctrl is looked at; Shift or Alt with an arrow gives the same command as the arrow alone.
int CViewImage::ArrowKeyCommand(const QKeyEvent& event)
{
    const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    for (const ArrowCommand& a : kArrows)
        if (a.key == event.key() && a.ctrl == ctrl)
            return a.id;
    return 0;
}

void CViewImage::Deselect()
{
    SetMouseMode(0);
    DefineKind() = 0;
    m_edit.buttonDown = false;
    CWindowSpace& windows = qv::globalWindowSpace();
    // The kinds are compared as bits, so every window sharing a kind bit with this view is
    // redrawn, this view's own entry included. Entries without a view are passed over.
    for (int i = 0; i < windows.GetCount(); ++i)
        if (WindowItem* w = windows.GetData(i); w && w->view && (w->kind & m_kind))
            w->view->Redraw(false, false);
    SetStatus("");
}

// The return value says whether the id was known here, and answer what the command routing gets to
// hear. The two differ for CmdToolWindow, which is done here yet must travel on. When false is
// returned, answer has no meaning.
bool CViewImage::HandleImageCommand(int id, bool& answer)
{
    answer = true;
    for (const ArrowCommand& a : kArrows)
        if (a.id == id) {
            if (a.ctrl)
                OnCtrlArrow(a.dx, a.dy);
            else
                OnArrow(a.dx, a.dy);
            return true;
        }
    switch (id) {
    case qv::CmdPlotCursor:
        OnCursorSync();
        return true;
    case qv::CmdToolWindow:
        SetMouseMode(1);
        DefineKind() = 0;
        answer = false; // the main frame opens the window/level tool as well
        return true;
    case qv::CmdModePan:
        SetMouseMode(13);
        DefineKind() = 0;
        return true;
    case qv::CmdFitX:
    case qv::CmdFitXY:
    case qv::CmdFitY:
        qv::Guarded(Location("OnFit").c_str(), [&] {
            std::uint64_t nx = 0, ny = 0;
            CLookPlane* p = ZoomPlane();
            if (!p || !m_item || !PictureSize(nx, ny) || !nx || !ny)
                return;
            // Fitting one direction uses its zoom on both axes, which keeps their proportions, and
            // clears only that direction's pan. Fitting both may stretch the picture.
            const float fx = qv::views::FitZoomTo(m_item->width, nx);
            const float fy = qv::views::FitZoomTo(m_item->height, ny);
            if (id == qv::CmdFitX) {
                p->zoomX = p->zoomY = fx;
                p->panX = 0;
            } else if (id == qv::CmdFitY) {
                p->zoomX = p->zoomY = fy;
                p->panY = 0;
            } else {
                p->zoomX = fx;
                p->zoomY = fy;
                p->panX = p->panY = 0;
            }
            // No pan reset is asked for: it would clear the pan the single fits keep, and
            // SizeFrame would change the frame whose size was just fitted to.
            ImageZoom(false);
        });
        return true;
    case qv::CmdOverlayInfo:
        OverlayInfo(MouseMode(true), true);
        return true;
    case qv::CmdFileSave:
        return RunToolOutput(id);
    default:
        break;
    }
    // Mode 0 means that the id is no reselect command. For the others ReselectMode also supplies
    // the status text.
    if (const char* message = nullptr; const int mode = qv::views::ReselectMode(id, &message)) {
        if (mode == 7)
            qv::roiModel().KeepComposite();
        SetMouseMode(mode);
        DrawUpdate();
        SetStatus(message);
        return true;
    }
    // 0 is a valid units value, so only a negative answer means another command. Without a look
    // the command still counts as handled.
    if (const int units = qv::views::UnitsOf(id); units >= 0) {
        if (m_look)
            m_look->units = units;
        return true;
    }
    return false;
}

void CViewImage::PopupModeMenu(const QPoint& globalPos, std::span<const ModeMenuItem> items)
{
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this call and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool mask = qv::roiModel().HasRoiMask();
    const bool composite = qv::roiModel().HasComposite();
    for (const ModeMenuItem& it : items) {
        if ((it.when == 1 && !mask) || (it.when == 2 && !composite))
            continue;
        // Copied for the lambda, which runs after the loop and perhaps after the caller's items
        // are gone.
        const int id = it.id;
        QAction* act = menu->addAction(QString::fromLatin1(it.text), this, [this, id] { RunPopupCommand(id); });
        act->setData(id);
    }
    menu->popup(globalPos);
}

qv::CommandState CViewImage::ModeCommandState(int id) const
{
    static constexpr std::pair<int, int> kButtons[] = { { 1, qv::CmdToolWindow },
        { 2, qv::CmdDefineX }, { 3, qv::CmdDefineY }, { 4, qv::CmdDefineRect },
        { 5, qv::CmdDefineEllipse }, { 6, qv::CmdDrawRoi }, { 10, qv::CmdDefineProfile },
        { 11, qv::CmdDefineAngle }, { 13, qv::CmdModePan } };
    const int mode = MouseMode(true);
    // Starts at the pointer, which stays pressed for any mode missing from the table, such as 0 or
    // 7. In mode 4 CmdDefineRect is pressed and the pointer is not.
    int pressed = qv::CmdPointer;
    for (const auto& [m, button] : kButtons)
        if (m == mode)
            pressed = button;
    return qv::CommandState { true, id == pressed, true };
}
