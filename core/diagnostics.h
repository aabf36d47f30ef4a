#pragma once
// Guarded methods and crash diagnostics.
//
// A guarded method records where it is (SetLastLocation) and catches every exception that
// escapes its body; the handler reports it (ReportFlaky), which offers to save the workspace
// to the backup crash file, and the method returns its neutral value. Faults nothing catches
// (std::terminate, SIGSEGV, SIGBUS, SIGFPE, SIGABRT) reach CrashFilter, which saves the crash
// workspace once and passes on to the handler that was installed before.

#include <csignal>
#include <exception>
#include <string>
#include <utility>

// Step reached by the x-y plot view's bitmap set-up; -1 at start. Printed by the report.
extern int g_InitBitmap;

// Copies text (bounded) into the 520-byte last-known-location text.
void SetLastLocation(const char* text);

// The handler of every guarded method: asks whether to save the workspace to the crash file
// and saves it on yes. Never throws.
void ReportFlaky(const char* location);

// What reaches the crash filter: a signal with its details, or signal 0 for std::terminate.
struct CrashInfo {
    int signal = 0;
    siginfo_t* info = nullptr;
    void* context = nullptr;
};

// The crash filter: saves the crash workspace on the first call only and leaves the crash
// message in the crash note for the next start (and on standard error); counts every call;
// then passes on to the previous handler of that signal (or of std::terminate). Answers 0
// when it returns. It cannot hang: the save runs in a child process that is ended when it
// stops writing, the filter itself waits on no lock, and a watchdog (SIGALRM with its default
// action) ends the process a few seconds after the filter has nothing left to wait for.
int CrashFilter(const CrashInfo* info);

// One object for the program's life: installs CrashFilter as the terminate handler and as the
// handler of SIGSEGV, SIGBUS, SIGFPE and SIGABRT (on an alternate stack), keeping the handlers
// it replaces; its destructor puts them back. Only one guard may exist at a time.
class CCrashGuard {
public:
    CCrashGuard();
    CCrashGuard(const CCrashGuard&) = delete;
    CCrashGuard& operator=(const CCrashGuard&) = delete;
    ~CCrashGuard();
};

namespace qv {

inline constexpr const char* kProgramShortName = "quilvar";
inline constexpr std::size_t kLocationBytes = 520;

// The last-known-location text.
const char* LastLocation();

// Number of CrashFilter calls so far; tests reset it.
int CrashCount();
void ResetCrashCount();

// The program's end. From GuardTheEnd on, an exit() that comes before MarkPlannedEnd (a
// library ends the process so: Qt when the connection to its display breaks) saves the crash
// workspace once, leaves the note " was ended from outside (its display may have gone)." with
// the save's line, and ends the process at once with code 1, before static objects that the
// windows still use are destroyed. The program calls GuardTheEnd once its application object
// exists and MarkPlannedEnd when its event loop has returned.
void GuardTheEnd();
void MarkPlannedEnd();

// The crash file's path (bounded to 4095 bytes); empty until the program sets it, and then no
// crash workspace can be saved.
void SetCrashFilePath(const char* path);
const char* CrashFilePath();

// Writes the crash workspace through the host into "<path>.tmp" and renames it onto the
// crash file; true when the file was written.
bool SaveCrashWorkspace();

// The crash note beside the crash file ("<path>.note"; empty without a crash file path): the
// message of a crash, for the next start to show. TakeCrashNote reads and removes it; false
// when there is none. A name that holds no plain file (a pipe, a device) is neither written
// nor read nor removed: while the crash file is on disk, TakeCrashNote then answers why
// ("PATH is a pipe: the crash note is not read"), so that the crash file is still offered.
const char* CrashNotePath();
bool TakeCrashNote(std::string& text);

// The guarded-method pattern: runs body with the location recorded; an escaping exception
// is reported through ReportFlaky with the current location text and neutral is answered.
template <class R, class F> R Guarded(const char* location, R neutral, F&& body)
{
    try {
        SetLastLocation(location);
        return std::forward<F>(body)();
    } catch (...) {
        ReportFlaky(LastLocation());
        return neutral;
    }
}

template <class F> void Guarded(const char* location, F&& body)
{
    try {
        SetLastLocation(location);
        std::forward<F>(body)();
    } catch (...) {
        ReportFlaky(LastLocation());
    }
}

// The same for a preferences reader's step: the reader's end of the file (an integer) goes on
// to the caller's loop.
template <class F> void GuardedScan(const char* location, F&& body)
{
    try {
        SetLastLocation(location);
        std::forward<F>(body)();
    } catch (int) {
        throw;
    } catch (...) {
        ReportFlaky(LastLocation());
    }
}

} // namespace qv
