#pragma once
// Desktop functions: the data-menu entries that change every selected array themselves,
// each array as one undoable change, or that pass a "this slice" command on to the views
// of each array. Which arrays an entry takes depends on where windows show them: in a
// first slot ("r axis data", "x axis data"), a second ("g", "y") or a third ("b").

#include <vector>

class COstData;

namespace qv {

// Which arrays an operation takes.
enum class SlotRule { Any, First, Second, Third, SecondOrThird };

// What an operation does with each array it takes.
enum class DesktopAction {
    Worker, // the worker's result becomes the array's contents, the old ones its undo
    Crop2d, // the same, telling the views of the array to follow the crop first
    ToViews, // the operation id goes to every view that shows the array
    HistoryOnly, // only the active history window acts on it
};

using DesktopWorker = int (*)(COstData& destination, const COstData& source);

struct DesktopOperation {
    int menuId;
    int operation;
    SlotRule rule;
    DesktopAction action;
    DesktopWorker worker; // status 0 on success
    const char* label; // the undo label
};

const std::vector<DesktopOperation>& DesktopOperations();
const DesktopOperation* FindDesktopOperationByMenu(int menuId);
const DesktopOperation* FindDesktopOperation(int operation);

// The slot tests: some open window shows the array as its first, second, third array.
bool InFirstSlot(const COstData* array);
bool InSecondSlot(const COstData* array);
bool InThirdSlot(const COstData* array);

// Whether DoDesktopFunction(operation) has work: the active history window takes it, or
// some command target passes its slot rule (and, for an operation sent on to the views,
// some view of that array takes it). The desktop-function menu entries are enabled by this.
bool DesktopFunctionHasWork(int operation);

// Runs the operation over the command targets (routing.h: each array once). An exception
// ends the command: it is reported, and the arrays changed so far are refreshed.
void DoDesktopFunction(int operation);

// Undo of the command targets, each once, then everything is refreshed.
void UndoTargets();
// Whether some command target holds an undo step.
bool TargetsHaveUndo();

} // namespace qv
