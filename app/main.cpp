// The quilvar workbench.

#include "shell/app_globals.h"
#include "views/twod/view2d.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName("quilvar");
    QApplication::setApplicationDisplayName("Quilvar");

    // The program's global objects, built in their fixed order and destroyed in reverse.
    qv::AppGlobals globals;
    // The view kinds' templates and preference blocks, before start-up registers them.
    qv::views::RegisterViewKinds(globals.app);
    int result = 0;
    {
        QApplication app(argc, argv);
        if (globals.app.InitInstance())
            result = QApplication::exec();
        globals.app.ExitInstance();
    }
    return result;
}
