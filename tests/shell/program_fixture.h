#pragma once
// The whole program started through its own wiring against a temporary data folder; modal
// dialogs and questions are answered "no" and never block.

#include "app/program_wiring.h"
#include "shell/app.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tests/support/peer.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
    {
        COstrelApp::SetDataFolderOverride((dir / "data").string());
        qv::ModalHooks hooks;
        hooks.dialog = [](QDialog&) { return 0; };
        hooks.question = [](const QString&) { return false; };
        hooks.message = [](const QString&) { };
        qv::setModalHooks(hooks);
        globals = std::make_unique<qv::AppGlobals>();
        qv::WireProgram(*globals);
        started = globals->app.InitInstance() == 1;
        qv::WireAfterStart();
    }
    ~ProgramTest() override
    {
        globals->app.ExitInstance();
        globals.reset();
        qv::setModalHooks({});
        COstrelApp::SetDataFolderOverride("");
    }

    CMainFrame& frame() { return *CMainFrame::Instance(); }

    qv::test::TempDir dir;
    std::unique_ptr<qv::AppGlobals> globals;
    bool started = false;
};

} // namespace qv::test
