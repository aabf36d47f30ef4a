#pragma once
// File > Open in the running program: a data folder of the test's own, modal dialogs answered
// by the test, the program started with File > Open wired, and the open and load options as
// they were; the program ends and all is put back when the scope ends.

#include "fileio/dialogs/fileio_install.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_options.h"
#include "shell/app.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace qv::test {

class ShellScope {
public:
    ShellScope(const std::filesystem::path& dataFolder, ModalHooks hooks)
        : savedOpen_(openOptions())
        , savedLoad_(loadOptions())
    {
        COstrelApp::SetDataFolderOverride(dataFolder.string());
        std::filesystem::create_directories(dataFolder);
        setModalHooks(std::move(hooks));
    }
    ShellScope(const ShellScope&) = delete;
    ShellScope& operator=(const ShellScope&) = delete;
    ~ShellScope()
    {
        if (globals_ && started_)
            globals_->app.ExitInstance();
        globals_.reset();
        fileioHooks() = FileioHooks {};
        setModalHooks({});
        COstrelApp::SetDataFolderOverride("");
        openOptions() = savedOpen_;
        loadOptions() = savedLoad_;
    }

    // Starts the program (prepare runs on its globals first) with the crash workspace writer,
    // and wires File > Open; null when the start fails.
    CMainFrame* Start(const std::function<void(AppGlobals&)>& prepare = {})
    {
        globals_ = std::make_unique<AppGlobals>();
        InstallCrashWorkspaceWriter();
        if (prepare)
            prepare(*globals_);
        started_ = globals_->app.InitInstance() == 1;
        CMainFrame* frame = started_ ? CMainFrame::Instance() : nullptr;
        if (frame)
            RegisterFileOpen(*frame);
        return frame;
    }
    AppGlobals& Globals() { return *globals_; }

private:
    std::unique_ptr<AppGlobals> globals_;
    bool started_ = false;
    COpen savedOpen_;
    CLoad savedLoad_;
};

} // namespace qv::test
