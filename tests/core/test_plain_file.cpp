// What a path names, as the file dialogs ask before they read or write it: plain files pass;
// folders, pipes, devices, sockets and the kernel's files (looking regular or not) are named.

#include "core/plain_file.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(PlainFile, EveryKindOfPathIsNamed)
{
    qv::test::TempDir dir;
    std::ofstream(dir / "data.bin", std::ios::binary) << "1234";
    std::ofstream(dir / "empty", std::ios::binary);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to pipe");
    fs::create_symlink(dir / "data.bin", dir / "to data");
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
        if (c.path.rfind("/proc/kmsg", 0) == 0 || c.path.rfind("/sys/", 0) == 0)
            if (!fs::exists(c.path))
                continue; // not in every container
        EXPECT_EQ(qv::SpecialFileKind(c.path), c.kind) << c.path;
    }
    close(sock);
}

} // namespace
