#pragma once
// The main menu and the main frame's keys (resource 102).

#include "resources/menu_tables.h"

#include <vector>

namespace qv {

const std::vector<MenuEntry>& MainMenuEntries();
const std::vector<KeyEntry>& MainKeys();

} // namespace qv
