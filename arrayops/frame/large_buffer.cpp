/*
 * Copies below 8 MiB run as one memcpy on the calling thread; longer ones are cut into 1 MiB
 * pieces whose index ranges ParallelFor hands out.
 */
#include "arrayops/frame/large_buffer.h"

#include "core/parallel.h"

#include <cstring>

namespace qv {

namespace {
constexpr std::uint64_t kLarge = std::uint64_t(4) << 20;
constexpr std::uint64_t kPiece = std::uint64_t(1) << 20;
} // namespace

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
        // Only the last piece can be short: 8 MiB + 1 byte gives 9 pieces, whose end is cut from 9
        // MiB to bytes.
        const std::uint64_t to = e * kPiece < bytes ? e * kPiece : bytes;
        std::memcpy(
            static_cast<char*>(dst) + from, static_cast<const char*>(src) + from, to - from);
    });
}

} // namespace qv
