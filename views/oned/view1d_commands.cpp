// The commands of the 1-D views: mouse modes and zoom, arrow keys, statistics with their
// history lines, concatenation, components and axis lock, colours, zeroing and the data
// commands.

#include "views/oned/view1d.h"

#include "resources/command_ids.h"

#include "arrayops/roi/roi_model.h"
#include "arrayops/statistics/roi_statistics.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/element_type.h"
#include "core/host.h"
#include "core/roi_shift.h"
#include "core/window_space.h"
#include "shell/main_frame.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "views/model/stack_scroll.h"
#include "views/oned/plot_frame.h"
#include "views/model/twod_model.h"
#include "views/tool_hooks.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <cinttypes>
#include <cmath>
#include <cstring>

using qv::views::oneD;

namespace {

// Concatenation, a component change and zeroing outside the ROI end with this call, which brings
// the linked tools up to date before the host's views.
void updateAll()
{
    qv::views::toolLink().UpdateAll();
    qv::host().updateViews();
}

std::string fmt(const COstData& a, float v)
{
    std::string t;
    a.FormatValue(t, v);
    return t;
}

// A fresh "roi_x" buffer of two i4 values handed over with the label "roi" (the previous ROI
// becomes its undo); null when the array cannot be had or the buffer not allocated.
COstData* freshRoiX()
{
    COstData* a = qv::globalDataSpace().FindOrNewData("roi_x");
    if (!a)
        return nullptr;
    COstData fresh;
    // The two values are the first and last x index of the range, held along axis 0; the other
    // five axes have length 1.
    fresh.SetTypeRes(qv::kTypeI4, 2, 1, 1, 1, 1, 1);
    if (!fresh.Allocate())
        return nullptr;
    std::memset(fresh.GetBuffer(), 0, 2 * sizeof(std::int32_t));
    // The new buffer is allocated and cleared before this handover, so a failed allocation returns
    // with the earlier ROI still in place.
    a->NewUndo("roi", &fresh);
    // startRoi sets the x resolution to 0 right after this, and from then on the resolution no
    // longer tells that the buffer has room for two values.
    qv::views::RememberRoiCapacity(*a, 2);
    return a;
}

} // namespace

// Enters mode 2 in the shared state and in the mouse mode, then replaces the range with an empty
// one for the drag to fill. The mode stays 2 when the buffer cannot be had; the status text tells
// the difference.
void CView1d::startRoi()
{
    oneD().defineKind = 2;
    CMdiView::SetMouseMode(kKind1d, 2);
    if (COstData* r = freshRoiX()) {
        // Length 0 on axis 0 marks the range as not yet drawn, while the other axes keep their
        // lengths. StateRule relies on this: it enables the range's edit command at length 2.
        r->SetRes(0, r->GetRes(1), r->GetRes(2), r->GetRes(3), r->GetRes(4), r->GetRes(5));
        SetStatus(" drag left button to define roi");
    } else {
        // An array left from before is emptied too, so an old range does not stay selected under
        // the new mode.
        if (COstData* r = qv::globalDataSpace().FindData("roi_x"))
            r->SetRes(0, 1, 1, 1, 1, 1);
        SetStatus(" alloc failed");
    }
    // A drag begun in the previous mode must not carry on in this one.
    m_buttonDown = 0;
    qv::host().updateViews();
}

// Unlike startRoi, this fills in both ends and leaves the length at 2, so the range holds at once
// without a drag.
void CView1d::selectAllRoi()
{
    const COstData* a = m_data[0];
    if (!a)
        return;
    COstData* r = freshRoiX();
    if (!r)
        return;
    auto* v = static_cast<std::int32_t*>(r->GetBuffer());
    v[0] = 0;
    // The last index is inclusive: 256 points give 0 to 255. An empty axis gives 0 instead of
    // wrapping below zero, and the cap keeps the index within the i4 value that stores it.
    v[1] = std::int32_t(std::min<std::uint64_t>(a->GetRes(0) ? a->GetRes(0) - 1 : 0, INT32_MAX));
    C1d::SetActive(2);
    update();
}

// Moves the cursor index by one point, places the pointer over it and refreshes the read-out. An
// empty x axis is turned away first, since nx - 1 below would wrap.
void CView1d::arrowKey(int step)
{
    const COstData* a = m_data[0];
    if (!a || a->GetRes(0) == 0)
        return;
    FindScale();
    m_keyboardCursor = 1;
    const std::uint64_t nx = a->GetRes(0);
    // Just the sign of step counts. The index is unsigned, so the test against 0 has to come
    // before the decrement; at either end the cursor stays where it is.
    if (step < 0 && m_cursor > 0)
        --m_cursor;
    else if (step > 0 && m_cursor + 1 < nx)
        ++m_cursor;
    // The index may come from a longer array: with 128 points and a cursor at 200, either arrow
    // ends at 127.
    m_cursor = std::min(m_cursor, nx - 1);
    // Maps the data index to a plot pixel and adds the left margin. With xmin 0, xspan 100, AW 500
    // and L 40, index 10 lands at 10 * 500 / 100 + 40 = 90.
    m_mouse.setX(qv::views::PixelRound((float(m_cursor) - m_map.xmin) * float(m_map.AW) / m_map.xspan + float(m_map.L)));
    // QCursor::setPos takes screen coordinates, while m_mouse is kept in the view's own.
    QCursor::setPos(mapToGlobal(m_mouse));
    // The read-out at the keyboard index (the pointer may not move on every platform).
    OverlayInfo(0, false);
}

// Acts in overlay mode 2 alone, and needs both a readable ROI and an array, whose x and y lengths
// go along with the shift. The y shift is 0.
void CView1d::shiftRoi(int step)
{
    const COstData* a = m_data[0];
    COstData* r = qv::FindRoiArray("roi_x");
    if (C1d::GetOverlay() != 2 || !r || !a)
        return;
    ShiftRoiPoints(r, step, 0, a->GetRes(0), a->GetRes(1));
    qv::host().updateViews();
    update();
}

// Statistics and both zeroing commands ask this before they touch data, and leave on true with the
// reason already in the status.
bool CView1d::refusedRoi()
{
    // An x ROI its reader refuses builds no mask: the status says why, and nothing is counted
    // or zeroed.
    const char* refusal = qv::Roi1dRefusal();
    if (refusal)
        SetStatus(refusal);
    return refusal != nullptr;
}

// The id sets three independent choices: one position or all steps, whole plane or line by line,
// min/max or mean/sd. Each result goes to the history and the pipe as it is computed. Run
// translates the menu's mean/sd ids before calling, because the tests below know the key ids.
void CView1d::statistics(int id)
{
    COstData* a = m_data[0];
    if (!a)
        return;
    if (refusedRoi())
        return;
    ViewCursor cursor;
    cursor.Bind(a, this);
    // all and perRow can hold together: CmdPlotAllPlanes on 10 steps of 64 rows writes 640 history
    // lines.
    const bool all = id == qv::CmdMinMaxVolume || id == qv::CmdMinMaxAllLines
        || id == qv::CmdCtrlReturn || id == qv::CmdPlotAllPlanes;
    const bool perRow = id == qv::CmdMinMaxPlaneLines || id == qv::CmdMinMaxAllLines
        || id == qv::CmdPlotAllZ || id == qv::CmdPlotAllPlanes;
    // Relies on the min/max ids being numbered in one run from CmdMinMaxPlane to
    // CmdMinMaxAllLines. An id inserted between them would be counted as min/max.
    const bool minmax = id >= qv::CmdMinMaxPlane && id <= qv::CmdMinMaxAllLines;
    const bool currentPlane = id == qv::CmdReturn || id == qv::CmdMeanStdPlane;
    // At least one pass is made, even when the step axis reports length 0.
    const std::uint64_t steps = all ? std::max<std::uint64_t>(1, AxisLength()) : 1;
    // With no rows, a line-by-line count writes no history and leaves the status text empty.
    const std::uint64_t rows = perRow ? a->GetRes(1) : 1;
    float r1 = 0, r2 = 0;
    std::int64_t n = 0;
    std::string status;
    char buffer[96];
    for (std::uint64_t i = 0; i < steps; ++i) {
        std::string pos;
        if (all) {
            cursor.SeekStep(i);
            pos = qv::views::StepPositionText(*this, i);
        } else {
            pos = qv::views::PositionText(*this, false);
        }
        for (std::uint64_t r = 0; r < rows; ++r) {
            // r1 and r2 hold min and max, or mean and sd, depending on minmax; n is the count that
            // goes with them.
            if (minmax)
                n = perRow ? MinMaxX(cursor, r, r1, r2) : MinMaxXy(cursor, r1, r2);
            else
                n = perRow ? MeanSdX(cursor, r, r1, r2) : MeanSdXy(cursor, r1, r2);
            // The prefix names the row in line-by-line counts, such as "[][3]" for row 3, and
            // stays "[][]" for a whole plane.
            std::string line = perRow ? "[][" + std::to_string(r) + "]" : "[][]";
            const std::string s1 = fmt(*a, r1), s2 = fmt(*a, r2);
            if (minmax) {
                std::snprintf(buffer, sizeof buffer, ", %" PRId64 "\r\n", n);
                line += pos + " " + s1 + ", " + s2 + buffer;
                // A line record starts with the row index, so it carries one number more than the
                // plane record of the same kind; a reader must tell them apart by the record name.
                if (perRow)
                    qv::views::pipeRecord("Pipe1dMinMaxLine", { double(r), r1, r2, double(n) });
                else
                    qv::views::pipeRecord("Pipe1dMinMaxPlane", { r1, r2, double(n) });
                std::snprintf(buffer, sizeof buffer, "%" PRId64, n);
                status = " min=" + s1 + "; max=" + s2 + "; n=" + buffer;
            } else {
                // A mean of 200 with an sd of 10 gives 20. Equal values throughout give an sd of
                // 0, and the float division then yields infinity or NaN, which is formatted like
                // other values.
                const float snr = r1 / r2;
                const std::string s3 = fmt(*a, snr);
                std::snprintf(buffer, sizeof buffer, ", %" PRId64 "\r\n", n);
                // The current-plane form has a comma after the position.
                line += pos + (currentPlane ? ", " : " ") + s1 + ", " + s2 + ", " + s3 + buffer;
                if (perRow)
                    qv::views::pipeRecord("Pipe1dMeanSdLine", { double(r), r1, r2, snr, double(n) });
                else
                    qv::views::pipeRecord("Pipe1dMeanSdPlane", { r1, r2, snr, double(n) });
                status = " mean=" + s1 + "; sd=" + s2 + "; snr=" + s3 + ";" + "n=" + fmt(*a, float(n));
                if (currentPlane && m_look->units)
                    status += "; area=" + fmt(*a, float(n) * a->GetSpacingOf(0) * a->GetSpacingOf(1)) + " mm";
            }
            qv::host().historyText(line);
        }
    }
    // Every pass overwrote the text, so the status shows the last step and row, while the history
    // has them all.
    SetStatus(status);
}

// Builds the six side menus anew from the arrays now in the data space, so entries follow arrays
// that were added or removed since the last call. A popup without a "concatenate" submenu is left
// as it is.
void CView1d::UpdateMenu(QMenu* popup)
{
    qv::Guarded("CView1d::UpdateMenu", [&] {
        const COstData* v = m_data[0];
        if (!popup || !v)
            return;
        QMenu* catMenu = nullptr;
        for (QAction* a : popup->actions())
            if (a->menu() && a->text().compare(QStringLiteral("concatenate"), Qt::CaseInsensitive) == 0)
                catMenu = a->menu();
        if (!catMenu)
            return;
        static const char* const kNames[6] = { "right", "left", "top", "bottom", "front", "back" };
        // This is a copy of the action list, so removing actions from the menu does not disturb
        // the loop over it.
        const QList<QAction*> items = catMenu->actions();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            for (const char* name : kNames)
                if ((*it)->text().compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0) {
                    catMenu->removeAction(*it);
                    delete *it;
                    // The action is gone, so comparing it with the remaining names would read
                    // freed memory.
                    break;
                }
        std::vector<COstData*> arrays;
        CDataSpace& space = qv::globalDataSpace();
        // A null from GetData marks the end of the list.
        for (int i = 0; COstData* s = space.GetData(i); ++i)
            arrays.push_back(s);
        const qv::views::ConcatLists lists = qv::views::ConcatenateLists(arrays, *v);
        // Must keep the order of kNames, since one index picks both the submenu's title and its
        // list.
        const std::vector<qv::views::ConcatItem>* ordered[6] = { &lists.right, &lists.left, &lists.top,
            &lists.bottom, &lists.front, &lists.back };
        for (int side = 0; side < 6; ++side) {
            QMenu* sub = catMenu->addMenu(QString::fromLatin1(kNames[side]));
            for (const auto& item : *ordered[side]) {
                QAction* act = sub->addAction(QString::fromStdString(item.name));
                act->setData(item.id);
                // The lists end with this call but the action lives on, so the handler captures
                // its own copies of id and name.
                const int id = item.id;
                const QString name = QString::fromStdString(item.name);
                connect(act, &QAction::triggered, this, [this, id, name] { concatenate(id, name); });
            }
        }
    });
}

// Joins the named array to the view's array on the side that the id stands for. The result is
// built apart and swapped in at the end, so a failure leaves the view's array unchanged.
void CView1d::concatenate(int id, const QString& name)
{
    // The side indexes kWhere, whose order differs from the menu's. A negative side still gets a
    // name for the guard, and the body then leaves without doing anything.
    const int side = qv::views::ConcatSide(id);
    static const char* const kWhere[6] = { "CView1d::OnCatFront", "CView1d::OnCatBottom", "CView1d::OnCatTop",
        "CView1d::OnCatBack", "CView1d::OnCatRight", "CView1d::OnCatLeft" };
    qv::Guarded(side >= 0 ? kWhere[side] : "CView1d::OnCatRight", [&] {
        COstData* v = m_data[0];
        if (!v || side < 0)
            return;
        // The item carries its array's name (a menu text is no safe key).
        const std::string n = name.toStdString();
        // The lookup happens when the item is chosen, so an array removed since the menu was built
        // is simply not found.
        COstData* s = qv::globalDataSpace().FindData(n.c_str());
        if (!s)
            return;
        COstData joined;
        if (!qv::views::Concatenate(side, *v, *s, joined)) {
            qv::host().warning("alloc failed");
            return;
        }
        // The joined data replaces the array's contents under an undo label, so the step can be
        // taken back.
        v->NewUndo(qv::views::ConcatLabel(side), &joined);
        v->SetModified(1);
        updateAll();
        ResizeDraw1d();
    });
}

void CView1d::setComponent(int iqmp)
{
    static const char* const kWhere[4] = { "CView1d::OnI", "CView1d::OnQ", "CView1d::OnMag", "CView1d::OnPhase" };
    // The mask keeps the index inside the four names; the look still receives iqmp unmasked.
    qv::Guarded(kWhere[iqmp & 3], [&] {
        COstData* a = m_data[0];
        if (!a)
            return;
        m_look->SetLineIqmp(iqmp);
        a->SetModified(1);
        // With the axis lock off, the new component gets a fresh fit. With it on, the present
        // range stays, so components can be compared at one scale.
        const bool refit = oneD().lockAxis == 0;
        a->SetRescaleRequest(refit ? 1 : 0);
        DrawKind(refit);
        updateAll();
    });
}

// Copies the array and its look, lists the copy under the same name, shows it in a window and then
// opens the rename tool if one is registered.
void CView1d::duplicate()
{
    qv::Guarded("CView1d::OnDuplicate", [&] {
        COstData* a = m_data[0];
        if (!a)
            return;
        CDataSpace& space = qv::globalDataSpace();
        COstData* copy = a->Duplicate();
        std::unique_ptr<CLook> look = copy ? m_look->Copy() : nullptr;
        // A failed step leaves the later ones undone: without both the copy and the look nothing
        // is added, and added stays null.
        COstData* added = copy && look ? space.AddToList(copy, a->GetName()) : nullptr;
        if (!added) {
            // A copy that never reached AddToList has no other owner and is deleted here; one that
            // was passed on is not touched again.
            if (copy && !look)
                delete copy;
            qv::host().warning("sorry, out of memory");
            return;
        }
        space.ClearSel(2);
        if (!C1d::DisplayWindow(added, std::move(look), std::string())) {
            qv::host().warning("sorry, out of memory");
            return;
        }
        if (CMfi* rename = qv::ToolSlot("CRename"))
            rename->OpenTool();
        qv::host().updateViews();
    });
}

// True means the id belongs to this view, even if its handler found nothing to do, for example
// without an array. A return inside a guarded body leaves just that body, so the command still
// counts as handled.
bool CView1d::Run(int id)
{
    qv::views::OneDState& st = oneD();
    int which = 0;
    // Component ids are taken before the switch. PlotComponentOf gives a negative value for other
    // ids, and a nonzero which also falls through to the switch.
    if (const int iqmp = qv::views::PlotComponentOf(id, which); iqmp >= 0 && which == 0) {
        setComponent(iqmp);
        return true;
    }
    switch (id) {
    case qv::CmdPointer:
        qv::Guarded("CView1d::OnDeselect", [&] {
            st.defineKind = 0;
            C1d::SetActive(0);
            m_buttonDown = 0;
            CWindowSpace& windows = qv::globalWindowSpace();
            // The mode is shared by the 1-D views, so each open 1-D window is redrawn, not just
            // this one.
            for (int i = 0; i < windows.GetCount(); ++i)
                if (WindowItem* item = windows.GetData(i))
                    if (item->view && item->kind == kKind1d)
                        item->view->Redraw(false, false);
            qv::host().statusText("CView1d::OnDeselect");
        });
        return true;
    case qv::CmdSelectXRange:
        qv::Guarded("CView1d::OnRoi", [&] { startRoi(); });
        return true;
    case qv::CmdModeZoom:
        qv::Guarded("CView1d::OnDefineZoom", [&] {
            st.defineKind = 9;
            m_zoomState = 0;
            C1d::SetActive(9);
            m_buttonDown = 0;
            SetStatus(" drag left button to draw zoom range");
        });
        return true;
    case qv::CmdModePan:
        qv::Guarded("CView1d::OnPan", [&] {
            m_buttonDown = 0;
            // Panning needs a zoom range already drawn, which is state 2. Below that the command
            // falls back to pointer mode, and the pointer's button is checked to match.
            if (m_zoomState < 2) {
                st.defineKind = 0;
                C1d::SetActive(0);
                qv::views::CheckToolButton(qv::CmdPointer, true);
                SetStatus(" zoom in 1st");
            } else {
                st.defineKind = 13;
                C1d::SetActive(13);
                SetStatus(" drag left button to draw xrange");
            }
        });
        return true;
    case qv::CmdZoomOut:
        qv::Guarded("CView1d::OnZoomOut", [&] {
            st.defineKind = 0;
            // Just the applied flag is cleared; m_zoomState keeps its value, so a range that was
            // drawn can be applied again with CmdRezoom.
            m_zoomed = 0;
            if (COstData* a = m_data[0]) {
                // The rescale request holds for this one redraw and is withdrawn afterwards, so
                // later draws do not refit by themselves.
                a->SetRescaleRequest(1);
                for (auto& slot : m_look->axes)
                    if (slot)
                        slot->clip = 0;
                ResizeDraw1d();
                a->SetRescaleRequest(0);
            }
            C1d::SetActive(0);
        });
        return true;
    case qv::CmdRezoom:
        qv::Guarded("CView1d::OnRezoom", [&] { ApplyZoom(); });
        return true;
    case qv::CmdReselectXRange:
        qv::Guarded("CView1d::OnReselectRoi", [&] {
            // Returns to mode 2 with the existing range, where startRoi would empty it.
            C1d::SetActive(2);
            SetStatus(" x range selected");
            qv::views::CheckToolButton(qv::CmdSelectXRange, true);
            update();
        });
        return true;
    case qv::CmdRoiSelectAll:
        qv::Guarded("CView1d::OnRoiSelectAll", [&] { selectAllRoi(); });
        return true;
    case qv::CmdCaretLeft:
        qv::Guarded("CView1d::OnLeftArrow", [&] { arrowKey(-1); });
        return true;
    case qv::CmdCaretRight:
        qv::Guarded("CView1d::OnRightArrow", [&] { arrowKey(1); });
        return true;
    case qv::CmdCtrlLeft:
        qv::Guarded("CView1d::OnCtrlLeftArrow", [&] { shiftRoi(-1); });
        return true;
    case qv::CmdCtrlRight:
        qv::Guarded("CView1d::OnCtrlRightArrow", [&] { shiftRoi(1); });
        return true;
    case qv::CmdPlotCursor:
        // Takes over the shared cursor index and refreshes the read-out, without moving the
        // pointer as arrowKey does.
        m_cursor = st.sharedCursor;
        FindScale();
        OverlayInfo(0, false);
        return true;
    case qv::CmdOverlayInfo:
        // The mouse mode counts only while the button is down; otherwise the read-out is asked for
        // with mode 0.
        qv::Guarded("CView1d::OnPipeNow", [&] { OverlayInfo(m_buttonDown ? CMdiView::MouseMode(CMdiView::kKind1d) : 0, true); });
        return true;
    case qv::CmdMinMaxPlane:
    case qv::CmdMinMaxVolume:
    case qv::CmdMinMaxPlaneLines:
    case qv::CmdMinMaxAllLines:
    case qv::CmdReturn:
    case qv::CmdMeanStdPlane:
    case qv::CmdCtrlReturn:
    case qv::CmdMeanStdVolume:
    case qv::CmdPlotAllZ:
    case qv::CmdMeanStdPlaneLines:
    case qv::CmdPlotAllPlanes:
    case qv::CmdMeanStdAllLines: {
        // The menu's ids of the mean/sd items run the handlers of their keys.
        const int key = id == qv::CmdMeanStdPlane ? qv::CmdReturn
            : id == qv::CmdMeanStdVolume          ? qv::CmdCtrlReturn
            : id == qv::CmdMeanStdPlaneLines      ? qv::CmdPlotAllZ
            : id == qv::CmdMeanStdAllLines        ? qv::CmdPlotAllPlanes
                                                  : id;
        static const struct {
            int id;
            const char* where;
        } kWhere[] = { { qv::CmdMinMaxPlane, "CView1d::OnMinMax" }, { qv::CmdMinMaxVolume, "CView1d::OnMinMaxAll" },
            { qv::CmdMinMaxPlaneLines, "CView1d::OnMinMaxY" }, { qv::CmdMinMaxAllLines, "CView1d::OnMinMaxYAll" }, { qv::CmdReturn, "CView1d::OnRoiStd" },
            { qv::CmdCtrlReturn, "CView1d::OnRoiStdAll" }, { qv::CmdPlotAllZ, "CView1d::OnRoiStdY" }, { qv::CmdPlotAllPlanes, "CView1d::OnRoiStdYAll" } };
        const char* where = "CView1d::OnRoiStd";
        for (const auto& w : kWhere)
            if (w.id == key)
                where = w.where;
        // Passes key, not id: CmdMeanStdAllLines, for instance, has become CmdPlotAllPlanes, which
        // statistics recognises as both all steps and line by line.
        qv::Guarded(where, [&] { statistics(key); });
        return true;
    }
    case qv::CmdLockAxis:
        qv::Guarded("CView1d::OnAxisLock", [&] {
            // setComponent reads this flag at its next call; toggling it draws nothing by itself.
            st.lockAxis = st.lockAxis == 0 ? 1 : 0;
            qv::views::CheckToolButton(qv::CmdLockAxis, st.lockAxis != 0);
        });
        return true;
    case qv::CmdBackgroundChanged:
        qv::Guarded("CView1d::OnBackground", [&] {
            m_look->screen.background = st.bgColor;
            // The background is part of the back buffer, so the plot has to be rendered again.
            DrawNow();
        });
        return true;
    case qv::CmdRoiColorChanged:
        qv::Guarded("CView1d::OnRoiColor", [&] {
            m_look->roiColor = st.roiColor;
            // The ROI is painted over the back buffer at each paint, so a repaint is enough here.
            update();
        });
        return true;
    case qv::CmdSelectRoiColor:
        qv::Guarded("CView1d::OnSelRoiColor", [&] {
            if (C1d::SelectRoiColor(this)) {
                m_look->roiColor = st.roiColor;
                update();
            }
        });
        return true;
    case qv::CmdZeroInsideKeyView:
    case qv::CmdZeroInsidePlane1d:
        qv::Guarded("CView1d::OnRoiZeroInside", [&] {
            // The refusal is tested before the model is called, so a range that cannot be read
            // never leads to zeroed data.
            if (refusedRoi())
                return;
            if (m_data[0])
                qv::roiModel().ZeroInside(*m_data[0], *this);
            qv::host().updateViews();
        });
        return true;
    case qv::CmdZeroOutsideKeyView:
    case qv::CmdZeroOutsidePlane1d:
        qv::Guarded("CView1d::OnRoiZeroOutside", [&] {
            if (refusedRoi())
                return;
            if (m_data[0])
                qv::roiModel().ZeroOutside(*m_data[0], *this);
            updateAll();
        });
        return true;
    case qv::CmdCropRoi1d:
        qv::Guarded("CView1d::OnCrop", [&] {
            std::int32_t a = 0, b = 0;
            // Just the history line is written here, and no data changes. A range of 10 to 99 ends
            // the line with "crop 10  to 99".
            if (m_data[0] && qv::roiModel().Get1dRoiRange(a, b)) {
                std::string line(" ");
                line.append(m_data[0]->GetName());
                line.append("[][]");
                line.append(qv::views::PositionText(*this, false));
                char tail[64];
                std::snprintf(tail, sizeof tail, " crop %d  to %d\r\n", int(a), int(b));
                line.append(tail);
                qv::host().historyText(line);
            }
        });
        return true;
    case qv::CmdTransposedXy:
        qv::Guarded("CView1d::OnTransposeXy", [&] { SetStatus("transpose complete"); });
        return true;
    case qv::CmdTransposedXz:
    case qv::CmdTransposedYz:
        qv::Guarded(id == qv::CmdTransposedXz ? "CView1d::OnTransposeXz" : "CView1d::OnTransposeYz", [&] {
            // These two exchange an in-plane axis with the one the view steps through, so the old
            // position may lie past the new end. The xy case needs no such step.
            qv::views::WrapPosition(*this);
            SetStatus("transpose complete");
        });
        return true;
    case qv::CmdDuplicate:
        duplicate();
        return true;
    case qv::CmdEditPaste:
        qv::Guarded("CView1d::OnPaste", [&] { qv::roiModel().OnPaste(*this); });
        return true;
    case qv::CmdEditXRange:
        // An edit grid on the x range (the 2-D view's "edit/x roi" does the same).
        if (COstData* r = qv::FindRoiArray("roi_x"))
            qv::views::toolLink().EditData(r);
        return true;
    case qv::CmdEditData:
        // "edit data": an edit grid on the view's array.
        if (m_data[0])
            qv::views::toolLink().EditData(m_data[0]);
        return true;
    default:
        return false;
    }
}

// Ids without a rule of their own get the default state. A missing "binary_copy" array gives no
// answer at all for paste, whereas one without a buffer gives a disabled command.
std::optional<qv::CommandState> CView1d::StateRule(int id) const
{
    qv::CommandState s;
    const COstData* a = m_data[0];
    auto allComponents = [&](int c) {
        // Without this test a look with no lines would pass the loop and show every component as
        // checked. Lines with mixed components check none of them.
        if (m_look->lines.empty())
            return false;
        for (const CLookLine& l : m_look->lines)
            if (l.iqmp != c)
                return false;
        return true;
    };
    int which = 0;
    if (const int c = qv::views::PlotComponentOf(id, which); c >= 0 && which == 0) {
        s.checkable = true;
        s.checked = allComponents(c);
        return s;
    }
    switch (id) {
    case qv::CmdLockAxis:
        s.checkable = true;
        s.checked = oneD().lockAxis != 0;
        return s;
    case qv::CmdEditPaste: {
        const COstData* copy = qv::globalDataSpace().FindData("binary_copy");
        if (!copy)
            return std::nullopt;
        s.enabled = copy->GetBuffer() != nullptr;
        return s;
    }
    case qv::CmdEditXRange: {
        const COstData* r = qv::FindRoiArray("roi_x");
        // A range just started by startRoi has length 0, so there is nothing to edit until both
        // ends are set.
        s.enabled = r && r->GetRes(0) == 2;
        return s;
    }
    case qv::CmdEditUndo:
        s.enabled = a && a->HasUndo();
        return s;
    case qv::CmdRezoom:
        // Needs a drawn zoom range that is not applied at present, which is what CmdZoomOut leaves
        // behind after a zoom.
        s.enabled = m_zoomState == 2 && m_zoomed == 0;
        return s;
    default:
        return s;
    }
}
