#pragma once
// Passing commands on to several windows at once. The main frame's data-menu handlers
// translate their menu id into a view command and send it to every selected data window
// (ForwardToSelected), or run an operation on every selected array (desktop functions,
// desktop_functions.h). While the history window is the active window both send the
// translated id to the history alone.
//
// A view takes a command only when its state does not disable it: a view that is a
// qv::CommandTarget and answers state(id) with enabled false drops the command.

#include "resources/command_ids.h"

#include <functional>
#include <vector>

class CMdiView;
class COstData;
struct WindowItem;

namespace qv {

// What the routing asks of the frame; the main frame installs these.
struct RoutingHooks {
    std::function<bool()> historyActive; // the history window is open and active
    std::function<void(int)> sendToHistory; // a command to the history window
    std::function<bool()> desktopActive; // the data desktop is the active window
    std::function<bool(int)> historyTakes; // the history window runs the command
};
RoutingHooks& routingHooks();

// Sends a command to one view unless its state disables it; true when it was sent.
bool SendViewCommand(CMdiView* view, int id);
// Whether the view runs the command and its state does not disable it.
bool ViewTakes(const CMdiView* view, int id);
// Whether the active history window runs the command (false when it is not active).
bool HistoryTakes(int id);
// Whether ForwardToSelected(viewCommand) would reach a target that runs it: the active
// history window, or a window of the active chooser whose view takes it. The forwarding
// menu entries are enabled by this.
bool ForwardIsTaken(int viewCommand);
// Sends a command to every view that shows the array, once for each slot holding it.
void SendCommandToViews(const COstData* array, int id);

// The translated command to every window selected in the active chooser (the data desktop
// when it is active, else the selected windows), in window-space order; the windows are
// collected before the first command goes out.
void ForwardToSelected(int viewCommand);

// The arrays of the selected windows of the kinds in mask, in window-space order (1-D and
// 2-D windows their first array, x-y windows the first two, RGB windows all three); an
// array shown in two selected windows comes twice.
std::vector<COstData*> SelectedWindowArrays(int kindMask);
// The arrays a data command acts on, each once: those chosen in the data desktop when it
// is active (shown or not), else those of the selected windows.
std::vector<COstData*> CommandTargets();

// Adds the selected-window bit to every window of a kind (others keep their selection);
// answers the windows of that kind.
std::vector<WindowItem*> SelectAllOfKind(int kind);

// Menu commands passed on to the selected windows: menu id and view command id.
struct ForwardEntry {
    int menuId;
    int viewCommand;
};
const std::vector<ForwardEntry>& ForwardTable();
// The view command of a forwarded menu id; 0 for none.
int ForwardedCommand(int menuId);

} // namespace qv
