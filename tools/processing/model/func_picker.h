#pragma once
// The function picker's rules ("available functions"): which rows of the built-in function
// table it lists, what its detail panel shows for a row and a chosen axis variant, the
// variant menu of each direction kind, and the call it appends to an equation text.
//
// A row of direction kind 1 or 2 is normally followed by its per-axis rows (cat, catx, caty,
// catz, catt). Where the table holds no such row for a chosen variant (the pairs of kind 3,
// kind-1 rows without per-axis rows, the last row of the table), the general row is used
// with the axis or pair written as its direction argument: trans("xz",d0).

#include <array>
#include <string>
#include <vector>

namespace qv::proc {

inline constexpr int kPickerArgs = 6;
inline constexpr int kPickerExamples = 7;

// The table rows the list shows, in table order: rows with help lines and a name.
std::vector<int> PickerEntries();

// The variant menu's items of a direction kind (none for kind 0).
std::vector<std::string> VariantMenu(int kind);

struct FuncDetail {
    int entry = -1; // the selected table row; -1 when nothing is selected
    int kind = 0; // its direction kind
    int variant = 0; // the chosen variant, limited by the kind
    int callEntry = -1; // the row whose name and argument counts the call uses
    std::string direction; // the direction written as the first argument, or empty
    std::string title; // the row's description
    std::string variantLabel;
    bool showVariant = false;
    std::vector<std::string> labels; // argument rows: label (the argument text) ...
    std::vector<std::string> meanings; // ... and meaning; at most six
    std::vector<std::string> examples; // at most seven
};

// The detail panel for the listIndex-th listed function (-1 or past the end: nothing
// selected) with the chosen variant index.
FuncDetail DescribeFunction(int listIndex, int variant);

// Appends the call of the described function built from the argument texts to target; false
// (target unchanged) when nothing is selected. Operators ("=" .. "/", "*xy", "/xy") put the
// operator between argument texts 0 and 1; other rows write name(first m texts) with m the
// row's minimum count.
bool AppendCall(std::string& target, const FuncDetail& detail,
    const std::array<std::string, kPickerArgs>& args);

} // namespace qv::proc
