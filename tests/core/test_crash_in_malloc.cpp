// A fault inside the allocator must not hang the crash path: the process ends by the fault
// within a bounded time, and the crash file is written whenever the allocator was free.
//
// This program brings its own malloc (in front of the C library's), with a lock standing for
// the allocator's own and a size that faults inside it. A sanitizer brings its allocator
// instead; there the test is skipped.

#include "core/diagnostics.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_OWN_MALLOC 0
#endif
#endif
#ifndef QV_OWN_MALLOC
#define QV_OWN_MALLOC 1
#endif

namespace {

pthread_mutex_t gAllocatorLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> gLockInUse { false };
std::atomic<std::size_t> gFaultSize { 0 };
std::atomic<bool> gFaultHoldingLock { false };
constexpr std::size_t kFaultingSize = 987654321;

} // namespace

#if QV_OWN_MALLOC
extern "C" void* __libc_malloc(std::size_t size);

extern "C" void* malloc(std::size_t size)
{
    if (size != 0 && size == gFaultSize.load(std::memory_order_relaxed)) {
        if (gFaultHoldingLock.load(std::memory_order_relaxed))
            pthread_mutex_lock(&gAllocatorLock);
        volatile std::uintptr_t address = 64;
        *reinterpret_cast<volatile int*>(address) = 1;
    }
    if (!gLockInUse.load(std::memory_order_relaxed))
        return __libc_malloc(size);
    pthread_mutex_lock(&gAllocatorLock);
    void* p = __libc_malloc(size);
    pthread_mutex_unlock(&gAllocatorLock);
    return p;
}
#endif

namespace {

std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CrashInMalloc, TheProcessEndsInBoundedTimeAndSavesWhenTheAllocatorWasFree)
{
    if (!QV_OWN_MALLOC)
        GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
    const struct {
        const char* name;
        bool otherThreadHoldsAllocator;
        bool faultHoldsAllocator;
        bool saved;
    } cases[] = {
        { "allocator free", false, false, true },
        { "another thread holds the allocator", true, false, false },
        { "the faulting thread holds the allocator", false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::TempDir dir;
        const std::filesystem::path crashFile = dir / "quilvar_crash.ost";
        const pid_t pid = fork();
        if (pid == 0) {
            static qv::test::RecordingHost host;
            qv::setHost(&host);
            qv::SetCrashFilePath(crashFile.c_str());
            qv::ResetCrashCount();
            static CCrashGuard guard;
            gLockInUse = true;
            // Both threads first (making a thread allocates), then the lock, then the fault.
            std::atomic<int> stage { 0 };
            std::atomic<bool> held { false };
            const bool otherHolds = c.otherThreadHoldsAllocator;
            std::thread([&stage, &held, otherHolds] {
                while (stage < 1)
                    std::this_thread::yield();
                if (otherHolds)
                    pthread_mutex_lock(&gAllocatorLock);
                held = true;
                for (;;)
                    pause();
            }).detach();
            std::thread worker([&stage] {
                while (stage < 2)
                    std::this_thread::yield();
                void* (*volatile allocate)(std::size_t) = std::malloc;
                std::free(allocate(kFaultingSize));
            });
            gFaultHoldingLock = c.faultHoldsAllocator;
            gFaultSize = kFaultingSize;
            stage = 1;
            while (!held)
                std::this_thread::yield();
            stage = 2;
            worker.join();
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        // The bound: the crash path may wait on nothing for long.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        pid_t done = 0;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the crashed process did not end within 20 s";
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        EXPECT_FALSE(std::filesystem::exists(crashFile.string() + ".tmp"));
        if (c.saved)
            EXPECT_EQ(readText(crashFile), "crash workspace\n");
        else
            EXPECT_FALSE(std::filesystem::exists(crashFile));
        EXPECT_EQ(readText(crashFile.string() + ".note"),
            c.saved ? "quilvar is crashing.\nworkspace saved in backup crash file\n"
                    : "quilvar is crashing.\nworkspace could not be saved in backup crash file\n");
    }
}

} // namespace
