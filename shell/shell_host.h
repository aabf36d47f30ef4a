#pragma once
// The shell's answer to the libraries' services: history lines, status text, the undo
// tooltip, message boxes and questions, the refresh after a change and the program's
// paths all go to the main frame, the history and the application object.

#include "core/host.h"

namespace qv {

class ShellHost : public Host {
public:
    void historyText(std::string_view text) override;
    void historyStartLine() override;
    int historyLineCount() override;
    std::string historyLine(int index) override;
    std::string appPath(Path which) override;
    void statusText(std::string_view text) override;
    void undoText(std::string_view label) override;
    void warning(std::string_view text) override;
    bool askYesNo(std::string_view question) override;
    void updateViews() override;
    // Writes through the workspace writer that the file readers install at start-up; without
    // one nothing is written and the answer is false.
    bool writeCrashWorkspace(const char* path) override;
    static void SetWorkspaceWriter(bool (*writer)(const char* path));
};

} // namespace qv
