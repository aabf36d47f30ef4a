// The plane product: both planes converted to the result type once (the right one split into
// real and imaginary planes), then every row's running sums kept for a block of columns while
// k walks the inner size in order. The block loops are compiled for AVX2 and for the baseline,
// chosen at load time; neither contracts a multiply and an add (the build keeps
// -ffp-contract=off for this file), so the sums equal the element engine's.

#include "arrayops/matrix/plane_product.h"

#include "core/parallel.h"
#include "core/type_convert.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace qv {
namespace {

constexpr std::uint64_t kBlock = 256; // columns per block of running sums
constexpr std::uint64_t kMacGrain = std::uint64_t(1) << 16; // multiply-adds per piece at least

#define QV_ALWAYS_INLINE inline __attribute__((always_inline))
#define QV_CLONES __attribute__((target_clones("avx2", "default")))

// sum[j] := sum over k of l[k] r[k stride + j], j < n.
template <class B>
QV_ALWAYS_INLINE void sumsReal(B* __restrict sum, const B* __restrict r, std::int64_t stride,
    const B* __restrict l, std::uint64_t inner, std::uint64_t n)
{
    for (std::uint64_t j = 0; j < n; ++j)
        sum[j] = B(0);
    for (std::uint64_t k = 0; k < inner; ++k) {
        const B lk = l[k];
        const B* __restrict rk = r + std::int64_t(k) * stride;
        for (std::uint64_t j = 0; j < n; ++j)
            sum[j] = lk * rk[j] + sum[j];
    }
}

// The same for split complex planes: (lr + i li)(rr + i ri) = (lr rr - li ri, lr ri + li rr).
template <class B>
QV_ALWAYS_INLINE void sumsComplex(B* __restrict sre, B* __restrict sim, const B* __restrict rre,
    const B* __restrict rim, std::int64_t stride, const B* __restrict lre, const B* __restrict lim,
    std::uint64_t inner, std::uint64_t n)
{
    for (std::uint64_t j = 0; j < n; ++j)
        sre[j] = sim[j] = B(0);
    for (std::uint64_t k = 0; k < inner; ++k) {
        const B lr = lre[k], li = lim[k];
        const B* __restrict xr = rre + std::int64_t(k) * stride;
        const B* __restrict xi = rim + std::int64_t(k) * stride;
        for (std::uint64_t j = 0; j < n; ++j) {
            sre[j] = (lr * xr[j] - li * xi[j]) + sre[j];
            sim[j] = (lr * xi[j] + li * xr[j]) + sim[j];
        }
    }
}

QV_CLONES void sumsS(float* sum, const float* r, std::int64_t stride, const float* l,
    std::uint64_t inner, std::uint64_t n)
{
    sumsReal(sum, r, stride, l, inner, n);
}
QV_CLONES void sumsD(double* sum, const double* r, std::int64_t stride, const double* l,
    std::uint64_t inner, std::uint64_t n)
{
    sumsReal(sum, r, stride, l, inner, n);
}
QV_CLONES void sumsC(float* sre, float* sim, const float* rre, const float* rim,
    std::int64_t stride, const float* lre, const float* lim, std::uint64_t inner, std::uint64_t n)
{
    sumsComplex(sre, sim, rre, rim, stride, lre, lim, inner, n);
}
QV_CLONES void sumsZ(double* sre, double* sim, const double* rre, const double* rim,
    std::int64_t stride, const double* lre, const double* lim, std::uint64_t inner, std::uint64_t n)
{
    sumsComplex(sre, sim, rre, rim, stride, lre, lim, inner, n);
}

void blockSums(float* sre, float* sim, const float* rre, const float* rim, std::int64_t stride,
    const float* lre, const float* lim, std::uint64_t inner, std::uint64_t n, bool complex)
{
    if (complex)
        sumsC(sre, sim, rre, rim, stride, lre, lim, inner, n);
    else
        sumsS(sre, rre, stride, lre, inner, n);
}
void blockSums(double* sre, double* sim, const double* rre, const double* rim, std::int64_t stride,
    const double* lre, const double* lim, std::uint64_t inner, std::uint64_t n, bool complex)
{
    if (complex)
        sumsZ(sre, sim, rre, rim, stride, lre, lim, inner, n);
    else
        sumsD(sre, rre, stride, lre, inner, n);
}

// Converts count elements of a strided source into the result type: real into re, complex
// split into re and im (tmp holds 2 count values).
template <class B, bool C>
void loadSplit(
    ConvertRun run, B* re, B* im, B* tmp, const char* src, std::int64_t step, std::uint64_t count)
{
    constexpr std::int64_t E = sizeof(B) * (C ? 2 : 1);
    if (count == 0)
        return;
    if constexpr (!C) {
        run(re, src, E, step, count);
    } else {
        run(tmp, src, E, step, count);
        for (std::uint64_t j = 0; j < count; ++j) {
            re[j] = tmp[2 * j];
            im[j] = tmp[2 * j + 1];
        }
    }
}

template <class B, bool C>
void product(ElementType d, char* out, std::int64_t outRowStep, std::int64_t outColumnStep,
    const PlaneRef& left, const PlaneRef& right, std::uint64_t rows, std::uint64_t columns,
    std::uint64_t inner)
{
    if (rows == 0 || columns == 0)
        return;
    const ConvertRun runL = ConvertRunFor(left.type, d);
    const ConvertRun runR = ConvertRunFor(right.type, d);
    // The right plane, converted and split: inner rows of columns values.
    std::vector<B> rre(inner * columns), rim(C ? inner * columns : 0), tmp(C ? 2 * columns : 0);
    for (std::uint64_t k = 0; k < inner; ++k)
        loadSplit<B, C>(runR, rre.data() + k * columns, C ? rim.data() + k * columns : nullptr,
            tmp.data(), right.base + std::int64_t(k) * right.rowStep, right.columnStep, columns);
    const std::uint64_t macs = std::max<std::uint64_t>(1, columns * inner);
    ParallelForChecked(rows, std::max<std::uint64_t>(1, kMacGrain / macs),
        [&](std::uint64_t i0, std::uint64_t i1) {
            const std::uint64_t block = std::min(kBlock, columns);
            std::vector<B> lre(inner), lim(C ? inner : 0), ltmp(C ? 2 * inner : 0);
            std::vector<B> sre(block), sim(C ? block : 0);
            for (std::uint64_t i = i0; i < i1; ++i) {
                loadSplit<B, C>(runL, lre.data(), lim.data(), ltmp.data(),
                    left.base + std::int64_t(i) * left.rowStep, left.columnStep, inner);
                char* row = out + std::int64_t(i) * outRowStep;
                for (std::uint64_t j0 = 0; j0 < columns; j0 += block) {
                    const std::uint64_t n = std::min(block, columns - j0);
                    blockSums(sre.data(), sim.data(), rre.data() + j0,
                        C ? rim.data() + j0 : nullptr, std::int64_t(columns), lre.data(),
                        lim.data(), inner, n, C);
                    char* o = row + std::int64_t(j0) * outColumnStep;
                    for (std::uint64_t j = 0; j < n; ++j, o += outColumnStep) {
                        std::memcpy(o, &sre[j], sizeof(B));
                        if constexpr (C)
                            std::memcpy(o + sizeof(B), &sim[j], sizeof(B));
                    }
                }
            }
        });
}

} // namespace

void ParallelForChecked(std::uint64_t count, std::uint64_t grain,
    const std::function<void(std::uint64_t, std::uint64_t)>& body)
{
    std::mutex lock;
    std::exception_ptr first;
    ParallelFor(count, grain, [&](std::uint64_t b, std::uint64_t e) {
        try {
            body(b, e);
        } catch (...) {
            std::lock_guard<std::mutex> hold(lock);
            if (!first)
                first = std::current_exception();
        }
    });
    if (first)
        std::rethrow_exception(first);
}

void PlaneProduct(ElementType result, char* out, std::int64_t outRowStep,
    std::int64_t outColumnStep, const PlaneRef& left, const PlaneRef& right, std::uint64_t rows,
    std::uint64_t columns, std::uint64_t inner)
{
    if (!IsValidType(left.type) || !IsValidType(right.type))
        throw "invalid data type";
    switch (result) {
    case kTypeR4:
        return product<float, false>(
            result, out, outRowStep, outColumnStep, left, right, rows, columns, inner);
    case kTypeR8:
        return product<double, false>(
            result, out, outRowStep, outColumnStep, left, right, rows, columns, inner);
    case kTypeComplexR4:
        return product<float, true>(
            result, out, outRowStep, outColumnStep, left, right, rows, columns, inner);
    case kTypeComplexR8:
        return product<double, true>(
            result, out, outRowStep, outColumnStep, left, right, rows, columns, inner);
    default:
        throw "invalid data type";
    }
}

} // namespace qv
