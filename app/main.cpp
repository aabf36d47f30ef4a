// The quilvar workbench.

#include "app/program_wiring.h"
#include "core/diagnostics.h"
#include "shell/app_globals.h"

#include <QApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName("quilvar");
    QApplication::setApplicationDisplayName("Quilvar");

    // The program's global objects, built in their fixed order and destroyed in reverse.
    qv::AppGlobals globals;
    qv::WireProgram(globals);
    // The views reach the tools only through the link the wiring installs: without it the
    // program does not start.
    if (!qv::views::HasToolLink()) {
        std::fputs("quilvar: no tool link installed\n", stderr);
        return 1;
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        // Qt takes the user's locale for the C library as well; numbers in files, in the
        // language and in the fields are written and read with the point whatever it is.
        std::setlocale(LC_NUMERIC, "C");
        // Until the event loop has returned, an exit() from a library (Qt's when the display
        // goes away, even during the start-up's about box) saves the workspace to the crash
        // file and ends the program there.
        qv::GuardTheEnd();
        if (globals.app.InitInstance()) {
            qv::WireAfterStart();
            globals.app.ShowCrashNote();
            result = QApplication::exec();
        }
        qv::MarkPlannedEnd();
        globals.app.ExitInstance();
    }
    return result;
}
