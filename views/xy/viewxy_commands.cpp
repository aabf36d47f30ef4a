// The x-y views' interaction and commands: the nearest-point read-out shared by the selected
// views, zoom, pan, rezoom, the arrow keys, the components of both arrays or one with the axis
// lock, duplicate, edit data, colours, the pop-up menu and closing.
#include "views/xy/viewxy.h"

#include "resources/command_ids.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/window_space.h"
#include "shell/main_frame.h"
#include "shell/model/mfi.h"
#include "shell/model/routing.h"
#include "shell/model/tool_slots.h"
#include "views/model/stack_scroll.h"
#include "views/oned/plot_frame.h"
#include "views/tool_hooks.h"
#include "views/xy/viewxy_format.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

using qv::views::xyState;


// ---------------------------------------------------------------------------------------
// Read-out

void CViewXy::FindScale()
{
    // The scale is worked out again from the look on each call, so callers run it just before they
    // use m_axisScale. Without a look the previous scale stays in place.
    qv::Guarded("CViewXy::FindScale", [&] {
        if (m_look)
            m_axisScale = qv::views::FindXyScale(*m_look);
    });
}

// Searches the rows of both arrays for the point nearest to m_cursor and shows its values, each
// formatted by the array it came from. It reads m_cursor as it stands, so pointerAt or the
// plot-cursor command must set it first. With an array or the look missing, no lines, or no point
// found, the read-out is left as it was.
void CViewXy::OverlayInfo()
{
    qv::Guarded("CViewXy::OverlayInfo", [&] {
        const COstData* xa = m_data[0];
        const COstData* ya = m_data[1];
        if (!xa || !ya || !m_look || m_look->lines.empty())
            return;
        // Dimensions 0 and 1 of x come first, then those of y. The two arrays may differ in size,
        // so neither can stand in for the other.
        const qv::views::XySizes sizes { xa->GetRes(0), xa->GetRes(1), ya->GetRes(0),
            ya->GetRes(1) };
        // The cursor and the points are both in data units.
        const qv::views::XyNearest n = qv::views::NearestPoint(
            sizes,
            [this](std::uint64_t i, std::vector<float>& xs, std::vector<float>& ys) {
                lineValues(i, xs, ys);
            },
            m_cursor[0], m_cursor[1]);
        if (!n.found)
            return;
        // The look may hold fewer lines than there are rows, so the last row's index is wrapped: 5
        // rows over 2 lines give (5 - 1) % 2 = 0, the first line. Taking at least 1 keeps the
        // unsigned subtraction from wrapping round at zero rows, and the check for empty lines
        // above keeps the modulo from dividing by zero.
        const CLookLine& last
            = m_look->lines[(std::max<std::uint64_t>(sizes.Rows(), 1) - 1) % m_look->lines.size()];
        ShowReadout(qv::views::XyReadout(last.iqmp, last.iqmpy, sizes.nyX, n.column, n.row,
            qv::views::PositionText(*this, false), qv::views::formatted(xa, n.x), qv::views::formatted(ya, n.y)));
    });
}

// The cross depends on defineKind and the hand on mouseMode, with the cross tested first. The
// cross therefore goes as soon as a zoom drag ends and defineKind returns to 0.
void CViewXy::ShowCursor()
{
    qv::Guarded("CViewXy::ShowCursor", [&] {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (xyState().defineKind == 9)
            shape = Qt::CrossCursor;
        else if (xyState().mouseMode == 13)
            shape = Qt::OpenHandCursor;
        setCursor(shape);
    });
}

// ---------------------------------------------------------------------------------------
// Mouse

void CViewXy::pointerAt(QPoint p, bool buttonDown, bool leftHeld)
{
    // Common path for mouse moves and arrow keys. buttonDown is the view's own record of a press,
    // leftHeld the button's real state. With no press it updates the read-out; with one it drags
    // the zoom rectangle or pans, depending on the mode.
    if (!m_data[0] || !m_data[1] || !m_look)
        return;
    // A null image means there is nothing rendered yet, so the plot is made before m_map is used
    // to turn pixels into data units.
    if (m_image.isNull())
        RenderPlot();
    FindScale();
    // After an arrow key the stored point wins over the position passed in. The flag serves one
    // call only, so the next real mouse move counts again.
    if (m_keyboardCursor) {
        p = m_mouse;
        m_keyboardCursor = 0;
    } else {
        m_mouse = p;
    }
    float x = 0, y = 0;
    // x and y stay unlimited for the zoom corner below, while m_cursor is held to the axes for the
    // read-out. A zoom rectangle can thus be dragged past the axes.
    qv::views::XyDataAt(m_map, p.x(), p.y(), x, y);
    m_cursor[0] = x;
    m_cursor[1] = y;
    qv::views::LimitToAxes(m_axisScale, m_cursor[0], m_cursor[1]);
    qv::views::XyState& st = xyState();
    // The position goes into the shared state before the command is sent, because each receiving
    // view copies it from there and not from this view.
    if (!buttonDown) {
        st.sharedCursor[0] = m_cursor[0];
        st.sharedCursor[1] = m_cursor[1];
        handle(qv::CmdPlotCursor);
        // Every selected x-y view shows the point nearest to the same position.
        qv::ForwardToSelected(qv::CmdPlotCursor);
        OverlayInfo();
    } else if (!leftHeld) {
        // The press is recorded but the button is no longer held, so its release never reached
        // this view. Clearing the record lets the next move go back to the read-out.
        m_buttonDown = 0;
    } else if (st.defineKind == 9) {
        // State 2 means the rectangle has a second corner. It outlives a later zoom out, which is
        // what makes rezoom possible.
        m_zoomState = 2;
        m_zoomed = 1;
        m_zoom[2] = x;
        m_zoom[3] = y;
        update();
    } else if (st.mouseMode == 13) {
        // Only the step since the last move is passed on, in pixels: from x = 100 to x = 90 the
        // shift is 10. The anchor must then follow the pointer, or the next move would add the
        // same distance again.
        qv::views::PanZoom(m_zoom, m_anchor.x() - p.x(), m_anchor.y() - p.y());
        m_anchor = p;
        ApplyZoom();
    }
    ShowCursor();
}

// Both the recorded press and the live button state are passed, so that pointerAt can notice a
// release that was missed.
void CViewXy::mouseMoveEvent(QMouseEvent* event)
{
    qv::Guarded("CViewXy::OnMouseMove", [&] {
        pointerAt(event->position().toPoint(), m_buttonDown != 0,
            (event->buttons() & Qt::LeftButton) != 0);
    });
}

// Records where a drag starts: for zoom the first corner in data units, for pan the anchor in
// pixels. Other buttons go to the base widget, and without a look no press is recorded.
void CViewXy::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    qv::Guarded("CViewXy::OnLButtonDown", [&] {
        if (!m_look)
            return;
        if (m_image.isNull())
            RenderPlot();
        const QPoint pt = event->position().toPoint();
        const qv::views::XyState& st = xyState();
        if (st.defineKind != 0 && st.mouseMode == 9) {
            qv::views::XyDataAt(m_map, pt.x(), pt.y(), m_zoom[0], m_zoom[1]);
            // State 1 means only the first corner is set; a move with the button held raises it to
            // 2.
            m_zoomState = 1;
        } else if (st.defineKind != 0 || st.mouseMode == 13) {
            m_anchor = pt;
        }
        m_buttonDown = 1;
    });
}

// Ends a drag. Zoom mode lasts for one drag: the rectangle is applied and the shared mode returns
// to pointer. Pan mode stays on, so the user can drag again.
void CViewXy::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    qv::Guarded("CViewXy::OnLButtonUp", [&] {
        m_buttonDown = 0;
        if (xyState().mouseMode == 9) {
            // defineKind is cleared before the redraw, so moves that follow count as pointer moves
            // and not as a rubber band.
            xyState().defineKind = 0;
            ApplyZoom();
            CXy::SetActive(0);
            // ApplyZoom clears m_zoomed when it refuses the rectangle. In that case the status
            // line is left alone and its message stays readable.
            if (m_zoomed)
                SetStatus("");
        }
        update();
    });
}

std::vector<int> CViewXy::PopupItems() const
{
    std::vector<int> items { qv::CmdPointer, qv::CmdModeZoom };
    if (m_zoomed) {
        items.push_back(qv::CmdModePan);
        items.push_back(qv::CmdZoomOut);
    }
    // Rezoom is offered once a rectangle has been dragged but is not in effect, as after a zoom
    // out. StateRule uses the same condition, and the two must stay in step.
    if (m_zoomState == 2 && !m_zoomed)
        items.push_back(qv::CmdRezoom);
    items.push_back(qv::CmdWindowRefresh);
    return items;
}

void CViewXy::contextMenuEvent(QContextMenuEvent* event)
{
    qv::Guarded("CViewXy::OnRButtonUp", [&] {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Any id without a label of its own falls through to "refresh", so a new entry in
        // PopupItems also needs a text here.
        for (int id : PopupItems()) {
            const char* text = id == qv::CmdPointer ? "pointer"
                : id == qv::CmdModeZoom             ? "zoom"
                : id == qv::CmdModePan              ? "pan"
                : id == qv::CmdZoomOut              ? "zoom out"
                : id == qv::CmdRezoom               ? "rezoom"
                                                    : "refresh";
            QAction* act = menu->addAction(QString::fromLatin1(text));
            act->setData(id);
            // The id is captured by value because the handler runs long after this loop has ended.
            // With the view as context object, Qt drops the connection when the view is destroyed.
            connect(act, &QAction::triggered, this, [this, id] { RunPopupCommand(id); });
        }
        // Not modal: the menu runs in the event loop and deletes itself when it closes.
        menu->popup(event->globalPos());
    });
}

// ---------------------------------------------------------------------------------------
// Zoom

void CViewXy::ApplyZoom()
{
    // Used by the end of a zoom drag, by each pan step and by rezoom. All of them leave the
    // rectangle in m_zoom, which is not changed here, so the same one can be applied again.
    qv::Guarded("CViewXy::ResizeDraw", [&] {
        if (!m_look)
            return;
        if (!qv::views::ApplyZoom(*m_look, m_zoom[0], m_zoom[1], m_zoom[2], m_zoom[3])) {
            // A rectangle without width or height (or with a corner that is not finite).
            SetStatus(qv::views::kZoomTooSmall);
            m_zoomed = 0;
            return;
        }
        m_zoomed = 1;
        DrawNow();
    });
}

// Clears the clip of every axis and fits both arrays anew. m_zoom and m_zoomState are kept on
// purpose for a later rezoom; only m_zoomed is cleared.
void CViewXy::zoomOut()
{
    qv::views::XyState& st = xyState();
    st.defineKind = 0;
    m_zoomed = 0;
    COstData* x = m_data[0];
    COstData* y = m_data[1];
    if (x && y && m_look) {
        for (auto& slot : m_look->axes)
            if (slot)
                slot->clip = 0;
        // The requests are raised for this one redraw and lowered straight after it, so that they
        // do not carry over to later redraws of the same arrays.
        x->SetRescaleRequest(1);
        y->SetRescaleRequest(1);
        ResizeDrawXy();
        x->SetRescaleRequest(0);
        y->SetRescaleRequest(0);
    }
    CXy::SetActive(0);
}

// The mouse mode is shared by the x-y views, so after dropping it every open x-y window is
// redrawn, not just this one. Window slots can be empty or have no view, hence the checks.
void CViewXy::deselect()
{
    xyState().defineKind = 0;
    CXy::SetActive(0);
    m_buttonDown = 0;
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (WindowItem* item = windows.GetData(i))
            if (item->view && item->kind == kKindXy)
                item->view->Redraw(false, false);
    qv::host().statusText("CViewXy::OnDeselect");
    SetStatus("");
}

// ---------------------------------------------------------------------------------------
// Keys

void CViewXy::arrowKey(int dx, int dy)
{
    // The point stays on the plot's pixels: with a width of 200, a step right from 199 gives
    // clamp(200, 0, 199) = 199. The inner max keeps the upper bound from falling below 0 for an
    // empty plot, which std::clamp does not allow.
    m_mouse.setX(std::clamp(m_mouse.x() + dx, 0, std::max(0, m_W - 1)));
    m_mouse.setY(std::clamp(m_mouse.y() + dy, 0, std::max(0, m_H - 1)));
    // The flag must be set before the pointer is moved. If the move event arrives at once,
    // pointerAt uses the stored point and clears the flag, and the direct call below is skipped.
    m_keyboardCursor = 1;
    QCursor::setPos(mapToGlobal(m_mouse));
    // The read-out at the keyboard point (the pointer may not move on every platform).
    if (m_keyboardCursor)
        pointerAt(m_mouse, false, false);
}

// ---------------------------------------------------------------------------------------
// Commands

void CViewXy::setComponent(int which, int iqmp)
{
    // which: 0 both arrays, 1 the x array, 2 the y array.
    static const char* const kWhere[4]
        = { "CViewXy::OnI", "CViewXy::OnQ", "CViewXy::OnMag", "CViewXy::OnPhase" };
    // Sets the component on the look first and redraws afterwards, so the new fit sees the new
    // component. The tests "which != 2" and "which != 1" select x and y: 0 passes both, 1 only x,
    // 2 only y. The mask keeps the label index within the four names.
    qv::Guarded(kWhere[iqmp & 3], [&] {
        COstData* x = m_data[0];
        COstData* y = m_data[1];
        if (!x || !y || !m_look)
            return;
        // With the axes unlocked the mark is 1 and the arrays concerned are asked to rescale; with
        // them locked it is 0 and the redraw goes ahead without that request.
        const int mark = xyState().lockAxis == 0 ? 1 : 0;
        if (which != 2)
            m_look->SetLineIqmp(iqmp);
        if (which != 1)
            m_look->SetLineIqmpY(iqmp);
        if (which != 2)
            x->SetRescaleRequest(mark);
        if (which != 1)
            y->SetRescaleRequest(mark);
        if (which == 0)
            ResizeDrawXy();
        else if (which == 1)
            ResizeXDraw();
        else
            ResizeYDraw();
        if (which != 2)
            x->SetRescaleRequest(0);
        if (which != 1)
            y->SetRescaleRequest(0);
    });
}

// Copies the look and both arrays, lists the copies in the data space and opens a window on them.
// Ownership moves step by step, so a failure while copying or listing leaves neither copy behind.
void CViewXy::duplicate()
{
    qv::Guarded("CViewXy::OnDuplicate", [&] {
        COstData* x = m_data[0];
        COstData* y = m_data[1];
        if (!x || !y || !m_look)
            return;
        CDataSpace& space = qv::globalDataSpace();
        std::unique_ptr<CLook> look = m_look->Copy();
        // Each copy is tried only if the one before succeeded, so testing cy alone covers the look
        // and both arrays.
        std::unique_ptr<COstData> cx(look ? x->Duplicate() : nullptr);
        std::unique_ptr<COstData> cy(cx ? y->Duplicate() : nullptr);
        if (!cy) {
            qv::host().warning("sorry, memory is out");
            return;
        }
        // The space owns a copy once it is listed.
        COstData* ax = space.AddToList(cx.get(), x->GetName());
        // The pointer is released only after a successful listing; until then the unique_ptr still
        // deletes the copy on an early return.
        if (ax)
            cx.release();
        COstData* ay = ax ? space.AddToList(cy.get(), y->GetName()) : nullptr;
        if (ay)
            cy.release();
        if (!ay) {
            // The x copy now belongs to the data space, so it has to be removed there; the y copy
            // is still held by cy and goes with it.
            if (ax)
                space.DelData(ax);
            qv::host().warning("sorry, memory is out");
            return;
        }
        space.ClearSel(2);
        const std::string name = Document() ? Document()->m_suffix : std::string();
        // The look is handed over for good here and must not be used after this call, whether or
        // not a window opens.
        if (!CXy::DisplayWindow(ax, ay, std::move(look), name)) {
            qv::host().warning("sorry, memory is out");
            return;
        }
        if (CMfi* caption = qv::ToolSlot("CCaption"))
            caption->OpenTool();
        qv::host().updateViews();
    });
}

void CViewXy::editData(bool x, bool y)
{
    qv::views::ToolLink& link = qv::views::toolLink();
    COstData* xa = m_data[0];
    COstData* ya = m_data[1];
    if (x && xa)
        link.EditData(xa);
    if (y && ya)
        link.EditData(ya);
}

// Carries out one command and returns true when the id was taken, even if the action found nothing
// to do. An id with no case returns false.
bool CViewXy::Run(int id)
{
    qv::views::XyState& st = xyState();
    int which = 0;
    // Channel ids are recognised first, for both arrays or for one, so they have no case in the
    // switch below.
    if (const int iqmp = qv::views::PlotComponentOf(id, which); iqmp >= 0) {
        setComponent(which, iqmp);
        return true;
    }
    switch (id) {
    case qv::CmdPlotCursor:
        // Takes the shared position as it is, without limiting it to this view's axes. The command
        // is not forwarded from here, so the round started by pointerAt ends at each receiver.
        m_cursor[0] = st.sharedCursor[0];
        m_cursor[1] = st.sharedCursor[1];
        FindScale();
        OverlayInfo();
        return true;
    case qv::CmdCaretLeft:
        qv::Guarded("CViewXy::OnLeftArrow", [&] { arrowKey(-1, 0); });
        return true;
    case qv::CmdCaretRight:
        qv::Guarded("CViewXy::OnRightArrow", [&] { arrowKey(1, 0); });
        return true;
    case qv::CmdCaretUp:
        qv::Guarded("CViewXy::OnUpArrow", [&] { arrowKey(0, -1); });
        return true;
    case qv::CmdCaretDown:
        qv::Guarded("CViewXy::OnDownArrow", [&] { arrowKey(0, 1); });
        return true;
    case qv::CmdCtrlLeft:
    case qv::CmdCtrlRight:
        // Taken without any effect, so these keys go no further.
        return true;
    case qv::CmdModeZoom:
        qv::Guarded("CViewXy::OnDefineZoom", [&] {
            // Choosing zoom discards the old rectangle's state, so rezoom is unavailable until a
            // new drag. Clearing m_buttonDown makes the rubber band wait for a fresh press.
            st.defineKind = 9;
            m_zoomState = 0;
            CXy::SetActive(9);
            m_buttonDown = 0;
            SetStatus(" drag left button to draw zoom range");
        });
        return true;
    case qv::CmdModePan:
        qv::Guarded("CViewXy::OnPan", [&] {
            // defineKind must leave 9 here, because pointerAt tests for the zoom drag before it
            // looks at the pan mode.
            st.defineKind = 13;
            CXy::SetActive(13);
            m_buttonDown = 0;
            SetStatus("pan with left button");
        });
        return true;
    case qv::CmdPointer:
        qv::Guarded("CViewXy::OnDeselect", [&] { deselect(); });
        return true;
    case qv::CmdZoomOut:
        qv::Guarded("CViewXy::OnZoomOut", [&] { zoomOut(); });
        return true;
    case qv::CmdRezoom:
        ApplyZoom();
        return true;
    case qv::CmdLockAxis:
        qv::Guarded("CViewXy::OnAxisLock", [&] {
            // Nothing is redrawn at this point; setComponent reads the flag the next time a
            // component is chosen.
            st.lockAxis = st.lockAxis == 0 ? 1 : 0;
            qv::views::CheckToolButton(qv::CmdLockAxis, st.lockAxis != 0);
        });
        return true;
    case qv::CmdTransposedXyR:
    case qv::CmdTransposedXyG:
        qv::Guarded(id == qv::CmdTransposedXyR ? "CViewXy::OnXTransposeXy" : "CViewXy::OnYTransposeXy",
            [&] { SetStatus("transpose complete"); });
        return true;
    case qv::CmdTransposedXzR:
    case qv::CmdTransposedXzG:
    case qv::CmdTransposedYzR:
    case qv::CmdTransposedYzG: {
        static const struct {
            int id;
            const char* where;
        } kWhere[] = { { qv::CmdTransposedXzR, "CViewXy::OnXTransposeXz" }, { qv::CmdTransposedXzG, "CViewXy::OnYTransposeXz" },
            { qv::CmdTransposedYzR, "CViewXy::OnXTransposeYz" }, { qv::CmdTransposedYzG, "CViewXy::OnYTransposeYz" } };
        const char* where = "CViewXy::OnXTransposeXz";
        for (const auto& w : kWhere)
            if (w.id == id)
                where = w.where;
        // For these two transposes the position is wrapped before the message is shown; the x-y
        // transpose above only reports. The label found in the table affects nothing but the name
        // given to Guarded.
        qv::Guarded(where, [&] {
            qv::views::WrapPosition(*this);
            SetStatus("transpose complete");
        });
        return true;
    }
    case qv::CmdEditData:
    case qv::CmdEditDataR:
    case qv::CmdEditDataG:
        // The plain command passes both tests and edits x and y; the R form leaves out y, the G
        // form leaves out x.
        qv::Guarded("CViewXy::OnEditData", [&] { editData(id != qv::CmdEditDataG, id != qv::CmdEditDataR); });
        return true;
    case qv::CmdDuplicate:
        duplicate();
        return true;
    case qv::CmdViewBackground:
        qv::Guarded("CViewXy::OnBackground", [&] {
            if (CMainFrame* frame = CMainFrame::Instance()) {
                // The dialog works on a copy that starts from the present colour, so a cancelled
                // choice leaves the look unchanged.
                std::uint32_t c = m_look->screen.background;
                if (frame->ChooseColor(c, this, false))
                    m_look->screen.background = c;
            }
            DrawNow();
        });
        return true;
    case qv::CmdBackgroundChanged:
        qv::Guarded("CViewXy::OnBackground", [&] {
            // The 1-D kind's background colour, chosen by the main window's command.
            st.bgColor = qv::views::oneD().bgColor;
            m_look->screen.background = st.bgColor;
            DrawNow();
        });
        return true;
    case qv::CmdSelectRoiColor:
        qv::Guarded("CViewXy::OnSelRoiColor", [&] {
            if (CXy::SelectRoiColor(this)) {
                // The chosen colour is read back from the shared state, where the 1-D colour
                // command below also stores its value.
                m_look->roiColor = st.roiColor;
                update();
            }
        });
        return true;
    case qv::CmdRoiColorChanged:
        qv::Guarded("CViewXy::OnRoiColor", [&] {
            // The 1-D kind's ROI colour, chosen by the main window's command.
            st.roiColor = qv::views::oneD().roiColor;
            m_look->roiColor = st.roiColor;
            update();
        });
        return true;
    case qv::CmdCloseKeepData:
        qv::Guarded("CViewXy::OnViewClose", [&] {
            // The flag has to be cleared before OnViewCancel, as it decides whether closing takes
            // the data along. The main frame is then reached through its static instance, so the
            // last step uses no member of the view.
            m_deleteDataOnClose = false;
            KillScrollTimer();
            OnViewCancel();
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->UpdateAll();
        });
        return true;
    default:
        return false;
    }
}

// Gives the check mark or enabled state of the commands whose table row names this rule; other ids
// get the default state.
std::optional<qv::CommandState> CViewXy::StateRule(int id) const
{
    qv::CommandState s;
    const int mode = xyState().mouseMode;
    switch (id) {
    case qv::CmdPointer:
    case qv::CmdModeZoom:
    case qv::CmdModePan:
        s.checkable = true;
        // The current mode is mapped to its button id and compared, so at most one of the three
        // mode commands is checked.
        s.checked = id == qv::views::PlotModeButton(mode);
        return s;
    case qv::CmdLockAxis:
        s.checkable = true;
        s.checked = xyState().lockAxis != 0;
        return s;
    case qv::CmdRezoom:
        s.enabled = m_zoomState == 2 && m_zoomed == 0;
        return s;
    default:
        return s;
    }
}
