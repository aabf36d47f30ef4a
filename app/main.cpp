// The quilvar workbench.

#include "fileio/dialogs/fileio_install.h"
#include "inversion/pages/inversion_install.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName("quilvar");
    QApplication::setApplicationDisplayName("Quilvar");

    // The program's global objects, built in their fixed order and destroyed in reverse.
    qv::AppGlobals globals;
    qv::RegisterFileioPreferences(globals.app.preferences);
    qv::RegisterInversion(globals.app);
    int result = 0;
    {
        QApplication app(argc, argv);
        if (globals.app.InitInstance()) {
            qv::RegisterFileOpen(*CMainFrame::Instance());
            result = QApplication::exec();
        }
        globals.app.ExitInstance();
    }
    return result;
}
