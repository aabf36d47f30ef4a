#include "fileio/formats/nifti_pipe.h"

#include "core/host.h"
#include "core/ready_pages.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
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

static_assert(std::endian::native == std::endian::little, "the pipe records are little-endian");

namespace {

void CopyMessage(char* message, std::size_t length, const std::string& text)
{
    if (message && length)
        std::snprintf(message, length, "%s", text.c_str());
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Writes everything, with SIGPIPE held back: a converter that went away gives EPIPE here
// instead of a signal that would end the program.
bool WriteAllNoSignal(int fd, const void* from, std::size_t n)
{
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool ok = true;
    bool broken = false;
    const auto* p = static_cast<const unsigned char*>(from);
    while (n) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            broken = put < 0 && errno == EPIPE;
            ok = false;
            break;
        }
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    if (broken && !wasPending) {
        const timespec zero = { 0, 0 };
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

} // namespace

void NiftiPipeHeader::Fail(const std::string& message)
{
    error = 1;
    std::snprintf(text, sizeof text, "%s", message.c_str());
}

std::string DefaultNiftiConverter()
{
    return host().appPath(Host::Path::ProgramFolder) + "/files/nifti/tessmar";
}

NiftiPipeReader::NiftiPipeReader() = default;

NiftiPipeReader::~NiftiPipeReader()
{
    if (pid_ > 0 || replyRead_ >= 0 || requestWrite_ >= 0 || errorRead_ >= 0)
        Stop();
}

void NiftiPipeReader::Start(char* message, std::size_t length)
{
    if (pid_ > 0)
        Stop();
    int reply[2] = { -1, -1 }, request[2] = { -1, -1 }, errors[2] = { -1, -1 };
    auto fail = [&](const std::string& text) {
        for (int* p : { reply, request, errors }) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
        CopyMessage(message, length, text);
        throw NiftiPipeError("pipe error");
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

    const std::string path = Program();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[0], 0);
    posix_spawn_file_actions_adddup2(&actions, reply[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    std::string arg0 = path;
    char* argv[] = { arg0.data(), nullptr };
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        fail(std::string("CreateProcess: ") + std::strerror(rc));
    // The converter's ends live in the converter only, so that its end shows as a closed
    // pipe here and a write to a dead converter fails instead of filling the pipe.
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

void NiftiPipeReader::Terminate()
{
    if (pid_ > 0 && !reaped_)
        kill(pid_, SIGKILL);
}

void NiftiPipeReader::Stop()
{
    if (requestWrite_ >= 0) {
        const NiftiPipeRequest stop = { kNiftiRequestMagic, 0, 0, 0 };
        WriteAllNoSignal(requestWrite_, &stop, sizeof stop); // errors ignored
    }
    CloseFd(requestWrite_);
    CloseFd(replyRead_);
    if (pid_ > 0 && !reaped_) {
        // A converter that ends within a second is left to end; else it is killed.
        int status = 0;
        pid_t r = 0;
        for (int i = 0; i < 100 && (r = waitpid(pid_, &status, WNOHANG)) == 0; ++i) {
            drainErrors(false);
            const timespec pause = { 0, 10 * 1000 * 1000 };
            nanosleep(&pause, nullptr);
        }
        if (r == 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    drainErrors(true);
    closeAll();
}

void NiftiPipeReader::closeAll()
{
    CloseFd(requestWrite_);
    CloseFd(replyRead_);
    CloseFd(errorRead_);
    pid_ = -1;
    reaped_ = false;
    errorLine_.clear();
}

void NiftiPipeReader::drainErrors(bool final)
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
        host().historyText("tessmar: " + line + "\r\n");
    }
    if (final && !errorLine_.empty()) {
        host().historyStartLine();
        host().historyText("tessmar: " + errorLine_ + "\r\n");
        errorLine_.clear();
    }
}

void NiftiPipeReader::SendRequest(
    const std::string& path, char* message, std::size_t length, int command, int mode)
{
    if (requestWrite_ < 0 || pid_ <= 0) {
        CopyMessage(message, length, "WriteFile(file_path) error");
        throw NiftiPipeError("pipe error");
    }
    if (path.size() > PATH_MAX) {
        CopyMessage(message, length, "file path too long");
        throw NiftiPipeError("pipe error");
    }
    const NiftiPipeRequest head = { kNiftiRequestMagic, command, mode,
        static_cast<std::int32_t>(path.size()) };
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes += path;
    if (!WriteAllNoSignal(requestWrite_, bytes.data(), bytes.size())) {
        CopyMessage(message, length, "WriteFile(file_path) error");
        Terminate();
        throw NiftiPipeError("pipe error");
    }
}

void NiftiPipeReader::checkExit()
{
    if (pid_ <= 0)
        throw NiftiPipeError("reader error exit");
    if (!reaped_) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r < 0)
            throw NiftiPipeError("reader error exit");
        if (r == pid_) {
            reaped_ = true;
            exitStatus_ = status;
        }
    }
    // A converter that ended with code 0 is still read from.
    if (reaped_ && !(WIFEXITED(exitStatus_) && WEXITSTATUS(exitStatus_) == 0))
        throw NiftiPipeError("reader error exit");
}

void NiftiPipeReader::WaitForData(std::size_t bytes)
{
    int idle = 0;
    int last = -1;
    for (;;) {
        drainErrors(false);
        checkExit();
        int waiting = 0;
        if (replyRead_ < 0 || ioctl(replyRead_, FIONREAD, &waiting) != 0)
            throw NiftiPipeError("pipe peek error");
        if (idle) {
            pollfd p = { replyRead_, POLLIN, 0 };
            const int r = poll(&p, 1, limits.pollMs);
            if (r > 0 && !(p.revents & POLLIN)) {
                const timespec pause = { 0, static_cast<long>(limits.pollMs) * 1000 * 1000 };
                nanosleep(&pause, nullptr);
            }
        }
        idle = waiting == last ? idle + 1 : 0;
        last = waiting;
        if (static_cast<std::size_t>(waiting) >= bytes)
            return;
        if (idle >= limits.idlePolls)
            throw NiftiPipeError("pipe timeout");
    }
}

void NiftiPipeReader::readExactly(void* to, std::size_t n, const char* readError)
{
    auto* p = static_cast<unsigned char*>(to);
    int idle = 0;
    checkExit();
    while (n) {
        if (replyRead_ < 0)
            throw NiftiPipeError(readError);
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
            throw NiftiPipeError(readError);
        // Nothing waiting (or the converter closed its end): look at the converter, then one
        // poll. poll returns as soon as bytes arrive, so a steady stream never waits the whole
        // period; a poll that ends without bytes is an idle one.
        drainErrors(false);
        checkExit();
        pollfd pfd = { replyRead_, POLLIN, 0 };
        const int r = poll(&pfd, 1, limits.pollMs);
        if (r < 0 && errno != EINTR)
            throw NiftiPipeError("pipe peek error");
        if (r > 0 && !(pfd.revents & POLLIN)) {
            // The converter closed its end: nothing more can come; wait out the period.
            const timespec pause = { 0, static_cast<long>(limits.pollMs) * 1000 * 1000 };
            nanosleep(&pause, nullptr);
        }
        if (r == 0 || !(pfd.revents & POLLIN)) {
            if (++idle >= limits.idlePolls)
                throw NiftiPipeError("pipe timeout");
        }
    }
}

void NiftiPipeReader::ReadHeader(NiftiPipeHeader& record)
{
    try {
        NiftiPipeHeader reply;
        readExactly(&reply, sizeof reply, "pipe read error");
        if (reply.magic != kNiftiHeaderMagic)
            throw NiftiPipeError("pipe magic number error");
        reply.text[sizeof reply.text - 1] = 0; // the converter's text is outside input
        record = reply;
    } catch (const NiftiPipeError& e) {
        Terminate();
        record.Fail(e.what());
    } catch (...) {
        Terminate();
        record.Fail("NiftiPipeReader::ReadHeader() error");
    }
}

int NiftiPipeReader::ReadData(NiftiPipeHeader& record, void* buffer, std::uint64_t bufferBytes)
{
    try {
        // The reply's byte count is outside input: it must be what the caller computed from
        // the reply's sizes and type before a byte goes into the buffer.
        if (record.data_bytes < 0 || static_cast<std::uint64_t>(record.data_bytes) != bufferBytes)
            throw NiftiPipeError("pipe data size error");
        std::uint32_t magic = 0;
        readExactly(&magic, sizeof magic, "read error");
        if (magic != kNiftiDataMagic)
            throw NiftiPipeError("pipe magic number error");
        readyPages(buffer, bufferBytes);
        readExactly(buffer, static_cast<std::size_t>(bufferBytes), "read error");
        return 0;
    } catch (const NiftiPipeError& e) {
        Terminate();
        record.Fail(e.what());
    } catch (...) {
        Terminate();
        record.Fail("NiftiPipeReader::ReadData() error");
    }
    return 1;
}

} // namespace qv
