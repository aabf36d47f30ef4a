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

ToolGlyph ToolBarGlyph(int id)
{
    switch (id) {
    case CmdFileOpen:
        return { "O", 0xE0B040, "open" };
    case CmdFileSave:
        return { "S", 0x4070D0, "save" };
    case CmdFilePrint:
        return { "P", 0x808080, "print" };
    case CmdEditCut:
        return { "X", 0xC05050, "cut" };
    case CmdEditCopy:
        return { "C", 0x50A050, "copy" };
    case CmdEditPaste:
        return { "V", 0x50A0A0, "paste" };
    case CmdEditUndo:
        return { "U", 0xA070C0, "undo" };
    case CmdViewDesktop:
        return { "D", 0x9080E0, "data desktop" };
    case CmdView1d:
        return { "1d", 0x60B0E0, "view 1d" };
    case CmdView2d:
        return { "2d", 0x60C090, "view 2d" };
    case CmdWaveInversion:
        return { "\xce\xbc", 0xE07040, "wave inversion" };
    default:
        return { "?", 0xA0A0A0, "" };
    }
}

} // namespace qv
