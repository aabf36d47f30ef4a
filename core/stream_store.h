#pragma once
// Whole-array results far larger than the caches, written with non-temporal stores: a
// destination that is about to be overwritten is then not read into the caches first (a third
// less memory traffic for r4 + r4, two fifths less for i2 to r4). The values are computed by
// the same scalar expression as the ordinary loops, so a streamed result is bit for bit the
// one the cached loop writes.

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#define QV_STREAM_STORES 1
#endif

namespace qv {

// A result of at least this many bytes is written past the caches.
inline constexpr std::uint64_t kStreamBytes = std::uint64_t(64) << 20;
// The same for a conversion that widens its elements (i2 to r4 writes twice the bytes it
// reads): its result streams from a smaller size on, where the destination's reads would be
// most of the traffic.
inline constexpr std::uint64_t kStreamWideningBytes = std::uint64_t(8) << 20;

// How far ahead of the streamed stores the destination's pages are touched.
inline constexpr std::uint64_t kStreamTouchAhead = 16384;

// Whether a source of count elements at p with byte step `step` may be read while the
// destination [d, d + bytes) is streamed: it lies wholly apart from it, or it is the destination
// itself at the destination's step (each element is read before it is written).
inline bool StreamSourceApart(const char* p, std::int64_t step, std::uint64_t count, const char* d,
    std::int64_t dStep, std::uint64_t bytes)
{
    if (p == d)
        return step == dStep;
    if (step <= 0)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(p), dAt = reinterpret_cast<std::uintptr_t>(d);
    return at + count * std::uint64_t(step) <= dAt || dAt + bytes <= at;
}

#ifdef QV_STREAM_STORES

// The streaming runs need AVX2; checked once.
inline bool HasStreamStores()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// d[i] = value(i) for i < n, whole cache lines of d written with non-temporal stores (the
// elements before the first line boundary and after the last one with plain stores). value is
// inlined here, so its loop is vectorised for AVX2. Callers check HasStreamStores() and that d
// is aligned to its element.
template <class B, class F>
__attribute__((target("avx2"))) void StreamStoreRun(B* d, std::uint64_t n, F value)
{
    constexpr std::uint64_t L = 64 / sizeof(B), ahead = kStreamTouchAhead / sizeof(B);
    std::uint64_t i = 0;
    for (; i < n && (reinterpret_cast<std::uintptr_t>(d + i) & 63) != 0; ++i)
        d[i] = value(i);
    for (; i + L <= n; i += L) {
        // At each page of d, a line a few pages ahead is asked for: that walks the page tables
        // for it early. A non-temporal store that misses its translation waits for the walk
        // with nothing to hide it behind; where translations are slow (a virtual machine's
        // nested page tables) the run took up to twice as long, varying with the memory it was
        // given. One line per 4 KiB read in addition: under 2 % more traffic.
        if ((reinterpret_cast<std::uintptr_t>(d + i) & 4095) == 0 && i + ahead < n)
            _mm_prefetch(reinterpret_cast<const char*>(d + i + ahead), _MM_HINT_NTA);
        alignas(64) B t[L];
        for (std::uint64_t j = 0; j < L; ++j)
            t[j] = value(i + j);
        auto* line = reinterpret_cast<__m256i*>(d + i);
        const auto* held = reinterpret_cast<const __m256i*>(t);
        _mm256_stream_si256(line, _mm256_load_si256(held));
        _mm256_stream_si256(line + 1, _mm256_load_si256(held + 1));
    }
    for (; i < n; ++i)
        d[i] = value(i);
    _mm_sfence();
}

#endif

} // namespace qv
