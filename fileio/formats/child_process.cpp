#include "fileio/formats/child_process.h"

#include "core/host.h"
#include "core/whole_io.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv {

namespace {

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void Pause(int ms)
{
    const timespec pause = { 0, static_cast<long>(ms) * 1000 * 1000 };
    nanosleep(&pause, nullptr);
}

// Writes everything, with SIGPIPE held back: a child that went away gives EPIPE here instead
// of a signal that would end the program.
bool WriteAllNoSignal(int fd, const void* from, std::size_t n)
{
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    errno = 0;
    const bool ok = WriteAll(fd, from, n);
    const bool broken = !ok && errno == EPIPE;
    if (broken && !wasPending) {
        const timespec zero = { 0, 0 };
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 || HasPipes())
        Stop(nullptr, 0);
}

void ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments)
{
    if (pid_ > 0 || HasPipes())
        Stop(nullptr, 0);
    int reply[2] = { -1, -1 }, request[2] = { -1, -1 }, errors[2] = { -1, -1 };
    auto fail = [&](const std::string& text) {
        for (int* p : { reply, request, errors }) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
        throw ChildProcessError(text);
    };
    // Every end is close-on-exec; the child gets its three ends as 0, 1 and 2 only.
    if (pipe2(reply, O_CLOEXEC) != 0)
        fail("CreatePipe() stdout error");
    if (pipe2(request, O_CLOEXEC) != 0)
        fail("CreatePipe() stdin error");
    if (pipe2(errors, O_CLOEXEC) != 0)
        fail("CreatePipe() stderr error");
    if (fcntl(reply[0], F_SETFL, O_NONBLOCK) != 0 || fcntl(errors[0], F_SETFL, O_NONBLOCK) != 0)
        fail("SetHandleInformation() stdout error");
    // A larger reply pipe (when the system allows it) means fewer switches between the two
    // processes for a big payload; the reading works with any size.
    fcntl(reply[0], F_SETPIPE_SZ, 1 << 20);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[0], 0);
    posix_spawn_file_actions_adddup2(&actions, reply[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    std::vector<std::string> args;
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        fail(std::string("CreateProcess: ") + std::strerror(rc));
    // The child's ends live in the child only, so that its end shows as a closed pipe here
    // and a write to a dead child fails instead of filling the pipe.
    CloseFd(request[0]);
    CloseFd(reply[1]);
    CloseFd(errors[1]);
    pid_ = pid;
    reaped_ = false;
    exitStatus_ = 0;
    replyRead_ = reply[0];
    requestWrite_ = request[1];
    errorRead_ = errors[0];
    errorLine_.clear();
}

bool ChildProcess::Write(const void* from, std::size_t n)
{
    return requestWrite_ >= 0 && pid_ > 0 && WriteAllNoSignal(requestWrite_, from, n);
}

void ChildProcess::Terminate()
{
    if (pid_ > 0 && !reaped_)
        kill(pid_, SIGKILL);
}

void ChildProcess::Stop(const void* stopRecord, std::size_t stopBytes)
{
    if (requestWrite_ >= 0 && stopRecord && stopBytes)
        WriteAllNoSignal(requestWrite_, stopRecord, stopBytes); // errors ignored
    CloseFd(requestWrite_);
    CloseFd(replyRead_);
    if (pid_ > 0 && !reaped_) {
        // A child that ends within a second is left to end; else it is killed.
        int status = 0;
        pid_t r = 0;
        for (int i = 0; i < 100 && (r = waitpid(pid_, &status, WNOHANG)) == 0; ++i) {
            drainErrors(false);
            Pause(10);
        }
        if (r == 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
        }
    }
    drainErrors(true);
    closeAll();
}

void ChildProcess::closeAll()
{
    CloseFd(requestWrite_);
    CloseFd(replyRead_);
    CloseFd(errorRead_);
    pid_ = -1;
    reaped_ = false;
    errorLine_.clear();
}

void ChildProcess::drainErrors(bool final)
{
    if (errorRead_ < 0)
        return;
    char bytes[4096];
    for (;;) {
        const ssize_t got = read(errorRead_, bytes, sizeof bytes);
        if (got <= 0)
            break;
        errorLine_.append(bytes, static_cast<std::size_t>(got));
    }
    std::size_t end;
    while ((end = errorLine_.find('\n')) != std::string::npos) {
        std::string line = errorLine_.substr(0, end);
        errorLine_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        host().historyStartLine();
        host().historyText(errorPrefix + line + "\r\n");
    }
    if (final && !errorLine_.empty()) {
        host().historyStartLine();
        host().historyText(errorPrefix + errorLine_ + "\r\n");
        errorLine_.clear();
    }
}

bool ChildProcess::poll()
{
    if (pid_ <= 0)
        return false;
    if (!reaped_) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r < 0)
            return false;
        if (r == pid_) {
            reaped_ = true;
            exitStatus_ = status;
        }
    }
    return true;
}

bool ChildProcess::endedInFailure()
{
    if (!poll())
        return true;
    // A child that ended with code 0 is still read from.
    return reaped_ && !(WIFEXITED(exitStatus_) && WEXITSTATUS(exitStatus_) == 0);
}

std::string ChildProcess::EndText()
{
    poll();
    if (!reaped_)
        return {};
    if (WIFEXITED(exitStatus_))
        return "exit code " + std::to_string(WEXITSTATUS(exitStatus_));
    if (WIFSIGNALED(exitStatus_)) {
        const int sig = WTERMSIG(exitStatus_);
        const char* name = strsignal(sig);
        return "signal " + std::to_string(sig)
            + (name ? std::string(" (") + name + ")" : std::string());
    }
    return {};
}

void ChildProcess::WaitForData(std::size_t bytes, const ChildWaitLimits& limits)
{
    int idle = 0;
    int last = -1;
    for (;;) {
        drainErrors(false);
        // The end is looked at before the pipe: what the child wrote before it ended is all
        // there by then, and its end counts only when the bytes asked for are not.
        const bool ended = endedInFailure();
        int waiting = 0;
        if (replyRead_ < 0 || ioctl(replyRead_, FIONREAD, &waiting) != 0)
            throw ChildProcessError("pipe peek error");
        if (static_cast<std::size_t>(waiting) >= bytes)
            return;
        if (ended)
            throw ChildProcessError("reader error exit");
        if (idle) {
            pollfd p = { replyRead_, POLLIN, 0 };
            const int r = ::poll(&p, 1, limits.pollMs);
            if (r > 0 && !(p.revents & POLLIN))
                Pause(limits.pollMs);
        }
        idle = waiting == last ? idle + 1 : 0;
        last = waiting;
        if (idle >= limits.idlePolls)
            throw ChildProcessError("pipe timeout");
    }
}

void ChildProcess::ReadExactly(void* to, std::size_t n, const char* readError,
    const ChildWaitLimits& limits, bool endIsFailure)
{
    auto* p = static_cast<unsigned char*>(to);
    int idle = 0;
    bool endSeen = false;
    while (n) {
        if (replyRead_ < 0)
            throw ChildProcessError(readError);
        const ssize_t got = read(replyRead_, p, n);
        if (got > 0) {
            // While bytes flow they are taken at once; the checks below run when the pipe
            // is empty.
            p += got;
            n -= static_cast<std::size_t>(got);
            idle = 0;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw ChildProcessError(readError);
        // Nothing waiting (or the child closed its end): look at the child, then one poll.
        // poll returns as soon as bytes arrive, so a steady stream never waits the whole
        // period; a poll that ends without bytes is an idle one. A child found ended after
        // an empty read may have written in between: the pipe is read once more first.
        drainErrors(false);
        if (endedInFailure()) {
            if (got == 0 || endSeen)
                throw ChildProcessError("reader error exit");
            endSeen = true;
            continue;
        }
        if (got == 0 && endIsFailure && reaped_)
            throw ChildProcessError("reader error exit");
        pollfd pfd = { replyRead_, POLLIN, 0 };
        const int r = ::poll(&pfd, 1, limits.pollMs);
        if (r < 0 && errno != EINTR)
            throw ChildProcessError("pipe peek error");
        if (r > 0 && !(pfd.revents & POLLIN)) {
            // The child closed its end: nothing more can come; wait out the period.
            Pause(limits.pollMs);
        }
        if (r == 0 || !(pfd.revents & POLLIN)) {
            if (++idle >= limits.idlePolls)
                throw ChildProcessError("pipe timeout");
        }
    }
}

} // namespace qv
