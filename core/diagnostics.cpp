#include "core/diagnostics.h"

#include "core/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

int g_InitBitmap = -1;

namespace {

char g_location[qv::kLocationBytes] = {};
char g_crashPath[4096] = {};
std::atomic<int> g_crashCount { 0 };
// The thread that is saving the crash workspace (0: none). A crash of another thread meanwhile
// (loop workers can fault together) waits for the save before it ends the process.
std::atomic<unsigned long> g_savingThread { 0 };
std::atomic<bool> g_saveDone { false };

constexpr int kSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGABRT };
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

bool g_guardInstalled = false;
std::terminate_handler g_previousTerminate = nullptr;
struct sigaction g_previousActions[kSignalCount];
stack_t g_previousStack;
bool g_stackInstalled = false;
alignas(64) char g_alternateStack[256 * 1024];

void copyBounded(char* field, std::size_t size, const char* text)
{
    if (!text)
        text = "";
    std::size_t n = std::strlen(text);
    if (n >= size)
        n = size - 1;
    std::memcpy(field, text, n);
    field[n] = 0;
}

int signalSlot(int signal)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            return i;
    return -1;
}

void onSignal(int signal, siginfo_t* info, void* context)
{
    CrashInfo crash { signal, info, context };
    CrashFilter(&crash);
}

[[noreturn]] void onTerminate()
{
    CrashInfo crash {};
    CrashFilter(&crash);
    std::abort();
}

// Passes a signal on to the handler that was installed before the guard; a default or
// ignored disposition becomes the default action, so the process ends by the signal.
void passOnSignal(const CrashInfo& crash)
{
    int slot = signalSlot(crash.signal);
    if (slot < 0 || !g_guardInstalled)
        return;
    const struct sigaction& previous = g_previousActions[slot];
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(crash.signal, crash.info, crash.context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL
        && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(crash.signal);
        return;
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(crash.signal, &fallback, nullptr);
    // Blocked while this handler runs: delivered with the default action on return (a fault
    // re-executes its instruction and ends the same way).
    raise(crash.signal);
}

} // namespace

void SetLastLocation(const char* text)
{
    copyBounded(g_location, sizeof g_location, text);
}

void ReportFlaky(const char* location)
{
    try {
        char text[508];
        std::snprintf(text, sizeof text,
            "%s is FLAKY; last action incomplete.\nlast known location:\n\t%s\nsave workspace in "
            "backup crash file?\n\ng_InitBitmap %d",
            qv::kProgramShortName, location ? location : "", g_InitBitmap);
        if (qv::host().askYesNo(text)) {
            bool saved = qv::SaveCrashWorkspace();
            qv::host().warning(saved ? "save complete" : "save failed");
        }
    } catch (...) {
        // The report must never throw out of a handler.
    }
}

int CrashFilter(const CrashInfo* info)
{
    const int calls = g_crashCount.fetch_add(1);
    const auto self = static_cast<unsigned long>(pthread_self());
    if (calls == 0) {
        g_savingThread.store(self);
        try {
            bool saved = qv::SaveCrashWorkspace();
            char text[160];
            std::snprintf(text, sizeof text,
                saved ? "%s is crashing.\nworkspace saved in backup crash file\n"
                      : "%s is crashing.\nworkspace could not be saved in backup crash file\n",
                qv::kProgramShortName);
            qv::host().warning(text);
        } catch (...) {
        }
        g_saveDone.store(true);
    } else {
        // A second crash while another thread saves: wait until the save is done (at most a
        // minute). A crash inside the save itself passes on at once.
        const timespec pause = { 0, 10 * 1000 * 1000 };
        for (int i = 0; i < 6000; ++i) {
            if (g_saveDone.load() || g_savingThread.load() == self)
                break;
            nanosleep(&pause, nullptr);
        }
    }
    if (info && info->signal != 0)
        passOnSignal(*info);
    else if (g_guardInstalled && g_previousTerminate)
        g_previousTerminate();
    return 0;
}

CCrashGuard::CCrashGuard()
{
    g_location[0] = 0;
    if (g_guardInstalled)
        return;
    stack_t stack = {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    g_stackInstalled = sigaltstack(&stack, &g_previousStack) == 0;

    struct sigaction action = {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &g_previousActions[i]);
    g_previousTerminate = std::set_terminate(onTerminate);
    g_guardInstalled = true;
}

CCrashGuard::~CCrashGuard()
{
    if (!g_guardInstalled)
        return;
    std::set_terminate(g_previousTerminate);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previousActions[i], nullptr);
    if (g_stackInstalled)
        sigaltstack(&g_previousStack, nullptr);
    g_guardInstalled = false;
}

namespace qv {

const char* LastLocation()
{
    return g_location;
}
int CrashCount()
{
    return g_crashCount;
}
void ResetCrashCount()
{
    g_crashCount = 0;
    g_savingThread = 0;
    g_saveDone = false;
}

void SetCrashFilePath(const char* path)
{
    copyBounded(g_crashPath, sizeof g_crashPath, path);
}
const char* CrashFilePath()
{
    return g_crashPath;
}

bool SaveCrashWorkspace()
{
    if (!g_crashPath[0])
        return false;
    char temporary[sizeof g_crashPath + 8];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", g_crashPath);
    bool written = false;
    try {
        written = host().writeCrashWorkspace(temporary);
    } catch (...) {
        written = false;
    }
    if (written && std::rename(temporary, g_crashPath) == 0)
        return true;
    unlink(temporary);
    return false;
}

} // namespace qv
