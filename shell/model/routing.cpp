/*
 * Routes one menu command to several receivers, picked by which window is active. An active
 * history window takes the command alone; otherwise a selection bit, 1 while the desktop is active
 * and 2 while it is not, chooses entries of the global window space. ForwardToSelected collects
 * the chosen views, and SendViewCommand hands the command to each unless its state forbids it.
 * ForwardIsTaken walks the same branches without sending, so a change to the choice in one belongs
 * in the other too.
 */
#include "shell/model/routing.h"

#include "core/data_space.h"
#include "core/kept_ref.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/command_target.h"

#include <algorithm>

namespace qv {

// Built on the first call with all hooks empty. Calling an empty std::function throws, so the
// helpers below test a hook before they call it.
RoutingHooks& routingHooks()
{
    static RoutingHooks hooks;
    return hooks;
}

namespace {
// Also asks for sendToHistory, because ForwardToSelected calls that hook with no test of its own.
// Without it the history counts as inactive and the command goes to the chosen windows.
bool historyActive()
{
    return routingHooks().historyActive && routingHooks().historyActive()
        && routingHooks().sendToHistory;
}
bool desktopActive()
{
    return routingHooks().desktopActive && routingHooks().desktopActive();
}
} // namespace

bool SendViewCommand(CMdiView* view, int id)
{
    if (!view)
        return false;
    if (const auto* target = dynamic_cast<const CommandTarget*>(view)) {
        if (const auto s = target->state(id); s && !s->enabled)
            return false;
    }
    view->HandleCommand(id);
    // True means the command was handed over, not that the view acted on it: runs(id) is asked
    // only in ViewTakes.
    return true;
}

bool ViewTakes(const CMdiView* view, int id)
{
    if (!view)
        return false;
    const auto* target = dynamic_cast<const CommandTarget*>(view);
    if (!target)
        return true; // a view without a command table takes whatever it is sent
    const std::optional<CommandState> s = target->state(id);
    return target->runs(id) && (!s || s->enabled);
}

bool HistoryTakes(int id)
{
    return historyActive() && routingHooks().historyTakes && routingHooks().historyTakes(id);
}

bool ForwardIsTaken(int viewCommand)
{
    if (historyActive())
        return HistoryTakes(viewCommand);
    // An item with selection 3 is chosen in both cases, one with selection 1 only while the
    // desktop is active.
    const int mask = desktopActive() ? 1 : 2;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        const WindowItem* item = windows.GetData(i);
        if (item && (item->selection & mask) && (item->kind & CMdiView::kAnyKind)
            && ViewTakes(item->view, viewCommand))
            return true;
    }
    return false;
}

void SendCommandToViews(const COstData* array, int id)
{
    if (!array)
        return;
    CWindowSpace& windows = globalWindowSpace();
    // Collected first, because a command that closes a window could shift the indices the loop
    // runs on. An array held in slots 0 and 2 of a view enters that view twice.
    std::vector<ViewRef> views;
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        if (!item || !item->view)
            continue;
        for (int s = 0; s < 3; ++s)
            if (item->view->m_data[s] == array)
                views.emplace_back(item->view);
    }
    // A command may close a window: one that has gone since is passed over.
    for (const ViewRef& view : views)
        if (view)
            SendViewCommand(view, id);
}

void ForwardToSelected(int viewCommand)
{
    if (historyActive()) {
        routingHooks().sendToHistory(viewCommand);
        return;
    }
    const int mask = desktopActive() ? 1 : 2;
    CWindowSpace& windows = globalWindowSpace();
    std::vector<ViewRef> chosen;
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        if (item && (item->selection & mask) && (item->kind & CMdiView::kAnyKind) && item->view)
            chosen.emplace_back(item->view);
    }
    // The history branch above lies outside this block, so an exception from sendToHistory reaches
    // the caller, while one from a view ends here.
    try {
        // A command may close a window: one that has gone since is passed over.
        for (const ViewRef& view : chosen)
            if (view)
                SendViewCommand(view, viewCommand);
    } catch (...) {
        // A failing window ends the forwarding; the rest do not receive the command.
    }
}

std::vector<COstData*> SelectedWindowArrays(int kindMask)
{
    std::vector<COstData*> arrays;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        const WindowItem* item = windows.GetData(i);
        if (!item || !(item->selection & 2) || !item->view)
            continue;
        // With the mask applied, a window of a kind not asked for gets no slots and adds nothing.
        const int kind = item->kind & kindMask;
        int slots = 0;
        if (kind & (CMdiView::kKind1d | CMdiView::kKind2d))
            slots = 1;
        else if (kind & CMdiView::kKindXy)
            slots = 2;
        else if (kind & CMdiView::kKindRgb)
            slots = 3;
        for (int s = 0; s < slots; ++s)
            if (COstData* d = item->view->m_data[s])
                arrays.push_back(d);
    }
    return arrays;
}

std::vector<COstData*> CommandTargets()
{
    std::vector<COstData*> targets;
    if (desktopActive()) {
        CDataSpace& space = globalDataSpace();
        const int n = space.CountSelShown(1, 0x1FF);
        for (int i = 0; i < n; ++i)
            if (COstData* d = space.GetSelShown(1, 0x1FF, i))
                targets.push_back(d);
    } else {
        targets = SelectedWindowArrays(0xF0000);
    }
    // Each array once, where it first comes.
    std::vector<COstData*> unique;
    // The linear search keeps the order of first appearance, which a set of pointers would not: A,
    // B, A becomes A, B.
    for (COstData* d : targets)
        if (std::find(unique.begin(), unique.end(), d) == unique.end())
            unique.push_back(d);
    return unique;
}

std::vector<WindowItem*> SelectAllOfKind(int kind)
{
    std::vector<WindowItem*> items;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        if (item && (item->kind & kind)) {
            // Only bit 2 is added, so a window also chosen in the desktop goes from 1 to 3.
            item->selection |= 2;
            items.push_back(item);
        }
    }
    return items;
}

const std::vector<ForwardEntry>& ForwardTable()
{
    // Menu ids and the view commands they become. The background and ROI colour entries
    // (25238, 25290) run their colour dialog first; the main frame forwards them itself.
    static const std::vector<ForwardEntry> table = [] {
        std::vector<ForwardEntry> t = {
            { 25234, 25131 },
            { 25235, 25132 },
            { 25236, 25133 },
            { 25237, 25134 },
            { 25252, 25157 },
            { 25257, 25020 },
            { 25275, 25044 },
            { 25280, 25051 },
            { 25291, 25415 },
            { 25292, 25420 },
            { 25293, 25422 },
            { 25355, 25394 },
            { 25356, 25397 },
            { 25357, 25398 },
            { 25358, 25399 },
            { 25359, 25402 },
            { 25376, 25403 },
            { 25360, 25527 },
            { 25362, 25528 },
            { 25373, 25540 },
            { 25374, 25541 },
            { 25375, 25543 },
        };
        // Runs of consecutive menu ids onto consecutive view commands.
        struct Run {
            int firstMenu, lastMenu, firstCommand;
        };
        // Both ends of a run are included: 25253 to 25256 become 25195 to 25198, four entries.
        for (const Run& r :
            { Run { 25253, 25256, 25195 }, Run { 25271, 25274, 25040 }, Run { 25276, 25279, 25047 },
                Run { 25282, 25285, 25053 }, Run { 25286, 25289, 25061 },
                Run { 25294, 25298, 25424 }, Run { 25299, 25303, 25431 },
                Run { 25312, 25329, 25452 }, Run { 25345, 25354, 25503 },
                Run { 25364, 25368, 25529 }, Run { 25369, 25372, 25535 } })
            for (int m = r.firstMenu; m <= r.lastMenu; ++m)
                t.push_back({ m, r.firstCommand + (m - r.firstMenu) });
        return t;
    }();
    return table;
}

// Scans the table from the front. For 25296 the run from 25294 gives 25424 + 2 = 25426; 25238 has
// no entry and gives 0, which is no view command in the table.
int ForwardedCommand(int menuId)
{
    for (const ForwardEntry& e : ForwardTable())
        if (e.menuId == menuId)
            return e.viewCommand;
    return 0;
}

} // namespace qv
