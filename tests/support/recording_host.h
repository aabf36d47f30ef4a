#pragma once
// A host for tests: keeps every line the libraries send and answers questions from a
// queue the test fills, so no test ever waits on a dialog.

#include "core/host.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace qv::test {

class RecordingHost : public Host {
public:
    std::vector<std::string> history; // each historyText() call, as given
    std::vector<std::string> status;
    std::vector<std::string> undo;
    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    int viewUpdates = 0;
    std::vector<std::string> workspaceWrites; // each writeCrashWorkspace() path

    // What writeCrashWorkspace() writes; when workspaceWriteFails it writes nothing, shows
    // "file create failed" like the shell's writer and answers false.
    std::string workspaceText = "crash workspace\n";
    bool workspaceWriteFails = false;

    // Answers for the next questions, in order; when empty, questions answer defaultAnswer.
    std::deque<bool> answers;
    bool defaultAnswer = false;

    void historyText(std::string_view text) override { history.emplace_back(text); }
    void statusText(std::string_view text) override { status.emplace_back(text); }
    void undoText(std::string_view label) override { undo.emplace_back(label); }
    void warning(std::string_view text) override { warnings.emplace_back(text); }
    bool askYesNo(std::string_view question) override;
    void updateViews() override { ++viewUpdates; }
    bool writeCrashWorkspace(const char* path) override
    {
        workspaceWrites.emplace_back(path);
        std::FILE* f = workspaceWriteFails ? nullptr : std::fopen(path, "wb");
        if (!f) {
            warning("file create failed");
            return false;
        }
        bool ok
            = std::fwrite(workspaceText.data(), 1, workspaceText.size(), f) == workspaceText.size();
        return std::fclose(f) == 0 && ok;
    }

    // The whole history as one text.
    std::string historyLog() const;
    // True when some history line contains the text.
    bool historyContains(std::string_view text) const;
};

// Installs a fresh RecordingHost for the lifetime of the object.
class RecordingHostScope {
public:
    RecordingHostScope()
        : scope_(host_)
    {
    }
    RecordingHost& operator*() { return host_; }
    RecordingHost* operator->() { return &host_; }

private:
    RecordingHost host_;
    ScopedHost scope_;
};

} // namespace qv::test
