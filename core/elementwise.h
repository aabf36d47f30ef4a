#pragma once
// The element-wise engine: every operator other than + - * /, every mathematical built-in and
// the inner loops of the reducing array workers. A setup looks at the element types, keeps
// its choices in its operation's static state and returns a loop (null when the operation is
// not defined for the types: the caller reports kNoOperator). A cursor is the address of a
// caller variable holding a byte pointer; after a loop each cursor points one step past the
// last element walked. Steps are in bytes. One setup of an operation at a time: a setup
// replaces what the previous setup of the same operation chose.

#include "core/element_type.h"

#include <cstdint>

class COstData;

inline constexpr const char* kNoOperator = "internal error, no operator";

using UnaryLoop = void (*)(char** dst, char** src, std::uint64_t count);
using BinaryLoop = void (*)(char** dst, char** a, char** b, std::uint64_t count);
using TernaryLoop = void (*)(char** dst, char** cond, char** a, char** b, std::uint64_t count);
using FillLoop = void (*)(char** dst, std::uint64_t count);
using IndexLoop = void (*)(char** index, char** src, std::uint64_t outputs);
using TestRoutine = int (*)(const void* element);
using CopyOneRoutine = void (*)(char** dst, char** src);
using ElementRoutine = void (*)(void* dst, const void* src);
using CrossRoutine = void (*)(char* dst, const char* a, const char* b);
using CompareRoutine = int (*)(const void* a, const void* b);

// Operators.
BinaryLoop SetupBitAnd(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupBitOr(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupBitXor(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupModulo(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupShiftLeft(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupShiftRight(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupGreater(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupGreaterEqual(const COstData& d, const COstData& a, const COstData& b,
    std::int64_t ds, std::int64_t as, std::int64_t bs);
BinaryLoop SetupLess(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupLessEqual(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupEqual(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupNotEqual(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupLogicalAnd(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
BinaryLoop SetupLogicalOr(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
UnaryLoop SetupLogicalNot(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as);
UnaryLoop SetupBitNot(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as);
UnaryLoop SetupNegate(const COstData& a, std::int64_t ds, std::int64_t as);
TernaryLoop SetupTernary(const COstData& d, const COstData& cond, const COstData& a,
    const COstData& b, std::int64_t ds, std::int64_t cs, std::int64_t as, std::int64_t bs);

// Mathematical built-ins (one operand: kernel by the operand's base type).
#define QV_UNARY_MATH(name)                                                                        \
    UnaryLoop name(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as);
QV_UNARY_MATH(SetupFabs)
QV_UNARY_MATH(SetupSqrt)
QV_UNARY_MATH(SetupExp)
QV_UNARY_MATH(SetupLog)
QV_UNARY_MATH(SetupLog10)
QV_UNARY_MATH(SetupLog2)
QV_UNARY_MATH(SetupSin)
QV_UNARY_MATH(SetupCos)
QV_UNARY_MATH(SetupTan)
QV_UNARY_MATH(SetupAsin)
QV_UNARY_MATH(SetupAcos)
QV_UNARY_MATH(SetupAtan)
QV_UNARY_MATH(SetupSinh)
QV_UNARY_MATH(SetupCosh)
QV_UNARY_MATH(SetupTanh)
QV_UNARY_MATH(SetupJ0)
QV_UNARY_MATH(SetupJ1)
QV_UNARY_MATH(SetupY0)
QV_UNARY_MATH(SetupY1)
QV_UNARY_MATH(SetupConj)
#undef QV_UNARY_MATH
BinaryLoop SetupAtan2(const COstData& d, const COstData& y, const COstData& x, std::int64_t ds,
    std::int64_t ys, std::int64_t xs);
BinaryLoop SetupPow(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
UnaryLoop SetupClip(
    const COstData& d, std::int64_t step, const COstData& low, const COstData& high);
UnaryLoop SetupThresh(const COstData& data, std::int64_t step, const COstData& min,
    const COstData& max, const COstData& value);
TestRoutine SetupFinite(const COstData& a);

// Reductions and special loops.
UnaryLoop SetupCopy(const COstData& d, std::int64_t ds, std::int64_t ss);
CopyOneRoutine SetupCopyOne(const COstData& d, std::int64_t ds, std::int64_t ss);
FillLoop SetupZeroFill(const COstData& d, std::int64_t ds);
UnaryLoop SetupMax(const COstData& a, std::int64_t ds, std::int64_t as);
UnaryLoop SetupMin(const COstData& a, std::int64_t ds, std::int64_t as);
IndexLoop SetupMaxIndex(const COstData& a, std::uint64_t n, std::int64_t as);
IndexLoop SetupMinIndex(const COstData& a, std::uint64_t n, std::int64_t as);
UnaryLoop SetupMip(const COstData& a, std::int64_t ds, std::int64_t as);
UnaryLoop SetupAccumulate(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as);
ElementRoutine SetupSqrtOne(const COstData& d, const COstData& a);
void SetupSsd(
    const COstData& result, const COstData& a, const COstData& b, std::int64_t as, std::int64_t bs);
void SsdAccumulate(void* acc, const void* a, const void* b);
void SsdSum(void* out, const char* a, const char* b, std::uint64_t count);
CrossRoutine SetupCross(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs);
UnaryLoop SetupUnwrap1dStart(
    const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as);
UnaryLoop SetupUnwrap1d(const COstData& d);
CompareRoutine CompareFunctionFor(ElementType type);

namespace qv {
// Floating-point errors of the mathematical built-ins, counted by kind from the exception
// flags of each loop call (one count per kind raised per call). The two loss-of-significance
// counters have no flag on this platform and stay 0.
struct MathErrorCounts {
    int domain = 0, singularity = 0, overflow = 0, underflow = 0, totalLoss = 0, partialLoss = 0;
};
MathErrorCounts GetMathErrors();
void ResetMathErrors();
} // namespace qv
