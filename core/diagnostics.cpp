#include "core/diagnostics.h"

#include "core/host.h"
#include "core/plain_file.h"
#include "core/whole_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int g_InitBitmap = -1;

namespace {

char g_location[qv::kLocationBytes] = {};
char g_crashPath[4096] = {};
// Beside the crash file, set with it so that the crash filter builds no text: the file the
// save writes before it is renamed, and the note that carries the crash message to the next
// start.
char g_crashTemporary[sizeof g_crashPath + 8] = {};
char g_crashNote[sizeof g_crashPath + 8] = {};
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

// How long the crash filter may take in all once it has nothing left to wait for, and how
// long a save may go without writing a byte before it is taken as hung (a lock that the
// faulting thread or a vanished thread held). A save that keeps writing keeps the process.
constexpr unsigned kWatchdogSeconds = 8;
constexpr int kStallTicks = 50; // of 100 ms
// The last resort for a save process whose parent is gone.
constexpr unsigned kSaveLimitSeconds = 600;

// The watchdog: SIGALRM with its default action (the end of the process) after seconds,
// unless a pending one comes sooner. Async-signal-safe; nothing can block it, as this thread
// takes the signal whatever the others do.
void armWatchdog(unsigned seconds)
{
    struct sigaction end = {};
    end.sa_handler = SIG_DFL;
    sigemptyset(&end.sa_mask);
    sigaction(SIGALRM, &end, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(seconds);
}

// Errors are ignored: there is nowhere left to report them.
void writeAll(int fd, const char* text)
{
    qv::WriteAll(fd, text, std::strlen(text));
}

// What ended the program, after its short name, in the note.
constexpr const char* kCrashing = " is crashing.\n";
constexpr const char* kEndedFromOutside = " was ended from outside (its display may have gone).\n";

// The crash message, on standard error now and in the note for the next start, where the
// shell shows it with the offer of the crash file: a message box cannot be shown safely from
// a fault (the event loop's or the allocator's locks may be held). Async-signal-safe.
void leaveCrashNote(const char* what, bool saved)
{
    const char* tail = saved ? "workspace saved in backup crash file\n"
                             : "workspace could not be saved in backup crash file\n";
    for (const char* part : { qv::kProgramShortName, what, tail })
        writeAll(STDERR_FILENO, part);
    if (!g_crashNote[0])
        return;
    // A plain file only, by the checked open's system calls: a pipe left under the name would
    // hold this handler until the watchdog ends the process, with no note written.
    const int fd = qv::OpenPlainFd(g_crashNote, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    for (const char* part : { qv::kProgramShortName, what, tail })
        writeAll(fd, part);
    close(fd);
}

[[noreturn]] void endNow(int code)
{
    // Not _exit: a sanitizer's exit hooks may take the allocator's lock.
    syscall(SYS_exit_group, code);
    for (;;)
        pause();
}

// The host of the save process: the workspace writer reads the history and the paths through
// the program's host, but whatever would show a window (a failure box, a question, a redraw)
// goes nowhere, since no event loop runs there to close it.
class SaveProcessHost : public qv::Host {
public:
    qv::Host* program = nullptr;
    int historyLineCount() override { return program->historyLineCount(); }
    std::string historyLine(int index) override { return program->historyLine(index); }
    std::string appPath(Path which) override { return program->appPath(which); }
    bool writeCrashWorkspace(const char* path) override
    {
        return program->writeCrashWorkspace(path);
    }
};
SaveProcessHost g_saveProcessHost;

// Saves the crash workspace in a child process, so that the faulting process itself waits on
// no lock: the child may hang on one (its copy of a lock that a thread held at the fault), and
// is ended once its file stops growing; while it writes, the watchdog is moved on. True when
// the child saved. Without a child the save runs here, bounded by the watchdog alone.
bool saveInChild()
{
    if (!g_crashPath[0])
        return false;
    const pid_t pid = _Fork();
    if (pid < 0)
        return qv::SaveCrashWorkspace();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(kSaveLimitSeconds);
        g_saveProcessHost.program = &qv::host();
        qv::setHost(&g_saveProcessHost);
        endNow(qv::SaveCrashWorkspace() ? 0 : 1);
    }
    off_t lastSize = -2;
    int idle = 0;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        struct stat st;
        const off_t size = stat(g_crashTemporary, &st) == 0 ? st.st_size : -1;
        if (size != lastSize) {
            lastSize = size;
            idle = 0;
            alarm(kWatchdogSeconds);
        } else if (++idle >= kStallTicks) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            unlink(g_crashTemporary);
            return false;
        }
        const timespec tick = { 0, 100 * 1000 * 1000 };
        nanosleep(&tick, nullptr);
    }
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

namespace {

// The first call saves the crash workspace and leaves the note saying what happened; a later
// one (another thread's crash, or a crash in the save) waits until that save is done. From
// here on the process ends within the watchdog's time whatever happens (a later call keeps
// the time already running).
void saveOnce(const char* what)
{
    const int calls = g_crashCount.fetch_add(1);
    const auto self = static_cast<unsigned long>(pthread_self());
    const unsigned pending = alarm(0);
    armWatchdog(pending ? pending : kWatchdogSeconds);
    if (calls == 0) {
        g_savingThread.store(self);
        leaveCrashNote(what, saveInChild());
        g_saveDone.store(true);
    } else {
        // The watchdog bounds the wait; a crash inside the save itself passes on at once.
        const timespec pause = { 0, 10 * 1000 * 1000 };
        while (!g_saveDone.load() && g_savingThread.load() != self)
            nanosleep(&pause, nullptr);
    }
}

std::atomic<bool> g_endGuarded { false };
std::atomic<bool> g_endPlanned { false };

// exit() before the program's own end: a library ends the process that way (Qt when the
// connection to its display breaks), with every window and array still there. The workspace
// is saved as from a crash, and the process ends here, before the static objects the windows
// and the libraries still use are destroyed under them.
void onExitBeforeTheEnd()
{
    if (g_endPlanned.load())
        return;
    saveOnce(kEndedFromOutside);
    endNow(1);
}

} // namespace

int CrashFilter(const CrashInfo* info)
{
    const bool fromSignal = info && info->signal != 0;
    saveOnce(kCrashing);
    if (fromSignal) {
        passOnSignal(*info);
        return 0;
    }
    // std::terminate's way: its own end follows (std::abort, which comes back here as
    // SIGABRT and arms the watchdog again).
    alarm(0);
    if (g_guardInstalled && g_previousTerminate)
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

void GuardTheEnd()
{
    g_endPlanned.store(false);
    if (!g_endGuarded.exchange(true))
        std::atexit(onExitBeforeTheEnd);
}

void MarkPlannedEnd()
{
    g_endPlanned.store(true);
}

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
    g_crashTemporary[0] = g_crashNote[0] = 0;
    if (g_crashPath[0]) {
        std::snprintf(g_crashTemporary, sizeof g_crashTemporary, "%s.tmp", g_crashPath);
        std::snprintf(g_crashNote, sizeof g_crashNote, "%s.note", g_crashPath);
    }
}
const char* CrashNotePath()
{
    return g_crashNote;
}

bool TakeCrashNote(std::string& text)
{
    text.clear();
    if (!g_crashNote[0])
        return false;
    // Only a plain file is read: a pipe left under the name would wait for ever. The crash
    // could write no note there either, so while a crash file is on disk the answer is that
    // reason, and the crash file is still offered.
    std::string why;
    std::FILE* in = OpenPlainStream(g_crashNote, "rb", why);
    if (!in) {
        struct stat st { };
        if (why.empty() || stat(g_crashPath, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        text = why + ": the crash note is not read\n";
        return true;
    }
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    std::fclose(in);
    std::remove(g_crashNote);
    return true;
}
const char* CrashFilePath()
{
    return g_crashPath;
}

bool SaveCrashWorkspace()
{
    if (!g_crashPath[0])
        return false;
    bool written = false;
    try {
        written = host().writeCrashWorkspace(g_crashTemporary);
    } catch (...) {
        written = false;
    }
    if (written && std::rename(g_crashTemporary, g_crashPath) == 0)
        return true;
    unlink(g_crashTemporary);
    return false;
}

} // namespace qv
