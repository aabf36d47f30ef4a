// Resource 118: the menu, keys and toolbar of the edit grids: the main frame's menus without
// "&edit", the main keys, and a toolbar with the undo button, the cell modes (i, q, mag,
// phase, i-q, mag-phase), the orientations and the scroll buttons prior, stop and next.
#include "resources/command_ids.h"
#include "resources/menu_tables.h"

namespace qv {

const MenuResourceTable& EditResource()
{
    static const MenuResourceTable table {
        // Menu.
        JoinMenus({
            MainMenu("&file"),
            MainMenu("&view"),
            MainMenu("&data"),
            MainMenu("f&unctions"),
            MainMenu("&options"),
            MainMenu("&window"),
            MainMenu("&help"),
        }),
        // Keys: the main frame's.
        MainFrameResource().keys,
        // Toolbar.
        { CmdFileOpen, CmdFileSave, CmdFilePrint, 0, CmdViewDesktop, CmdView1d, CmdView2d,
            CmdWaveInversion, 0, CmdEditUndo, 0, 25271, 25286, 25276, 25282, 25275, 25280, 0,
            25356, 25357, 25355, 25359, 25358, 25376, 0, 25324, 25325, 25322 },
    };
    return table;
}

} // namespace qv
