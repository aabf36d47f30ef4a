// The RGB view's command table: every command the view takes, the member that runs it and
// the rule for its state. handle(), state() and runs() read only this table (then the base's).

#include "views/rgb/viewrgb.h"

#include "resources/command_ids.h"

using Row = qv::CommandRow<CViewRgb>;
using namespace qv;

std::span<const Row> CViewRgb::CommandRows()
{
    // ORDER: none; the first row that takes an id answers it.
    static constexpr Row kRows[] = {
        // Mouse modes: the toolbar shows the current one pressed. Window/level also opens
        // the window/level tool (the main frame runs the command after the view).
        { CmdToolWindow, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdDefineX, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdDefineY, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdDefineRect, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdDefineEllipse, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdDrawRoi, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdDefineAngle, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdModePan, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        { CmdPointer, 0, &CViewRgb::commandRgb, &CViewRgb::ModeState },
        // ROI.
        { CmdRoiSelectAll, 0, &CViewRgb::commandRgb, nullptr },
        { CmdAddDraw, CmdAddRect, &CViewRgb::commandRgb, nullptr },
        { CmdUndoAdd, CmdAddY, &CViewRgb::commandRgb, nullptr },
        { CmdReselectFirst, CmdReselectLast, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        { CmdRoiBinary, 0, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        { CmdSelectRoiColor, 0, &CViewRgb::commandRgb, nullptr },
        { CmdRoiColorChanged, 0, &CViewRgb::commandRgb, nullptr },
        { CmdDeleteChar, CmdZeroOutsideKeyView, &CViewRgb::commandRgb, nullptr },
        { CmdCropChannelR, CmdCropChannelB, &CViewRgb::commandRgb, nullptr },
        // Read-outs.
        { CmdReturn, 0, &CViewRgb::commandRgb, nullptr },
        { CmdCtrlReturn, 0, &CViewRgb::commandRgb, nullptr },
        { CmdPlotAllZ, 0, &CViewRgb::commandRgb, nullptr },
        { CmdOverlayInfo, 0, &CViewRgb::commandRgb, nullptr },
        { CmdPlotCursor, 0, &CViewRgb::commandRgb, nullptr },
        // Channels of all three planes (CmdChannelI..) and of one (CmdChannelIR..); the menu
        // entries of
        // one plane show its component checked and are forwarded by the main frame.
        { CmdChannelI, CmdChannelIB, &CViewRgb::commandRgb, nullptr },
        { CmdChannelMag, CmdChannelMagB, &CViewRgb::commandRgb, nullptr },
        { CmdChannelPhase, CmdChannelPhaseB, &CViewRgb::commandRgb, nullptr },
        { CmdChannelQ, CmdChannelQB, &CViewRgb::commandRgb, nullptr },
        { CmdMenuChannelIR, CmdMenuChannelIB, nullptr, &CViewRgb::StateRule },
        { CmdMenuChannelMagR, CmdMenuChannelMagB, nullptr, &CViewRgb::StateRule },
        { CmdMenuChannelPhaseR, CmdMenuChannelPhaseB, nullptr, &CViewRgb::StateRule },
        { CmdMenuChannelQR, CmdMenuChannelQB, nullptr, &CViewRgb::StateRule },
        { CmdUnitsFirst, CmdUnitsLast, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        { CmdLockWindowLevel, 0, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        { CmdStackWindowLevel, 0, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        // Zoom and fit.
        { CmdZoomPresetFirst, CmdZoomPresetLast, &CViewRgb::commandRgb, nullptr },
        { CmdZoomFitWindow, CmdFitY, &CViewRgb::commandRgb, nullptr },
        { CmdZoomIn, CmdZoomOut, &CViewRgb::commandRgb, nullptr },
        // Arrow keys: the cursor, with Ctrl the ROI.
        { CmdCaretLeft, 0, &CViewRgb::commandRgb, nullptr },
        { CmdCaretRight, 0, &CViewRgb::commandRgb, nullptr },
        { CmdCaretUp, 0, &CViewRgb::commandRgb, nullptr },
        { CmdCaretDown, 0, &CViewRgb::commandRgb, nullptr },
        { CmdCtrlDown, CmdCtrlUp, &CViewRgb::commandRgb, nullptr },
        { CmdEditDataFirst, CmdEditDataLast, &CViewRgb::commandRgb, nullptr },
        // Edit, file and window.
        { CmdEditUndo, 0, nullptr, &CViewRgb::StateRule }, // the main frame undoes
        { CmdEditPaste, 0, nullptr, &CViewRgb::StateRule },
        { CmdPasteBinary, 0, nullptr, &CViewRgb::StateRule },
        { CmdEditCopy, 0, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        { CmdFileSave, 0, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        { CmdFilePrint, 0, &CViewRgb::commandRgb, &CViewRgb::StateRule },
        { CmdDuplicate, 0, &CViewRgb::commandRgb, nullptr },
        { CmdWindowRefresh, 0, &CViewRgb::commandRgb, nullptr },
    };
    return kRows;
}

bool CViewRgb::handle(int id)
{
    return HandleByRows(CommandRows(), *this, id, [&] { return CViewBase::handle(id); });
}

std::optional<CommandState> CViewRgb::state(int id) const
{
    return StateByRows(CommandRows(), *this, id, [&] { return CViewBase::state(id); });
}

bool CViewRgb::runs(int id) const
{
    return RunsByRows(CommandRows(), id, [&] { return CViewBase::runs(id); });
}

std::optional<CommandState> CViewRgb::ModeState(int id) const
{
    return ModeCommandState(id);
}
