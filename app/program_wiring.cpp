// The whole program put together: the view kinds, the file steps, the tools and the
// desk registered with the application before start-up, as the quilvar program and the
// test drivers that start it need them.

#include "app/program_wiring.h"

#include "fileio/dialogs/fileio_install.h"
#include "fileio/formats/fileio_hooks.h"
#include "inversion/pages/inversion_install.h"
#include "lang/palette_source.h"
#include "lang/script_space.h"
#include "shell/desk/desk_install.h"
#include "shell/main_frame.h"
#include "shell/shell_host.h"
#include "tools/display/display_install.h"
#include "tools/processing/processing_install.h"
#include "views/model/look.h"
#include "views/model/palette.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/xy/viewxy.h"
#include "views/twod/view2d.h"
#include "views/workspace/workspace_views_impl.h"

namespace qv {

void WireProgram(AppGlobals& globals)
{
    qv::InstallCrashWorkspaceWriter();
    qv::RegisterFileioPreferences(globals.app.preferences);
    // The view kinds' templates and preference blocks, before start-up registers them.
    qv::views::RegisterViewKinds(globals.app);
    qv::views::RegisterEditKind(globals.app);
    qv::views::Register1dKind(globals.app);
    qv::views::RegisterXyKind(globals.app);
    qv::views::RegisterRgbKind(globals.app);
    WireToolLink();
    qv::fileioHooks().displayRgb = [](COstData* red, COstData* green, COstData* blue,
                                       const std::string& caption) {
        return CRgb::DisplayWindow(red, green, blue, caption) != nullptr;
    };
    // What the file steps open and measure: 1-D and 2-D views and the automatic window/level.
    qv::fileioHooks().display1d = [](COstData* array, int component, int overlay) {
        return C1d::DisplayWindow(array, component, overlay) != nullptr;
    };
    qv::fileioHooks().display2d = [](COstData* array, int component, int zoom) {
        return C2d::DisplayWindow(array, component, static_cast<float>(zoom), 0) != nullptr;
    };
    qv::fileioHooks().autoWindowLevel = [](const COstData& array, int component, float& window,
                                            float& level) {
        CLookPlane plane;
        plane.component = component;
        plane.AutoWindowLevel(array);
        window = plane.wl.window;
        level = plane.wl.level;
    };
    // Image windows the libraries ask for (inversion outputs, masks) in a named palette.
    qv::ShellHost::imageWindowStep() = [](COstData* array, std::string_view palette,
                                           int component) {
        auto look = std::make_unique<CLook>(CMdiView::kKind2d);
        look->PalPlane().component = component;
        if (!palette.empty() && look->PalPlane().palette)
            look->PalPlane().palette->SelectByName(std::string(palette).c_str());
        C2d::DisplayWindow(array, std::move(look), std::string(), std::string(), 0);
    };
    // get_rgb reads the views' palettes.
    SetPaletteLookup([](const char* name, std::uint8_t rgb[256][3]) {
        CPal pal;
        pal.SelectByName(name);
        for (int k = 0; k < CPal::kEntryCount; ++k) {
            rgb[k][0] = pal.Entries()[std::size_t(k)].red;
            rgb[k][1] = pal.Entries()[std::size_t(k)].green;
            rgb[k][2] = pal.Entries()[std::size_t(k)].blue;
        }
    });
    // Workspace files carry the open windows and open them again.
    qv::setWorkspaceViews(&qv::views::workspaceViewsImpl());
    qv::RegisterInversion(globals.app);
    // The script store reads the default script folder at start-up.
    globals.app.startupSteps.readScripts = [] {
        scriptSpace().ReadDirectory();
        scriptSpace().SetUniqueNames();
    };
    qv::RegisterDisplayTools(globals.app);
    qv::RegisterProcessingTools(globals.app);
    qv::RegisterDesk(globals.app);
}

void WireAfterStart()
{
    if (CMainFrame* frame = CMainFrame::Instance())
        RegisterFileOpen(*frame);
}

} // namespace qv
