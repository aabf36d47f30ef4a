// The 2-D view's own commands: mouse modes and ROI starters, reselect and locks, profile
// widths, channels and units, zoom and fit, Enter and Ctrl+Enter, select all, duplicate,
// concatenation, appends, zeroing and the refresh.

#include "views/twod/view2d.h"

#include "resources/command_ids.h"

#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/mfi_window.h"
#include "shell/modal.h"
#include "shell/model/tool_slots.h"
#include "views/model/twod_commands.h"
#include "views/model/twod_model.h"
#include "views/tool_hooks.h"

using qv::views::twoD;

// Offers the id to HandleImageCommand first, then to the first switch, then to the lookups by id,
// and last to the second switch. A command that finds no array or no look does nothing but still
// returns true, so the id is not passed on. Print and copy return RunToolOutput's answer, and an
// id that matches nowhere returns false.
bool CView2d::HandleCommand2d(int id)
{
    if (bool answer = false; HandleImageCommand(id, answer))
        return answer;
    COstData* a = m_data[0];
    // Mouse modes.
    switch (id) {
    case qv::CmdPointer:
        qv::Guarded("CView2d::OnDeselect", [&] {
            Deselect();
            UpdateViewsAndTools();
        });
        return true;
    case qv::CmdSpin: // spin...
    case qv::CmdTimeArrival: // time arrival...
        if (CMfi* t = qv::ToolSlot(id == qv::CmdSpin ? "CSpin" : "CTArrive"); t && a)
            t->ShowData(a);
        return true;
    case qv::CmdUnwrapKey: // F7: "unwrap" in the unwrap tool's window while it is shown
        // Any link of this chain may be missing: no tool in the slot, a tool that is not
        // displayed, no frame, or a widget that is not a CMfiForm. The key then has no effect, but
        // it still counts as handled.
        if (auto* t = dynamic_cast<CMfiTool*>(qv::ToolSlot("CUnwrap")); t && t->IsDisplayed())
            if (CMfiFrame* f = t->Frame())
                if (auto* form = qobject_cast<CMfiForm*>(f->widget()))
                    form->handle(21056);
        return true;
    case qv::CmdDefineX:
    case qv::CmdDefineY:
    case qv::CmdDefineRect:
    case qv::CmdDefineEllipse:
    case qv::CmdDrawRoi:
    case qv::CmdDefineProfile:
    case qv::CmdDefineAngle:
        qv::Guarded("CView2d::OnRoi", [&] {
            const int mode = qv::views::DefineModeOf(id);
            // Modes 10 and 11 leave the composite ROI as it is; the other define commands drop it
            // before BeginRoi sets up the new one.
            if (mode != 10 && mode != 11)
                qv::roiModel().ClearComposite();
            const std::string prompt = qv::views::BeginRoi(mode);
            // A press still held when the command arrives must not count as part of the new ROI,
            // so the flag that leftDown sets is cleared before drawing.
            m_edit.buttonDown = false;
            DrawUpdate();
            SetStatus(prompt);
            UpdateViewsAndTools();
        });
        return true;
    case qv::CmdRoiSelectAll:
        qv::Guarded("CView2d::OnRoiSelectAll", [&] {
            if (a && qv::views::SelectAllRoi(a->GetRes(0), a->GetRes(1))) {
                qv::roiModel().GetMaskForKind(kKind2d, *a);
                DrawUpdate();
            }
        });
        return true;
    default:
        break;
    }
    // LockBitOf gives 0 for an id that is no lock command, and the id then falls through to the
    // next lookup. The exclusive or flips one lock and keeps the others: lockBits 5 with bit 4
    // becomes 1, and the same command again makes it 5.
    if (const int bit = qv::views::LockBitOf(id)) {
        twoD().lockBits ^= bit;
        DrawUpdate();
        return true;
    }
    if (const int width = qv::views::ProfileWidthOf(id)) {
        twoD().profileWidth = width;
        DrawUpdate();
        return true;
    }
    // Component 0 is a valid choice, so "not a component command" is a negative number here,
    // unlike the two lookups above, where it is 0.
    if (const int component = qv::views::ComponentOf(id); component >= 0) {
        qv::Guarded("CView2d::OnChannel", [&] {
            if (!m_look)
                return;
            m_look->PalPlane().component = component;
            // The request is raised before Draw, so that window and level can be fitted to the new
            // component, and lowered right after it, because it is kept on the array and not in
            // this view. With lockWindowLevel set it is not raised and Draw gets false.
            if (a && !twoD().lockWindowLevel)
                a->SetRescaleRequest(1);
            m_redraw = 1;
            Draw(a && !twoD().lockWindowLevel);
            if (a)
                a->SetRescaleRequest(0);
        });
        return true;
    }
    if (id == qv::CmdAnglesDegrees || id == qv::CmdAnglesRadians) {
        if (m_look)
            m_look->radians = id == qv::CmdAnglesRadians ? 1 : 0;
        return true;
    }
    if (const float zoom = qv::views::ZoomPresetOf(id); zoom > 0.0f) {
        qv::Guarded("CView2d::OnZoom", [&] {
            if (!m_look)
                return;
            // A preset gives both axes the same zoom, so an unequal pair set earlier, for example
            // from a workspace file, is lost here.
            m_look->PalPlane().zoomX = m_look->PalPlane().zoomY = zoom;
            ImageZoom(true);
        });
        return true;
    }
    switch (id) {
    case qv::CmdZoomIn:
    case qv::CmdZoomOut:
        qv::Guarded(id == qv::CmdZoomIn ? "CView2d::OnZoomIn" : "CView2d::OnZoomOut", [&] {
            if (!m_look)
                return;
            CLookPlane& p = m_look->PalPlane();
            // Each axis steps from its own present value, so zooms that differ in x and y are
            // stepped separately and not made equal.
            p.zoomX = id == qv::CmdZoomIn ? qv::views::ZoomInStep(p.zoomX)
                                          : qv::views::ZoomOutStep(p.zoomX);
            p.zoomY = id == qv::CmdZoomIn ? qv::views::ZoomInStep(p.zoomY)
                                          : qv::views::ZoomOutStep(p.zoomY);
            ImageZoom(true);
        });
        return true;
    case qv::CmdZoomFitWindow:
        qv::Guarded("CView2d::OnFitWindow", [&] {
            if (m_look)
                ImageZoom(true);
        });
        return true;
    case qv::CmdReturn:
        qv::Guarded("CView2d::OnEnter", [&] {
            // A defined ROI takes precedence over the mouse mode. Without one, mode 10 plots the
            // profile and mode 0 plots through z at the cursor pixel; in other modes the key does
            // nothing.
            if (qv::views::RoiDefined2dView())
                CalcRoi();
            else if (qv::views::GetOverlay2d(true) == 10)
                PlotProfile();
            else if (qv::views::GetOverlay2d(true) == 0)
                PlotThruZ();
        });
        return true;
    case qv::CmdCtrlReturn:
        qv::Guarded("CView2d::OnCtrlEnter", [&] {
            // The same order of tests as for Enter, but the ROI statistics cover the volume, and a
            // profile or z plot is appended to the last plot and not opened as a new one.
            if (qv::views::RoiDefined2dView())
                CalcRoiAll();
            else if (qv::views::GetOverlay2d(true) == 10)
                AppendLastProfile();
            else if (qv::views::GetOverlay2d(true) == 0)
                AppendLastThruZ();
        });
        return true;
    case qv::CmdMinMaxPlane:
    case qv::CmdMinMaxVolume:
    case qv::CmdMinMaxPerSlice:
        qv::Guarded(id == qv::CmdMinMaxPlane ? "CView2d::OnMinMax"
                : id == qv::CmdMinMaxVolume  ? "CView2d::OnMinMaxAll"
                                             : "CView2d::OnMinMaxZAll",
            [&] {
                qv::views::RoiStatsResult r;
                const bool ok = id == qv::CmdMinMaxPlane ? qv::views::CalcMinMaxPlane(*this, r)
                    : id == qv::CmdMinMaxVolume          ? qv::views::CalcMinMaxVolume(*this, r)
                                                         : qv::views::CalcMinMaxPerPlane(*this, r);
                // The three calculations fill the same result type. When one reports false, the
                // history, the tools and the status line keep what they had.
                if (ok)
                    showStats(r);
            });
        return true;
    case qv::CmdZeroInside:
    case qv::CmdZeroOutside:
    case qv::CmdZeroInsideKeyView:
    case qv::CmdZeroOutsideKeyView: {
        // The key-view ids act exactly like the plain ones; the four ids reduce to this one choice
        // between inside and outside.
        const bool inside = id == qv::CmdZeroInside || id == qv::CmdZeroInsideKeyView;
        qv::Guarded(inside ? "CView2d::OnZeroInside" : "CView2d::OnZeroOutside", [&] {
            if (!a || !qv::views::RoiDefined2dView())
                return;
            if (inside)
                qv::roiModel().ZeroInside(*a, *this);
            else
                qv::roiModel().ZeroOutside(*a, *this);
            UpdateViewsAndTools();
        });
        return true;
    }
    case qv::CmdEditPaste:
        qv::Guarded("CView2d::OnPaste", [&] { qv::roiModel().OnPaste(*this); });
        return true;
    case qv::CmdDuplicate:
        qv::Guarded("CView2d::OnDuplicate", [&] {
            if (!a || !m_look)
                return;
            COstData* copy = qv::views::DuplicateArray(*a);
            // The look is copied only once the array copy exists. A failure of the array, the look
            // or the window ends in the same place below with one warning.
            std::unique_ptr<CLook> look = copy ? m_look->Copy() : nullptr;
            qv::globalDataSpace().ClearSel(2);
            CFrame2d* frame = copy && look ? C2d::DisplayWindow(copy, std::move(look), "", "", 1) : nullptr;
            if (!frame) {
                // A copy that got no window is taken out of the data space again, so a failed
                // command leaves no stray array behind.
                if (copy)
                    qv::globalDataSpace().DelData(copy);
                qv::warningBox(this, QStringLiteral("sorry, out of memory"));
                return;
            }
            // The user names the copy in the rename tool.
            if (CMfi* rename = qv::ToolSlot("CRename"))
                rename->OpenTool();
            UpdateViewsAndTools();
        });
        return true;
    case qv::CmdFilePrint:
    case qv::CmdEditCopy:
        return RunToolOutput(id);
    case qv::CmdRoiColorChanged:
        qv::Guarded("CView2d::OnRoiColor", [&] {
            if (m_look)
                m_look->roiColor = twoD().roiColor;
            DrawUpdate();
        });
        return true;
    case qv::CmdWindowRefresh:
        m_redraw = 1;
        SizeFrame();
        Redraw(false, false);
        return true;
    case qv::CmdLockWindowLevel:
        // Just the flag flips and nothing is redrawn; the component commands above read it the
        // next time they run.
        twoD().lockWindowLevel = !twoD().lockWindowLevel;
        return true;
    case qv::CmdStackWindowLevel:
        twoD().stackWindowLevel = !twoD().stackWindowLevel;
        return true;
    default:
        return false;
    }
}

void CView2d::OnCat(int which, const std::string& other)
{
    qv::Guarded("CView2d::OnCat", [&] {
        COstData* a = m_data[0];
        if (!a)
            return;
        std::uint64_t zShift = 0;
        // The returned text carries the outcome: empty means there is nothing to show or update,
        // "alloc failed" is an error, and anything else is the status line of a finished join. The
        // comparison below is with the exact words, so they must stay the same as in Concatenate.
        const std::string message = qv::views::Concatenate(*a, other, which, zShift);
        if (message.empty())
            return;
        if (message == "alloc failed") {
            qv::warningBox(this, QString::fromStdString(message));
            return;
        }
        // The stack position moves along by the shift that Concatenate reports: with a shift of
        // 10, plane 3 becomes plane 13. This has to come before the updates below, which work with
        // the new position.
        m_position[0] += zShift;
        SetStatus(message);
        UpdateViewsAndTools();
        Redraw(true, false);
    });
}

void CView2d::OnAppend1d(const std::string& plot)
{
    qv::Guarded("CView2d::OnAppend1d", [&] {
        // The plot is looked up by name at the time of the command, and a name that is not found
        // ends it quietly. The modes are those of Enter: 10 appends the profile, 0 the values
        // through z at the cursor pixel.
        COstData* p = qv::globalDataSpace().FindData(plot.c_str());
        if (!p)
            return;
        const int mode = qv::views::GetOverlay2d(true);
        if (mode == 10)
            showPlot(qv::views::AppendProfile(*this, *p));
        else if (mode == 0)
            showPlot(qv::views::AppendThruZ(*this, *p, m_keyX, m_keyY));
    });
}
