/*
 * Gives each Host call a default answer, so library code can call host() without checking whether
 * a shell exists. A single global pointer, swapped by setHost and not owned, decides who answers;
 * while it is null, one shared quiet instance does.
 */
#include "core/host.h"

#include <filesystem>
#include <system_error>

namespace qv {

void Host::historyText(std::string_view) { }
void Host::historyStartLine() { }
int Host::historyLineCount() { return 0; }
std::string Host::historyLine(int) { return {}; }
std::string executableFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A failed link read gives an empty folder rather than an exception.
    if (ec)
        return {};
    return exe.parent_path().string();
}

std::string Host::appPath(Path which)
{
    // What ships with the program sits beside the executable, shell or not.
    return which == Path::ProgramFolder ? executableFolder() : std::string();
}
void Host::statusText(std::string_view) { }
void Host::undoText(std::string_view) { }
void Host::warning(std::string_view) { }
bool Host::askYesNo(std::string_view)
{
    return false;
}
void Host::updateViews() { }
void Host::openImageWindow(COstData*, std::string_view, int) { }
bool Host::writeCrashWorkspace(const char*)
{
    return false;
}

namespace {
Host& quietHost()
{
    // Built on first use, so calls during static initialisation work too.
    static Host h;
    return h;
}
Host* g_host = nullptr;
} // namespace

Host& host()
{
    return g_host ? *g_host : quietHost();
}

Host* setHost(Host* h)
{
    Host* previous = g_host;
    g_host = h;
    return previous;
}

} // namespace qv
