/*
 * Finds the menu, keys and toolbar for a window resource and builds new tables from the main
 * frame's. MenuResource looks first in the map of replacements and then asks the owner's function
 * for the id. MainMenu, JoinMenus, MainKeys and InsertKeys work on copies, so the tables they draw
 * from stay unchanged.
 */
#include "resources/menu_tables.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

namespace qv {
namespace {
std::map<int, const MenuResourceTable*>& replaced()
{
    static std::map<int, const MenuResourceTable*> tables;
    return tables;
}
} // namespace

void SetMenuResource(int id, const MenuResourceTable* table)
{
    if (table)
        replaced()[id] = table;
    else
        replaced().erase(id);
}

const MenuResourceTable& MenuResource(int id)
{
    static const MenuResourceTable none;
    if (const auto it = replaced().find(id); it != replaced().end())
        return *it->second;
    switch (id) {
    case kMainResource:
        return MainFrameResource();
    case kDesktopResource:
        return DesktopResource();
    case kView1dResource:
        return View1dResource();
    case kView2dResource:
        return View2dResource();
    case kEditResource:
        return EditResource();
    case kRgbResource:
        return RgbResource();
    case kXyResource:
        return XyResource();
    default:
        return none;
    }
}

std::vector<MenuEntry> MainMenu(const char* top, std::initializer_list<int> leaving)
{
    // The slash ends the name, so "&file" does not also take a top menu that merely begins with
    // it, such as "&files/".
    const std::string prefix = std::string(top) + "/";
    std::vector<MenuEntry> entries;
    for (const MenuEntry& e : MainFrameResource().menu)
        if (std::string_view(e.path).starts_with(prefix)
            && std::ranges::find(leaving, e.id) == leaving.end())
            entries.push_back(e);
    return entries;
}

std::vector<MenuEntry> JoinMenus(std::initializer_list<std::vector<MenuEntry>> parts)
{
    std::vector<MenuEntry> entries;
    for (const std::vector<MenuEntry>& part : parts)
        entries.insert(entries.end(), part.begin(), part.end());
    return entries;
}

std::vector<KeyEntry> MainKeys(std::initializer_list<KeyEntry> own)
{
    std::vector<KeyEntry> keys = MainFrameResource().keys;
    const std::size_t mainCount = keys.size();
    for (const KeyEntry& k : own) {
        // Found anew on each pass, because push_back may move the storage; the bound also keeps
        // keys appended from `own` out of the search.
        const auto end = keys.begin() + static_cast<std::ptrdiff_t>(mainCount);
        const auto it = std::ranges::find_if(keys.begin(), end,
            [&](const KeyEntry& m) { return std::string_view(m.key) == k.key; });
        if (it != end)
            it->id = k.id;
        else
            keys.push_back(k);
    }
    return keys;
}

std::vector<KeyEntry> InsertKeys(
    std::vector<KeyEntry> keys, const char* after, std::initializer_list<KeyEntry> inserted)
{
    auto at = std::ranges::find_if(
        keys, [&](const KeyEntry& k) { return std::string_view(k.key) == after; });
    // When `after` is missing, `at` is already the end and must not be stepped past; the insertion
    // then appends.
    if (at != keys.end())
        ++at;
    keys.insert(at, inserted.begin(), inserted.end());
    return keys;
}

int EffectiveMenuResource(int id)
{
    // The menu alone decides: a table with keys but no menu still gives way to the main frame's.
    return MenuResource(id).menu.empty() ? kMainResource : id;
}

} // namespace qv
