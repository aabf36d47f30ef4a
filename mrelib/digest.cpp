/*
 * Computes a 64-bit digest of a byte block and folds further words into a digest. The four lanes
 * are merged by rotation and addition, the tail is chained onto the merged value, and mix finishes
 * both functions. Folding depends on the order of the words.
 */
#include "mrelib/digest.h"

#include <cstring>

namespace qv {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

uint64_t rotl(uint64_t v, int r)
{
    return (v << r) | (v >> (64 - r));
}

uint64_t lane(uint64_t h, uint64_t w)
{
    return rotl(h + w * kPrime2, 31) * kPrime1;
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    return h ^ (h >> 32);
}

} // namespace

uint64_t byte_digest(const void* data, uint64_t bytes, uint64_t seed)
{
    // Four lanes over 32-byte blocks, then the tail word by word and byte by byte.
    uint64_t h[4] = { seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1 };
    const auto* p = static_cast<const unsigned char*>(data);
    // A null pointer counts as empty input, whatever bytes says.
    if (!p)
        bytes = 0;
    // For 45 bytes: one 32-byte block, one 8-byte word, then five single bytes.
    uint64_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            h[k] = lane(h[k], w);
        }
    uint64_t d = rotl(h[0], 1) + rotl(h[1], 7) + rotl(h[2], 12) + rotl(h[3], 18);
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        d = lane(d, w);
    }
    for (; i < bytes; ++i)
        d = lane(d, p[i]);
    return mix(d ^ bytes);
}

uint64_t digest_fold(uint64_t digest, uint64_t word)
{
    return mix(lane(digest, word));
}

} // namespace qv
