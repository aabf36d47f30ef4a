#pragma once
// WorkspaceFile: the program's own file (".ost"): the history log, every data array of the
// global data space and every open data window in one file. The same format is the crash
// file "quilvar_crash.ost" that the crash handlers write and File > Open offers back.
//
// One object lives for one read or write on the caller's stack.

#include <functional>
#include <string>

struct OpenFileInfo;

namespace qv {

struct HeaderContext;

class WorkspaceFile {
public:
    // Bound to the crash file of this installation.
    WorkspaceFile();
    explicit WorkspaceFile(std::string path);

    // The result of the last operation: "read complete", the info line or an error text.
    const std::string& Message() const { return message_; }
    const std::string& Path() const { return path_; }

    // 1 when the header is valid (message = "%llu bytes in %d data sets", or empty), else 0.
    int OpenInfo();
    // 0 on success, 1 on failure (message says which). A window whose look holds a field its
    // view can't take is not opened, and the file is read on: each such window is named in the
    // history and the message ("PATH: window N (KIND of NAMES): FIELD ...: not opened"), and
    // the result is 1.
    int Read();
    // Whether the last Read's only fault was such windows (every array and every other window
    // read).
    bool OnlyWindowsRefused() const { return windowsOnly_; }
    // 1 on success, 0 on failure; shows its own warning box on failure. A path that holds no
    // plain file throws NotPlainFileError (core/plain_file.h) with nothing written.
    int Write();
    // File > Open's prologue on the crash file: offers to read it, then to delete it.
    void RecoverCrashFile();

    // The open dialog's header step for a workspace: the info line into the status text,
    // failed set when the header is invalid; the OpenInfo result.
    static int OpenInfoSelected(HeaderContext& context, OpenFileInfo& record);
    // The open dialog's data step: reads each file in turn, the message into status and
    // refresh called after each; stops after the first failure other than refused windows
    // (whose texts stay in status); 1 when any file failed or refused a window, else 0.
    static int ReadSelected(std::string& status, OpenFileInfo* records, int count,
        const std::function<void()>& refresh);

private:
    std::string path_;
    std::string message_;
    bool windowsOnly_ = false;
};

// The text a spacing is written as: "%f" when that reads back to the same float, else "%.9g".
std::string WorkspaceSpacingText(float value);

} // namespace qv
