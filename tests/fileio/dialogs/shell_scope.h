#pragma once
// File > Open in the running shell: a data folder of the test's own, modal dialogs answered
// by the test, and the open and load options as they were; all put back when the scope ends.

#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_options.h"
#include "shell/app.h"
#include "shell/modal.h"

#include <filesystem>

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
        fileioHooks() = FileioHooks {};
        setModalHooks({});
        COstrelApp::SetDataFolderOverride("");
        openOptions() = savedOpen_;
        loadOptions() = savedLoad_;
    }

private:
    COpen savedOpen_;
    CLoad savedLoad_;
};

} // namespace qv::test
