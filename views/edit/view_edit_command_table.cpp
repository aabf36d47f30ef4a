// The edit grid's command table: every command the grid takes, the member that runs it and
// the rule for its state. handle(), state() and runs() read only this table (then the base's).

#include "views/edit/view_edit.h"

#include "resources/command_ids.h"
#include "views/model/stack_scroll.h"

using Row = qv::CommandRow<CViewEdit>;
using namespace qv;

std::span<const Row> CViewEdit::CommandRows()
{
    // ORDER: none; the first row that takes an id answers it.
    static constexpr Row kRows[] = {
        // Moving the current cell (Enter, Ctrl+Enter and the Ctrl arrows).
        { CmdReturn, 0, &CViewEdit::Run, nullptr },
        { CmdCtrlDown, CmdCtrlUp, &CViewEdit::Run, nullptr },
        // The direction of Enter, checked.
        { CmdEnterMovesDown, CmdEnterMovesRight, &CViewEdit::Run, &CViewEdit::StateRule },
        // Cell modes i, q, mag, phase, i-q, mag-phase, checked.
        { CmdChannelI, 0, &CViewEdit::Run, &CViewEdit::StateRule },
        { CmdChannelQ, 0, &CViewEdit::Run, &CViewEdit::StateRule },
        { CmdChannelMag, 0, &CViewEdit::Run, &CViewEdit::StateRule },
        { CmdChannelPhase, 0, &CViewEdit::Run, &CViewEdit::StateRule },
        { CmdChannelIq, 0, &CViewEdit::Run, &CViewEdit::StateRule },
        { CmdChannelMagPhase, 0, &CViewEdit::Run, &CViewEdit::StateRule },
        { CmdToolFormat, 0, &CViewEdit::Run, nullptr },
        { CmdWindowRefresh, 0, &CViewEdit::Run, nullptr },
    };
    return kRows;
}

bool CViewEdit::handle(int id)
{
    return HandleByRows(CommandRows(), *this, id, [&] {
        if (views::OrientationMode(id) >= 0)
            CommitCell(); // the typed text goes in before the cells move
        return CViewBase::handle(id);
    });
}

std::optional<CommandState> CViewEdit::state(int id) const
{
    return StateByRows(CommandRows(), *this, id, [&] { return CViewBase::state(id); });
}

bool CViewEdit::runs(int id) const
{
    return RunsByRows(CommandRows(), id, [&] { return CViewBase::runs(id); });
}
