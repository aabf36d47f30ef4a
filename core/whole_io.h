#pragma once
// ReadAll and WriteAll: move exactly n bytes through a blocking descriptor, going on after a
// signal and after short reads or writes. Header only, with nothing but the system's headers,
// so that the helper programs beside the workbench (the NIfTI converter, the MAT reader) share
// it without linking the core.

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace qv {

// False at the end of the input or on an error.
inline bool ReadAll(int fd, void* to, std::size_t n)
{
    auto* p = static_cast<unsigned char*>(to);
    while (n) {
        const ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// False when the reader went away or on an error.
inline bool WriteAll(int fd, const void* from, std::size_t n)
{
    auto* p = static_cast<const unsigned char*>(from);
    while (n) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace qv
