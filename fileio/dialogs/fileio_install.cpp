#include "fileio/dialogs/fileio_install.h"

#include "core/diagnostics.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_options.h"
#include "resources/command_ids.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/preferences.h"

namespace qv {

void RegisterFileioPreferences(PreferencesRegistry& preferences)
{
    preferences.set(
        PrefComponent::Open, [](OptionReader& r) { openOptions().ScanfOptions(r); },
        [](std::FILE* f) { openOptions().PrintfOptions(f); });
    preferences.set(
        PrefComponent::Load, [](OptionReader& r) { loadOptions().ScanfOptions(r); },
        [](std::FILE* f) { loadOptions().PrintfOptions(f); });
}

void RegisterFileOpen(CMainFrame& frame)
{
    CMainFrame* target = &frame;
    if (!fileioHooks().updateAll) {
        // No tool refresh of its own yet: the refresh after a load is the views'.
        fileioHooks().updateAll = [target] {
            if (CMainFrame::Instance() == target)
                target->UpdateViews();
        };
    }
    frame.RegisterCommand(CmdFileOpen, [target] { OnFileOpen(*target); });
}

void OnFileOpen(CMainFrame& frame)
{
    Guarded("CMainFrame::OnFileOpen", [&] {
        if (fileioHooks().recoverCrashFile)
            fileioHooks().recoverCrashFile();
        CDialogOpen dialog(&frame);
        execModal(dialog);
        frame.UpdateViews();
    });
}

} // namespace qv
