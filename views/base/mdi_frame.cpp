/*
 * Hosts one data view as an MDI child and ties its selection, geometry and lifetime together.
 * Activation leads to SetMDISelection, which changes the selection through SelectWindow and
 * repaints the frames that lost theirs. The frame owns the document and the view is its inner
 * widget, so both closing and destruction release the view from the spaces while the document
 * still exists. Moves are clamped, and resizes record the view's size.
 */
#include "views/base/mdi_frame.h"

#include "core/diagnostics.h"
#include "core/window_space.h"
#include "shell/model/mfi.h"
#include "views/base/mdi_doc.h"
#include "views/base/view_base.h"
#include "views/model/twod_mouse.h"
#include "views/model/window_select.h"
#include "views/tool_hooks.h"

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>

#include <algorithm>

namespace {
constexpr int kMinVisible = 40; // pixels of a frame kept over the area while it is moved
}

CMdiFrame::CMdiFrame()
{
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The signal carries no keys, so an activation during a press uses those kept by
    // mousePressEvent, and another one reads the keyboard.
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
        SetMDISelection(m_pressing ? m_pressModifiers : QApplication::keyboardModifiers());
    });
}

CMdiFrame::~CMdiFrame()
{
    // The view goes first (it still reads the document), then the document.
    if (CViewBase* view = GetView())
        view->ReleaseFromSpaces();
    // Left to Qt, the child view would be deleted in the base class destructor, after the
    // m_document member is already gone.
    delete widget();
    m_document.reset();
    qv::views::toolLink().UpdateAll();
}

void CMdiFrame::AttachData(WindowItem* item, COstData* data, std::unique_ptr<CMdiDoc> document)
{
    m_item = item;
    m_data[0] = data;
    m_document = std::move(document);
    // CViewBase::Frame() returns this pointer, so a view whose document lacks it finds no frame.
    if (m_document)
        m_document->m_frame = this;
}

CViewBase* CMdiFrame::GetView() const
{
    return qobject_cast<CViewBase*>(widget());
}

void CMdiFrame::closeEvent(QCloseEvent* event)
{
    // The window leaves the spaces when its close is asked, not when Qt deletes it later.
    if (CViewBase* view = GetView())
        view->ReleaseFromSpaces();
    QMdiSubWindow::closeEvent(event);
}

void CMdiFrame::PlaceFrame(int top, int left, int bottom, int right, bool minimized)
{
    QMdiArea* area = mdiArea();
    const QSize size = area ? area->viewport()->size() : QSize(1 << 16, 1 << 16);
    qv::views::PlacedRect r;
    if (!qv::views::PlaceFrameRect(top, left, bottom, right, size.width(), size.height(), r))
        return;
    setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (minimized)
        showMinimized();
    else
        show();
}

void CMdiFrame::SetPosition(std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v)
{
    if (CViewBase* view = GetView()) {
        view->m_position[0] = z;
        view->m_position[1] = t;
        view->m_position[2] = u;
        view->m_position[3] = v;
        view->ShowPosition();
    }
}

void CMdiFrame::SetMDISelection(Qt::KeyboardModifiers modifiers)
{
    qv::Guarded("CMdiFrame::SetMDISelection", [&] {
        // OnRelease nulls m_item, so a window that is activated while it closes no longer changes
        // the selection.
        if (!m_item)
            return;
        const auto cleared = qv::views::SelectWindow(m_item, modifiers & Qt::ShiftModifier,
            modifiers & Qt::ControlModifier);
        for (WindowItem* w : cleared)
            if (auto* view = dynamic_cast<CViewBase*>(w->view))
                if (QWidget* frame = view->Frame())
                    frame->update();
        update();
        // The tools that take windows of this kind follow the selection.
        qv::views::toolLink().SetToolSource(CMfi::kSourceWindows, 1);
    });
}

qv::views::FrameSizing CMdiFrame::Sizing(int edges, const QWidget& view, int strip) const
{
    constexpr int kMinFrameHeight = 27; // the lowest frame: its caption and border
    qv::views::FrameSizing s;
    s.edges = edges;
    const QRect g = geometry();
    s.left = g.left();
    s.top = g.top();
    // Right and bottom lie one past the last pixel: left 10 and width 200 give 210, where
    // QRect::right() would give 209.
    s.right = g.left() + g.width();
    s.bottom = g.top() + g.height();
    s.minWidth = std::max(minimumWidth(), minimumSizeHint().width());
    s.minHeight = std::max(minimumHeight(), kMinFrameHeight);
    s.borderW = std::max(0, width() - view.width());
    s.borderH = std::max(0, height() - view.height());
    s.strip = strip;
    return s;
}

int CMdiFrame::SizingEdgesAt(const QPoint& at) const
{
    using namespace qv::views;
    // The frame's border is its contents margins: the caption above, the border elsewhere.
    // Corners reach a caption's height along both edges, as the frame's own resizing does.
    const QMargins m = contentsMargins();
    const int border = m.left();
    const int corner = m.top();
    const int w = width(), h = height();
    if (border <= 0 || isMinimized() || !QRect(0, 0, w, h).contains(at))
        return 0;
    const bool nearL = at.x() < corner, nearR = at.x() >= w - corner;
    const bool nearT = at.y() < corner, nearB = at.y() >= h - corner;
    const bool onL = at.x() < border, onR = at.x() >= w - border;
    const bool onT = at.y() < border, onB = at.y() >= h - border;
    // With a border of 4 and a caption of 24, the point (2, 20) sizes left and top together, while
    // (10, 10) is near the corner but on no border and gives 0, which leaves the caption free for
    // moving.
    if ((nearL || nearR) && (nearT || nearB) && (onL || onR || onT || onB))
        return (nearL ? kSizeLeft : kSizeRight) | (nearT ? kSizeTop : kSizeBottom);
    if (onL)
        return kSizeLeft;
    if (onR)
        return kSizeRight;
    if (onT)
        return kSizeTop;
    if (onB)
        return kSizeBottom;
    return 0;
}

void CMdiFrame::mousePressEvent(QMouseEvent* event)
{
    m_pressModifiers = event->modifiers();
    m_pressing = true;
    QMdiSubWindow::mousePressEvent(event);
    m_pressing = false;
}

void CMdiFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    qv::Guarded("CMdiFrame::OnMoving", [&] {
        QMdiArea* area = mdiArea();
        if (!area || m_clamping || isMinimized() || !GetView())
            return;
        const QSize client = area->viewport()->size();
        QPoint p = pos();
        const int w = width();
        // For a frame 300 wide in an 800 by 600 area, y stays within 0 to 560 and x within -260 to
        // 760. The inner std::max calls keep the upper limit from falling below the lower one in a
        // tiny area, which std::clamp does not allow.
        p.setY(std::clamp(p.y(), 0, std::max(0, client.height() - kMinVisible)));
        p.setX(std::clamp(p.x(), kMinVisible - w, std::max(kMinVisible - w, client.width() - kMinVisible)));
        if (p != pos()) {
            // move() can bring another moveEvent before it returns; the flag makes that nested one
            // leave early.
            m_clamping = true;
            move(p);
            m_clamping = false;
        }
    });
}

void CMdiFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    qv::Guarded("CMdiFrame::OnSize", [&] {
        // A minimised frame is skipped, so m_width and m_height keep the last normal view size.
        if (!isMinimized() && widget()) {
            m_width = widget()->width();
            m_height = widget()->height();
        }
        update();
    });
}
