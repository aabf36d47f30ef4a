// Vector runs for processors with AVX2 and FMA (this file is compiled for them).
#define QV_ISA_NS avx2
#define QV_ISA_TABLE kAvx2
#define QV_ISA_SUFFIX 8_u10avx2
#define QV_ISA_WIDTH 8
#define QV_ISA_LOAD _mm256_loadu_ps
#define QV_ISA_STORE _mm256_storeu_ps

#include "core/vector_math.h"

#include <immintrin.h>

namespace qv::avx2 {
namespace {
struct Limits {
    __m256 lo, hi, tiny, sign;
    bool notTiny;
};
Limits limits(const VectorRange& r)
{
    return { _mm256_set1_ps(r.lo), _mm256_set1_ps(r.hi), _mm256_set1_ps(1e-30f),
        _mm256_set1_ps(-0.0f), r.notTiny };
}
// Ordered comparisons: a NaN lane is outside.
bool inside(__m256 x, const Limits& l)
{
    __m256 m = _mm256_and_ps(_mm256_cmp_ps(x, l.lo, _CMP_GE_OQ), _mm256_cmp_ps(x, l.hi, _CMP_LE_OQ));
    if (l.notTiny) {
        const __m256 a = _mm256_andnot_ps(l.sign, x);
        m = _mm256_and_ps(m,
            _mm256_or_ps(_mm256_cmp_ps(a, l.tiny, _CMP_GE_OQ),
                _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_EQ_OQ)));
    }
    return _mm256_movemask_ps(m) == 0xff;
}
} // namespace
} // namespace qv::avx2

#include "core/vector_math_isa.h"
