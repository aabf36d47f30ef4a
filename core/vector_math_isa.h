// The body of one instruction set's vector runs: included by a file compiled for that set,
// with QV_ISA_NS (namespace), QV_ISA_TABLE (table name), QV_ISA_SUFFIX (SLEEF's suffix),
// QV_ISA_WIDTH, QV_ISA_LOAD and QV_ISA_STORE defined and, in namespace qv::QV_ISA_NS, the
// type Limits, limits(range) and inside(vector, limits) (whether every lane is in range). Only C headers and
// intrinsics here: nothing inline may be shared with code built for other sets.

#include "core/vector_math.h"

#include <sleef.h>

#define QV_CAT2(a, b) a##b
#define QV_CAT(a, b) QV_CAT2(a, b)
#define QV_SLEEF(f) QV_CAT(QV_CAT(Sleef_, f), QV_ISA_SUFFIX)

namespace qv::QV_ISA_NS {
namespace {

#define QV_RUN(name, f)                                                                            \
    bool name(float* d, const float* s, std::size_t n, const VectorRange& r)                       \
    {                                                                                              \
        const Limits lim = limits(r);                                                              \
        bool ok = true;                                                                            \
        std::size_t i = 0;                                                                         \
        for (; i + QV_ISA_WIDTH <= n; i += QV_ISA_WIDTH) {                                         \
            const auto x = QV_ISA_LOAD(s + i);                                                     \
            ok &= inside(x, lim);                                                                  \
            QV_ISA_STORE(d + i, QV_SLEEF(f)(x));                                                   \
        }                                                                                          \
        if (i < n) {                                                                               \
            float t[QV_ISA_WIDTH] = {};                                                            \
            __builtin_memcpy(t, s + i, (n - i) * sizeof(float));                                   \
            const auto x = QV_ISA_LOAD(t);                                                         \
            ok &= inside(x, lim);                                                                  \
            QV_ISA_STORE(t, QV_SLEEF(f)(x));                                                       \
            __builtin_memcpy(d + i, t, (n - i) * sizeof(float));                                   \
        }                                                                                          \
        return ok;                                                                                 \
    }
QV_RUN(runSin, sinf)
QV_RUN(runCos, cosf)
QV_RUN(runTan, tanf)
QV_RUN(runAsin, asinf)
QV_RUN(runAcos, acosf)
QV_RUN(runAtan, atanf)
QV_RUN(runExp, expf)
QV_RUN(runLog, logf)
QV_RUN(runLog10, log10f)
QV_RUN(runSinh, sinhf)
QV_RUN(runCosh, coshf)
QV_RUN(runTanh, tanhf)
#undef QV_RUN

} // namespace
} // namespace qv::QV_ISA_NS

namespace qv::simd {
const VectorRun QV_ISA_TABLE[kVecCount] = { nullptr, QV_ISA_NS::runSin, QV_ISA_NS::runCos,
    QV_ISA_NS::runTan, QV_ISA_NS::runAsin, QV_ISA_NS::runAcos, QV_ISA_NS::runAtan,
    QV_ISA_NS::runExp, QV_ISA_NS::runLog, QV_ISA_NS::runLog10, QV_ISA_NS::runSinh,
    QV_ISA_NS::runCosh, QV_ISA_NS::runTanh };
} // namespace qv::simd
