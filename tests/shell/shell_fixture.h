#pragma once
// Starts the whole application shell against a temporary data folder, with every modal
// dialog and question answered by the test.

#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"

class QDialog;
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture();
    ~ShellFixture() override;

    // Writes the preferences file that the next start reads.
    void seedPreferences(const std::string& text);
    std::string preferencesText() const;
    std::string preferencesPath() const;

    // Builds the global objects and runs the start-up sequence; true when it is up.
    bool start();
    // Closes the main window the way the user does ("Exit Quilvar?" answered by answer).
    // Returns whether the window accepted closing.
    bool exitWith(bool answer);
    // Ends the run (as after the message loop) and destroys the global objects.
    void stop();

    CMainFrame& frame() { return *CMainFrame::Instance(); }
    std::string historyText() const;

    TempDir dir;
    std::unique_ptr<AppGlobals> globals;
    std::vector<std::string> dialogs; // object names of the dialogs answered
    std::vector<std::string> historyAtDialog; // history text when each dialog came
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::deque<bool> answers;
    int dialogResult = 1; // what the dialogs answer (QDialog::Accepted)
    std::vector<std::string> openedFiles; // files handed to the desktop (help pages)
    bool openerAnswer = true; // whether the desktop takes them
    std::function<void(QDialog&)> onDialog; // sets a dialog up before it answers
};

} // namespace qv::test
