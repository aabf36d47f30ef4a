// Mean, standard deviation and median along one axis.

#include "arrayops/statistics/mean_sd_median.h"

#include "arrayops/frame/worker_frame.h"
#include "arrayops/statistics/axis_reduce.h"
#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

namespace {

using qv::AxisView;

// The walk of a reduction: rows (outer blocks) of W components, each reduced over n slabs.
// The work is split over (row, component) items; every item is computed alike whatever the
// split, so the results do not depend on the threads.
template <class Body>
void forEachRun(std::uint64_t rows, std::uint64_t width, std::uint64_t n, Body&& body)
{
    constexpr std::uint64_t kTile = 8192;
    const std::uint64_t items = rows * width;
    auto piece = [&](std::uint64_t b, std::uint64_t e) {
        while (b < e) {
            const std::uint64_t row = b / width, col = b % width;
            const std::uint64_t end = std::min(e - row * width, width);
            for (std::uint64_t c = col; c < end; c += kTile)
                body(row, c, std::min(end, c + kTile));
            b = row * width + end;
        }
    };
    // Threads pay off only for walks of millions of elements; pieces of at least 2^21 elements
    // (and whole tiles) keep a busy machine from stalling on many small threads.
    const std::uint64_t grain = std::max<std::uint64_t>(kTile, (std::uint64_t(1) << 21) / n);
    if (items * n < (std::uint64_t(1) << 22) || items < 2 * grain)
        piece(0, items);
    else
        qv::ParallelFor(items, grain, piece);
}

// One step of the running mean and of the running sd over a run of components that are
// already of the result type. IEEE division and products round alike in every instruction
// set, so the clones for wider vectors give the same values.
#define QV_STEP_CLONES __attribute__((target_clones("avx2", "default")))

QV_STEP_CLONES void meanStepF(float* m, const float* x, std::uint64_t n, float k)
{
    for (std::uint64_t c = 0; c < n; ++c)
        m[c] = m[c] + (x[c] - m[c]) / k;
}
QV_STEP_CLONES void meanStepD(double* m, const double* x, std::uint64_t n, double k)
{
    for (std::uint64_t c = 0; c < n; ++c)
        m[c] = m[c] + (x[c] - m[c]) / k;
}
QV_STEP_CLONES void sdStepF(float* m, float* s, const float* x, std::uint64_t n, float k)
{
    for (std::uint64_t c = 0; c < n; ++c) {
        const float d = x[c] - m[c];
        m[c] = m[c] + d / k;
        s[c] = s[c] + (x[c] - m[c]) * d;
    }
}
QV_STEP_CLONES void sdStepD(double* m, double* s, const double* x, std::uint64_t n, double k)
{
    for (std::uint64_t c = 0; c < n; ++c) {
        const double d = x[c] - m[c];
        m[c] = m[c] + d / k;
        s[c] = s[c] + (x[c] - m[c]) * d;
    }
}
#undef QV_STEP_CLONES

inline void meanStep(float* m, const float* x, std::uint64_t n, float k)
{
    meanStepF(m, x, n, k);
}
inline void meanStep(double* m, const double* x, std::uint64_t n, double k)
{
    meanStepD(m, x, n, k);
}
inline void sdStep(float* m, float* s, const float* x, std::uint64_t n, float k)
{
    sdStepF(m, s, x, n, k);
}
inline void sdStep(double* m, double* s, const double* x, std::uint64_t n, double k)
{
    sdStepD(m, s, x, n, k);
}

// Mean: m(1) = x(1); m(k) = m(k-1) + (x(k) - m(k-1)) / k, every step in R.
template <class S, class R>
void meanTyped(R* dst, const S* src, const AxisView& v, std::uint64_t comps)
{
    const std::uint64_t w = v.inner * comps;
    forEachRun(v.outer, w, v.n, [&](std::uint64_t row, std::uint64_t c0, std::uint64_t c1) {
        R* m = dst + row * w;
        const S* s = src + row * v.n * w;
        for (std::uint64_t c = c0; c < c1; ++c)
            m[c] = qv::ConvertValue<R>(s[c]);
        for (std::uint64_t k = 2; k <= v.n; ++k) {
            const S* x = s + (k - 1) * w;
            const R rk = R(std::uint32_t(k));
            if constexpr (std::is_same_v<S, R>) {
                if (c1 - c0 >= 16) { // wide runs: the vector clones
                    meanStep(m + c0, x + c0, c1 - c0, rk);
                    continue;
                }
            }
            for (std::uint64_t c = c0; c < c1; ++c)
                m[c] = m[c] + (qv::ConvertValue<R>(x[c]) - m[c]) / rk;
        }
    });
}

// The root of one component as the engine's square root does it: in single precision.
template <class R> inline R rootOf(R x)
{
    return R(std::sqrt(float(x)));
}

// Population sd by the running update: d = x - m; m += d / k; s += (x - m) * d.
template <class S, class R>
void sdTyped(R* dst, const S* src, const AxisView& v, std::uint64_t comps)
{
    const std::uint64_t w = v.inner * comps;
    forEachRun(v.outer, w, v.n, [&](std::uint64_t row, std::uint64_t c0, std::uint64_t c1) {
        R mean[8192];
        R* s = dst + row * w;
        const S* in = src + row * v.n * w;
        for (std::uint64_t c = c0; c < c1; ++c) {
            mean[c - c0] = qv::ConvertValue<R>(in[c]);
            s[c] = R(0);
        }
        for (std::uint64_t k = 2; k <= v.n; ++k) {
            const S* x = in + (k - 1) * w;
            const R rk = R(std::uint32_t(k));
            if constexpr (std::is_same_v<S, R>) {
                if (c1 - c0 >= 16) {
                    sdStep(mean, s + c0, x + c0, c1 - c0, rk);
                    continue;
                }
            }
            for (std::uint64_t c = c0; c < c1; ++c) {
                const R xv = qv::ConvertValue<R>(x[c]);
                R& m = mean[c - c0];
                const R d = xv - m;
                m = m + d / rk;
                s[c] = s[c] + (xv - m) * d;
            }
        }
        const R rn = R(std::uint32_t(v.n));
        for (std::uint64_t c = c0; c < c1; ++c)
            s[c] = rootOf(s[c] / rn);
    });
}

template <bool Sd> void reduceMoment(COstData& destination, const COstData& source, int axis)
{
    const AxisView v = qv::CheckedAxisView(source, axis);
    qv::ShapeReduced(destination, source, axis);
    destination.ToFloat();
    destination.AllocateOrThrow();
    const std::uint64_t comps = std::uint64_t(source.GetComponents());
    qv::DispatchBase(source.GetType(), [&](auto sb) {
        using S = qv::BaseT<decltype(sb)::value>;
        const S* src = static_cast<const S*>(source.GetBuffer());
        if (destination.GetBaseType() == qv::kTypeR8) {
            double* dst = static_cast<double*>(destination.GetBuffer());
            Sd ? sdTyped<S, double>(dst, src, v, comps) : meanTyped<S, double>(dst, src, v, comps);
        } else {
            float* dst = static_cast<float*>(destination.GetBuffer());
            Sd ? sdTyped<S, float>(dst, src, v, comps) : meanTyped<S, float>(dst, src, v, comps);
        }
    });
}

// The status frame of mean and sd: label first, then every failure traced and answered 1.
template <bool Sd>
int momentWorker(
    COstData& destination, const COstData& source, int axis, const char* worker, const char* label)
{
    eval_err_function = label;
    try {
        reduceMoment<Sd>(destination, source, axis);
        return 0;
    } catch (const char* text) {
        qv::TraceCaught(worker, __LINE__);
        eval_err_message = text ? text : "";
    } catch (...) {
        qv::TraceCaught(worker, __LINE__);
    }
    return 1;
}

// Orders values ascending with not-a-number after every number, so the selection always has
// a consistent order to work with.
template <class B> inline bool lessKey(B a, B b)
{
    if constexpr (qv::kIsFloat<B>)
        return a < b || (a == a && b != b);
    else
        return a < b;
}

template <class B, int Parts> struct MedianItem {
    B part[Parts];
};

// Each line is copied whole, in index order, into a contiguous buffer and selected there. Lines
// along a strided axis are copied a block of neighbours at a time, so the reads run along rows.
template <class B, int Parts> void medianTyped(COstData& destination, const COstData& source)
{
    using Item = MedianItem<B, Parts>;
    const std::uint64_t nx = source.GetRes(0), ny = source.GetRes(1), nz = source.GetRes(2);
    if (nx == 0 || nz == 0)
        return;
    const std::uint64_t block
        = std::clamp<std::uint64_t>((std::uint64_t(1) << 14) / ny, 1, std::min<std::uint64_t>(nx, 64));
    const std::uint64_t blocksPerPlane = (nx + block - 1) / block;
    const Item* src = static_cast<const Item*>(source.GetBuffer());
    Item* dst = static_cast<Item*>(destination.GetBuffer());
    const std::uint64_t mid = ny / 2;
    auto less = [](const Item& a, const Item& b) { return lessKey(a.part[0], b.part[0]); };
    std::atomic<bool> outOfMemory { false };
    auto piece = [&](std::uint64_t begin, std::uint64_t end) {
        std::vector<Item> work;
        try {
            work.resize(block * ny);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return;
        }
        for (std::uint64_t item = begin; item < end; ++item) {
            const std::uint64_t z = item / blocksPerPlane, x0 = (item % blocksPerPlane) * block;
            const std::uint64_t width = std::min(block, nx - x0);
            const Item* rows = src + z * nx * ny + x0;
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t i = 0; i < width; ++i)
                    work[i * ny + y] = rows[y * nx + i];
            for (std::uint64_t i = 0; i < width; ++i) {
                const auto line = work.begin() + std::int64_t(i * ny);
                std::nth_element(line, line + std::int64_t(mid), line + std::int64_t(ny), less);
                dst[z * nx + x0 + i] = line[std::int64_t(mid)];
            }
        }
    };
    const std::uint64_t items = nz * blocksPerPlane;
    qv::ParallelFor(
        items, std::max<std::uint64_t>(1, (std::uint64_t(1) << 16) / (block * ny)), piece);
    if (outOfMemory)
        throw "out of memory";
}

void medianAlong(COstData& destination, const COstData& source, int axis)
{
    const AxisView v = qv::CheckedAxisView(source, axis);
    qv::ShapeReduced(destination, source, axis);
    destination.AllocateOrThrow();
    COstData from, to;
    from.SetTypeResBuffer(source.GetType(), v.inner, v.n, v.outer, 1, 1, 1, source.GetBuffer());
    to.SetTypeResBuffer(source.GetType(), v.inner, 1, v.outer, 1, 1, 1, destination.GetBuffer());
    MedianXyz(to, from);
}

} // namespace

void MedianXyz(COstData& destination, const COstData& source)
{
    try {
        if (!qv::IsValidType(source.GetType()))
            throw "invalid data type";
        if (source.GetRes(1) == 0)
            throw qv::kEmptyAxis;
        if (!destination.GetBuffer() || destination.GetType() != source.GetType()
            || destination.GetCount() < source.GetRes(0) * source.GetRes(2))
            throw "internal error, invalid data";
        qv::DispatchBase(source.GetType(), [&](auto b) {
            using B = qv::BaseT<decltype(b)::value>;
            if (source.IsComplex())
                medianTyped<B, 2>(destination, source);
            else
                medianTyped<B, 1>(destination, source);
        });
    } catch (...) {
        qv::TraceCaught("MedianXyz", __LINE__);
        throw;
    }
}

#define QV_DEFINE_MEAN_SD_MEDIAN(Ax, ax, a)                                                        \
    int Mean##Ax(COstData& destination, const COstData& source)                                    \
    {                                                                                              \
        return momentWorker<false>(destination, source, a, "Mean" #Ax, "mean('" #ax "')");         \
    }                                                                                              \
    int Sd##Ax(COstData& destination, const COstData& source)                                      \
    {                                                                                              \
        return momentWorker<true>(destination, source, a, "Sd" #Ax, "sd('" #ax "')");              \
    }                                                                                              \
    void Median##Ax(COstData& destination, const COstData& source)                                 \
    {                                                                                              \
        qv::CatchThrowingTraced("Median" #Ax, [&] { medianAlong(destination, source, a); });       \
    }
QV_EACH_AXIS(QV_DEFINE_MEAN_SD_MEDIAN)
#undef QV_DEFINE_MEAN_SD_MEDIAN
