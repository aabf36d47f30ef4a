#pragma once
// The seam between the libraries and the program around them.
//
// The libraries below the Qt folders never talk to a window themselves. Whatever they
// need of the shell and the views (history lines, status text, the undo tooltip, warning
// boxes, yes/no questions, redraw requests) goes through the one installed Host. The
// shell installs its own at start-up; tests install a recording host. With nothing
// installed, a do-nothing host answers: lines are dropped and questions answer "no".

#include <string>
#include <string_view>

class COstData;

namespace qv {

class Host {
public:
    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    virtual ~Host() = default;

    // Appends text to the history log as it stands (the caller ends lines with "\r\n").
    virtual void historyText(std::string_view text);
    // Makes the next history text start on a line of its own (the new-line flag of the
    // shell's history printing).
    virtual void historyStartLine();
    // The lines of the history log (for the workspace writer); none without a shell.
    virtual int historyLineCount();
    virtual std::string historyLine(int index);
    // The program's folders and files, as absolute paths; without a shell the program folder
    // is the executable's folder and the others are empty.
    enum class Path {
        ProgramFolder,
        Preferences,
        CrashWorkspace,
        HelpFolder,
        ScriptFolder,
        CurrentScriptFolder
    };
    virtual std::string appPath(Path which);
    // Shows a short state in the status bar's message pane.
    virtual void statusText(std::string_view text);
    // Sets the tooltip of the undo button to the label of the last undoable change.
    virtual void undoText(std::string_view label);
    // Shows a warning box and waits until it is closed.
    virtual void warning(std::string_view text);
    // Asks a yes/no question; true for yes.
    virtual bool askYesNo(std::string_view question);
    // Asks every open window to redraw what changed (the shell's UpdateViews).
    virtual void updateViews();
    // Opens a 2-D image window on an array of the global data space with the palette of
    // that name ("grey", "awave", "aaasmo"; empty: the view's default) showing one part of
    // its elements (0 value, 1 imaginary part, 2 magnitude, 3 phase). Without views nothing
    // opens.
    virtual void openImageWindow(COstData* array, std::string_view palette, int component);
    // Writes the whole workspace (history, arrays, windows) in the workspace format to path,
    // replacing the file; true on success. The writer shows its own failure messages. The
    // crash handlers call it, possibly from a signal handler: best effort. Without a shell
    // nothing is written and the answer is false.
    virtual bool writeCrashWorkspace(const char* path);
};

// The folder of the running executable (empty when it cannot be found): where the shell
// fixes the program folder, and the program folder without a shell.
std::string executableFolder();

// The installed host; never null.
Host& host();

// Installs a host (not owned) and returns the one it replaces. nullptr restores the
// do-nothing host.
Host* setHost(Host* h);

// Installs a host for the lifetime of the guard and restores the previous one after.
class ScopedHost {
public:
    explicit ScopedHost(Host& h)
        : previous_(setHost(&h))
    {
    }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;
    ~ScopedHost() { setHost(previous_); }

private:
    Host* previous_;
};

} // namespace qv
