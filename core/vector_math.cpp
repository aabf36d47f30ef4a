#include "core/vector_math.h"

#include <cfenv>
#include <cstring>

namespace qv {
namespace {

constexpr int kFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
constexpr std::size_t kRun = 1024;

const VectorRun* selectTable()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return simd::kAvx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return simd::kAvx2;
#endif
    return nullptr;
}

constexpr float kMax = 3.40282347e38f;

// Where the C library's function raises no exception flag but inexact: finite, inside the
// range where the result neither overflows nor becomes subnormal and, for the functions that
// behave like x near 0, not so small that the result underflows.
VectorRange rangeOf(VectorFn fn)
{
    switch (fn) {
    case kVecSin:
    case kVecTan:
    case kVecAtan:
    case kVecTanh:
        return { -kMax, kMax, true };
    case kVecAsin:
        return { -1.0f, 1.0f, true };
    case kVecSinh:
        return { -88.0f, 88.0f, true };
    case kVecCos:
        return { -kMax, kMax, false };
    case kVecAcos:
        return { -1.0f, 1.0f, false };
    case kVecCosh:
        return { -88.0f, 88.0f, false };
    case kVecExp:
        return { -87.0f, 88.0f, false };
    case kVecLog:
    case kVecLog10:
        return { 1.17549435e-38f, kMax, false };
    default:
        return { 1.0f, 0.0f, false };
    }
}

} // namespace

VectorRun VectorRunFor(VectorFn fn)
{
    static const VectorRun* const table = selectTable();
    if (!table || fn <= kVecNone || fn >= kVecCount)
        return nullptr;
    return table[fn];
}

void VectorMath(VectorFn fn, float (*scalar)(float), float* dst, const float* src, std::size_t n)
{
    const VectorRun run = VectorRunFor(fn);
    const VectorRange range = rangeOf(fn);
    int raised = 0;
    alignas(64) float copy[kRun];
    for (std::size_t i = 0; i < n; i += kRun) {
        const std::size_t m = n - i < kRun ? n - i : kRun;
        const float* x = src + i;
        if (dst == src) { // the arguments are kept for a second pass
            std::memcpy(copy, x, m * sizeof(float));
            x = copy;
        }
        // A run with an argument outside the range is computed again by the C library.
        if (run && run(dst + i, x, m, range))
            continue;
        std::feclearexcept(kFlags);
        for (std::size_t j = 0; j < m; ++j)
            dst[i + j] = scalar(x[j]);
        raised |= std::fetestexcept(kFlags);
    }
    std::feclearexcept(kFlags);
    if (raised)
        std::feraiseexcept(raised);
}

} // namespace qv
