// Progress reporting with a controlled clock, the run context and the stopwatch.

#include "mrelib/alloc.h"
#include "mrelib/progress.h"
#include "tests/mrelib/memory_host.h"

#include <gtest/gtest.h>

namespace {

double g_ms = 0.0;
int g_clockReads = 0;
double fakeClock()
{
    ++g_clockReads;
    return g_ms;
}

class Progress : public ::testing::Test {
protected:
    Progress()
    {
        g_ms = 1000.0;
        g_clockReads = 0;
        qv::stopwatch_set_clock(&fakeClock);
        qv::progress_reset();
    }
    ~Progress() override
    {
        qv::progress_reset();
        qv::stopwatch_set_clock(nullptr);
        mem_free_all(1);
    }
    static void at(double seconds) { g_ms = 1000.0 + seconds * 1000.0; }
    qv::test::MemoryHostScope host;
};

TEST_F(Progress, OtherIndicesDoNothing)
{
    show_progress(5, 1, 2, 0, 1, 0, 1);
    show_progress(-2, 1, 2, 0, 1, 0, 1);
    EXPECT_EQ(g_clockReads, 0);
    EXPECT_TRUE(host->statusCalls.empty());
}

TEST_F(Progress, SinglePassShowsPercentagesWithoutEstimate)
{
    show_progress(-1, 0, 0, 0, 1, 0, 1);
    show_progress(0, 0, 0, 0, 1, 0, 1);
    show_progress(1, 0, 10, 0, 1, 0, 1);
    EXPECT_EQ(host->status, " LFE:  0%    ");
    at(1.0);
    show_progress(1, 5, 10, 0, 1, 0, 1);
    EXPECT_EQ(host->status, " LFE: 50%    ");
    // Closer than 0.1 s: stored, not shown; the next slower call shows it.
    at(1.05);
    show_progress(1, 6, 10, 0, 1, 0, 1);
    EXPECT_EQ(host->status, " LFE: 50%    ");
    at(1.2);
    show_progress(1, 3, 4, 0, 1, 0, 1);
    EXPECT_EQ(host->status, " LFE: 75%    ");
    // A second estimator joins the line in index order.
    show_progress(4, 0, 4, 0, 1, 0, 1);
    at(1.4);
    show_progress(1, 10, 10, 0, 1, 0, 1);
    EXPECT_EQ(host->status, " LFE: 100%    DI:  0%    ");
    EXPECT_EQ(host->status.find("remaining"), std::string::npos);
    // The labels are kept blocks; the first pass of the next run frees them.
    EXPECT_EQ(qv::mem_table_count(), 2);
    show_progress(-1, 0, 0, 0, 1, 0, 1);
    EXPECT_EQ(qv::mem_table_count(), 0);
    EXPECT_EQ(host->status, "");
}

TEST_F(Progress, SecondPassEstimatesTheRemainingTime)
{
    // Pass 1 of 2 takes 124 s; no estimate on the first pass.
    show_progress(-1, 0, 0, 0, 1, 0, 2);
    show_progress(0, 0, 0, 0, 1, 0, 2);
    show_progress(1, 0, 10, 0, 1, 0, 2);
    at(124.0);
    show_progress(1, 10, 10, 0, 1, 0, 2);
    EXPECT_EQ(host->status, " LFE: 50%    ");
    // Pass 2: the order is fixed (steps inside a component) and the estimate is
    // (2 - 1) * 124 + 1 = 125 s.
    show_progress(-1, 0, 0, 0, 1, 1, 2);
    show_progress(0, 0, 0, 0, 1, 1, 2);
    show_progress(1, 0, 10, 0, 1, 1, 2);
    EXPECT_EQ(host->status, " LFE: 50%    \n Estimated time remaining:  2 min  5 sec  ");
    EXPECT_EQ(host->statusCalls.back(), "5 sec  ");
}

TEST_F(Progress, RunContextAndStopwatch)
{
    EXPECT_EQ(run_context(0, 1, 3, 2, 4), -1);
    EXPECT_EQ(run_context(5), 12);
    EXPECT_EQ(run_context(1), 1);
    EXPECT_EQ(run_context(4), 4);
    EXPECT_EQ(run_context(6), -1);
    EXPECT_EQ(stopwatch(0), 0.0);
    g_ms += 1500.0;
    EXPECT_DOUBLE_EQ(stopwatch(1), 1.5);
    progress_dot();
    EXPECT_EQ(host->statusCalls.back(), ".");
    char* text = nullptr;
    concat_kept(&text, "ab", "cd");
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(qv::mem_table_entry(0)->keep, 1);
    EXPECT_EQ(mem_free_all(0), 0);
    EXPECT_EQ(mem_free(&text, 1), 1);
}

} // namespace
