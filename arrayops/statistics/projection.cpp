// Projection, sum of squares and running sum along one axis.

#include "arrayops/statistics/projection.h"

#include "arrayops/frame/worker_frame.h"
#include "arrayops/statistics/axis_reduce.h"
#include "core/elementwise.h"
#include "core/functors.h"
#include "core/parallel.h"
#include "core/type_convert.h"

#include <algorithm>
#include <type_traits>

namespace {

using qv::AxisView;

// d += x over a run of the result type; IEEE sums round alike in every instruction set, so the
// clone for wider vectors gives the same values. The clones sit on plain functions, one per
// float type, because clang clones no function template.
#define QV_RUN_CLONES __attribute__((target_clones("avx2", "default")))

template <class R>
inline __attribute__((always_inline)) void addRunBody(
    R* __restrict d, const R* __restrict x, std::uint64_t n)
{
    for (std::uint64_t c = 0; c < n; ++c)
        d[c] = d[c] + x[c];
}
QV_RUN_CLONES void addRun(float* __restrict d, const float* __restrict x, std::uint64_t n)
{
    addRunBody(d, x, n);
}
QV_RUN_CLONES void addRun(double* __restrict d, const double* __restrict x, std::uint64_t n)
{
    addRunBody(d, x, n);
}

// d += x0, then x1, x2 and x3, in that order, in one pass: the same sums as four addRun calls
// with a quarter of the passes over d and four slabs streaming at once.
template <class R>
inline __attribute__((always_inline)) void addFourRunsBody(R* __restrict d, const R* __restrict x0,
    const R* __restrict x1, const R* __restrict x2, const R* __restrict x3, std::uint64_t n)
{
    for (std::uint64_t c = 0; c < n; ++c)
        d[c] = (((d[c] + x0[c]) + x1[c]) + x2[c]) + x3[c];
}
QV_RUN_CLONES void addFourRuns(float* __restrict d, const float* __restrict x0,
    const float* __restrict x1, const float* __restrict x2, const float* __restrict x3,
    std::uint64_t n)
{
    addFourRunsBody(d, x0, x1, x2, x3, n);
}
QV_RUN_CLONES void addFourRuns(double* __restrict d, const double* __restrict x0,
    const double* __restrict x1, const double* __restrict x2, const double* __restrict x3,
    std::uint64_t n)
{
    addFourRunsBody(d, x0, x1, x2, x3, n);
}
#undef QV_RUN_CLONES

// Sum along the axis in the result type R, slab after slab in index order. The sums of all
// rows are spread over the thread pool in runs of consecutive columns; each run is cut in tiles
// of a few thousand sums that stay in cache while every slab is added. Each sum adds its terms
// in the same order whatever the split.
template <class S, class R>
void projectTyped(R* dst, const S* src, const AxisView& v, std::uint64_t comps)
{
    const std::uint64_t w = v.inner * comps;
    constexpr std::uint64_t kTile = 16384;
    auto tile = [&](std::uint64_t row, std::uint64_t c0, std::uint64_t c1) {
        R* d = dst + row * w;
        const S* s = src + row * v.n * w;
        for (std::uint64_t c = c0; c < c1; ++c)
            d[c] = qv::ConvertValue<R>(s[c]);
        std::uint64_t j = 1;
        if constexpr (std::is_same_v<S, R>) {
            for (; j + 4 <= v.n; j += 4) {
                const S* x = s + j * w + c0;
                addFourRuns(d + c0, x, x + w, x + 2 * w, x + 3 * w, c1 - c0);
            }
            for (; j < v.n; ++j)
                addRun(d + c0, s + j * w + c0, c1 - c0);
        }
        for (; j < v.n; ++j) {
            const S* x = s + j * w;
            for (std::uint64_t c = c0; c < c1; ++c)
                d[c] = d[c] + qv::ConvertValue<R>(x[c]);
        }
    };
    auto piece = [&](std::uint64_t begin, std::uint64_t end) {
        while (begin < end) {
            const std::uint64_t row = begin / w, c0 = begin % w;
            const std::uint64_t c1 = std::min({ w, c0 + kTile, c0 + (end - begin) });
            tile(row, c0, c1);
            begin += c1 - c0;
        }
    };
    qv::ParallelFor(v.outer * w, std::max<std::uint64_t>(64, qv::kParallelGrain / v.n), piece);
}

void project(COstData& destination, const COstData& source, int axis)
{
    const AxisView v = qv::CheckedAxisView(source, axis);
    qv::ShapeReduced(destination, source, axis);
    destination.ToFloat();
    destination.AllocateOrThrow();
    const std::uint64_t comps = std::uint64_t(source.GetComponents());
    qv::DispatchBase(source.GetType(), [&](auto sb) {
        using S = qv::BaseT<decltype(sb)::value>;
        const S* src = static_cast<const S*>(source.GetBuffer());
        if (destination.GetBaseType() == qv::kTypeR8)
            projectTyped(static_cast<double*>(destination.GetBuffer()), src, v, comps);
        else
            projectTyped(static_cast<float*>(destination.GetBuffer()), src, v, comps);
    });
}

void sumSquares(COstData& destination, const COstData& source, int axis)
{
    const AxisView v = qv::CheckedAxisView(source, axis);
    COstData expected;
    qv::ShapeReduced(expected, source, axis);
    expected.ToFloat();
    if (!destination.GetBuffer() || !destination.SameRes(expected)
        || destination.GetType() != expected.GetType())
        throw "internal error, invalid data";
    const std::int64_t de = destination.GetElementSize(), se = source.GetElementSize();
    const std::int64_t step = std::int64_t(v.inner); // in elements
    DotProductFunctor dot;
    dot.InitStrided(destination, source, source, step, step);
    char* d = static_cast<char*>(destination.GetBuffer());
    const char* base = static_cast<const char*>(source.GetBuffer());
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t i = 0; i < v.inner; ++i, d += de) {
            const char* s = base + std::int64_t(o * v.n * v.inner + i) * se;
            dot.Sum(d, s, s, v.n);
        }
}

// Running sum in the result type: the source converted whole, then each slab along the axis
// adds the one before it (complex parts alike), in index order.
template <class R> void runningSum(R* d, const qv::AxisView& v, std::uint64_t parts)
{
    const std::uint64_t w = v.inner * parts;
    for (std::uint64_t o = 0; o < v.outer; ++o, d += w * v.n)
        for (std::uint64_t j = 1; j < v.n; ++j) {
            R* to = d + j * w;
            const R* from = to - w;
            for (std::uint64_t c = 0; c < w; ++c)
                to[c] = from[c] + to[c];
        }
}

void integrate(COstData& destination, const COstData& source, int axis)
{
    const AxisView v = qv::CheckedAxisView(source, axis);
    destination.CopyTypeRes(source);
    destination.ToFloat();
    destination.AllocateOrThrow();
    TypeConverter convert;
    convert.Init(destination.GetType(), source.GetType());
    convert.Apply(destination.GetBuffer(), source.GetBuffer(), source.GetCount());
    const std::uint64_t parts = std::uint64_t(destination.GetComponents());
    if (destination.GetBaseType() == qv::kTypeR8)
        runningSum(static_cast<double*>(destination.GetBuffer()), v, parts);
    else
        runningSum(static_cast<float*>(destination.GetBuffer()), v, parts);
}

} // namespace

#define QV_DEFINE_PROJECTION(Ax, ax, a)                                                            \
    void Project##Ax(COstData& destination, const COstData& source)                                \
    {                                                                                              \
        qv::CatchThrowingFailureLine("Project" #Ax, [&] { project(destination, source, a); });     \
    }                                                                                              \
    void SumSqr##Ax(COstData& destination, const COstData& source)                                 \
    {                                                                                              \
        sumSquares(destination, source, a);                                                        \
    }                                                                                              \
    void Integrate##Ax(COstData& destination, const COstData& source)                              \
    {                                                                                              \
        qv::CatchThrowingFailureLine("Integrate" #Ax, [&] { integrate(destination, source, a); }); \
    }
QV_EACH_AXIS(QV_DEFINE_PROJECTION)
#undef QV_DEFINE_PROJECTION
