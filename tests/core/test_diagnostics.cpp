#include "core/diagnostics.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"
#include "tests/support/special_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DiagnosticsTest : public ::testing::Test {
protected:
    qv::test::TempDir dir;
    std::filesystem::path crashFile = dir / "quilvar_crash.ost";
    qv::test::RecordingHostScope rec;

    void SetUp() override
    {
        qv::SetCrashFilePath(crashFile.c_str());
        qv::ResetCrashCount();
        g_InitBitmap = -1;
    }
    void TearDown() override
    {
        qv::SetCrashFilePath("");
        qv::ResetCrashCount();
    }
};

int guardedB()
{
    return qv::Guarded("Inner::B", 0, [] { return 2; });
}

int guardedA()
{
    return qv::Guarded("Outer::A", -1, [] {
        guardedB();
        throw "boom";
        return 1;
    });
}

TEST_F(DiagnosticsTest, ReportNamesTheLastGuardedMethodEntered)
{
    rec->answers = { false };
    EXPECT_EQ(guardedA(), -1);
    ASSERT_EQ(rec->questions.size(), 1u);
    EXPECT_EQ(rec->questions[0],
        "quilvar is FLAKY; last action incomplete.\nlast known location:\n\tInner::B\nsave "
        "workspace in backup crash file?\n\ng_InitBitmap -1");
    EXPECT_STREQ(qv::LastLocation(), "Inner::B");
    // No: nothing is saved and no further message.
    EXPECT_TRUE(rec->workspaceWrites.empty());
    EXPECT_TRUE(rec->warnings.empty());
    EXPECT_FALSE(std::filesystem::exists(crashFile));
}

TEST_F(DiagnosticsTest, YesSavesTheCrashFileThroughATemporaryName)
{
    rec->answers = { true };
    g_InitBitmap = 9;
    qv::Guarded("CView2d::OnZoomIn", [] { throw 7; });
    EXPECT_NE(rec->questions.at(0).find("g_InitBitmap 9"), std::string::npos);
    ASSERT_EQ(rec->workspaceWrites.size(), 1u);
    EXPECT_EQ(rec->workspaceWrites[0], crashFile.string() + ".tmp");
    EXPECT_EQ(readText(crashFile), "crash workspace\n");
    EXPECT_FALSE(std::filesystem::exists(crashFile.string() + ".tmp"));
    EXPECT_EQ(rec->warnings, std::vector<std::string> { "save complete" });
}

TEST_F(DiagnosticsTest, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    std::ofstream(crashFile) << "old";
    rec->answers = { true };
    rec->workspaceWriteFails = true;
    qv::Guarded("X::Y", [] { throw std::runtime_error("x"); });
    EXPECT_EQ(rec->warnings, (std::vector<std::string> { "file create failed", "save failed" }));
    EXPECT_EQ(readText(crashFile), "old");
}

TEST_F(DiagnosticsTest, LongLocationsAreCutAndTheReportStaysBounded)
{
    std::string longText(2000, 'L');
    SetLastLocation(longText.c_str());
    EXPECT_EQ(std::string(qv::LastLocation()).size(), 519u);
    rec->answers = { false };
    ReportFlaky(qv::LastLocation());
    EXPECT_LE(rec->questions.at(0).size(), 507u);
}

void returningTerminate() { }

// The crash filter saves in a child process (it may hang on a lock the crash left held) and
// leaves its message in the crash note for the next start instead of showing a box.
TEST_F(DiagnosticsTest, CrashFilterSavesOnceAndLeavesItsMessageForTheNextStart)
{
    std::terminate_handler before = std::set_terminate(returningTerminate);
    {
        CCrashGuard guard;
        EXPECT_STREQ(qv::LastLocation(), "");
        CrashInfo info; // std::terminate's form: passes on to the previous terminate handler
        EXPECT_EQ(CrashFilter(&info), 0);
        EXPECT_EQ(readText(crashFile), "crash workspace\n");
        std::filesystem::remove(crashFile);
        EXPECT_EQ(CrashFilter(&info), 0);
        EXPECT_EQ(qv::CrashCount(), 2);
        EXPECT_FALSE(std::filesystem::exists(crashFile)); // saved once only
        EXPECT_TRUE(rec->warnings.empty());
        EXPECT_EQ(qv::CrashNotePath(), crashFile.string() + ".note");
        std::string note;
        ASSERT_TRUE(qv::TakeCrashNote(note));
        EXPECT_EQ(note, "quilvar is crashing.\nworkspace saved in backup crash file\n");
        EXPECT_FALSE(qv::TakeCrashNote(note));
    }
    EXPECT_EQ(std::get_terminate(), returningTerminate);
    std::set_terminate(before);
}

TEST_F(DiagnosticsTest, CrashFilterDoesNotClaimAFailedSave)
{
    std::terminate_handler before = std::set_terminate(returningTerminate);
    {
        CCrashGuard guard;
        rec->workspaceWriteFails = true;
        CrashInfo info;
        CrashFilter(&info);
        std::string note;
        ASSERT_TRUE(qv::TakeCrashNote(note));
        EXPECT_EQ(note, "quilvar is crashing.\nworkspace could not be saved in backup crash file\n");
        EXPECT_FALSE(std::filesystem::exists(crashFile));
        EXPECT_FALSE(std::filesystem::exists(crashFile.string() + ".tmp"));
    }
    std::set_terminate(before);
}

void throwUncaught()
{
    throw std::runtime_error("nobody catches this");
}
void callWithoutExceptions(void (*f)()) noexcept
{
    f();
}

// Runs body in a child process with a crash guard, a recording host and the crash file set;
// answers the child's wait status.
template <class F> int crashInChild(const std::filesystem::path& crashFile, F body)
{
    pid_t pid = fork();
    if (pid == 0) {
        qv::test::RecordingHost host;
        qv::setHost(&host);
        qv::SetCrashFilePath(crashFile.c_str());
        qv::ResetCrashCount();
        static CCrashGuard guard;
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(DiagnosticsTest, ASegmentationFaultInAChildLeavesAReadableCrashFile)
{
    int status = crashInChild(crashFile, [] {
        // An unmapped address that is not null (a null store would be stopped earlier by the
        // undefined-behaviour sanitizer).
        volatile std::uintptr_t address = 64;
        *reinterpret_cast<volatile int*>(address) = 1;
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readText(crashFile), "crash workspace\n");
    EXPECT_FALSE(std::filesystem::exists(crashFile.string() + ".tmp"));
}

// A pipe, a device or a kernel file at the crash note's name is refused by what the crash
// opened: the crash still saves its workspace and ends by its own signal at once (a pipe
// opened as the note would hold it until the watchdog's SIGALRM), nothing is written into
// the special file, and the next start is told why and so still offers the crash file.
TEST_F(DiagnosticsTest, ACrashNoteAtASpecialFileIsRefusedAndTheCrashFileStillOffered)
{
    const std::vector<qv::test::SpecialFile> specials = qv::test::MakeSpecialFiles(dir.path(), ".note");
    ASSERT_EQ(specials.size(), 3u);
    for (const qv::test::SpecialFile& special : specials) {
        SCOPED_TRACE(special.path);
        const std::string crash = special.path.substr(0, special.path.size() - 5);
        const int status = crashInChild(crash, [] {
            volatile std::uintptr_t address = 64;
            *reinterpret_cast<volatile int*>(address) = 1;
        });
        // By the fault (as the sanitizer build ends one, too), not by the watchdog's SIGALRM.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM);
        EXPECT_EQ(readText(crash), "crash workspace\n");
        qv::SetCrashFilePath(crash.c_str());
        std::string note;
        ASSERT_TRUE(qv::TakeCrashNote(note));
        EXPECT_EQ(note, special.path + " is " + special.kind + ": the crash note is not read\n");
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(special.path)));
        // Without the crash file there is nothing to offer.
        std::filesystem::remove(crash);
        EXPECT_FALSE(qv::TakeCrashNote(note));
    }
    struct stat st { };
    ASSERT_EQ(stat(specials[0].path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DiagnosticsTest, AnUncaughtExceptionInAChildSavesOnceAndEndsByAbort)
{
    std::filesystem::path marker = dir / "writes";
    int status = crashInChild(crashFile, [&] {
        // Count the writes in a file the parent can read: the terminate handler and then
        // SIGABRT both reach the filter, only the first may save.
        struct Counting : qv::test::RecordingHost {
            std::string markerPath;
            bool writeCrashWorkspace(const char* path) override
            {
                std::ofstream(markerPath, std::ios::app) << "w";
                return RecordingHost::writeCrashWorkspace(path);
            }
        };
        static Counting counting;
        counting.markerPath = marker.string();
        qv::setHost(&counting);
        callWithoutExceptions(throwUncaught);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(readText(marker), "w");
    EXPECT_EQ(readText(crashFile), "crash workspace\n");
}

// A library's exit() before the program's own end (Qt's when the display connection breaks)
// saves the workspace and says so in the note, and ends the process with code 1 before the
// static objects go; an exit after the planned end is a plain one.
TEST_F(DiagnosticsTest, AnExitBeforeThePlannedEndSavesTheWorkspaceAndEndsThere)
{
    struct Case {
        bool planned;
        int code;
        const char* note; // "" when none is left
    };
    const Case cases[] = {
        { false, 1,
            "quilvar was ended from outside (its display may have gone).\n"
            "workspace saved in backup crash file\n" },
        { true, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planned ? "planned" : "unplanned");
        std::filesystem::remove(crashFile);
        const int status = crashInChild(crashFile, [&] {
            qv::GuardTheEnd();
            if (c.planned)
                qv::MarkPlannedEnd();
            // The code the library gives is not the one the process ends with unplanned.
            std::exit(0);
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        std::string note;
        EXPECT_EQ(qv::TakeCrashNote(note), *c.note != 0);
        EXPECT_EQ(note, c.note);
        EXPECT_EQ(std::filesystem::exists(crashFile), !c.planned);
        if (!c.planned) {
            EXPECT_EQ(readText(crashFile), "crash workspace\n");
        }
    }
}

} // namespace
