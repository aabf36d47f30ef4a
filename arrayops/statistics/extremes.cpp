// Maximum, minimum, their indices and the maximum intensity projection along one axis, on the
// element engine's copy, fold, index, zero and magnitude loops.

#include "arrayops/statistics/extremes.h"

#include "arrayops/frame/worker_frame.h"
#include "arrayops/statistics/axis_reduce.h"
#include "core/elementwise.h"

namespace {

using qv::AxisView;

// Along x (or any axis with one element per slab) the fold runs along the line with the
// destination fixed; along the others whole slabs fold into the destination slab.
template <bool Max> void extreme(COstData& destination, const COstData& source, int axis)
{
    // The axis is checked before the destination is touched, so a missing type or an axis of
    // length 0 throws with the destination still as it was.
    const AxisView v = qv::CheckedAxisView(source, axis);
    qv::ShapeReduced(destination, source, axis);
    destination.AllocateOrThrow();
    const std::int64_t e = source.GetElementSize();
    // With inner 1 the elements along the axis lie next to each other in memory. A destination
    // stride of 0 then lets one fold call gather the whole line into a single element, instead of
    // one call per element.
    const bool line = v.inner == 1;
    UnaryLoop copy = SetupCopy(source, e, e);
    UnaryLoop fold = Max ? SetupMax(source, line ? 0 : e, e) : SetupMin(source, line ? 0 : e, e);
    // By now the destination is already reshaped and allocated, so this failure does not restore
    // its earlier content.
    if (!copy || !fold)
        throw kNoOperator;
    char* d = static_cast<char*>(destination.GetBuffer());
    char* s = static_cast<char*>(source.GetBuffer());
    for (std::uint64_t o = 0; o < v.outer; ++o) {
        // The loops move the pointers they are given. The block start is kept here because copy
        // leaves d at the next result block, while the folds must return to this one.
        char* block = d;
        // The first slab seeds the result, so only n - 1 slabs are left to fold and n = 1 gives a
        // plain copy. For sizes 4 x 3 x 2 along y, copy takes 4 elements and two folds take 8,
        // which leaves s at element 12, the start of the next outer block.
        copy(&d, &s, v.inner);
        if (line) {
            fold(&block, &s, v.n - 1);
        } else {
            for (std::uint64_t j = 1; j < v.n; ++j) {
                // Each slab folds through a fresh pointer; reusing block would put the second fold
                // one slab too far.
                char* slab = block;
                fold(&slab, &s, v.inner);
            }
        }
    }
}

template <bool Max> void extremeIndex(COstData& destination, const COstData& source, int axis)
{
    const AxisView v = qv::CheckedAxisView(source, axis);
    qv::ShapeReduced(destination, source, axis);
    // The index type replaces the source type copied by ShapeReduced, and must be set before
    // allocation so that the buffer fits the indices.
    destination.SetType(source.IsComplex() ? qv::kTypeComplexN4 : qv::kTypeN4);
    destination.AllocateOrThrow();
    const std::int64_t e = source.GetElementSize();
    // Bytes between neighbours along the axis: for 4-byte elements and inner 4, step is 16.
    const std::int64_t step = e * std::int64_t(v.inner);
    IndexLoop loop = Max ? SetupMaxIndex(source, v.n, step) : SetupMinIndex(source, v.n, step);
    if (!loop)
        throw kNoOperator;
    char* d = static_cast<char*>(destination.GetBuffer());
    const char* base = static_cast<const char*>(source.GetBuffer());
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t i = 0; i < v.inner; ++i) {
            // The line start is computed anew for each result, while d is carried on by the loop
            // itself. With n = 3 and inner = 4, o = 1 and i = 2 start at element 14.
            char* s = const_cast<char*>(base) + std::int64_t((o * v.n * v.inner + i)) * e;
            loop(&d, &s, 1);
        }
}

void mip(COstData& destination, const COstData& source, int axis)
{
    const AxisView v = qv::CheckedAxisView(source, axis);
    qv::ShapeReduced(destination, source, axis);
    destination.ToFloat();
    // Only x drops the imaginary part; another axis keeps a complex destination even when inner is
    // 1.
    if (axis == qv::kAxisX)
        destination.ToReal();
    destination.AllocateOrThrow();
    const std::int64_t de = destination.GetElementSize(), se = source.GetElementSize();
    const bool line = v.inner == 1;
    // Magnitudes are never negative, so zero is a neutral start and all n slabs are folded, unlike
    // in extreme, where the first slab is the seed.
    FillLoop zero = SetupZeroFill(destination, de);
    // The strides differ when the types do: a complex r4 source along x has 8-byte elements and a
    // 4-byte result.
    UnaryLoop fold = SetupMip(source, line ? 0 : de, se);
    if (!zero || !fold)
        throw kNoOperator;
    char* d = static_cast<char*>(destination.GetBuffer());
    char* s = static_cast<char*>(source.GetBuffer());
    for (std::uint64_t o = 0; o < v.outer; ++o) {
        char* block = d;
        zero(&d, v.inner);
        if (line) {
            fold(&block, &s, v.n);
        } else {
            for (std::uint64_t j = 0; j < v.n; ++j) {
                char* slab = block;
                fold(&slab, &s, v.inner);
            }
        }
    }
}

} // namespace

// Max and Min can only return 0, because failures leave as exceptions.
#define QV_DEFINE_EXTREMES(Ax, ax, a)                                                              \
    int Max##Ax(COstData& destination, const COstData& source)                                     \
    {                                                                                              \
        qv::CatchThrowingTraced("Max" #Ax, [&] { extreme<true>(destination, source, a); });        \
        return 0;                                                                                  \
    }                                                                                              \
    int Min##Ax(COstData& destination, const COstData& source)                                     \
    {                                                                                              \
        qv::CatchThrowingTraced("Min" #Ax, [&] { extreme<false>(destination, source, a); });       \
        return 0;                                                                                  \
    }                                                                                              \
    void MaxIndex##Ax(COstData& destination, const COstData& source)                               \
    {                                                                                              \
        qv::CatchThrowingTraced(                                                                   \
            "MaxIndex" #Ax, [&] { extremeIndex<true>(destination, source, a); });                  \
    }                                                                                              \
    void MinIndex##Ax(COstData& destination, const COstData& source)                               \
    {                                                                                              \
        qv::CatchThrowingTraced(                                                                   \
            "MinIndex" #Ax, [&] { extremeIndex<false>(destination, source, a); });                 \
    }                                                                                              \
    void Mip##Ax(COstData& destination, const COstData& source)                                    \
    {                                                                                              \
        qv::CatchThrowingTraced("Mip" #Ax, [&] { mip(destination, source, a); });                  \
    }
QV_EACH_AXIS(QV_DEFINE_EXTREMES)
#undef QV_DEFINE_EXTREMES
