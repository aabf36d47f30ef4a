#pragma once
// The scratch file of a libFuzzer target that hands each input to a reader by path: made once
// under /tmp from a name prefix, removed when the target ends.

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace qv::test {

inline const std::string& FuzzScratchFile(const char* prefix)
{
    static std::string path;
    if (path.empty()) {
        std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        path = name;
        std::atexit([] { unlink(path.c_str()); });
    }
    return path;
}

} // namespace qv::test
