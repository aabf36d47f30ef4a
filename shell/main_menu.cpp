/*
 * Hands out the main frame resource's own menu and key tables by reference.
 */
#include "shell/main_menu.h"

#include "resources/command_ids.h"

namespace qv {

const std::vector<MenuEntry>& MainMenuEntries()
{
    return MainFrameResource().menu;
}

const std::vector<KeyEntry>& MainKeys()
{
    return MainFrameResource().keys;
}

} // namespace qv
