// The quilvar workbench.

#include "shell/app_globals.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName("quilvar");
    QApplication::setApplicationDisplayName("Quilvar");

    // The program's global objects, built in their fixed order and destroyed in reverse.
    qv::AppGlobals globals;
    int result = 0;
    {
        QApplication app(argc, argv);
        if (globals.app.InitInstance())
            result = QApplication::exec();
        globals.app.ExitInstance();
    }
    return result;
}
