#include "arrayops/frame/large_buffer.h"

#include "core/parallel.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace qv {

namespace {
constexpr std::uint64_t kLarge = std::uint64_t(4) << 20;
constexpr std::uint64_t kPiece = std::uint64_t(1) << 20;
} // namespace

void AdviseLargeBuffer(void* buffer, std::uint64_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (!buffer || bytes < kLarge)
        return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first
        = (start + std::uintptr_t(page) - 1) / std::uintptr_t(page) * std::uintptr_t(page);
    const std::uintptr_t end = (start + bytes) / std::uintptr_t(page) * std::uintptr_t(page);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE); // advice only
#else
    (void)buffer;
    (void)bytes;
#endif
}

void ParallelCopy(void* dst, const void* src, std::uint64_t bytes)
{
    if (bytes < 2 * kLarge) {
        if (bytes)
            std::memcpy(dst, src, bytes);
        return;
    }
    const std::uint64_t pieces = (bytes + kPiece - 1) / kPiece;
    ParallelFor(pieces, 4, [&](std::uint64_t b, std::uint64_t e) {
        const std::uint64_t from = b * kPiece;
        const std::uint64_t to = e * kPiece < bytes ? e * kPiece : bytes;
        std::memcpy(
            static_cast<char*>(dst) + from, static_cast<const char*>(src) + from, to - from);
    });
}

} // namespace qv
