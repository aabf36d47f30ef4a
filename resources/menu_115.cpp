// Resource 115: the menu and keys of the data desktop and the script list: the main frame's
// menus with duplicate and rename under "&edit" and the "desk&top functions" menu (the main
// frame runs those on the desktop's chosen arrays), the main keys with Delete freeing the
// chosen arrays, Ctrl+D and Ctrl+R; the main frame's toolbar. Toolbar 264 is the desktop
// form's own bar.
#include "resources/command_ids.h"
#include "resources/menu_tables.h"

namespace qv {

// Built on the first call and kept until the program ends: the table is a function-local static,
// so its initialisation runs once, even when threads race to the first call. MainMenu, JoinMenus
// and MainKeys therefore run at that moment and not at program start, and anything they read must
// be ready by then. Callers share one const object and need not copy or free it.
const MenuResourceTable& DesktopResource()
{
    // The braces fill the struct by position: menu rows, then keys, then toolbar, so the three
    // parts must stay in this order. A row is a path split at "/", with "&" before the mnemonic
    // letter and the shortcut's caption after the tab. The caption binds no key: Ctrl+D works
    // through the key list, which repeats id 25018 of the duplicate row. Rows that chop, flip or
    // transpose without t come in fours, the whole array and then its r or x, g or y and b parts:
    // chop x runs from 25240 to 25243, while chop t has 25239 alone.
    static const MenuResourceTable table {
        // Menu.
        JoinMenus({
            MainMenu("&file"),
            MainMenu("&edit"),
            {
                { "&edit/&duplicate\tctrl d", 25018 },
                { "&edit/rename\tctrl r", CmdToolRename },
            },
            MainMenu("&view"),
            MainMenu("&data"),
            MainMenu("f&unctions"),
            {
                { "desk&top functions/undo", CmdEditUndo },
                { "desk&top functions/", 0 },
                { "desk&top functions/chop/chop t", 25239 },
                { "desk&top functions/chop/chop x/chop x", 25240 },
                { "desk&top functions/chop/chop x/r or x axis data", 25241 },
                { "desk&top functions/chop/chop x/g or y axis data", 25242 },
                { "desk&top functions/chop/chop x/b axis data", 25243 },
                { "desk&top functions/chop/chop y/chop y", 25244 },
                { "desk&top functions/chop/chop y/r or x axis data", 25245 },
                { "desk&top functions/chop/chop y/g or y axis data", 25246 },
                { "desk&top functions/chop/chop y/b axis data", 25247 },
                { "desk&top functions/chop/chop z/chop z", 25248 },
                { "desk&top functions/chop/chop z/r or x axis data", 25249 },
                { "desk&top functions/chop/chop z/g or y axis data", 25250 },
                { "desk&top functions/chop/chop z/b axis data", 25251 },
                { "desk&top functions/flip/flip t", 25258 },
                { "desk&top functions/flip/flip x/flip x", 25259 },
                { "desk&top functions/flip/flip x/r or x axis data", 25260 },
                { "desk&top functions/flip/flip x/g or y axis data", 25261 },
                { "desk&top functions/flip/flip x/b axis data", 25262 },
                { "desk&top functions/flip/flip y/flip y", 25263 },
                { "desk&top functions/flip/flip y/r or x axis data", 25264 },
                { "desk&top functions/flip/flip y/g or y axis data", 25265 },
                { "desk&top functions/flip/flip y/b axis data", 25266 },
                { "desk&top functions/flip/flip z/flip z", 25267 },
                { "desk&top functions/flip/flip z/r or x axis data", 25268 },
                { "desk&top functions/flip/flip z/g or y axis data", 25269 },
                { "desk&top functions/flip/flip z/b axis data", 25270 },
                { "desk&top functions/rotate/+90/+90", 25304 },
                { "desk&top functions/rotate/+90/r or x axis data", 25305 },
                { "desk&top functions/rotate/+90/g or y axis data", 25306 },
                { "desk&top functions/rotate/+90/b axis data", 25307 },
                { "desk&top functions/rotate/-90/-90", 25308 },
                { "desk&top functions/rotate/-90/r or x axis data", 25309 },
                { "desk&top functions/rotate/-90/g or y axis data", 25310 },
                { "desk&top functions/rotate/-90/b axis data", 25311 },
                { "desk&top functions/transpose/x, t", 25330 },
                { "desk&top functions/transpose/x, y/x, y", 25331 },
                { "desk&top functions/transpose/x, y/r or x axis data", 25332 },
                { "desk&top functions/transpose/x, y/g or y axis data", 25333 },
                { "desk&top functions/transpose/x, y/b axis data", 25334 },
                { "desk&top functions/transpose/x, z/x, z", 25335 },
                { "desk&top functions/transpose/x, z/r or x axis data", 25336 },
                { "desk&top functions/transpose/x, z/g or y axis data", 25337 },
                { "desk&top functions/transpose/x, z/b axis data", 25338 },
                { "desk&top functions/transpose/y, t", 25339 },
                { "desk&top functions/transpose/y, z/y, z", 25340 },
                { "desk&top functions/transpose/y, z/r or x axis data", 25341 },
                { "desk&top functions/transpose/y, z/g or y axis data", 25342 },
                { "desk&top functions/transpose/y, z/b axis data", 25343 },
                { "desk&top functions/transpose/z, t", 25344 },
                { "desk&top functions/crop/1d", 25223 },
                { "desk&top functions/crop/2d", 25228 },
                { "desk&top functions/roi/1d/zero inside/all slices", 25225 },
                { "desk&top functions/roi/1d/zero inside/this slice", 25224 },
                { "desk&top functions/roi/1d/zero outside/all slices", 25227 },
                { "desk&top functions/roi/1d/zero outside/this slice", 25226 },
                { "desk&top functions/roi/2d/zero inside/all slices", 25231 },
                { "desk&top functions/roi/2d/zero inside/this slice\tdel", 25230 },
                { "desk&top functions/roi/2d/zero outside/all slices", 25233 },
                { "desk&top functions/roi/2d/zero outside/this slice\tf9", 25232 },
            },
            MainMenu("&options"),
            MainMenu("&window"),
            MainMenu("&help"),
        }),
        // Keys: the main frame's, Delete freeing the chosen arrays.
        MainKeys({
            { "Del", 25179 },
            { "Ctrl+D", 25018 },
            { "Ctrl+R", CmdToolRename },
        }),
        // Toolbar: the main frame's.
        {},
    };
    // Only a reference goes out, so asking again costs no rebuilding of the menu rows, and
    // addresses taken inside the table stay valid between calls.
    return table;
}

// Gives the button ids of toolbar 264 as a list apart from DesktopResource, whose own toolbar part
// is left empty for the main frame's bar. The two meet in id 25179, which is both the first button
// here and the Del key there, so a change to what that id does shows in both places. The list is
// built on the first call, and later calls return the same vector.
const std::vector<int>& DesktopFormToolBar()
{
    // A 0 is no command but a gap between groups: the 23 entries are 17 buttons in seven groups
    // with six gaps. Positions count the gaps too, so 25040 is at index 16 although it is the
    // twelfth button. The channel buttons 25040, 25061, 25047 and 25053 are the view commands
    // CmdChannelI, CmdChannelQ, CmdChannelMag and CmdChannelPhase, not the CmdMenu ids that the
    // 1-D toolbar uses for the same components.
    static const std::vector<int> ids { 25179, 0, 25180, 0, 25186, 25187, 25178, 25174, 0, 25182,
        25177, 0, 25135, 25145, 25144, 0, 25040, 25061, 25047, 25053, 0, 25057, 25019 };
    return ids;
}

} // namespace qv
