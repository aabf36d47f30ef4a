#pragma once
// The three kinds of file a reader or writer must refuse by what it opened: a pipe (with no
// reader), a device and a kernel file, made in a test's folder under one extension.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

struct SpecialFile {
    std::string path;
    std::string kind; // as the refusal names it: "a pipe", "a device", "a kernel file"
};

// "pipe" + ext (a pipe), "null" + ext (a link to /dev/null) and "status" + ext (a link to
// /proc/self/status) in folder; empty when the pipe can not be made.
inline std::vector<SpecialFile> MakeSpecialFiles(
    const std::filesystem::path& folder, const std::string& ext = "")
{
    namespace fs = std::filesystem;
    const fs::path pipe = folder / ("pipe" + ext), null = folder / ("null" + ext),
                   status = folder / ("status" + ext);
    if (mkfifo(pipe.c_str(), 0600) != 0)
        return {};
    fs::create_symlink("/dev/null", null);
    fs::create_symlink("/proc/self/status", status);
    return { { pipe.string(), "a pipe" }, { null.string(), "a device" },
        { status.string(), "a kernel file" } };
}

} // namespace qv::test
