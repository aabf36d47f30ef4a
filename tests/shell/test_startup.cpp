#include "tests/shell/shell_fixture.h"

#include "shell/about_box.h"
#include "shell/history.h"
#include "shell/history_text.h"

#include <filesystem>

namespace qv::test {
namespace {

class Startup : public ShellFixture { };

TEST_F(Startup, AboutBoxThenTheStartupLinesInTheHistory)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "about_box");
    // The box comes first: the history is still empty while it is open.
    EXPECT_EQ(historyAtDialog[0], "");

    const std::string notice
        = history::normalizeLineEnds(makerNotice(currentUtcYear())).toStdString();
    const std::string expected = notice + "compiled " + __DATE__ + "\n";
    EXPECT_EQ(historyText(), expected);
    EXPECT_NE(notice.find(std::to_string(currentUtcYear())), std::string::npos);

    // The per-user folders exist; the crash text file is never made.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "script"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "quilvar_crash.txt"));
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(frame().windowTitle().toStdString(), "Quilvar 10.01.07 - history");
}

TEST_F(Startup, PathsOfTheApplication)
{
    ASSERT_TRUE(start());
    const COstrelApp& app = globals->app;
    EXPECT_EQ(app.preferencesPath, preferencesPath());
    EXPECT_EQ(app.crashWorkspacePath, (dir / "data" / "quilvar_crash.ost").string());
    EXPECT_EQ(app.defaultScriptFolder, (dir / "data" / "script").string());
    EXPECT_EQ(app.programFolder, app.helpWorkingFolder);
    EXPECT_EQ(app.helpFolder, app.programFolder + "/help");
    EXPECT_TRUE(app.currentScriptFolder.empty());
    // The libraries reach the same paths through the host.
    EXPECT_EQ(host().appPath(Host::Path::Preferences), app.preferencesPath);
    EXPECT_EQ(host().appPath(Host::Path::CrashWorkspace), app.crashWorkspacePath);
}

TEST_F(Startup, ExitAnsweredNoKeepsRunningAndWritesNothing)
{
    ASSERT_TRUE(start());
    EXPECT_FALSE(exitWith(false));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Exit Quilvar?");
    EXPECT_TRUE(frame().isVisible());
    EXPECT_FALSE(std::filesystem::exists(preferencesPath()));
}

TEST_F(Startup, ExitWhilePrintingAsksNothingAndWritesNothing)
{
    ASSERT_TRUE(start());
    frame().isPrinting = [] { return true; };
    EXPECT_TRUE(exitWith(true));
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(std::filesystem::exists(preferencesPath()));
}

TEST_F(Startup, ConfirmedExitWritesTheFrameAndHistoryBlocks)
{
    ASSERT_TRUE(start());
    frame().setGeometry(30, 40, 700, 500);
    frame().openFolder = "/data/scans";
    frame().customColors[0] = 0x10203;
    frame().customColors[15] = 0xffffff;
    EXPECT_TRUE(exitWith(true));
    const QRect g = frame().normalGeometry();
    const std::string expected = "\r\n// main frame options\r\n"
                                 "view_equation_bar= 0\r\n"
                                 "main_full= 0\r\n"
                                 "main_loc= "
        + std::to_string(g.top()) + " " + std::to_string(g.left()) + " "
        + std::to_string(g.top() + g.height()) + " " + std::to_string(g.left() + g.width())
        + "\r\n"
          "custom_colors16= \r\n"
          "10203 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ffffff \r\n"
          "open_directory= /data/scans\r\n"
          "\r\n// history options\r\n"
          "view_history= 1\r\n"
          "history_minimized= 0\r\n"
          "history_loc= 0 0 200 400\r\n";
    EXPECT_EQ(preferencesText(), expected);
}

TEST_F(Startup, HistoryClosedAtExitIsWrittenClosed)
{
    ASSERT_TRUE(start());
    CHistory::Instance()->ToggleWindow();
    EXPECT_TRUE(exitWith(true));
    EXPECT_NE(preferencesText().find("view_history= 0\r\n"), std::string::npos);
}

} // namespace
} // namespace qv::test
