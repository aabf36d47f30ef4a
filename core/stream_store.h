#pragma once
// Streaming stores for large results: a loop that writes more than the caches hold computes
// a block into a small buffer and writes it out with non-temporal stores, so the destination
// is not read into the cache before it is overwritten (a third less memory traffic for
// d = a + b). The values are the same either way.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

// A loop call writing at least this many contiguous bytes streams them.
inline constexpr std::uint64_t kStreamBytes = std::uint64_t(2) << 20;
// The block a streaming loop computes before it writes it out.
inline constexpr std::size_t kStreamBlockBytes = 8192;

// Copies bytes from src (a block in the cache) to dst, with streaming stores where dst is
// 16-byte aligned. Call StreamFence once the loop is done.
inline void StreamStore(void* dst, const void* src, std::size_t bytes)
{
#if defined(__SSE2__)
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(d) % 16) % 16;
    if (head > bytes)
        head = bytes;
    std::memcpy(d, s, head);
    d += head;
    s += head;
    bytes -= head;
    for (; bytes >= 16; bytes -= 16, d += 16, s += 16)
        _mm_stream_si128(
            reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    std::memcpy(d, s, bytes);
#else
    std::memcpy(dst, src, bytes);
#endif
}

// Orders the streaming stores before whatever the thread does next.
inline void StreamFence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace qv
