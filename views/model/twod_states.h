#pragma once
// The states of the 2-D view's commands: which ROI commands are possible with the ROI arrays
// as they stand, and which channel, angle and units items are checked.

namespace qv::views {

struct State2d {
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
};
struct StateInputs2d {
    int component = 0; // the view's component
    int radians = 0; // the look's angle flag
    int units = 0; // the look's units code
    bool hasUndo = false; // the view's array keeps an undo buffer
};
// The state of a command of the 2-D view; false when the view gives it none (also paste
// while "binary_copy" does not exist: the item keeps its earlier state).
bool CommandState2d(int id, const StateInputs2d& in, State2d& out);

} // namespace qv::views
