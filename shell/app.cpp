/*
 * Brings the program up and takes it down again. The constructor makes the object reachable
 * through Instance() and sets the paths; InitInstance then installs the host, reads the
 * preferences, loads the main window and runs the start-up steps. Those steps and the preference
 * blocks must be registered before InitInstance, which uses them once. ExitInstance undoes the
 * set-up in an order that keeps the host in place until the window is gone.
 */
#include "shell/app.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "resources/command_ids.h"
#include "shell/about_box.h"
#include "shell/history.h"
#include "shell/main_frame.h"
#include "shell/modal.h"

#include <QDir>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStandardPaths>

#include <memory>

namespace {
COstrelApp* g_app = nullptr;
// Held in a function so that the string is built at first use, whenever that comes.
std::string& dataFolderOverride()
{
    static std::string folder;
    return folder;
}
} // namespace

COstrelApp::COstrelApp()
{
    g_app = this;
    InitPaths();
}

COstrelApp::~COstrelApp()
{
    ExitInstance();
    // Cleared only while it is still this object's path; one set by another owner since then
    // stays.
    if (crashWorkspacePath == qv::CrashFilePath())
        qv::SetCrashFilePath("");
    if (g_app == this)
        g_app = nullptr;
}

COstrelApp* COstrelApp::Instance()
{
    return g_app;
}

void COstrelApp::SetDataFolderOverride(const std::string& folder)
{
    dataFolderOverride() = folder;
}

void COstrelApp::InitPaths()
{
    // Read once, during construction, so a later override does not move the paths of an existing
    // object.
    std::string data = dataFolderOverride();
    if (data.empty())
        data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    const qv::AppPaths p = qv::makeAppPaths(qv::executableFolder(), data);
    preferencesPath = p.preferences;
    programFolder = p.programFolder;
    crashWorkspacePath = p.crashWorkspace;
    crashTextPath = p.crashText;
    helpWorkingFolder = p.helpWorkingFolder;
    defaultScriptFolder = p.defaultScriptFolder;
    helpFolder = p.helpFolder;
    dataFolder = p.dataFolder;
    qv::SetCrashFilePath(crashWorkspacePath.c_str());
}

int COstrelApp::InitInstance()
{
    // The per-user data folder and its script folder exist from the first start on.
    if (!dataFolder.empty()) {
        QDir().mkpath(QString::fromStdString(dataFolder));
        QDir().mkpath(QString::fromStdString(defaultScriptFolder));
    }

    // The main frame object, and the services the libraries reach through the host.
    frame_ = std::make_unique<CMainFrame>();
    CMainFrame* frame = frame_.get();
    // A null previousHost_ could not tell whether a host was installed, so hostInstalled_ records
    // it for ExitInstance.
    previousHost_ = qv::setHost(&host_);
    hostInstalled_ = true;

    // The document templates, in their fixed order.
    templates.registerAll();

    // The preferences, before the main window is made, so every option is in place.
    ReadPreferences(*this);

    // The main window.
    if (!frame->LoadFrame()) {
        // Undoes the host and frame set up above, so a failed start leaves nothing installed.
        ExitInstance();
        return 0;
    }
    commands.Register(qv::CmdHelpAbout, [this] { OnAppAbout(); });
    commands.Register(qv::CmdFilePrintSetup, [this] { OnFilePrintSetup(); });
    frame->SetApplicationTarget(&commands);
    frame->UpdateCommandStates();
    // The step captures this object, so ExitInstance clears it before the object goes.
    CMainFrame::SetConfirmedExitStep([this] { WritePreferences(*this); });

    // The global data space keeps its arrays sorted and their names unique.
    qv::globalDataSpace().InitReservedData();
    qv::globalDataSpace().SetUniqueNames();
    frame->refreshSteps.clearMarks = [] {
        CDataSpace& space = qv::globalDataSpace();
        for (int i = 0; i < space.GetCount(); ++i) {
            if (COstData* d = space.GetListItem(i))
                d->ClearChangeFlags();
        }
    };
    // Each step may be unset, and calling an empty std::function throws, hence the tests. Scripts
    // are read before the desktop and the script list are set up.
    if (startupSteps.readScripts)
        startupSteps.readScripts();
    frame->RestorePlacement();
    if (startupSteps.initDesktop)
        startupSteps.initDesktop();
    if (startupSteps.initScriptList)
        startupSteps.initScriptList();
    if (CHistory* h = CHistory::Instance())
        h->InitWindow();
    // Paints at once instead of waiting for the event loop, so the main window is drawn before the
    // about box opens over it.
    frame->repaint();

    OnAppAbout();

    LogStartupNotice();
    CHistory::PrintText(std::string("compiled ") + CompiledDate() + "\r\n", 0);
    return 1;
}

const char* COstrelApp::CompiledDate()
{
    return __DATE__;
}

int COstrelApp::ExitInstance()
{
    // Repeated calls do no harm: the destructor calls this again after an explicit exit, when the
    // pointers are already empty and hostInstalled_ is false.
    CMainFrame::SetConfirmedExitStep({});
    frame_.reset();
    printer_.reset();
    if (hostInstalled_) {
        qv::setHost(previousHost_);
        hostInstalled_ = false;
    }
    return 0;
}

void COstrelApp::LogStartupNotice()
{
    CHistory::PrintText(qv::makerNotice(qv::currentUtcYear()), 1);
}

void COstrelApp::ShowCrashNote()
{
    std::string note;
    // Without a note there is neither a warning nor an offer to recover.
    if (!qv::TakeCrashNote(note))
        return;
    qv::host().warning(note);
    if (CMainFrame* frame = CMainFrame::Instance(); frame && frame->steps.recoverCrashFile)
        frame->steps.recoverCrashFile();
}

void COstrelApp::OnAppAbout()
{
    CAboutQuilvar box(CMainFrame::Instance());
    qv::execModal(box);
}

void COstrelApp::OnFilePrintSetup()
{
    // Made at first use and then kept, so the page settings last until ExitInstance.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(printer_.get(), CMainFrame::Instance());
    qv::execModal(dialog);
}

void ReadPreferences(COstrelApp& app)
{
    app.preferences.read(app.preferencesPath);
}

void WritePreferences(COstrelApp& app)
{
    if (app.preferencesPath.empty())
        return;
    app.preferences.write(app.preferencesPath);
}
