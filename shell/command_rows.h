#pragma once
// A window kind's commands as one table: each row names the command ids it takes, the
// member that runs them and the member that gives their state, so a command is enabled by
// the same row that runs it. handle() and state() of a kind read only its table.
//
// A row without a runner only gives the state: the command then goes on along the routing
// (the frame, the main frame), as does a command whose runner returns false. A state rule
// that answers nothing leaves the state to the next target as well.

#include "shell/command_target.h"

#include <optional>
#include <span>

namespace qv {

template <class T>
struct CommandRow {
    int first;
    int last; // 0: the row takes first only; else the ids first..last
    bool (T::*run)(int id); // null: state only
    std::optional<CommandState> (T::*state)(int id) const; // null: enabled
};

template <class T>
const CommandRow<T>* FindCommandRow(std::span<const CommandRow<T>> rows, int id)
{
    for (const CommandRow<T>& r : rows)
        if (id == r.first || (r.last != 0 && id >= r.first && id <= r.last))
            return &r;
    return nullptr;
}

// Runs the command of a row; nothing when no row takes the id, false when the row passes
// it on.
template <class T>
std::optional<bool> RunCommandRow(std::span<const CommandRow<T>> rows, T& target, int id)
{
    const CommandRow<T>* r = FindCommandRow(rows, id);
    if (!r)
        return std::nullopt;
    return r->run ? (target.*(r->run))(id) : false;
}

// The state of a row's command; nothing when no row takes the id or its rule leaves it.
template <class T>
std::optional<CommandState> CommandRowState(
    std::span<const CommandRow<T>> rows, const T& target, int id)
{
    const CommandRow<T>* r = FindCommandRow(rows, id);
    if (!r)
        return std::nullopt;
    if (!r->state)
        return CommandState {};
    return (target.*(r->state))(id);
}

// Whether a row runs the id itself.
template <class T>
bool CommandRowRuns(std::span<const CommandRow<T>> rows, int id)
{
    const CommandRow<T>* r = FindCommandRow(rows, id);
    return r && r->run;
}

// A kind's handle(), state() and runs(): its rows first; an id without a row goes to the
// base class (base: the base class's call for the id).
template <class T, class Base>
bool HandleByRows(std::span<const CommandRow<T>> rows, T& target, int id, Base base)
{
    const std::optional<bool> done = RunCommandRow(rows, target, id);
    return done ? *done : base();
}

template <class T, class Base>
std::optional<CommandState> StateByRows(
    std::span<const CommandRow<T>> rows, const T& target, int id, Base base)
{
    return FindCommandRow(rows, id) ? CommandRowState(rows, target, id) : base();
}

template <class T, class Base>
bool RunsByRows(std::span<const CommandRow<T>> rows, int id, Base base)
{
    return FindCommandRow(rows, id) ? CommandRowRuns(rows, id) : base();
}

} // namespace qv
