// A bitonic sorting network over up to 16 registers of 16 keys. Each r4 value becomes a key that
// orders as a signed 32-bit integer the way the values order; the lanes past the line's end
// hold the largest key, above every number, and sort to the end. Only C headers and
// intrinsics here: this file is built for AVX-512 alone.

#include "arrayops/frame/sort_short.h"

#include <immintrin.h>

// The compiler's own intrinsics header trips its maybe-uninitialized check (its undefined
// vectors) when they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace qv {

namespace {

// The key of the bits of a value, and (the same step) the bits of a key: negative values have
// their magnitude bits flipped.
inline __m512i flipNegative(__m512i bits)
{
    return _mm512_xor_si512(
        bits, _mm512_and_si512(_mm512_srai_epi32(bits, 31), _mm512_set1_epi32(0x7fffffff)));
}

// Lanes whose index has bit j clear, for j = 1, 2, 4, 8.
constexpr __mmask16 kLowLanes[4] = { 0x5555, 0x3333, 0x0f0f, 0x00ff };

constexpr int log2Small(int j)
{
    return j == 1 ? 0 : j == 2 ? 1 : j == 4 ? 2 : 3;
}

// Sorts the 16 * R keys of v ascending (element e is lane e % 16 of register e / 16). Every
// stage compares element e with element e ^ j; the block of k elements that holds e is sorted
// up when bit k of e is clear, down otherwise.
template <int R> void bitonic(__m512i* v)
{
    const __m512i lane = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (int k = 2; k <= 16 * R; k *= 2) {
        for (int j = k / 2; j > 0; j /= 2) {
            if (j >= 16) {
                const int jr = j / 16;
                for (int r = 0; r < R; ++r) {
                    if (r & jr)
                        continue;
                    const int p = r | jr;
                    const __m512i lo = _mm512_min_epi32(v[r], v[p]);
                    const __m512i hi = _mm512_max_epi32(v[r], v[p]);
                    const bool up = ((16 * r) & k) == 0;
                    v[r] = up ? lo : hi;
                    v[p] = up ? hi : lo;
                }
            } else {
                const __m512i partner = _mm512_xor_si512(lane, _mm512_set1_epi32(j));
                const __mmask16 low = kLowLanes[log2Small(j)];
                for (int r = 0; r < R; ++r) {
                    const __mmask16 up = k < 16 ? kLowLanes[log2Small(k)]
                                                : (((16 * r) & k) == 0 ? __mmask16(0xffff)
                                                                      : __mmask16(0));
                    // The lower element of a pair going up keeps the smaller key, as does the
                    // upper one of a pair going down.
                    const __mmask16 takeMax = __mmask16(low ^ up);
                    const __m512i w = _mm512_permutexvar_epi32(partner, v[r]);
                    v[r] = _mm512_mask_blend_epi32(
                        takeMax, _mm512_min_epi32(v[r], w), _mm512_max_epi32(v[r], w));
                }
            }
        }
    }
}

inline __mmask16 lanesOf(std::uint32_t n, int r)
{
    const std::uint32_t first = std::uint32_t(16 * r);
    if (n <= first)
        return 0;
    return n - first >= 16 ? __mmask16(0xffff) : __mmask16((1u << (n - first)) - 1);
}

} // namespace

bool SortShortR4(float* out, const float* in, std::uint32_t n)
{
    if (n == 0 || n > kShortSortMax)
        return false;
    int regs = 1;
    while (std::uint32_t(16 * regs) < n)
        regs *= 2;
    __m512i v[kShortSortMax / 16];
    const __m512i magnitude = _mm512_set1_epi32(0x7fffffff);
    const __m512i infinity = _mm512_set1_epi32(0x7f800000);
    const __m512i minusZero = _mm512_set1_epi32(std::int32_t(0x80000000u));
    __mmask16 nans = 0, plusZeros = 0, minusZeros = 0;
    for (int r = 0; r < regs; ++r) {
        const __mmask16 m = lanesOf(n, r);
        const __m512i bits = _mm512_maskz_loadu_epi32(m, in + 16 * r);
        nans |= _mm512_mask_cmpgt_epu32_mask(m, _mm512_and_si512(bits, magnitude), infinity);
        plusZeros |= _mm512_mask_cmpeq_epi32_mask(m, bits, _mm512_setzero_si512());
        minusZeros |= _mm512_mask_cmpeq_epi32_mask(m, bits, minusZero);
        v[r] = _mm512_mask_blend_epi32(m, magnitude, flipNegative(bits));
    }
    if (nans || (plusZeros && minusZeros))
        return false;
    switch (regs) {
    case 1: bitonic<1>(v); break;
    case 2: bitonic<2>(v); break;
    case 4: bitonic<4>(v); break;
    case 8: bitonic<8>(v); break;
    default: bitonic<16>(v); break;
    }
    for (int r = 0; r < regs; ++r)
        _mm512_mask_storeu_epi32(out + 16 * r, lanesOf(n, r), flipNegative(v[r]));
    return true;
}

} // namespace qv
