/*
 * Checks that text sent through qv::host() goes to the host installed at that moment, and that the
 * quiet one drops it. RecordingHostScope and ScopedHost install a host while they live and put the
 * earlier one back when they end, so the calls under test name no host. The last case runs a
 * Python process instead.
 */
#include "core/host.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

namespace {

TEST(Host, QuietHostDropsLinesAndAnswersNo)
{
    qv::host().historyText("dropped\r\n");
    qv::host().warning("nobody sees this");
    EXPECT_FALSE(qv::host().askYesNo("Exit?"));
}

TEST(Host, RecordingHostKeepsEveryChannel)
{
    qv::test::RecordingHostScope rec;
    qv::host().historyText("first\r\n");
    qv::host().historyText("second\r\n");
    qv::host().statusText("busy");
    qv::host().undoText("append");
    qv::host().warning("file create failed");
    qv::host().updateViews();

    EXPECT_EQ(rec->historyLog(), "first\r\nsecond\r\n");
    EXPECT_TRUE(rec->historyContains("second"));
    EXPECT_FALSE(rec->historyContains("third"));
    EXPECT_EQ(rec->status, std::vector<std::string> { "busy" });
    EXPECT_EQ(rec->undo, std::vector<std::string> { "append" });
    EXPECT_EQ(rec->warnings, std::vector<std::string> { "file create failed" });
    EXPECT_EQ(rec->viewUpdates, 1);
}

TEST(Host, QuestionsAreAnsweredFromTheQueueThenByDefault)
{
    qv::test::RecordingHostScope rec;
    // Queued answers are used in order, then defaultAnswer takes over: a gets true, b false, and c
    // true with the queue empty.
    rec->answers = { true, false };
    rec->defaultAnswer = true;
    EXPECT_TRUE(qv::host().askYesNo("a"));
    EXPECT_FALSE(qv::host().askYesNo("b"));
    EXPECT_TRUE(qv::host().askYesNo("c"));
    EXPECT_EQ(rec->questions, (std::vector<std::string> { "a", "b", "c" }));
}

TEST(Host, ScopesNestAndRestore)
{
    qv::test::RecordingHost outer;
    {
        qv::ScopedHost o(outer);
        {
            qv::test::RecordingHostScope inner;
            qv::host().historyText("inner");
            EXPECT_EQ(inner->history.size(), 1u);
        }
        qv::host().historyText("outer");
    }
    // Both scopes have ended here, so this line must reach neither recorder and outer keeps its
    // single entry.
    qv::host().historyText("quiet");
    EXPECT_EQ(outer.history, std::vector<std::string> { "outer" });
}

TEST(Peer, PythonRunsWithoutAShellAndReportsItsExitCode)
{
    // A shell would split the argument at the semicolon; here it arrives as one sys.argv entry.
    auto r = qv::test::runPython("import sys; print(sys.argv[1]); sys.exit(3)", { "a b; echo no" });
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "a b; echo no\n");
}

} // namespace
