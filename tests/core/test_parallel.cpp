// The thread pool of the element loops: coverage of the split, reuse of its threads, its
// size, the crash path of its workers and results and error counts whatever the split.

#include "core/diagnostics.h"
#include "core/elementwise.h"
#include "core/ost_data.h"
#include "core/parallel.h"
#include "tests/core/engine_test_util.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qv::ParallelFor;
using qv::SetThreadCount;
using qv::ThreadCount;

// Restores the pool's size from the environment after a test that changed it.
struct PoolSize {
    explicit PoolSize(unsigned n) { SetThreadCount(n); }
    // Runs also when an ASSERT leaves the test early, so a size set for one case can't leak into
    // the next test.
    ~PoolSize() { SetThreadCount(0); }
};

// Each run counts the visits to every index and records the pieces, then checks both. Since a
// piece starts at a multiple of 64 and ends where the next one starts, grain 3000 means pieces of
// at least 3008 (47 * 64) indices, the last one excepted.
TEST(ParallelFor, EveryIndexOnceInAlignedPiecesOfAtLeastTheGrain)
{
    struct Case {
        std::uint64_t count, grain;
    };
    const Case cases[] = { { 1, 1 }, { 63, 1 }, { 64, 1 }, { 1000, 1 }, { 100000, 1000 },
        { 100001, 7 }, { 5, 0 }, { 1 << 20, std::uint64_t(1) << 18 }, { 777777, 3000 } };
    for (unsigned threads : { 1u, 2u, 3u, 8u }) {
        PoolSize size(threads);
        EXPECT_EQ(ThreadCount(), threads);
        for (const Case& c : cases) {
            // The counters start at zero and are atomic, so an index handed out twice at the same
            // moment shows as 2 instead of being lost in a race.
            std::vector<std::atomic<int>> hits(c.count);
            std::mutex lock;
            std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
            ParallelFor(c.count, c.grain, [&](std::uint64_t b, std::uint64_t e) {
                for (std::uint64_t i = b; i < e; ++i)
                    ++hits[i];
                // Pieces end on several threads at once; the vector, unlike the atomic counters,
                // needs the lock.
                std::lock_guard<std::mutex> hold(lock);
                pieces.emplace_back(b, e);
            });
            const std::string what = std::to_string(threads) + " threads, count "
                + std::to_string(c.count) + ", grain " + std::to_string(c.grain);
            for (std::uint64_t i = 0; i < c.count; ++i)
                ASSERT_EQ(hits[i].load(), 1) << what << " at " << i;
            for (const auto& [b, e] : pieces) {
                EXPECT_EQ(b % 64, 0u) << what;
                // The last piece takes what is left and may be shorter than the grain: 100001 ends
                // 33 past a multiple of 64.
                if (e != c.count) {
                    EXPECT_GE(e - b, c.grain) << what;
                }
            }
            // A split is demanded only where two full grains fit. Count 100000 with grain 1000
            // must split; 63 and 64 are too short to, and grain 0 promises nothing.
            if (c.grain && c.count >= 2 * c.grain && c.count > 128 && threads > 1) {
                EXPECT_GT(pieces.size(), 1u) << what;
            }
        }
    }
}

// With 50 loops of up to 64 pieces each, a pool that started new threads for every call would show
// more than four thread ids.
TEST(ParallelFor, ThreadsAreStartedOnceAndNestedLoopsStayOnTheirThread)
{
    PoolSize size(4);
    std::mutex lock;
    std::set<std::thread::id> seen;
    for (int call = 0; call < 50; ++call)
        ParallelFor(4096, 64, [&](std::uint64_t, std::uint64_t) {
            const auto outer = std::this_thread::get_id();
            ParallelFor(4096, 64, [&](std::uint64_t, std::uint64_t) {
                EXPECT_EQ(std::this_thread::get_id(), outer);
            });
            // Taken only after the nested loop has returned, so the lock is not held while other
            // pieces could be waited for.
            std::lock_guard<std::mutex> hold(lock);
            seen.insert(outer);
        });
    EXPECT_LE(seen.size(), 4u);
}

// Loops started by several threads at once share the pool or run on their own thread.
TEST(ParallelFor, LoopsFromSeveralThreadsAtOnceEachCoverTheirRange)
{
    // Two extra threads and the test's own thread compete for a pool of three.
    PoolSize size(3);
    std::atomic<int> wrong { 0 };
    auto caller = [&](std::uint64_t count) {
        for (int call = 0; call < 200; ++call) {
            std::vector<std::atomic<int>> hits(count);
            // The pieces write to a vector local to this call, so the loop may return only when
            // its last piece is done.
            ParallelFor(count, 64, [&](std::uint64_t b, std::uint64_t e) {
                for (std::uint64_t i = b; i < e; ++i)
                    ++hits[i];
            });
            // Adds 1 for each index missed or run twice; the total is judged once, after both
            // threads have joined.
            for (auto& h : hits)
                wrong += h.load() != 1;
        }
    };
    std::thread a(caller, 5000), b(caller, 7777);
    caller(3000);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ParallelFor, APieceThatThrowsReachesTheCallerAfterEveryPiece)
{
    PoolSize size(4);
    std::atomic<std::uint64_t> ran { 0 };
    EXPECT_THROW(ParallelFor(64 * 64, 64,
                     [&](std::uint64_t b, std::uint64_t e) {
                         ran += e - b;
                         // Exactly one piece holds index 320 however the range is cut. It adds its
                         // length before it throws, so the full 4096 below proves that no piece
                         // was skipped because of the failure.
                         if (b <= 320 && 320 < e)
                             throw "piece failed";
                     }),
        const char*);
    EXPECT_EQ(ran.load(), 64u * 64u);
    // The pool goes on working.
    std::atomic<std::uint64_t> sum { 0 };
    ParallelFor(1000, 10, [&](std::uint64_t b, std::uint64_t e) { sum += e - b; });
    EXPECT_EQ(sum.load(), 1000u);
}

TEST(ParallelFor, SizeComesFromQvThreadsWhenItIsAWholeNumberInRange)
{
    const char* old = std::getenv("QV_THREADS");
    // Copied because setenv may replace the string that getenv's pointer refers to. Later the
    // pointer is only tested for null, to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    // Counts the processors this process may run on, which can be fewer than the machine has.
    const unsigned machine = unsigned(CPU_COUNT(&set));
    struct Case {
        const char* value;
        unsigned want;
    };
    const Case cases[] = { { "3", 3 }, { "1", 1 }, { "0", machine }, { "-2", machine },
        { "abc", machine }, { "5x", machine }, { "", machine }, { "257", machine } };
    for (const Case& c : cases) {
        setenv("QV_THREADS", c.value, 1);
        // Zero makes the pool read the variable again; without this call the new value would go
        // unnoticed.
        SetThreadCount(0);
        EXPECT_EQ(ThreadCount(), c.want) << '"' << c.value << '"';
    }
    if (old)
        setenv("QV_THREADS", saved.c_str(), 1);
    else
        unsetenv("QV_THREADS");
    SetThreadCount(0);
}

// The flags a math loop raises count once per kind and loop call, however many threads ran it.
TEST(ParallelFor, MathErrorsAndValuesDoNotDependOnTheThreads)
{
    const std::uint64_t n = std::uint64_t(1) << 20;
    COstData a, d;
    a.SetTypeRes(qv::kTypeR4, n, 1, 1, 1, 1, 1);
    d.SetTypeRes(qv::kTypeR4, n, 1, 1, 1, 1, 1);
    ASSERT_TRUE(a.Allocate() && d.Allocate());
    auto* x = static_cast<float*>(a.GetBuffer());
    // Every input is negative, from -1 down to about -370.6, so each of the 2^20 logarithms is a
    // domain error, yet the count expected below is 1.
    for (std::uint64_t i = 0; i < n; ++i)
        x[i] = -1.0f - float(i % 1000) * 0.37f;
    std::vector<char> first;
    for (unsigned threads : { 1u, 2u, 8u }) {
        PoolSize size(threads);
        // Clears the counts of the previous pass, or the 1 expected here would grow with each
        // thread count.
        qv::ResetMathErrors();
        UnaryLoop loop = SetupLog(d, a, 4, 4);
        char* pd = static_cast<char*>(d.GetBuffer());
        char* ps = static_cast<char*>(a.GetBuffer());
        loop(&pd, &ps, n);
        const qv::MathErrorCounts c = qv::GetMathErrors();
        EXPECT_EQ(c.domain, 1) << threads << " threads";
        EXPECT_EQ(c.singularity + c.overflow + c.underflow, 0) << threads << " threads";
        EXPECT_TRUE(std::isnan(static_cast<float*>(d.GetBuffer())[n - 1]));

        for (std::uint64_t i = 0; i < n; ++i)
            x[i] = float(i) * 0.001f - 500.0f;
        loop = SetupSin(d, a, 4, 4);
        // Both pointers are set afresh because the loop gets their addresses and may have moved
        // them.
        pd = static_cast<char*>(d.GetBuffer());
        ps = static_cast<char*>(a.GetBuffer());
        loop(&pd, &ps, n);
        const char* out = static_cast<const char*>(d.GetBuffer());
        // The one-thread pass comes first and becomes the reference; later passes must match it
        // bit for bit, not within a tolerance.
        if (first.empty())
            first.assign(out, out + 4 * n);
        else
            EXPECT_EQ(std::memcmp(first.data(), out, 4 * n), 0) << threads << " threads";
        // The sine inputs overwrote the negative ones, which the next pass needs for its
        // logarithm.
        for (std::uint64_t i = 0; i < n; ++i)
            x[i] = -1.0f - float(i % 1000) * 0.37f;
    }
    qv::ResetMathErrors();
}

// Volatile, so the compiler can't assume the exit below is never taken and must keep the recursion
// as written.
volatile int gNeverTrue = 0;

// Uses at least 512 bytes of stack per level, so 8 MiB would last fewer than 16384 levels. The
// addition after the inner call and the volatile frame keep the compiler from turning the
// recursion into a loop.
[[gnu::noinline]] int recurseWithoutEnd(int depth)
{
    volatile char frame[512];
    frame[depth % 512] = char(depth);
    if (gNeverTrue)
        return frame[0];
    return recurseWithoutEnd(depth + 1) + frame[(depth + 1) % 512];
}

// A stack overflow in a worker of the pool is handled on the worker's own signal stack: the
// crash file is written and the process ends by the fault.
TEST(ParallelFor, AStackOverflowInAWorkerStillWritesTheCrashFile)
{
    qv::test::TempDir dir;
    const std::filesystem::path crashFile = dir / "quilvar_crash.ost";
    const pid_t pid = fork();
    if (pid == 0) {
        qv::test::RecordingHost host;
        qv::setHost(&host);
        qv::SetCrashFilePath(crashFile.c_str());
        qv::ResetCrashCount();
        // Static, so the guard stays in place until the process ends; it is set up before the pool
        // gets its size.
        static CCrashGuard guard;
        SetThreadCount(4);
        const auto caller = std::this_thread::get_id();
        // There are up to 16 pieces for four threads, so work remains for the others while the
        // caller sleeps on its own.
        ParallelFor(16 * 64, 64, [&](std::uint64_t, std::uint64_t) {
            // The caller waits on its piece (a worker's fault ends the process long before
            // a minute, however busy the machine) so the overflow happens in a worker.
            if (std::this_thread::get_id() == caller)
                std::this_thread::sleep_for(std::chrono::seconds(60));
            else
                recurseWithoutEnd(0);
        });
        // Reached only when no fault ended the child. The parent takes status 0 as failure, and
        // _exit keeps the child from running the test program's own exit work.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(crashFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "crash workspace\n");
}

} // namespace
