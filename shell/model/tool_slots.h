#pragma once
// The nineteen tool slots and the six broadcasts through which the main frame tells the
// tools of selection events. Each tool fills its slot with one line when it lands
// (qv::FillToolSlot("CFilter", &filterTool)); a broadcast visits the filled slots in the
// fixed order below and skips the empty ones.

#include <array>
#include <string_view>

class CMfi;
class COstData;
struct WindowItem;

namespace qv {

inline constexpr int kToolSlotCount = 19;

// ORDER: the order in which every broadcast visits the tools.
inline constexpr std::array<std::string_view, kToolSlotCount> kToolSlotNames = { "GAxis",
    "CCaption", "CEqu", "CFilter", "CFt", "CFormat", "CLines", "CPipe", "CRename", "CRes",
    "CScroll", "CShift", "CSpin", "CTArrive", "CUnwrap", "GWinLev", "CZoom", "CUnits", "CWaveDir" };

// Puts a tool into its slot (null empties it); false for a name without a slot.
bool FillToolSlot(std::string_view name, CMfi* tool);
// The tool of a slot, or null while the slot is empty or the name unknown.
CMfi* ToolSlot(std::string_view name);
CMfi* ToolSlot(int index);

// The broadcasts. UpdateAll refreshes every tool, then the views (through the host).
// ForgetWindow and ForgetData reach every tool: each one that still holds the window or the
// array lets go of it. ClearToolSource reaches all but the unwrap tool; SetToolSource and
// SetToolData all but the unwrap and the wave-direction tools.
void UpdateAll();
void ClearToolSource(int kind);
void ForgetWindow(WindowItem* item);
void ForgetData(COstData* array);
void SetToolSource(int kind, int quiet);
void SetToolData(COstData* array, int quiet);

} // namespace qv
