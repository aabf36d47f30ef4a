/*
 * Runs one operation on the selected arrays, driven by a table that ties a menu id to an operation
 * id, a slot rule, an action and a worker. DoDesktopFunction gives the operation to the history
 * when that is active; otherwise it passes each target to runOn, which tests the slot rule and
 * then either sends the operation to the array's views or computes a new array and stores it
 * through NewUndo. DesktopFunctionHasWork follows the same table and rules without running a
 * worker, to tell beforehand whether there is something to do.
 */
#include "shell/model/desktop_functions.h"

#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/flip_fill_strip.h"
#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/transpose_diag.h"
#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/command_target.h"
#include "shell/model/routing.h"
#include "shell/model/tool_slots.h"

namespace qv {
namespace {

// Fits a worker with three arguments to the table's two-argument form by fixing the last one at 0.
// The worker is a template parameter, so each use yields a plain function.
template <int (*T)(COstData&, const COstData&, int)> int noConjugate(COstData& d, const COstData& s)
{
    return T(d, s, 0);
}

using RoiFill = int (CRoi::*)(COstData&, const COstData&, const COstData&);
template <RoiFill F> int roiFill(COstData& d, const COstData& s)
{
    CRoi& roi = roiModel();
    const COstData* value = roi.GetFillValue();
    // Without a fill value the answer is 1, which runOn treats like any other nonzero result: the
    // array stays unchanged.
    return value ? (roi.*F)(d, s, *value) : 1;
}

int crop1d(COstData& d, const COstData& s)
{
    return roiModel().Crop1dRoi(d, s);
}

int crop2d(COstData& d, const COstData& s)
{
    return roiModel().Crop2dRoi(d, s);
}

constexpr SlotRule kAxisRules[4]
    = { SlotRule::Any, SlotRule::First, SlotRule::Second, SlotRule::Third };
// The flips take second and third arrays on their "g axis data" entry; their "b axis data"
// entry takes the third arrays, as the other "b axis data" entries do.
constexpr SlotRule kFlipRules[4]
    = { SlotRule::Any, SlotRule::First, SlotRule::SecondOrThird, SlotRule::Third };

// Four entries (the plain one and its r, g, b axis-data entries) from one worker.
void addAxisFamily(std::vector<DesktopOperation>& t, int menuId, int operation,
    const SlotRule (&rules)[4], DesktopWorker worker, const char* label)
{
    // Both ids advance with the index into the rules. For "chop x" (25240, 25005), k = 2 gives
    // menu id 25242, operation 25007 and the rule Second.
    for (int k = 0; k < 4; ++k)
        t.push_back({ menuId + k, operation + k, rules[k], DesktopAction::Worker, worker, label });
}

} // namespace

const std::vector<DesktopOperation>& DesktopOperations()
{
    // Built on the first call and kept for the rest of the run, so the pointers that the two Find
    // functions return stay valid.
    static const std::vector<DesktopOperation> table = [] {
        using A = DesktopAction;
        using R = SlotRule;
        std::vector<DesktopOperation> t;
        t.push_back({ 25239, 25004, R::Any, A::Worker, ChopT, "chop t" });
        addAxisFamily(t, 25240, 25005, kAxisRules, ChopX, "chop x");
        addAxisFamily(t, 25244, 25009, kAxisRules, ChopY, "chop y");
        addAxisFamily(t, 25248, 25013, kAxisRules, ChopZ, "chop z");
        t.push_back({ 25258, 25024, R::Any, A::Worker, FlipT, "flip t" });
        addAxisFamily(t, 25259, 25025, kFlipRules, FlipX, "flip x");
        addAxisFamily(t, 25263, 25029, kFlipRules, FlipY, "flip y");
        addAxisFamily(t, 25267, 25033, kFlipRules, FlipZ, "flip z");
        addAxisFamily(t, 25304, 25439, kAxisRules, rotxy, "rot 90");
        addAxisFamily(t, 25308, 25443, kAxisRules, rotmxy, "rot -90");
        // From here the two ids no longer advance together: 25330 goes with 25479, but 25331 with
        // 25483. Each family therefore needs both starting ids spelled out.
        t.push_back({ 25330, 25479, R::Any, A::Worker, noConjugate<TransposeXt>, "transpose xt" });
        addAxisFamily(t, 25331, 25483, kAxisRules, noConjugate<TransposeXy>, "transpose xy");
        addAxisFamily(t, 25335, 25487, kAxisRules, noConjugate<TransposeXz>, "transpose xz");
        t.push_back({ 25339, 25491, R::Any, A::Worker, noConjugate<TransposeYt>, "transpose yt" });
        addAxisFamily(t, 25340, 25495, kAxisRules, noConjugate<TransposeYz>, "transpose yz");
        t.push_back({ 25344, 25499, R::Any, A::Worker, noConjugate<TransposeZt>, "transpose zt" });
        t.push_back({ 25223, 25081, R::Any, A::Worker, crop1d, "crop 1d" });
        t.push_back({ 25228, 25091, R::Any, A::Crop2d, crop2d, "crop 2d" });
        t.push_back({ 25225, 25225, R::Any, A::Worker, roiFill<&CRoi::Fill1dRoiAll>, "zero 1d" });
        t.push_back({ 25227, 25227, R::Any, A::Worker, roiFill<&CRoi::Keep1dRoiAll>, "zero 1d" });
        t.push_back({ 25231, 25231, R::Any, A::Worker, roiFill<&CRoi::Fill2dRoiAll>, "zero 2d" });
        t.push_back({ 25233, 25233, R::Any, A::Worker, roiFill<&CRoi::Keep2dRoiAll>, "zero 2d" });
        // "This slice" and "this plane": the views of each array zero on their current
        // slice (2-D) or plane (1-D).
        t.push_back({ 25230, 25120, R::Any, A::ToViews, nullptr, "" });
        t.push_back({ 25232, 25122, R::Any, A::ToViews, nullptr, "" });
        t.push_back({ 25224, 25089, R::Any, A::ToViews, nullptr, "" });
        t.push_back({ 25226, 25090, R::Any, A::ToViews, nullptr, "" });
        // Has work only while the history is active; runOn returns for it without touching the
        // array.
        t.push_back({ 25281, 57637, R::Any, A::HistoryOnly, nullptr, "" });
        return t;
    }();
    return table;
}

const DesktopOperation* FindDesktopOperationByMenu(int menuId)
{
    for (const DesktopOperation& op : DesktopOperations())
        if (op.menuId == menuId)
            return &op;
    return nullptr;
}

const DesktopOperation* FindDesktopOperation(int operation)
{
    for (const DesktopOperation& op : DesktopOperations())
        if (op.operation == operation)
            return &op;
    return nullptr;
}

// The three slot tests differ only in the mask given to FindView. They do not exclude one another,
// and a null array answers false.
bool InFirstSlot(const COstData* array)
{
    return array && globalWindowSpace().FindView(array, 0x200000) != nullptr;
}

bool InSecondSlot(const COstData* array)
{
    return array && globalWindowSpace().FindView(array, 0x400000) != nullptr;
}

bool InThirdSlot(const COstData* array)
{
    return array && globalWindowSpace().FindView(array, 0x800000) != nullptr;
}

namespace {

bool passes(SlotRule rule, const COstData* array)
{
    switch (rule) {
    case SlotRule::Any:
        return true;
    case SlotRule::First:
        return InFirstSlot(array);
    case SlotRule::Second:
        return InSecondSlot(array);
    case SlotRule::Third:
        return InThirdSlot(array);
    case SlotRule::SecondOrThird:
        return InSecondSlot(array) || InThirdSlot(array);
    }
    return false;
}

void runOn(const DesktopOperation& op, COstData& array)
{
    if (!passes(op.rule, &array))
        return;
    switch (op.action) {
    case DesktopAction::ToViews:
        SendCommandToViews(&array, op.operation);
        return;
    case DesktopAction::HistoryOnly:
        return;
    case DesktopAction::Worker:
    case DesktopAction::Crop2d:
        break;
    }
    COstData result;
    // Noted before the worker runs, so an operation that the worker refuses still counts as
    // performed. The actions without a worker have returned above and are not noted here.
    NoteCommandPerformed();
    if (op.worker(result, array) != 0)
        return; // the worker has said why; the array stays as it was
    if (op.action == DesktopAction::Crop2d) {
        // The slot tests again: the array's windows follow the crop of their slot.
        const bool first = InFirstSlot(&array), second = InSecondSlot(&array),
                   third = InThirdSlot(&array);
        // All three answers were taken before the first send, because a view that closes on its
        // command could change them. An array found in the first and third slots gets two
        // commands, CmdCropChannelR and CmdCropChannelB.
        if (first)
            SendCommandToViews(&array, CmdCropChannelR);
        if (second)
            SendCommandToViews(&array, CmdCropChannelG);
        if (third)
            SendCommandToViews(&array, CmdCropChannelB);
        if (!globalDataSpace().IsDataValid(&array))
            return; // a view closed and took the array with it
    }
    array.NewUndo(op.label, &result);
}

} // namespace

bool DesktopFunctionHasWork(int operation)
{
    // An active history decides alone; the selected arrays are not looked at.
    if (routingHooks().historyActive && routingHooks().historyActive())
        return HistoryTakes(operation);
    const DesktopOperation* op = FindDesktopOperation(operation);
    if (!op || op->action == DesktopAction::HistoryOnly)
        return false;
    CWindowSpace& windows = globalWindowSpace();
    for (const COstData* array : CommandTargets()) {
        if (!passes(op->rule, array))
            continue;
        // One array that passes the rule is enough. The worker is not tried, so it may still
        // refuse when the operation runs.
        if (op->action != DesktopAction::ToViews)
            return true;
        // An operation for the views has work only if some view shows this array in one of its
        // slots and also takes the command.
        for (int i = 0; i < windows.GetCount(); ++i) {
            const WindowItem* item = windows.GetData(i);
            if (!item || !item->view)
                continue;
            for (const COstData* shown : item->view->m_data)
                if (shown == array && ViewTakes(item->view, op->operation))
                    return true;
        }
    }
    return false;
}

void DoDesktopFunction(int operation)
{
    // The hooks may be empty, and calling an empty std::function throws, so each is tested before
    // it is called.
    if (routingHooks().historyActive && routingHooks().historyActive()
        && routingHooks().sendToHistory) {
        routingHooks().sendToHistory(operation);
        return;
    }
    const DesktopOperation* op = FindDesktopOperation(operation);
    // A list of its own, so windows that close during the run do not change what the loop walks.
    // Its pointers can go stale, which is why each is checked just before use.
    const std::vector<COstData*> targets = CommandTargets();
    if (targets.empty())
        return;
    SetLastLocation("CMainFrame::DoDesktopFunction");
    try {
        for (COstData* array : targets) {
            // An array that a view command of this run has freed is passed over.
            if (op && globalDataSpace().IsDataValid(array))
                runOn(*op, *array);
        }
    } catch (...) {
        // The arrays done so far are changed: report, then refresh them below.
        ReportFlaky(LastLocation());
    }
    // Also reached after an exception, so arrays changed before it are still shown. An unknown
    // operation changes nothing in the loop but comes through here too.
    if (globalDataSpace().IsAnyModified())
        UpdateAll();
}

void UndoTargets()
{
    for (COstData* array : CommandTargets())
        if (globalDataSpace().IsDataValid(array))
            array->Undo();
    // Unlike DoDesktopFunction, this refreshes in every case, even with no targets.
    UpdateAll();
}

bool TargetsHaveUndo()
{
    // One array with an undo step is enough to answer true, though UndoTargets then calls Undo on
    // every valid target.
    for (const COstData* array : CommandTargets())
        if (array->HasUndo())
            return true;
    return false;
}

} // namespace qv
