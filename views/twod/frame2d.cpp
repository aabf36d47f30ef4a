/*
 * Turns mouse and size events of a 2-D image window's frame into refits of the image. A left press
 * records the caught edges, moves with the button held derive a new frame rectangle from them, and
 * the release clears them. The document's m_fitMode is the hand-over: CView2d::paintImage finds it
 * non-zero and calls SizeFrame before drawing. Left presses and releases are also forwarded to the
 * view.
 */
#include "views/twod/view2d.h"

#include "core/diagnostics.h"
#include "core/ost_data.h"
#include "shell/main_frame.h"

#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace {
} // namespace

CView2d* CFrame2d::view2d() const
{
    return dynamic_cast<CView2d*>(GetView());
}

CDoc2d* CFrame2d::doc2d() const
{
    return dynamic_cast<CDoc2d*>(Document());
}

void CFrame2d::mousePressEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    m_sizingEdges = left ? SizingEdgesAt(event->position().toPoint()) : 0;
    const QPoint global = event->globalPosition().toPoint();
    // The base handler may destroy this frame; the QPointer then reads null and no member is
    // touched.
    QPointer<CFrame2d> self(this);
    CMdiFrame::mousePressEvent(event);
    if (!self || !left)
        return;
    if (CView2d* view = view2d())
        view->FrameLeftDown(view->mapFromGlobal(global));
}

void CFrame2d::mouseMoveEvent(QMouseEvent* event)
{
    const bool sizing = m_sizingEdges != 0 && (event->buttons() & Qt::LeftButton);
    CDoc2d* doc = doc2d();
    CView2d* view = view2d();
    if (!sizing || !doc || !view || !view->GetData() || !view->Look()) {
        CMdiFrame::mouseMoveEvent(event);
        return;
    }
    CMdiFrame::mouseMoveEvent(event);
    qv::Guarded("CFrame2d::OnSizing", [&] {
        qv::views::FrameSizing s = Sizing(m_sizingEdges, *view, view->StripHeight());
        s.nx = view->GetData()->GetRes(0);
        s.ny = view->GetData()->GetRes(1);
        s.zx = view->Look()->PalPlane().zoomX;
        s.zy = view->Look()->PalPlane().zoomY;
        const int fit = qv::views::SizeFrameRect(s);
        if (!fit)
            return;
        // The next drawing refits the zoom to the new image area (after the size handler).
        doc->m_fitMode = fit;
        const QRect next(s.left, s.top, s.right - s.left, s.bottom - s.top);
        // Setting an unchanged rectangle is avoided, and an empty one is refused.
        if (next != geometry() && next.width() > 0 && next.height() > 0)
            setGeometry(next);
    });
}

void CFrame2d::mouseReleaseEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (left)
        m_sizingEdges = 0;
    QPointer<CFrame2d> self(this);
    CMdiFrame::mouseReleaseEvent(event);
    if (!self || !left)
        return;
    if (CView2d* view = view2d())
        view->FrameLeftUp();
}

// Acts only while the main frame arranges its windows, and leaves a fit mode already set by an
// edge drag as it is.
void CFrame2d::resizeEvent(QResizeEvent* event)
{
    CMdiFrame::resizeEvent(event);
    CDoc2d* doc = doc2d();
    const CMainFrame* main = CMainFrame::Instance();
    if (!doc || !m_item || isMinimized() || doc->m_fitMode != 0 || !main || !main->arranging)
        return;
    // Cascading or tiling: the next drawing refits the zoom to the new image area, keeping
    // the image's aspect.
    doc->m_fitMode = 4;
}
