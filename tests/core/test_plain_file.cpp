// What a path names, as the file dialogs ask before they read or write it: plain files pass;
// folders, pipes, devices, sockets and the kernel's files (looking regular or not) are named.

#include "core/plain_file.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A socket bound at path; closed with its owner.
class BoundSocket {
public:
    // On any failure bound_ stays false, so a test must ask bound() before it relies on the
    // socket. The length check leaves room for the closing zero, which the zeroed address
    // supplies.
    explicit BoundSocket(const std::string& path)
        : fd_(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing the descriptor doesn't remove the socket's name from its folder.
    ~BoundSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// An open that waits for a pipe's other end ends the test program instead of hanging it.
struct NoWaitGuard {
    // After 20 seconds SIGALRM ends the process by its default action. A process has a single
    // alarm, so two guards can't be nested; the destructor cancels it for the tests that follow.
    NoWaitGuard() { alarm(20); }
    ~NoWaitGuard() { alarm(0); }
};

// Gives an empty string for a file that can't be opened too, so "" alone doesn't prove that the
// file exists.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlainFile, EveryKindOfPathIsNamed)
{
    qv::test::TempDir dir;
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the next line runs.
    std::ofstream(dir / "data.bin", std::ios::binary) << "1234";
    std::ofstream(dir / "empty", std::ios::binary);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to pipe");
    fs::create_symlink(dir / "data.bin", dir / "to data");
    // Its target is never created: a link that leads nowhere must be judged like a missing file,
    // with an empty kind.
    fs::create_symlink(dir / "gone", dir / "dangling");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string path;
        const char* kind;
    };
    const Case cases[] = {
        { (dir / "data.bin").string(), "" },
        { (dir / "empty").string(), "" },
        { (dir / "to data").string(), "" },
        { (dir / "missing").string(), "" }, // its reader says it can't open it
        { (dir / "dangling").string(), "" },
        { "", "" },
        { dir.path().string(), "a folder" },
        { (dir / "pipe").string(), "a pipe" },
        { (dir / "to pipe").string(), "a pipe" },
        { "/dev/null", "a device" },
        { socketPath, "a socket" },
        // Regular files to the system's eye: their reading waits or never ends.
        { "/proc/self/status", "a kernel file" },
        { "/proc/kmsg", "a kernel file" },
        { "/sys/kernel/uevent_seqnum", "a kernel file" },
        { "/proc", "a folder" },
    };
    for (const Case& c : cases) {
        // rfind with position 0 tests for a prefix. Only these paths may be skipped;
        // /proc/self/status has to exist.
        if (c.path.rfind("/proc/kmsg", 0) == 0 || c.path.rfind("/sys/", 0) == 0)
            if (!fs::exists(c.path))
                continue; // not in every container
        EXPECT_EQ(qv::SpecialFileKind(c.path), c.kind) << c.path;
    }
    close(sock);
}

} // namespace

namespace {

// Each row ends in one of three ways: a descriptor and no message, a plain failure with errno set
// and no message, or a refusal whose message names the path and its kind.
TEST(PlainFile, OnlyPlainFilesOpenAndEveryRefusalSaysWhy)
{
    NoWaitGuard guard;
    qv::test::TempDir dir;
    std::ofstream(dir / "data.bin", std::ios::binary) << "1234";
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "read pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to pipe");
    fs::create_symlink("/dev/null", dir / "to null");
    fs::create_symlink("/proc/self/status", dir / "to status");
    const std::string socketPath = (dir / "socket").string();
    BoundSocket sock(socketPath);
    ASSERT_TRUE(sock.bound());
    // A pipe with a reader: opened for writing it would take every byte written.
    const int reader = open((dir / "read pipe").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read end open at once although no writer exists; without it the open
    // would wait.
    ASSERT_GE(reader, 0);

    const std::string folder = dir.path().string();
    // The flags of a file being saved, with truncation, so the refusals cover the request that
    // could do the most damage.
    const int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
    struct Case {
        std::string path;
        int flags;
        const char* kind; // "" opens; nullptr fails without a refusal
    };
    const Case cases[] = {
        { folder + "/data.bin", O_RDONLY, "" },
        { folder + "/data.bin", O_RDWR, "" },
        { folder + "/new.bin", kWrite, "" },
        { folder + "/missing", O_RDONLY, nullptr },
        { folder + "/no/such/folder", kWrite, nullptr },
        { "", O_RDONLY, nullptr },
        { folder, O_RDONLY, "a folder" },
        { folder, kWrite, "a folder" },
        { folder + "/pipe", O_RDONLY, "a pipe" },
        { folder + "/pipe", kWrite, "a pipe" }, // no reader
        { folder + "/read pipe", kWrite, "a pipe" }, // a reader waits
        { folder + "/read pipe", O_RDWR, "a pipe" },
        { folder + "/to pipe", kWrite, "a pipe" },
        { folder + "/to pipe", O_RDONLY, "a pipe" },
        { "/dev/null", O_RDONLY, "a device" },
        { "/dev/null", kWrite, "a device" },
        { folder + "/to null", kWrite, "a device" },
        { socketPath, O_RDONLY, "a socket" },
        { socketPath, kWrite, "a socket" },
        { "/proc/self/status", O_RDONLY, "a kernel file" },
        { folder + "/to status", O_RDONLY, "a kernel file" },
        { folder + "/to status", kWrite, "a kernel file" },
    };
    for (const Case& c : cases) {
        // Starts with a leftover text to show that the call empties it on success and on plain
        // failure, not just fills it on refusal.
        std::string why = "stale";
        // Cleared so that a nonzero value afterwards can only come from this round.
        errno = 0;
        qv::UniqueFd fd = qv::OpenPlainFile(c.path, c.flags, 0644, why);
        if (c.kind && !*c.kind) {
            EXPECT_TRUE(fd) << c.path;
            EXPECT_EQ(why, "") << c.path;
            if (fd) {
                // The descriptor handed out must be a blocking one, so that its users don't have
                // to deal with reads and writes that return early.
                EXPECT_EQ(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0) << c.path;
            }
        } else if (!c.kind) {
            EXPECT_FALSE(fd) << c.path;
            EXPECT_EQ(why, "") << c.path;
            EXPECT_NE(errno, 0) << c.path;
        } else {
            EXPECT_FALSE(fd) << c.path;
            // For example "/dev/null is a device". For a link the message keeps the path that was
            // asked for, not its target.
            EXPECT_EQ(why, c.path + " is " + c.kind) << c.path;
        }
    }
    // The pipe's reader got nothing.
    char byte = 0;
    // Zero means end of file: no bytes came and no write end is open any more. Had a refused open
    // left its descriptor behind, this read would fail with EAGAIN instead.
    EXPECT_EQ(read(reader, &byte, 1), 0);
    close(reader);
}

TEST(PlainFile, NothingIsCutBeforeTheFileIsJudged)
{
    NoWaitGuard guard;
    qv::test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Bytes waiting in a pipe stay there when a writer asking for truncation is refused.
    const int reader = open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int writer = open((dir / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
    // The reader has to be open first, since a nonblocking open for writing fails on a pipe that
    // nobody reads.
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "abc", 3), 3);
    std::string why;
    EXPECT_FALSE(qv::OpenPlainFile((dir / "pipe").string(), O_WRONLY | O_TRUNC, 0644, why));
    EXPECT_EQ(why, (dir / "pipe").string() + " is a pipe");
    char got[4] = {};
    // Asks for four bytes while three are waiting, so an extra one would show too; the fourth
    // stays zero and ends the string for the comparison below.
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "abc");
    close(writer);
    close(reader);

    // A plain file is cut only when asked, and after its judgement.
    std::ofstream(dir / "kept", std::ios::binary) << "12345";
    std::ofstream(dir / "cut", std::ios::binary) << "12345";
    // The returned descriptor is a temporary and closes with the statement. Without O_TRUNC the
    // five bytes must survive, even though the file is opened for writing.
    EXPECT_TRUE(qv::OpenPlainFile((dir / "kept").string(), O_WRONLY | O_CREAT, 0644, why));
    EXPECT_TRUE(qv::OpenPlainFile((dir / "cut").string(), O_WRONLY | O_CREAT | O_TRUNC, 0644, why));
    EXPECT_EQ(slurp(dir / "kept"), "12345");
    EXPECT_EQ(slurp(dir / "cut"), "");
}

// One file passes through the modes in turn: "wb" leaves "one", "ab" makes it "onetwo", and "r+b"
// writes over the first three bytes without cutting the rest, giving "ONEtwo".
TEST(PlainFile, StreamsOpenByTheirModes)
{
    NoWaitGuard guard;
    qv::test::TempDir dir;
    const std::string file = (dir / "s.txt").string();
    std::string why;
    std::FILE* f = qv::OpenPlainStream(file, "wb", why);
    ASSERT_NE(f, nullptr);
    std::fputs("one", f);
    std::fclose(f);
    f = qv::OpenPlainStream(file, "ab", why);
    ASSERT_NE(f, nullptr);
    std::fputs("two", f);
    std::fclose(f);
    f = qv::OpenPlainStream(file, "r+b", why);
    ASSERT_NE(f, nullptr);
    std::fputs("ONE", f);
    std::fclose(f);
    EXPECT_EQ(slurp(dir / "s.txt"), "ONEtwo");
    f = qv::OpenPlainStream(file, "rb", why);
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    // Seven bytes are asked for and six arrive, so the file holds nothing beyond the expected
    // text.
    EXPECT_EQ(std::fread(text, 1, 7, f), 6u);
    std::fclose(f);

    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Nobody reads this pipe, so an ordinary blocking open for writing would hang here until the
    // alarm.
    EXPECT_EQ(qv::OpenPlainStream((dir / "pipe").string(), "wb", why), nullptr);
    EXPECT_EQ(why, (dir / "pipe").string() + " is a pipe");
    // The file exists and is plain, so the null comes from the mode: "x" alone is not a valid one.
    EXPECT_EQ(qv::OpenPlainStream(file, "x", why), nullptr);
}

TEST(PlainFile, TheDescriptorPathOpensTheSameFile)
{
    qv::test::TempDir dir;
    std::ofstream(dir / "d", std::ios::binary) << "same";
    std::string why;
    // The mode argument has no effect here, because nothing is created without O_CREAT.
    qv::UniqueFd fd = qv::OpenPlainFile((dir / "d").string(), O_RDONLY, 0, why);
    ASSERT_TRUE(fd);
    // An open descriptor follows the file, not its name. Once "d" names a second file, reading
    // "same" shows that the descriptor's path leads to the first one; fd must stay open until that
    // read is done.
    fs::rename(dir / "d", dir / "moved");
    std::ofstream(dir / "d", std::ios::binary) << "other";
    EXPECT_EQ(slurp(qv::DescriptorPath(fd.get())), "same");
}

} // namespace
