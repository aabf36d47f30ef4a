#include "fileio/dialogs/fileio_install.h"

#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/plain_file.h"
#include "fileio/dialogs/copy_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/dialogs/save_dialog.h"
#include "fileio/dialogs/view_picture.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_options.h"
#include "fileio/formats/save_options.h"
#include "fileio/formats/workspace_file.h"
#include "resources/command_ids.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/model/tool_slots.h"
#include "shell/preferences.h"
#include "shell/shell_host.h"
#include "views/base/view_snapshot.h"
#include "views/tool_hooks.h"

namespace qv {

namespace {

// The views' snapshot as the save and copy dialogs' picture of a view.
class SnapshotPicture : public ViewPicture {
public:
    SnapshotPicture(CMdiView* view, QComboBox* formats)
        : snapshot_(view, formats)
    {
    }
    void FillFormats() override { snapshot_.FillFormats(); }
    bool InitBitmap() override { return snapshot_.InitBitmap(); }
    void Draw() override { snapshot_.Draw(); }
    const QImage* GetBitmap() const override { return snapshot_.GetBitmap(); }

private:
    ViewSnapshot snapshot_;
};

} // namespace

void InstallCrashWorkspaceWriter()
{
    ShellHost::SetWorkspaceWriter(
        [](const char* path) {
            // No plain file under the crash workspace's name: nothing is written, as for any
            // other failure there.
            try {
                return WorkspaceFile(path).Write() == 1;
            } catch (const NotPlainFileError&) {
                return false;
            }
        });
}

void RegisterFileioPreferences(PreferencesRegistry& preferences)
{
    preferences.set(
        PrefComponent::Open, [](OptionReader& r) { openOptions().ScanfOptions(r); },
        [](std::FILE* f) { openOptions().PrintfOptions(f); });
    preferences.set(
        PrefComponent::Load, [](OptionReader& r) { loadOptions().ScanfOptions(r); },
        [](std::FILE* f) { loadOptions().PrintfOptions(f); });
    preferences.set(
        PrefComponent::Copy, [](OptionReader& r) { copyOptions().ScanfOptions(r); },
        [](std::FILE* f) { copyOptions().PrintfOptions(f); });
    preferences.set(
        PrefComponent::SaveAs, [](OptionReader& r) { saveOptions().ScanfOptions(r); },
        [](std::FILE* f) { saveOptions().PrintfOptions(f); });
}

void RegisterFileOpen(CMainFrame& frame)
{
    // The refresh after a load: every displayed tool, then the views.
    if (!fileioHooks().updateAll)
        fileioHooks().updateAll = [] { UpdateAll(); };
    CMainFrame* target = &frame;
    frame.steps.openDialog = [target](std::vector<char>&) {
        CDialogOpen dialog(target);
        execModal(dialog);
    };
    // File > Save chooses nothing; a view's save command chooses its window or array.
    frame.steps.saveDialog = [](std::vector<char>&) {
        CDialogSaveAs dialog(nullptr);
        execModal(dialog);
    };
    InstallViewPictures();
    // File > Open first offers the crash workspace of a run that ended in a crash.
    if (!fileioHooks().recoverCrashFile)
        fileioHooks().recoverCrashFile = [] { WorkspaceFile().RecoverCrashFile(); };
    frame.steps.recoverCrashFile = fileioHooks().recoverCrashFile;
    frame.UpdateCommandStates();
}

void InstallViewPictures()
{
    viewPictureMaker() = [](CMdiView* view, QComboBox* formats) -> std::unique_ptr<ViewPicture> {
        return std::make_unique<SnapshotPicture>(view, formats);
    };
}

void OnFileOpen(CMainFrame& frame)
{
    Guarded("CMainFrame::OnFileOpen", [&] {
        if (frame.steps.recoverCrashFile)
            frame.steps.recoverCrashFile();
        std::vector<char> names(260, 0);
        if (frame.steps.openDialog)
            frame.steps.openDialog(names);
        frame.UpdateViews();
    });
}

} // namespace qv
