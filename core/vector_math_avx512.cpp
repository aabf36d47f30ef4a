// Vector runs for processors with AVX-512F (this file is compiled for them).
#define QV_ISA_NS avx512
#define QV_ISA_TABLE kAvx512
#define QV_ISA_SUFFIX 16_u10avx512f
#define QV_ISA_WIDTH 16
#define QV_ISA_LOAD _mm512_loadu_ps
#define QV_ISA_STORE _mm512_storeu_ps

#include "core/vector_math.h"

#include <immintrin.h>

namespace qv::avx512 {
namespace {
struct Limits {
    __m512 lo, hi, tiny;
    bool notTiny;
};
Limits limits(const VectorRange& r)
{
    return { _mm512_set1_ps(r.lo), _mm512_set1_ps(r.hi), _mm512_set1_ps(1e-30f), r.notTiny };
}
// Ordered comparisons: a NaN lane is outside.
bool inside(__m512 x, const Limits& l)
{
    __mmask16 m = _mm512_cmp_ps_mask(x, l.lo, _CMP_GE_OQ) & _mm512_cmp_ps_mask(x, l.hi, _CMP_LE_OQ);
    if (l.notTiny) {
        const __m512 a = _mm512_abs_ps(x);
        m &= _mm512_cmp_ps_mask(a, l.tiny, _CMP_GE_OQ)
            | _mm512_cmp_ps_mask(a, _mm512_setzero_ps(), _CMP_EQ_OQ);
    }
    return m == 0xffff;
}
} // namespace
} // namespace qv::avx512

#include "core/vector_math_isa.h"
