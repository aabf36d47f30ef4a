// The x-y view's command table: every command the view takes, the member that runs it and
// the rule for its state. handle(), state() and runs() read only this table (then the base's).

#include "views/xy/viewxy.h"

#include "resources/command_ids.h"

using Row = qv::CommandRow<CViewXy>;
using namespace qv;

std::span<const Row> CViewXy::CommandRows()
{
    // ORDER: none; the first row that takes an id answers it.
    static constexpr Row kRows[] = {
        // Mouse modes, checked by the current one.
        { CmdPointer, 0, &CViewXy::Run, &CViewXy::StateRule },
        { CmdModeZoom, 0, &CViewXy::Run, &CViewXy::StateRule },
        { CmdModePan, 0, &CViewXy::Run, &CViewXy::StateRule },
        { CmdZoomOut, 0, &CViewXy::Run, nullptr },
        { CmdRezoom, 0, &CViewXy::Run, &CViewXy::StateRule },
        { CmdLockAxis, 0, &CViewXy::Run, &CViewXy::StateRule },
        // Channels of both arrays (CmdChannelI..), of x (CmdChannelIR..) and of y (CmdChannelIG..).
        { CmdChannelI, CmdChannelIG, &CViewXy::Run, nullptr },
        { CmdChannelMag, CmdChannelMagG, &CViewXy::Run, nullptr },
        { CmdChannelPhase, CmdChannelPhaseG, &CViewXy::Run, nullptr },
        { CmdChannelQ, CmdChannelQG, &CViewXy::Run, nullptr },
        // After a transpose of the x or y array.
        { CmdTransposedXyR, CmdTransposedXyG, &CViewXy::Run, nullptr },
        { CmdTransposedXzR, CmdTransposedXzG, &CViewXy::Run, nullptr },
        { CmdTransposedYzR, CmdTransposedYzG, &CViewXy::Run, nullptr },
        // Colours.
        { CmdViewBackground, 0, &CViewXy::Run, nullptr },
        { CmdBackgroundChanged, 0, &CViewXy::Run, nullptr },
        { CmdSelectRoiColor, 0, &CViewXy::Run, nullptr },
        { CmdRoiColorChanged, 0, &CViewXy::Run, nullptr },
        // Cursor and read-out.
        { CmdPlotCursor, 0, &CViewXy::Run, nullptr },
        { CmdCaretLeft, 0, &CViewXy::Run, nullptr },
        { CmdCaretRight, 0, &CViewXy::Run, nullptr },
        { CmdCaretUp, 0, &CViewXy::Run, nullptr },
        { CmdCaretDown, 0, &CViewXy::Run, nullptr },
        { CmdCtrlLeft, CmdCtrlRight, &CViewXy::Run, nullptr },
        { CmdEditData, CmdEditDataG, &CViewXy::Run, nullptr },
        // Edit, file and window.
        { CmdDuplicate, 0, &CViewXy::Run, nullptr },
        { CmdCloseKeepData, 0, &CViewXy::Run, nullptr },
    };
    return kRows;
}

bool CViewXy::handle(int id)
{
    return HandleByRows(CommandRows(), *this, id, [&] { return CViewPlot::handle(id); });
}

std::optional<CommandState> CViewXy::state(int id) const
{
    return StateByRows(CommandRows(), *this, id, [&] { return CViewPlot::state(id); });
}

bool CViewXy::runs(int id) const
{
    return RunsByRows(CommandRows(), id, [&] { return CViewPlot::runs(id); });
}
