#pragma once
// The menu, key and toolbar tables of the window resources. The main window shows the
// tables of the active window's resource: 102 the main frame's (also the tool windows',
// the allocate form's and the history's), 115 the data desktop's and the script list's,
// 116 to 120 the data views' (1-D, 2-D, edit grid, RGB, x-y). Each owner fills its table
// in its own file here (menu_NNN.cpp); a table left empty stands for the main frame's.

#include <initializer_list>
#include <vector>

namespace qv {

// One menu entry: "top/entry text" or "top/sub/entry text" (the text after a tab is the key
// shown); id 0 is a separator in that (sub)menu.
struct MenuEntry {
    const char* path;
    int id;
};

// One key and the command it gives (Qt's key text: "Ctrl+O", "Del", "PgUp", ...).
struct KeyEntry {
    const char* key;
    int id;
};

struct MenuResourceTable {
    std::vector<MenuEntry> menu;
    std::vector<KeyEntry> keys;
    std::vector<int> toolbar; // command ids, 0 a separator
};

inline constexpr int kMainResource = 102;
inline constexpr int kDesktopResource = 115;
inline constexpr int kView1dResource = 116;
inline constexpr int kView2dResource = 117;
inline constexpr int kEditResource = 118;
inline constexpr int kRgbResource = 119;
inline constexpr int kXyResource = 120;

// The tables of a resource; an empty table for an id without one.
const MenuResourceTable& MenuResource(int id);
// Puts other tables in place of a resource's own until called with null (for a window
// whose menu is built at run time, and for tests). The table must outlive its use.
void SetMenuResource(int id, const MenuResourceTable* table);
// The resource whose tables a window of resource id shows: id itself when its menu is
// filled, else the main frame's.
int EffectiveMenuResource(int id);

// The entries of one top menu of the main frame's table ("&file", "&view", ...), for the
// windows whose menus repeat the main frame's menus around their own; the entries giving
// one of the commands `leaving` are left out.
std::vector<MenuEntry> MainMenu(const char* top, std::initializer_list<int> leaving = {});
// The parts one after the other.
std::vector<MenuEntry> JoinMenus(std::initializer_list<std::vector<MenuEntry>> parts);

// The main frame's keys with a window's own laid over them: a key of `own` the main frame has
// gives the command of `own` in its place; the other keys of `own` follow at the end.
std::vector<KeyEntry> MainKeys(std::initializer_list<KeyEntry> own);
// `keys` with `inserted` placed right after the key `after` (at the end when `after` is
// missing).
std::vector<KeyEntry> InsertKeys(
    std::vector<KeyEntry> keys, const char* after, std::initializer_list<KeyEntry> inserted);

// The owners' tables (one file each).
const MenuResourceTable& MainFrameResource(); // 102
const MenuResourceTable& DesktopResource(); // 115
// Toolbar 264: the data desktop form's own bar (command ids, 0 a separator).
const std::vector<int>& DesktopFormToolBar();
const MenuResourceTable& View1dResource(); // 116
const MenuResourceTable& View2dResource(); // 117
const MenuResourceTable& EditResource(); // 118
const MenuResourceTable& RgbResource(); // 119
const MenuResourceTable& XyResource(); // 120

} // namespace qv
