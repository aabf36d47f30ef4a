#include "shell/main_menu.h"

#include "resources/command_ids.h"

namespace qv {

const std::vector<MenuEntry>& MainMenuEntries()
{
    static const std::vector<MenuEntry> entries = {
        { "&file/&open...\tctrl+o", CmdFileOpen },
        { "&file/&save...\tctrl_s", CmdFileSave },
        { "&file/", 0 },
        { "&file/p&rint setup...", CmdFilePrintSetup },
        { "&file/&print...\tctrl+p", CmdFilePrint },
        { "&file/", 0 },
        { "&file/e&xit", CmdAppExit },
        { "&edit/&undo\tctrl z", CmdEditUndo },
        { "&edit/", 0 },
        { "&edit/&copy\tctrl c", CmdEditCopy },
        { "&edit/&paste\tctrl v", CmdEditPaste },
        { "&view/&data desktop", CmdViewDesktop },
        { "&view/&history", CmdViewHistory },
        { "&view/&status bar", CmdViewStatusBar },
        { "&view/script", CmdViewScript },
        { "&view/&toolbar", CmdViewToolBar },
        { "&view/&equation bar", CmdViewEquationBar },
        { "&data/select all 1d\tctrl 1", CmdSelectAll1d },
        { "&data/select all 2d\tctrl 2", CmdSelectAll2d },
        { "&data/", 0 },
        { "&data/view &1d", CmdView1d },
        { "&data/view &2d", CmdView2d },
        { "&data/", 0 },
        { "&data/wave inversion", CmdWaveInversion },
        { "f&unctions/axis...", CmdToolAxis },
        { "f&unctions/format...", CmdToolFormat },
        { "f&unctions/lines...", CmdToolLines },
        { "f&unctions/resolution...", CmdToolResolution },
        { "f&unctions/shift...", CmdToolShift },
        { "f&unctions/scroll...", CmdToolScroll },
        { "f&unctions/zoom...", CmdToolZoom },
        { "f&unctions/units...", CmdToolUnits },
        { "f&unctions/window...\tctrl l", CmdToolWindow },
        { "&options/1d display...", CmdOptions1dDisplay },
        { "&options/1d axis etc ..", CmdOptions1dAxis },
        { "&options/2d display...", CmdOptions2dDisplay },
        { "&window/&arrange icons", CmdWindowArrange },
        { "&window/&cascade", CmdWindowCascade },
        { "&window/&tile", CmdWindowTile },
        { "&window/&refresh", CmdWindowRefresh },
        { "&help/quilvar...", CmdHelpQuilvar },
        { "&help/about  quilvar...", CmdHelpAbout },
    };
    return entries;
}

const std::vector<KeyEntry>& MainKeys()
{
    // The keys of the main frame that reach a command of its own menu or of the history;
    // the data windows bring the keys of their commands with them.
    static const std::vector<KeyEntry> keys = {
        { "Ctrl+O", CmdFileOpen },
        { "Ctrl+S", CmdFileSave },
        { "Ctrl+P", CmdFilePrint },
        { "Ctrl+Z", CmdEditUndo },
        { "Alt+Backspace", CmdEditUndo },
        { "Ctrl+C", CmdEditCopy },
        { "Ctrl+Ins", CmdEditCopy },
        { "Ctrl+X", CmdEditCut },
        { "Shift+Del", CmdEditCut },
        { "Shift+Ins", CmdEditPaste },
        { "Ctrl+V", CmdPasteKey },
        { "Ctrl+1", CmdSelectAll1d },
        { "Ctrl+2", CmdSelectAll2d },
        { "Ctrl+Y", CmdSelectAllXy },
        { "Ctrl+B", CmdSelectAllRgb },
        { "Ctrl+Q", CmdEquation },
        { "Ctrl+F", CmdToolFt },
        { "Ctrl+U", CmdToolUnwrap },
        { "F1", CmdHelpFramework },
        { "F6", CmdNextWindow },
        { "Shift+F6", CmdPrevWindow },
    };
    return keys;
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
