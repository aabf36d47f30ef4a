/*
 * Checks what the application does between start and exit: the about box, the first history lines,
 * its paths, the preferences file and the note left by a crash. Files are seeded under the
 * fixture's folder, start() reads them, and exitWith() answers the exit question and lets the
 * settings be written. The tests then compare the file's exact text or the state of the frame and
 * the history. The order matters: seeding comes before start(), and hooks on the frame are set
 * after it.
 */
#include "tests/shell/shell_fixture.h"

#include "core/diagnostics.h"
#include "shell/about_box.h"
#include "shell/history.h"
#include "shell/history_text.h"
#include "shell/model/print_state.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace qv::test {
namespace {

// Has no SetUp that starts the application, unlike the main frame tests: a test calls start()
// itself, so it can put files in place first.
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
    // The history holds the notice and the compile line and nothing else, so a further startup
    // message would break the exact comparison below.
    const std::string expected = notice + "compiled " + COstrelApp::CompiledDate() + "\n";
    EXPECT_EQ(historyText(), expected);
    EXPECT_NE(notice.find(std::to_string(currentUtcYear())), std::string::npos);

    // The per-user folders exist; the crash text file is never made.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "script"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "quilvar_crash.txt"));
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(frame().windowTitle().toStdString(), "Quilvar " QV_VERSION " - history");
    // The global data space keeps its arrays sorted under unique names.
    EXPECT_EQ(globalDataSpace().IsSorted(), 1);
    EXPECT_EQ(globalDataSpace().IsUniqueNames(), 1);
    EXPECT_EQ(&globalDataSpace(), &globals->dataSpace);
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
    // The path has to agree by three routes: the application's field, the host and
    // CrashFilePath().
    EXPECT_EQ(std::string(CrashFilePath()), app.crashWorkspacePath);
}

TEST_F(Startup, ExitAnsweredNoKeepsRunningAndWritesNothing)
{
    ASSERT_TRUE(start());
    // The argument is the answer given to the exit question. False comes back because the
    // application keeps running, and the preferences file must not appear.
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

TEST_F(Startup, ExitDuringAPrintJobAsksNothingAndWritesNothing)
{
    ASSERT_TRUE(start());
    // The job counts as running while this object lives, so it must be a named local: a temporary
    // would be gone before exitWith is called.
    const qv::PrintingJob job;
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
    // Read back from the frame, not assumed. The file stores top, left, bottom, right: a rectangle
    // at x 30, y 40 of 700 x 500 is written as "40 30 540 730". Top plus height is used because
    // QRect::bottom() is one less.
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
          "history_loc= 0 0 200 400\r\n"
          "\r\n//data space options\r\n";
    EXPECT_EQ(preferencesText(), expected);
}

TEST_F(Startup, HistoryClosedAtExitIsWrittenClosed)
{
    ASSERT_TRUE(start());
    CHistory::Instance()->ToggleWindow();
    EXPECT_TRUE(exitWith(true));
    EXPECT_NE(preferencesText().find("view_history= 0\r\n"), std::string::npos);
}

TEST_F(Startup, SeededPreferencesAreReadAndWrittenBack)
{
    seedPreferences("// an old comment line\r\n"
                    "histogram_bins= 64\r\n"
                    "history_loc= 30 40 130 240\r\n"
                    "main_loc= 10 20 300 400\r\n"
                    "unknown_key= 17 more words\r\n"
                    "main_loc= 11 21 501 701\r\n"
                    "view_equation_bar= 1\r\n"
                    "custom_colors16= \r\n"
                    "ff 1 2 3 4 5 6 7 8 9 a b c d e 1f00ff0f \r\n"
                    "open_directory=   /home/user/mre data\r\n"
                    "mu_estimation_options 2\r\n"
                    "name= soft_tissue\r\n"
                    "end_mu\r\n"
                    "name= hard\r\n"
                    "freq= 90\r\n"
                    "end_mu\r\n"
                    "main_full=0\r\n"
        + std::string(130, 'x')
        + "\r\n"
          "view_history= 0\r\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(frame().mainLoc.top, 11);
    EXPECT_EQ(frame().mainLoc.right, 701);
    // The later main_loc wins. Its 11 21 501 701 are top, left, bottom, right, so x is 21, y is
    // 11, the width 701 - 21 = 680 and the height 501 - 11 = 490.
    EXPECT_EQ(frame().geometry(), QRect(21, 11, 680, 490));
    EXPECT_EQ(frame().fullScreen, 0);
    EXPECT_EQ(frame().openFolder, "/home/user/mre data");
    EXPECT_EQ(frame().customColors[0], 0xffu);
    EXPECT_EQ(frame().customColors[15], 0xff0fu); // a colour keeps its three bytes
    // "view_history= 0" stood after the over-long token: not read, the history is open.
    CHistory* h = CHistory::Instance();
    ASSERT_TRUE(h->IsDisplayed());
    EXPECT_EQ(h->Frame()->geometry(), QRect(40, 30, 200, 100));

    EXPECT_TRUE(exitWith(true));
    // The old comment and the unknown key are gone and main_loc appears once. The histogram
    // setting and both parameter sets, seeded among other keys, come back under the data space
    // block.
    EXPECT_EQ(preferencesText(),
        "\r\n// main frame options\r\n"
        "view_equation_bar= 0\r\n"
        "main_full= 0\r\n"
        "main_loc= 11 21 501 701\r\n"
        "custom_colors16= \r\n"
        "ff 1 2 3 4 5 6 7 8 9 a b c d e ff0f \r\n"
        "open_directory= /home/user/mre data\r\n"
        "\r\n// history options\r\n"
        "view_history= 1\r\n"
        "history_minimized= 0\r\n"
        "history_loc= 30 40 130 240\r\n"
        "\r\n//data space options\r\n"
        "histogram_bins= 64\r\n"
        "mu_estimation_options 2\r\n"
        "name= soft_tissue\r\n"
        "end_mu\r\n"
        "name= hard\r\n"
        "freq= 90\r\n"
        "end_mu\r\n");

    // The next start reads its own file back to the same settings.
    stop();
    ASSERT_TRUE(start());
    EXPECT_EQ(frame().geometry(), QRect(21, 11, 680, 490));
    EXPECT_EQ(frame().openFolder, "/home/user/mre data");
}

TEST_F(Startup, HistoryClosedByPreferenceRecordsNoStartupLines)
{
    seedPreferences("view_history= 0\nhistory_loc= -5 -5 999999999 3\n");
    ASSERT_TRUE(start());
    CHistory* h = CHistory::Instance();
    EXPECT_FALSE(h->IsDisplayed());
    EXPECT_EQ(h->GetLineCount(), 0);
    // A rectangle without area was refused; the default stays.
    EXPECT_EQ(h->loc.bottom, 200);
    EXPECT_EQ(h->loc.right, 400);
    // Opening the window later must not bring the startup lines back: they were dropped, not held
    // until the history is shown.
    h->DisplayWindow();
    EXPECT_EQ(historyText(), "");
}

TEST_F(Startup, MaximisedAtStartWhenStoredSo)
{
    // The folder's value ends at its line end, so the main_full text on the next line is not taken
    // as a path. Any nonzero main_full counts as on: 7 is read as 1.
    seedPreferences("open_directory=   \r\nmain_full= 7 main_loc= -1 -1 -1 -1");
    ASSERT_TRUE(start());
    EXPECT_EQ(frame().openFolder, ""); // only blanks after the key: an empty folder
    EXPECT_EQ(frame().fullScreen, 1);
    EXPECT_TRUE(frame().isMaximized());
}

// A crash that left its message in the crash note: the next start shows it once, then makes
// the crash file's offer; a start without a note shows nothing.
TEST_F(Startup, TheCrashNoteOfTheLastRunIsShownOnceWithTheCrashFileOffer)
{
    const std::string text = "quilvar is crashing.\nworkspace saved in backup crash file\n";
    std::filesystem::create_directories(dir / "data");
    // The folder is made by hand because start() has not run yet. The temporary stream closes at
    // the end of this statement, so the note is complete on disk before the start.
    std::ofstream(dir / "data" / "quilvar_crash.ost.note", std::ios::binary) << text;
    ASSERT_TRUE(start());
    std::vector<std::string> order;
    // Records how many messages had been shown when the offer came. "offer after 1 message(s)"
    // therefore proves that the note is shown first.
    frame().steps.recoverCrashFile = [&] {
        order.push_back("offer after " + std::to_string(messages.size()) + " message(s)");
    };
    globals->app.ShowCrashNote();
    EXPECT_EQ(messages, std::vector<std::string> { text });
    EXPECT_EQ(order, std::vector<std::string> { "offer after 1 message(s)" });
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "quilvar_crash.ost.note"));

    // Plays the next start: the note is gone, so both counts must stay at 1.
    globals->app.ShowCrashNote();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(order.size(), 1u);
}

// A pipe at the crash note's name, where the crash could leave no note: while the crash file is
// on disk, the start says why and still makes its offer; the pipe stays as it was.
TEST_F(Startup, APipeAtTheCrashNoteSaysWhyAndTheCrashFileIsStillOffered)
{
    std::filesystem::create_directories(dir / "data");
    const std::filesystem::path note = dir / "data" / "quilvar_crash.ost.note";
    // Opening a pipe for reading blocks until a writer appears. With no writer here, a start that
    // simply opened the note would hang, so the pipe has to be recognised first.
    ASSERT_EQ(mkfifo(note.c_str(), 0600), 0);
    std::ofstream(dir / "data" / "quilvar_crash.ost", std::ios::binary) << "ostrel win99\n";
    ASSERT_TRUE(start());
    int offers = 0;
    frame().steps.recoverCrashFile = [&] { ++offers; };
    globals->app.ShowCrashNote();
    EXPECT_EQ(messages, std::vector<std::string> { note.string() + " is a pipe: the crash note is not read\n" });
    EXPECT_EQ(offers, 1);
    // A regular note is removed once shown, but the pipe must still be there afterwards.
    EXPECT_TRUE(std::filesystem::is_fifo(note));
}

} // namespace
} // namespace qv::test
