// The 1-D view's command table: every command the view takes, the member that runs it and
// the rule for its state. handle(), state() and runs() read only this table (then the base's).

#include "views/oned/view1d.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "views/tool_hooks.h"

using Row = qv::CommandRow<CView1d>;
using namespace qv;

std::span<const Row> CView1d::CommandRows()
{
    // ORDER: none; the first row that takes an id answers it.
    static constexpr Row kRows[] = {
        // Mouse modes: the toolbar shows the current one pressed.
        { CmdPointer, 0, &CView1d::Run, &CView1d::ModeState },
        { CmdSelectXRange, 0, &CView1d::Run, &CView1d::ModeState }, // "select x range"
        { CmdModeZoom, 0, &CView1d::Run, &CView1d::ModeState },
        { CmdModePan, 0, &CView1d::Run, &CView1d::ModeState },
        { CmdZoomOut, 0, &CView1d::Run, nullptr },
        { CmdRezoom, 0, &CView1d::Run, &CView1d::StateRule },
        { CmdLockAxis, 0, &CView1d::Run, &CView1d::StateRule },
        // ROI.
        { CmdReselectXRange, 0, &CView1d::Run, nullptr },
        { CmdRoiSelectAll, 0, &CView1d::Run, nullptr },
        { CmdEditXRange, 0, &CView1d::Run, &CView1d::StateRule },
        { CmdDeleteChar, CmdZeroOutsideKeyView, &CView1d::Run, nullptr },
        { CmdZeroInsidePlane1d, CmdZeroOutsidePlane1d, &CView1d::Run, nullptr },
        { CmdCropRoi1d, 0, &CView1d::Run, nullptr },
        { CmdRoiColorChanged, 0, &CView1d::Run, nullptr },
        { CmdSelectRoiColor, 0, &CView1d::Run, nullptr },
        { CmdBackgroundChanged, 0, &CView1d::Run, nullptr },
        // Measurements.
        { CmdReturn, 0, &CView1d::Run, nullptr },
        { CmdCtrlReturn, 0, &CView1d::Run, nullptr },
        { CmdPlotAllPlanes, CmdPlotAllZ, &CView1d::Run, nullptr },
        { CmdMinMaxPlane, CmdMinMaxAllLines, &CView1d::Run, nullptr },
        { CmdMeanStdPlane, CmdMeanStdAllLines, &CView1d::Run, nullptr },
        { CmdOverlayInfo, 0, &CView1d::Run, nullptr },
        { CmdPlotCursor, 0, &CView1d::Run, nullptr },
        // Channels: checked while every line shows the component.
        { CmdChannelI, 0, &CView1d::Run, &CView1d::StateRule },
        { CmdChannelQ, 0, &CView1d::Run, &CView1d::StateRule },
        { CmdChannelMag, 0, &CView1d::Run, &CView1d::StateRule },
        { CmdChannelPhase, 0, &CView1d::Run, &CView1d::StateRule },
        // Arrow keys: the cursor, with Ctrl the ROI.
        { CmdCaretLeft, 0, &CView1d::Run, nullptr },
        { CmdCaretRight, 0, &CView1d::Run, nullptr },
        { CmdCtrlLeft, CmdCtrlRight, &CView1d::Run, nullptr },
        // After a transpose of the array.
        { CmdTransposedXy, 0, &CView1d::Run, nullptr },
        { CmdTransposedXz, 0, &CView1d::Run, nullptr },
        { CmdTransposedYz, 0, &CView1d::Run, nullptr },
        // Edit, file and window.
        { CmdEditUndo, 0, nullptr, &CView1d::StateRule }, // the main frame undoes
        { CmdEditPaste, 0, &CView1d::Run, &CView1d::StateRule },
        { CmdDuplicate, 0, &CView1d::Run, nullptr },
        { CmdEditData, 0, &CView1d::Run, nullptr }, // "edit/data": the array's edit grid
    };
    return kRows;
}

bool CView1d::handle(int id)
{
    return HandleByRows(CommandRows(), *this, id, [&] { return CViewPlot::handle(id); });
}

std::optional<CommandState> CView1d::state(int id) const
{
    return StateByRows(CommandRows(), *this, id, [&] { return CViewPlot::state(id); });
}

bool CView1d::runs(int id) const
{
    return RunsByRows(CommandRows(), id, [&] { return CViewPlot::runs(id); });
}

std::optional<CommandState> CView1d::ModeState(int id) const
{
    const int mode = CMdiView::MouseMode(CMdiView::kKind1d);
    const int pressed = mode == 2 ? CmdSelectXRange
        : mode == 9               ? CmdModeZoom
        : mode == 13              ? CmdModePan
                                  : CmdPointer;
    return CommandState { true, id == pressed, true };
}
