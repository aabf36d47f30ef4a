#pragma once
// The main menu, the main frame's keys (resource 102) and the toolbar pictures.

#include "resources/menu_tables.h"

#include <cstdint>
#include <vector>

namespace qv {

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
