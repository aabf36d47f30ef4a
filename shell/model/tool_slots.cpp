/*
 * Keeps one process-wide array of tool pointers and passes each selection event on to the tools in
 * it. The array runs parallel to kToolSlotNames, so a name is turned into its index there and the
 * index picks the pointer. The public broadcasts differ only in the tool method they call and the
 * names they skip.
 */
#include "shell/model/tool_slots.h"

#include "core/host.h"
#include "shell/model/mfi.h"

namespace qv {
namespace {

std::array<CMfi*, kToolSlotCount>& slots()
{
    static std::array<CMfi*, kToolSlotCount> tools {};
    return tools;
}

int slotIndex(std::string_view name)
{
    for (int i = 0; i < kToolSlotCount; ++i)
        if (kToolSlotNames[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

// Visits the filled slots in order, passing over the named ones.
template <typename F> void broadcast(std::initializer_list<std::string_view> skipped, F&& f)
{
    for (int i = 0; i < kToolSlotCount; ++i) {
        CMfi* tool = slots()[static_cast<size_t>(i)];
        if (!tool)
            continue;
        bool skip = false;
        // Names are compared as text, so a skipped name must be spelled just as in kToolSlotNames;
        // "CUnwrap" leaves out slot 14.
        for (std::string_view s : skipped)
            skip = skip || kToolSlotNames[static_cast<size_t>(i)] == s;
        if (!skip)
            f(*tool);
    }
}

} // namespace

bool FillToolSlot(std::string_view name, CMfi* tool)
{
    const int i = slotIndex(name);
    if (i < 0)
        return false;
    // Replaces the pointer without deleting the old tool. A tool about to be destroyed must have
    // its slot emptied first, or the next broadcast calls through a dangling pointer.
    slots()[static_cast<size_t>(i)] = tool;
    return true;
}

CMfi* ToolSlot(std::string_view name)
{
    const int i = slotIndex(name);
    return i < 0 ? nullptr : slots()[static_cast<size_t>(i)];
}

CMfi* ToolSlot(int index)
{
    return index < 0 || index >= kToolSlotCount ? nullptr : slots()[static_cast<size_t>(index)];
}

void UpdateAll()
{
    broadcast({}, [](CMfi& t) { t.Refresh(); });
    host().updateViews();
}

void ClearToolSource(int kind)
{
    broadcast({ "CUnwrap" }, [&](CMfi& t) { t.ClearSource(kind); });
}

void ForgetWindow(WindowItem* item)
{
    broadcast({}, [&](CMfi& t) { t.ForgetWindow(item); });
}

void ForgetData(COstData* array)
{
    broadcast({}, [&](CMfi& t) { t.ForgetData(array); });
}

void SetToolSource(int kind, int quiet)
{
    broadcast({ "CUnwrap", "CWaveDir" }, [&](CMfi& t) { t.SetSource(kind, quiet); });
}

void SetToolData(COstData* array, int quiet)
{
    broadcast({ "CUnwrap", "CWaveDir" }, [&](CMfi& t) { t.SetData(array, quiet); });
}

} // namespace qv
