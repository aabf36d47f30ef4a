// Resource 116: the menu, keys and toolbar of the 1-D views. Items of the "&1d functions" menu
// carry the ids the main frame forwards to the selected windows; the others reach the active
// view directly.
#include "resources/command_ids.h"
#include "resources/menu_tables.h"

namespace qv {

// Puts the 1-D table together once, on the first call, and returns that same const object from
// then on. The file, edit and window menus and all the keys are spelled out here, while view,
// data, functions, options and help come from MainMenu. A change to the main frame's own file menu
// or key list therefore does not reach the 1-D views until it is repeated here.
const MenuResourceTable& View1dResource()
{
    // Menu, keys and toolbar are filled by position. The number decides the route: edit/data has
    // 25253 (CmdMenuEditData), which the main frame forwards, but edit/x range has 25082
    // (CmdEditXRange), which goes to the view. A shortcut is written twice, as caption and as key,
    // and the ids need not agree: F10 and its row share 25294, while Return sends 25257 and the
    // row captioned enter sends 25299, so both ids need a handler. On the keypad, minus is zoom
    // out (25374) and plus is rezoom (25375), not zoom in.
    static const MenuResourceTable table {
        // Menu.
        JoinMenus({
            {
                { "&file/&open...\tctrl+o", CmdFileOpen },
                { "&file/&save...\tctrl+s", 25069 },
                { "&file/", 0 },
                { "&file/p&rint setup...", CmdFilePrintSetup },
                { "&file/&print...\tctrl+p", 25059 },
                { "&file/", 0 },
                { "&file/e&xit", CmdAppExit },
                { "&edit/&undo\tctrl z", 25076 },
                { "&edit/", 0 },
                { "&edit/&copy\tctrl c", 57634 },
                { "&edit/&paste\tctrl v", 57637 },
                { "&edit/duplicate\tctrl d", 25018 },
            },
            MainMenu("&view"),
            MainMenu("&data"),
            {
                { "&1d functions/background...", CmdBackgroundColor },
                { "&1d functions/caption...", CmdToolCaption },
                { "&1d functions/edit/data\tctrl e", 25253 },
                { "&1d functions/edit/x range", 25082 },
                { "&1d functions/roi/select x range", 25526 },
                { "&1d functions/roi/select all\tctrl a", 25430 },
                { "&1d functions/roi/color", CmdRoiColor },
                { "&1d functions/roi/min-max/this plane/per plane\tf10", 25294 },
                { "&1d functions/roi/min-max/all planes/per plane\tf10 ctrl", 25295 },
                { "&1d functions/roi/min-max/this plane/per line\talt f10", 25296 },
                { "&1d functions/roi/min-max/all planes/per line\tf10 atl ctrl", 25297 },
                { "&1d functions/roi/mean and std/this plane/per plane\t enter", 25299 },
                { "&1d functions/roi/mean and std/all planes/per plane\t ctrl enter", 25300 },
                { "&1d functions/roi/mean and std/this plane/per line\talt enter", 25301 },
                { "&1d functions/roi/mean and std/all planes/per line\talt ctrl enter", 25302 },
                { "&1d functions/zoom/zoom out", 25374 },
                { "&1d functions/zoom/rezoom", 25375 },
                { "&1d functions/reselect/x roi", 25086 },
                { "&1d functions/channel/i", 25271 },
                { "&1d functions/channel/q", 25286 },
                { "&1d functions/channel/mag", 25276 },
                { "&1d functions/channel/phase", 25282 },
                { "&1d functions/zero inside/this plane", 25224 },
                { "&1d functions/zero outside/this plane", 25226 },
                { "&1d functions/zero outside/all planes", 25083 },
                { "&1d functions/concatenate/", 0 },
            },
            MainMenu("f&unctions"),
            MainMenu("&options"),
            {
                { "&window/&arrange icons", CmdWindowArrange },
                { "&window/&cascade", CmdWindowCascade },
                { "&window/&tile", CmdWindowTile },
                { "&window/&refresh", 25520 },
            },
            MainMenu("&help"),
        }),
        // Keys.
        {
            { "Left", 20333 },
            { "Right", 25411 },
            { "Ctrl+Left", 25158 },
            { "Ctrl+Right", 25159 },
            { "Return", 25257 },
            { "Enter", 25257 },
            { "Alt+Return", 25235 },
            { "Ctrl+Return", 25252 },
            { "Ctrl+Alt+Return", 25234 },
            { "F10", 25294 },
            { "Ctrl+F10", 25295 },
            { "Alt+F10", 25296 },
            { "Ctrl+Alt+F10", 25297 },
            { "Ctrl+A", 25430 },
            { "Ctrl+E", 25253 },
            { "Ctrl+S", 25069 },
            { "Ctrl+C", 57634 },
            { "Ctrl+Ins", 57634 },
            { "Ctrl+V", 57637 },
            { "Ctrl+P", 25059 },
            { "Ctrl+D", 25018 },
            { "F8", 25390 },
            { "Num+-", 25374 },
            { "Num++", 25375 },
            { "Ctrl+O", CmdFileOpen },
            { "Ctrl+Z", CmdEditUndo },
            { "Alt+Backspace", CmdEditUndo },
            { "Ctrl+1", CmdSelectAll1d },
            { "Ctrl+2", CmdSelectAll2d },
            { "F6", CmdNextWindow },
            { "Shift+F6", CmdPrevWindow },
            { "PgUp", 25324 },
            { "PgDown", 25322 },
            { "Ctrl+PgUp", 25321 },
            { "Ctrl+PgDown", 25323 },
            { "Esc", 25325 },
        },
        // Toolbar: the mouse modes, the components and the axis lock.
        { CmdFileOpen, 25069, 25059, 0, 25017, 25526, 25438, 25052, 0, 25271, 25286, 25276, 25282, 0,
            25153 },
    };
    // The Cmd names and the bare numbers both end up as plain ints in this table. Renumbering an
    // enum entry moves only the rows that use its name; a row written as 25018 keeps the old value
    // and has to be changed by hand, here and in the desktop's table.
    return table;
}

} // namespace qv
