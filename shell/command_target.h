#pragma once
// Commands reach windows by id. Every object that takes commands answers two questions:
// handle(id) runs the command and says whether it knew it; state(id) says whether the
// command is enabled and checked, or nothing when the object does not know it. The main
// frame asks the active window first and itself after, before a menu shows and before a
// command runs, so a command that nobody offers is shown disabled and never runs. The
// first target that gives a state decides; handle() then goes along the targets from it
// until one runs the command.

#include <optional>

class QMenu;

namespace qv {

struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
};

class CommandTarget {
public:
    CommandTarget() = default;
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;
    virtual ~CommandTarget() = default;

    // Runs the command; false when the object does not take it.
    virtual bool handle(int id) = 0;
    // The command's state; nothing when the object does not take it.
    virtual std::optional<CommandState> state(int id) const = 0;
    // Whether handle(id) runs the command itself (a target may give a command's state and
    // leave running it to the next target).
    virtual bool runs(int id) const { return state(id).has_value(); }
    // The menu resource of the window (102 main frame, 115 desktop, 116-120 data views);
    // 0 when the object does not say.
    virtual int MenuResource() const { return 0; }
    // Before the window's menu `popup` (a top-level menu of the menu bar, `title` its text)
    // shows: a window whose menus list run-time items rebuilds them here.
    virtual void PrepareMenu(const char* title, QMenu* popup)
    {
        (void)title;
        (void)popup;
    }
};

// How many commands a handler has performed so far: a window's own command, the main
// frame's own action, a tool opening, a desktop function's worker. A forwarder that only
// passes a command on counts nothing by itself; the target that takes it counts.
inline unsigned& commandsPerformedCounter()
{
    static unsigned count = 0;
    return count;
}
inline void NoteCommandPerformed() { ++commandsPerformedCounter(); }
inline unsigned CommandsPerformed() { return commandsPerformedCounter(); }

} // namespace qv
