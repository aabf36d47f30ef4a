#pragma once
// The shell with the processing tools and the data desktop, started as the program starts
// them: the desktop opens at start, the main window is shown and active. A tool that works on
// the desktop's arrays takes them from clicks on their desktop rows, as a user chooses them.

#include "tools/processing/processing_install.h"

#include "core/data_space.h"
#include "shell/desk/desk_install.h"
#include "shell/desk/desktop.h"
#include "tests/shell/program_link.h"
#include "tests/support/desktop_row.h"
#include "tests/support/main_window.h"

#include <QApplication>
#include <QTest>

namespace qv::test {

class DeskToolsProgram : public ProgramShellFixture {
protected:
    void SetUp() override
    {
        qv::desktop().settings = {};
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        RegisterDesk(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
        ShowMainWindow(frame(), QSize(1200, 900));
    }
    // A click on the desktop's row of the array (with Ctrl: added to the rows chosen before):
    // the desktop is the active window and the array among its choice.
    static void chooseOnDesktop(const char* name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ClickDesktopRow(name, modifiers);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(qv::desktop().IsActive());
        ASSERT_NE(globalDataSpace().FindData(name)->GetSelection() & 1, 0u);
    }
};

} // namespace qv::test
