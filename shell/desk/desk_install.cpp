/*
 * Connects the desktop, the allocate window and the rename tool to the application by storing
 * callbacks. The desktop and allocate callbacks fetch their window object when they run, not at
 * registration. The main frame's steps are set from inside the template callbacks, so those must
 * run before the frame can use them.
 */
#include "shell/desk/desk_install.h"

#include "shell/app.h"
#include "shell/desk/alloc_form.h"
#include "shell/desk/desktop.h"
#include "shell/desk/rename_tool.h"
#include "shell/model/tool_slots.h"
#include "shell/main_frame.h"
#include "shell/preferences.h"

namespace qv {

void RegisterDesk(COstrelApp& app)
{
    app.preferences.set(
        PrefComponent::Desktop, [](OptionReader& reader) { desktop().ScanfOptions(reader); },
        [](std::FILE* file) { desktop().PrintfOptions(file); });
    app.startupSteps.initDesktop = [] { desktop().InitWindow(); };
    // The frame's commands join their windows once the main frame object exists.
    app.templates.provide("CAlloc", [] {
        // Without a main frame the step stays unset, but the template is still returned.
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->steps.allocate = [] { allocWindow().DisplayWindow(); };
        return allocWindow().NewTemplate();
    });
    FillToolSlot("CRename", &renameTool());
    app.templates.provide("CRename", [] { return renameTool().NewTemplate(); });
    app.templates.provide("CDesktop", [] {
        if (CMainFrame* frame = CMainFrame::Instance()) {
            // These steps go through desktop(), which outlives its window, so they stay callable
            // after the window closes.
            frame->steps.toggleDesktop = [] { desktop().ToggleWindow(); };
            frame->steps.desktopShown = [] { return desktop().displayed != 0; };
            frame->steps.enableDesktop = [](bool enable) { desktop().EnableWindow(enable); };
            frame->isDesktopActive = [] { return desktop().IsActive(); };
            frame->refreshSteps.desktop = [] { desktop().UpdateViews(); };
        }
        return desktop().NewTemplate();
    });
}

} // namespace qv
