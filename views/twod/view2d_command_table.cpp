// The 2-D view's command table: every command the view takes, the member that runs it and
// the rule for its state. handle(), state() and runs() read only this table (then the base's).

#include "views/twod/view2d.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "views/tool_hooks.h"

using Row = qv::CommandRow<CView2d>;
using namespace qv;

std::span<const Row> CView2d::CommandRows()
{
    // ORDER: none; the first row that takes an id answers it.
    static constexpr Row kRows[] = {
        // Mouse modes: the toolbar shows the current one pressed. Window/level also opens
        // the window/level tool (the main frame runs the command after the view).
        { CmdToolWindow, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdDefineX, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdDefineY, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdDefineRect, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdDefineEllipse, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdDrawRoi, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdDefineProfile, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdDefineAngle, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdModePan, 0, &CView2d::Run, &CView2d::ModeState },
        { CmdPointer, 0, &CView2d::Run, &CView2d::ModeState },
        // ROI building and editing.
        { CmdRoiSelectAll, 0, &CView2d::Run, nullptr },
        { CmdAddDraw, CmdAddRect, &CView2d::Run, &CView2d::StateRule },
        { CmdUndoAdd, CmdAddY, &CView2d::Run, &CView2d::StateRule },
        { CmdReselectFirst, CmdReselectLast, &CView2d::Run, &CView2d::StateRule },
        { CmdEditRoiFirst, CmdEditRoiLast, &CView2d::RunEditRoi, &CView2d::StateRule },
        { CmdLockFirst, CmdLockLast, &CView2d::Run, &CView2d::StateRule },
        { CmdZeroInside, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdZeroOutside, 0, &CView2d::Run, &CView2d::StateRule },
        // Delete and F9 reach the selected windows through the main frame as these two.
        { CmdZeroInsideKeyView, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdZeroOutsideKeyView, 0, &CView2d::Run, &CView2d::StateRule },
        // The keys and "this slice" entries themselves run in the main frame; the view
        // disables them while its ROI is undefined.
        { CmdDeleteKey, 0, nullptr, &CView2d::StateRule },
        { CmdZeroOutsideKey, 0, nullptr, &CView2d::StateRule },
        { CmdMenuZeroInsideSlice2d, 0, nullptr, &CView2d::StateRule },
        { CmdMenuZeroOutsideSlice2d, 0, nullptr, &CView2d::StateRule },
        // The all-slices zeroing runs in the main frame on the selected arrays.
        { CmdZeroInsideAll2d, 0, nullptr, &CView2d::StateRule },
        { CmdZeroOutsideAll2d, 0, nullptr, &CView2d::StateRule },
        { CmdRoiColorChanged, 0, &CView2d::Run, nullptr },
        // Measurements and plots.
        { CmdReturn, 0, &CView2d::Run, nullptr },
        { CmdCtrlReturn, 0, &CView2d::Run, nullptr },
        { CmdMeanStdPlane, CmdMeanStdVolume, &CView2d::Run, nullptr },
        { CmdMeanStdPerSlice, 0, &CView2d::Run, nullptr },
        { CmdMinMaxPlane, CmdMinMaxVolume, &CView2d::Run, nullptr },
        { CmdMinMaxPerSlice, 0, &CView2d::Run, nullptr },
        { CmdPlotAllZ, 0, &CView2d::Run, nullptr },
        { CmdPlotProfile, 0, &CView2d::Run, nullptr },
        { CmdLineWidthFirst, CmdLineWidthLast, &CView2d::Run, nullptr },
        { CmdOverlayInfo, 0, &CView2d::Run, nullptr },
        { CmdPlotCursor, 0, &CView2d::Run, nullptr },
        // Look: channel, angles, units, window/level options.
        { CmdChannelI, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdChannelQ, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdChannelMag, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdChannelPhase, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdAnglesDegrees, CmdAnglesRadians, &CView2d::Run, &CView2d::StateRule },
        { CmdUnitsFirst, CmdUnitsLast, &CView2d::Run, &CView2d::StateRule },
        { CmdLockWindowLevel, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdStackWindowLevel, 0, &CView2d::Run, &CView2d::StateRule },
        // Zoom and fit.
        { CmdZoomPresetFirst, CmdZoomPresetLast, &CView2d::Run, nullptr },
        { CmdZoomFitWindow, CmdFitY, &CView2d::Run, nullptr },
        { CmdZoomIn, CmdZoomOut, &CView2d::Run, nullptr },
        // Arrow keys: the cursor, with Ctrl the ROI.
        { CmdCaretLeft, 0, &CView2d::Run, nullptr },
        { CmdCaretRight, 0, &CView2d::Run, nullptr },
        { CmdCaretUp, 0, &CView2d::Run, nullptr },
        { CmdCaretDown, 0, &CView2d::Run, nullptr },
        { CmdCtrlDown, CmdCtrlUp, &CView2d::Run, nullptr },
        // Tools opened on the view's array.
        { CmdSpin, 0, &CView2d::Run, nullptr },
        { CmdTimeArrival, 0, &CView2d::Run, nullptr },
        { CmdUnwrapKey, 0, &CView2d::Run, nullptr },
        { CmdEditData, 0, &CView2d::Run, nullptr },
        // Edit, file and window.
        { CmdEditUndo, 0, nullptr, &CView2d::StateRule }, // the main frame undoes
        { CmdEditPaste, 0, &CView2d::Run, &CView2d::StateRule },
        { CmdEditCopy, 0, &CView2d::Run, &CView2d::HookState },
        { CmdFileSave, 0, &CView2d::Run, &CView2d::HookState },
        { CmdFilePrint, 0, &CView2d::Run, &CView2d::HookState },
        { CmdDuplicate, 0, &CView2d::Run, nullptr },
        { CmdWindowRefresh, 0, &CView2d::Run, nullptr },
    };
    return kRows;
}

bool CView2d::handle(int id)
{
    return HandleByRows(CommandRows(), *this, id, [&] { return CViewBase::handle(id); });
}

std::optional<CommandState> CView2d::state(int id) const
{
    return StateByRows(CommandRows(), *this, id, [&] { return CViewBase::state(id); });
}

bool CView2d::runs(int id) const
{
    return RunsByRows(CommandRows(), id, [&] { return CViewBase::runs(id); });
}

std::optional<CommandState> CView2d::ModeState(int id) const
{
    return ModeCommandState(id);
}

std::optional<CommandState> CView2d::HookState(int id) const
{
    // Print, copy and save are the view's: the wiring installs the tools that do them.
    (void)id;
    return CommandState {};
}

bool CView2d::RunEditRoi(int id)
{
    // An edit grid on the ROI array of the entry.
    static const char* const kArrays[] = { "ost_angle", "roi_draw", "roi_ellip", "ost_line",
        "ost_profile", "roi_rect", "roi_x", "roi_y" };
    if (id < CmdEditRoiFirst || id > CmdEditRoiLast)
        return false;
    COstData* roi = globalDataSpace().FindData(kArrays[id - CmdEditRoiFirst]);
    if (roi)
        views::toolLink().EditData(roi);
    return true;
}
