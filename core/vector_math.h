#pragma once
// Single-precision functions over contiguous runs of floats in vector registers: 1.0-ulp
// vector functions (SLEEF) for the widest instruction set the processor has. Runs whose
// arguments could raise a floating-point exception are computed by the scalar function
// instead, so the values and the exception flags of every such run stay those of the C
// library; the flags the vector code raises are not kept.

#include <cstddef>

namespace qv {

enum VectorFn {
    kVecNone,
    kVecSin,
    kVecCos,
    kVecTan,
    kVecAsin,
    kVecAcos,
    kVecAtan,
    kVecExp,
    kVecLog,
    kVecLog10,
    kVecSinh,
    kVecCosh,
    kVecTanh,
    kVecCount
};

// The arguments of fn for which the C library raises no exception flag other than inexact:
// lo <= x <= hi (so not NaN) and, when notTiny, x == 0 or |x| >= 1e-30.
struct VectorRange {
    float lo, hi;
    bool notTiny;
};

// dst[i] = fn(src[i]) for n floats; answers whether every argument was inside the range
// (when not, the caller computes the run again with the scalar function).
using VectorRun = bool (*)(float* dst, const float* src, std::size_t n, const VectorRange& range);

// The vector run of fn for this processor; null when it has no vector path.
VectorRun VectorRunFor(VectorFn fn);

// dst[i] = fn(src[i]) for n floats; scalar is the C library's function. The exception flags
// afterwards are those the scalar function raises for the arguments of the runs it
// computed (the flags set before the call are cleared).
void VectorMath(VectorFn fn, float (*scalar)(float), float* dst, const float* src, std::size_t n);

namespace simd {
// The runs of each instruction set, indexed by VectorFn (kVecNone's entry is null).
extern const VectorRun kAvx512[kVecCount];
extern const VectorRun kAvx2[kVecCount];
} // namespace simd

} // namespace qv
