#pragma once
// The main menu, the main frame's keys and the toolbar pictures, as tables.

#include <cstdint>
#include <vector>

namespace qv {

// One menu entry: "top/entry text" (the text after a tab is the key shown) and its
// command id; id 0 is a separator in that menu.
struct MenuEntry {
    const char* path;
    int id;
};

// One key of the main frame and the command it gives.
struct KeyEntry {
    const char* key;
    int id;
};

// The picture and tip of a toolbar button.
struct ToolGlyph {
    const char* glyph;
    std::uint32_t rgb;
    const char* tip;
};

const std::vector<MenuEntry>& MainMenuEntries();
const std::vector<KeyEntry>& MainKeys();
ToolGlyph ToolBarGlyph(int id);

} // namespace qv
