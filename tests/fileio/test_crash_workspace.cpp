// A run that crashes leaves the whole workspace in the crash file, and File > Open's prologue
// reads it back.

#include "core/diagnostics.h"
#include "tests/fileio/workspace_test_util.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {
namespace {

// The shell's answer to the crash handlers: the workspace writer.
class WritingHost : public HistoryHost {
public:
    // Only a Write() result of exactly 1 is reported as a written crash file.
    bool writeCrashWorkspace(const char* path) override { return WorkspaceFile(path).Write() == 1; }
};

TEST_F(WorkspaceTest, AChildThatCrashesWithArraysLeavesACrashFileReadBackWhole)
{
    const std::string crashFile = file("quilvar_crash.ost");
    // The child gets its own copy of the memory, so the host, data space and crash guard it sets
    // up below never reach the parent.
    const pid_t pid = fork();
    if (pid == 0) {
        static WritingHost writer;
        writer.lines = { "a=ramp(5)", "b=a*2" };
        setHost(&writer);
        setWorkspaceViews(nullptr);
        CDataSpace* own = new CDataSpace;
        own->InitReservedData();
        own->SetUniqueNames();
        setGlobalDataSpace(own);
        // The two arrays take 5 doubles of 8 bytes and 2 x 3 int16 samples of 2 bytes: 40 + 12 =
        // 52 bytes, the total that the recovery question names below.
        COstData* a = own->NewData(9, 5, 1, 1, 1, 1, 1, "a");
        COstData* b = own->NewData(1, 2, 3, 1, 1, 1, 1, "b");
        if (!a || !b)
            _exit(3);
        // The values -1, -0.75 up to 0 are exact in binary, so the parent can compare them with
        // EXPECT_EQ.
        for (int i = 0; i < 5; ++i)
            static_cast<double*>(a->GetBuffer())[i] = 0.25 * i - 1;
        for (int i = 0; i < 6; ++i)
            static_cast<std::int16_t*>(b->GetBuffer())[i] = static_cast<std::int16_t>(100 - 17 * i);
        b->SetSpacing(0.3f, 2, 1, 1, 1, 1);
        SetCrashFilePath(crashFile.c_str());
        static CCrashGuard guard;
        // The low address is normally unmapped, so the store faults; volatile keeps the compiler
        // from dropping it.
        volatile std::uintptr_t address = 64;
        *reinterpret_cast<volatile int*>(address) = 1;
        // Reached only if the store did not fault; the parent takes exit code 0 as a failure.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The child's exit code 3 for a failed setup gets past this check, but no crash file has been
    // written by then, so the next one stops the test.
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(crashFile));

    // One answer for each of the two questions the recovery is expected to ask.
    host.answers = { true, true };
    WorkspaceFile(crashFile).RecoverCrashFile();
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[0], "read crash file\n52 bytes in 2 data sets");
    EXPECT_TRUE(host.warnings.empty());
    ASSERT_EQ(space.GetCount(), 2);
    COstData* a = space.FindData("a");
    COstData* b = space.FindData("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetType(), 9);
    EXPECT_EQ(b->GetType(), 1);
    EXPECT_EQ(b->GetRes(0), 2u);
    EXPECT_EQ(b->GetRes(1), 3u);
    EXPECT_EQ(b->GetSpacingOf(0), 0.3f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<double*>(a->GetBuffer())[i], 0.25 * i - 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<std::int16_t*>(b->GetBuffer())[i], 100 - 17 * i) << i;
    EXPECT_EQ(host.history[0], "a=ramp(5)\r\n");
    EXPECT_EQ(host.history[1], "b=a*2\r\n");
    EXPECT_FALSE(std::filesystem::exists(crashFile));
}

} // namespace
} // namespace qv::test
