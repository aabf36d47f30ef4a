// The real program on a display of its own (Xvfb) that goes away under it, while the
// start-up's about box is up: Qt ends the process with exit(1) then. The program must end with
// that code, not on a signal from windows destroyed after Qt's own objects, with its workspace
// in the crash file and the note that the next start shows.

#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {
namespace {

using namespace std::chrono_literals;

std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
    bool searchPath)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = searchPath
        ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data())
        : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    return rc == 0 ? pid : -1;
}

// The process's wait status once it ended within the bound; -1 when it did not (then it is
// killed).
int waitEnd(pid_t pid, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (r < 0 && errno != EINTR)
            return -1;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The number of top-level windows shown on the display.
int shownWindows(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_query_tree_reply_t* tree
        = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    if (!tree)
        return 0;
    int shown = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
            ++shown;
        std::free(a);
    }
    std::free(tree);
    return shown;
}

TEST(DisplayLoss, TheProgramSavesItsWorkspaceAndEndsWithQtsCode)
{
    TempDir dir;
    // Xvfb picks a free display and writes its number to the pipe.
    int numberPipe[2];
    ASSERT_EQ(pipe(numberPipe), 0);
    const pid_t server = spawn({ "Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-nolisten",
                                   "tcp", "-screen", "0", "1024x768x24" },
        { "PATH=/usr/bin:/bin" }, true);
    close(numberPipe[1]);
    ASSERT_GT(server, 0);
    std::string number;
    pollfd wait = { numberPipe[0], POLLIN, 0 };
    char ch = 0;
    while (poll(&wait, 1, 30000) == 1 && read(numberPipe[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(numberPipe[0]);
    ASSERT_FALSE(number.empty());
    const std::string display = ":" + number;

    // This environment (the sanitizers' options among it) with a display, a home and data
    // folders of the test's own.
    const auto replaced = [](const std::string& entry) {
        for (const char* name : { "DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_DATA_HOME=",
                 "XDG_CONFIG_HOME=", "XAUTHORITY=" })
            if (entry.rfind(name, 0) == 0)
                return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env.push_back(*e);
    for (const std::string& e :
        { "DISPLAY=" + display, std::string("QT_QPA_PLATFORM=xcb"), "HOME=" + dir.path().string(),
            "XDG_DATA_HOME=" + (dir / "data").string(),
            "XDG_CONFIG_HOME=" + (dir / "config").string() })
        env.push_back(e);
    const pid_t program = spawn({ QV_PROGRAM }, env, false);
    ASSERT_GT(program, 0);

    // Up: the main window and the about box are shown.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (shownWindows(c) < 2 && std::chrono::steady_clock::now() < until
        && waitpid(program, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(50ms);
    EXPECT_GE(shownWindows(c), 2);
    xcb_disconnect(c);

    // The display goes away.
    kill(server, SIGTERM);
    EXPECT_NE(waitEnd(server, 30s), -1);
    const int status = waitEnd(program, 60s);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "ended on signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::filesystem::path crash = dir / "data" / "quilvar" / "quilvar_crash.ost";
    EXPECT_EQ(readText(crash.string() + ".note"),
        "quilvar was ended from outside (its display may have gone).\n"
        "workspace saved in backup crash file\n");
    EXPECT_EQ(readText(crash).rfind("ostrel win99\n", 0), 0u);
}

} // namespace
} // namespace qv::test
