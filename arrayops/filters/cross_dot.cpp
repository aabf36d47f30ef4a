// Cross and dot products along one axis on broadcast operands.

#include "arrayops/filters/cross_dot.h"

#include "arrayops/frame/broadcast.h"
#include "core/elementwise.h"
#include "core/functors.h"
#include "core/parallel.h"

namespace {

// The destination's type: the result type of a and b, or -1 when either has none.
void shapeLike(COstData& d, const COstData& a, const COstData& b)
{
    d.SetResultTypeRes(a, b);
    // A negative type is stored here, not thrown; both callers test it before they allocate.
    d.SetType(a.GetResultType(b));
}

// Shapes the destination, repeats both operands to its sizes, then runs one prepared cross routine
// on each vector. The length test comes first, so a wrong axis throws before the destination is
// changed.
void crossAlong(int axis, const char* sizeText, COstData& d, const COstData& a, const COstData& b)
{
    if (a.GetRes(axis) != 3 || b.GetRes(axis) != 3)
        throw sizeText;
    shapeLike(d, a, b);
    if (d.GetType() < 0)
        throw "invalid data type";
    d.AllocateOrThrow();
    BroadcastOperand ba, bb;
    Broadcast(ba, a, d);
    Broadcast(bb, b, d);
    // The broadcast operands share the destination's sizes, so one view gives the layout of the
    // three arrays; they differ just in bytes per element.
    const qv::AxisView v = qv::AxisViewOf(d, axis);
    const std::int64_t ed = d.GetElementSize(), ea = a.GetElementSize(), eb = b.GetElementSize();
    const std::int64_t step = std::int64_t(v.inner);
    // The routine takes its component steps in bytes, hence a separate step for each array's
    // element size.
    const CrossRoutine cross
        = SetupCross(d, ba.Array(), bb.Array(), step * ed, step * ea, step * eb);
    if (!cross)
        throw "invalid data type";
    char* pd = static_cast<char*>(d.GetBuffer());
    const char* pa = static_cast<const char*>(ba.Array().GetBuffer());
    const char* pb = static_cast<const char*>(bb.Array().GetBuffer());
    // Vector q: block q / inner, position q % inner inside it; output in memory order.
    qv::ParallelFor(
        v.outer * v.inner, qv::kParallelGrain / 3, [&](std::uint64_t q0, std::uint64_t q1) {
            for (std::uint64_t q = q0; q < q1; ++q) {
                // With inner = 4, vector q = 6 is position 2 of block 1, so e = 1 * 3 * 4 + 2 = 14
                // and its components are elements 14, 18 and 22.
                const std::int64_t e = std::int64_t((q / v.inner) * 3 * v.inner + q % v.inner);
                cross(pd + e * ed, pa + e * ea, pb + e * eb);
            }
        });
    BroadcastFree(ba);
    BroadcastFree(bb);
}

// Gives the destination the full operand sizes first, broadcasts to them, and only then shrinks
// the summed axis to 1.
void dotAlong(int axis, const char* sizeText, COstData& d, const COstData& a, const COstData& b)
{
    const std::uint64_t n = a.GetRes(axis);
    if (b.GetRes(axis) != n)
        throw sizeText;
    shapeLike(d, a, b);
    BroadcastOperand ba, bb;
    // Must run while the destination still has n elements along the axis; after the shrink below,
    // the operands would be matched to a length of 1.
    Broadcast(ba, a, d);
    Broadcast(bb, b, d);
    qv::Sizes size = qv::SizesOf(d);
    size[axis] = 1;
    qv::SetSizes(d, size);
    if (d.GetType() < 0)
        throw "invalid data type";
    d.AllocateOrThrow();
    const qv::AxisView v = qv::AxisViewOf(d, axis); // n = 1 along the axis here
    // Shrinking the axis leaves inner unchanged, so it is also the step between summed elements in
    // the operands. Unlike the cross routine, this functor gets its steps in elements.
    const std::int64_t step = std::int64_t(v.inner);
    DotProductFunctor dot;
    dot.InitStrided(d, ba.Array(), bb.Array(), step, step);
    const std::int64_t ed = d.GetElementSize(), ea = a.GetElementSize(), eb = b.GetElementSize();
    char* pd = static_cast<char*>(d.GetBuffer());
    const char* pa = static_cast<const char*>(ba.Array().GetBuffer());
    const char* pb = static_cast<const char*>(bb.Array().GetBuffer());
    // One output costs about n products, so the grain falls as n grows; the added ones avoid a
    // division by zero and a grain of 0.
    const std::uint64_t grain = qv::kParallelGrain / (n + 1) + 1;
    qv::ParallelFor(v.outer * v.inner, grain, [&](std::uint64_t q0, std::uint64_t q1) {
        for (std::uint64_t q = q0; q < q1; ++q) {
            // Output q; its operand vector starts in block q / inner of n slabs.
            const std::int64_t e = std::int64_t((q / v.inner) * n * v.inner + q % v.inner);
            // Outputs are packed, operand vectors are not: with inner = 4 and n = 5, output 6 sums
            // from operand element 1 * 5 * 4 + 2 = 22.
            dot.Sum(pd + std::int64_t(q) * ed, pa + e * ea, pb + e * eb, n);
        }
    });
    BroadcastFree(ba);
    BroadcastFree(bb);
}

} // namespace

// The axis letter is spelled into the message as a string literal, so the thrown pointer stays
// valid after the operands are gone.
#define QV_DEFINE_CROSS_DOT(Ax, ax, k)                                                             \
    void Cross##Ax(COstData& destination, const COstData& a, const COstData& b)                    \
    {                                                                                              \
        crossAlong(k, #ax " dimension must be 3", destination, a, b);                              \
    }                                                                                              \
    void Dot##Ax(COstData& destination, const COstData& a, const COstData& b)                      \
    {                                                                                              \
        dotAlong(k, #ax " resolution must match", destination, a, b);                              \
    }
QV_EACH_AXIS(QV_DEFINE_CROSS_DOT)
#undef QV_DEFINE_CROSS_DOT
