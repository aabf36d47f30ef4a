// The readers' child process: what a child wrote before it ended is still read, however soon
// after writing it ended, and only a read past those bytes reports how it ended.

#include "fileio/formats/child_process.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace qv::test {
namespace {

// True once the child has ended and waits to be reaped (its bytes are in the pipe by then).
bool EndedUnreaped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

void AwaitEnd(const ChildProcess& child)
{
    for (int i = 0; i < 3000 && !EndedUnreaped(child.Pid()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(EndedUnreaped(child.Pid()));
}

std::string ErrorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const ChildProcessError& e) {
        return e.what();
    }
    return "no error";
}

// A child that writes "abcd" and ends at once, on a signal or with a code; the parent looks
// only after it has ended.
TEST(ChildProcess, BytesWrittenBeforeTheEndAreReadThenTheEndIsReported)
{
    struct Case {
        const char* end; // the shell's last command
        const char* endText;
    };
    const Case cases[] = {
        { "kill -SEGV $$", "signal 11 (Segmentation fault)" },
        { "exit 3", "exit code 3" },
    };
    RecordingHostScope host;
    const ChildWaitLimits limits { 10, 100 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        for (const bool waitFirst : { false, true }) {
            ChildProcess child;
            child.Start("/bin/sh", { "-c", std::string("printf abcd; ") + c.end });
            AwaitEnd(child);
            if (waitFirst) {
                EXPECT_EQ(ErrorOf([&] { child.WaitForData(4, limits); }), "no error");
            }
            char got[5] = {};
            EXPECT_EQ(ErrorOf([&] { child.ReadExactly(got, 4, "read error", limits); }),
                "no error");
            EXPECT_STREQ(got, "abcd");
            EXPECT_EQ(ErrorOf([&] { child.WaitForData(1, limits); }), "reader error exit");
            EXPECT_EQ(ErrorOf([&] { child.ReadExactly(got, 1, "read error", limits); }),
                "reader error exit");
            EXPECT_EQ(child.EndText(), c.endText);
            child.Stop(nullptr, 0);
        }
    }
}

} // namespace
} // namespace qv::test
