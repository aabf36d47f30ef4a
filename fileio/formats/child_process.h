#pragma once
// A helper program of ours as a child process: started by posix_spawn with an argv array
// (never a shell), its standard input, output and error on three pipes of their own. Replies
// are read as they arrive, with a time-out for a child that stops sending and a check for one
// that has ended; its standard error goes line by line to the history, so that no diagnostic
// lands inside a reply. The NIfTI converter and the MAT reader run through it.

#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

// A failure of the child or of its pipes; what() is the text the callers show.
class ChildProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How long a wait lasts: a poll every pollMs once nothing new arrived, "pipe timeout" after
// idlePolls polls in a row without new bytes.
struct ChildWaitLimits {
    int pollMs = 10;
    int idlePolls = 2500;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // ends a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with the arguments after argv[0] (the program's path). Failures raise
    // ChildProcessError with "CreatePipe() stdout error", "CreatePipe() stdin error",
    // "CreatePipe() stderr error", "SetHandleInformation() stdout error" or
    // "CreateProcess: " and the system's text.
    void Start(const std::string& program, const std::vector<std::string>& arguments);

    // Writes all bytes to the child's standard input; false when the child's end is closed
    // (no SIGPIPE reaches the program).
    bool Write(const void* from, std::size_t n);

    // Reads exactly n bytes as they arrive; bytes the child wrote before it ended are read
    // too. Raises "reader error exit" when the pipe is empty and the child ended with a
    // non-zero code or a signal (with endIsFailure also when it ended with 0 and sent
    // everything it will), "pipe timeout" after the idle polls, "pipe peek error", or
    // readError when the pipe fails.
    void ReadExactly(void* to, std::size_t n, const char* readError, const ChildWaitLimits& limits,
        bool endIsFailure = false);
    // Returns when at least bytes bytes wait in the reply pipe, also after the child ended;
    // raises "reader error exit" (fewer bytes and the child ended), "pipe peek error" or
    // "pipe timeout".
    void WaitForData(std::size_t bytes, const ChildWaitLimits& limits);

    // Kills the child (its pipes stay until Stop).
    void Terminate();
    // Writes the stop record (errors ignored), closes the pipes and reaps the child (one that
    // does not end within a second is killed); its last error lines go to the history.
    void Stop(const void* stopRecord, std::size_t stopBytes);

    // How the child ended, once it has: "exit code N" or "signal N (name)"; empty while it
    // runs.
    std::string EndText();

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool HasPipes() const { return replyRead_ >= 0 || requestWrite_ >= 0 || errorRead_ >= 0; }

    // The history's prefix for the child's error lines ("tessmar: ").
    std::string errorPrefix;

private:
    // Passes the child's complete error lines on to the history (all of it when final).
    void drainErrors(bool final);
    // Reaps the child when it has ended, without waiting; true when it ended with a non-zero
    // code or a signal, or can not be looked at.
    bool endedInFailure();
    // Reaps the child when it has ended, without waiting; false when there is none or it can
    // not be looked at.
    bool poll();
    void closeAll();

    pid_t pid_ = -1;
    bool reaped_ = false;
    int exitStatus_ = 0; // waitpid's status once reaped
    int replyRead_ = -1; // our end of the child's standard output
    int requestWrite_ = -1; // our end of the child's standard input
    int errorRead_ = -1; // our end of the child's standard error
    std::string errorLine_;
};

} // namespace qv
