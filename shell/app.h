#pragma once
// The application object: the program's folders and files, the start-up sequence and the
// ordered registries through which the tools, views and option owners join the program.

#include "shell/app_paths.h"
#include "shell/command_table.h"
#include "shell/doc_templates.h"
#include "shell/preferences.h"
#include "shell/shell_host.h"

#include <functional>
#include <memory>
#include <string>

class CMainFrame;
class QPrinter;

class COstrelApp {
public:
    COstrelApp();
    ~COstrelApp();
    COstrelApp(const COstrelApp&) = delete;
    COstrelApp& operator=(const COstrelApp&) = delete;

    // The one application object of the run, or null.
    static COstrelApp* Instance();

    // Where the per-user data folder is; a test sets it before the application object is
    // made. Empty: the standard per-user data folder.
    static void SetDataFolderOverride(const std::string& folder);

    // The start-up sequence; 1 when the program is up, 0 when the main window could not
    // be made (the program then ends).
    int InitInstance();
    int ExitInstance();
    // Prints the maker's notice with the current year into the history on a new line.
    void LogStartupNotice();
    // The date this program was compiled, as the start-up line shows it.
    static const char* CompiledDate();
    // The message of a crash of an earlier run that could not be shown safely then (the
    // crash note beside the crash file), shown once, followed by the crash file's offer of
    // File > Open; nothing without a note. Runs once the file steps are installed.
    void ShowCrashNote();
    // Command 57664: the about box, modally.
    void OnAppAbout();
    // Command 57606: the printer set-up dialog.
    void OnFilePrintSetup();

    // Folders and files.
    std::string preferencesPath;
    std::string programFolder;
    std::string crashWorkspacePath;
    std::string crashTextPath;
    std::string helpWorkingFolder;
    std::string defaultScriptFolder;
    std::string currentScriptFolder;
    std::string errorFile;
    std::string errorOperation;
    std::string errorMessage;
    std::string errorSource;
    std::string helpFolder;
    std::string dataFolder;

    // The document templates in registration order and the owners of preference blocks
    // in reading and writing order; the parts of the program add themselves here.
    qv::DocTemplateRegistry templates;
    qv::PreferencesRegistry preferences;
    // The application's own commands (about box, printer set-up), asked after the main
    // frame's.
    qv::CommandTable commands;

    // Start-up steps of parts that land later: the script space (reading the script
    // folder, unique names) and the data desktop (opening it when its preference says so).
    struct StartupSteps {
        std::function<void()> readScripts;
        std::function<void()> initDesktop;
        std::function<void()> initScriptList;
    } startupSteps;

private:
    void InitPaths();

    qv::ShellHost host_;
    bool hostInstalled_ = false;
    qv::Host* previousHost_ = nullptr;
    // The main frame and the page-setup printer belong to the application object, not to
    // static objects: an exit() from a library (a lost display) destroys static objects, and
    // a window destroyed then reaches Qt's own objects already gone.
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<QPrinter> printer_;
};

// Reads and writes the preferences file of the application.
void ReadPreferences(COstrelApp& app);
void WritePreferences(COstrelApp& app);
