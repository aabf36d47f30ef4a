// The quilvar workbench.

#include "app/program_wiring.h"
#include "shell/app_globals.h"

#include <QApplication>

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
        if (globals.app.InitInstance()) {
            qv::WireAfterStart();
            globals.app.ShowCrashNote();
            result = QApplication::exec();
        }
        globals.app.ExitInstance();
    }
    return result;
}
