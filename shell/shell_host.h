#pragma once
// The shell's answer to the libraries' services: history lines, status text, the undo
// tooltip, message boxes and questions, the refresh after a change and the program's
// paths all go to the main frame, the history and the application object.

#include "core/host.h"

#include <functional>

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
    void openImageWindow(COstData* array, std::string_view palette, int component) override;

    // How an image window opens: the data views set this when they register.
    static std::function<void(COstData*, std::string_view palette, int component)>&
    imageWindowStep();
    // Writes through the workspace writer that the file readers install at start-up; without
    // one nothing is written and the answer is false.
    bool writeCrashWorkspace(const char* path) override;
    static void SetWorkspaceWriter(bool (*writer)(const char* path));
};

} // namespace qv
