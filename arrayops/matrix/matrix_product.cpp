// Matrix product workers of the fifteen axis pairs (and the vu operator).

#include "arrayops/matrix/matrix_product.h"

#include "arrayops/frame/worker_frame.h"
#include "arrayops/matrix/matrix_planes.h"
#include "arrayops/matrix/plane_product.h"

#include "core/parallel.h"

#include <algorithm>

namespace {

// Multiplies two arrays plane by plane for one axis pair. The exported workers, generated by
// macro, hand their axes and texts to matrixMulPair, which checks and sizes the result, then walks
// the planes of the other four axes. PlaneProduct does the arithmetic, and the work is spread
// either over planes or over the rows inside a plane. The standalone MatrixMul at the end takes
// ready-made byte steps and a prepared dot functor instead.
constexpr std::uint64_t kPlaneGrain = std::uint64_t(1) << 16; // multiply-adds per piece

void matrixMulPair(int a, int b, const char* label, const char* flaky, COstData& result,
    const COstData& d0, const COstData& d1)
{
    eval_err_function = label;
    try {
        // Tested before result is touched, so a mismatch leaves it unchanged.
        if (d1.GetRes(b) != d0.GetRes(a))
            throw "matrix size incompatible";
        qv::Sizes n;
        for (int k = 0; k < qv::kAxisCount; ++k)
            n[k] = std::max(d0.GetRes(k), d1.GetRes(k));
        // The maximum is wrong for the pair itself: with d0 of 3 along a and 2 along b, and d1 of
        // 5 along a and 3 along b, the result is 5 by 2 and the shared 3 disappears.
        n[a] = d1.GetRes(a);
        n[b] = d0.GetRes(b);
        const ElementType type = d0.GetResultType(d1);
        result.SetTypeRes(type, n[0], n[1], n[2], n[3], n[4], n[5]);
        if (type < 0)
            throw "invalid data type";
        result.AllocateOrThrow();
        if (result.GetCount() == 0)
            return;
        // An inner size of 0 still gets here with a nonempty result, and PlaneProduct then writes
        // zeros; CheckWrap refuses only empty axes outside the pair.
        const qv::PairPlanes planes(a, b, n);
        planes.CheckWrap(d0);
        planes.CheckWrap(d1);
        const std::uint64_t rows = n[b], columns = n[a], inner = d0.GetRes(a);
        const std::int64_t outRow = qv::ByteStride(result, b),
                           outColumn = qv::ByteStride(result, a);
        const std::int64_t leftRow = qv::ByteStride(d0, b), leftColumn = qv::ByteStride(d0, a);
        const std::int64_t rightRow = qv::ByteStride(d1, b), rightColumn = qv::ByteStride(d1, a);
        // Multiply-adds per plane, saturated on overflow so that a huge plane counts as huge.
        std::uint64_t work = 0;
        if (!qv::MultiplyChecked(rows * columns, inner, &work))
            work = ~std::uint64_t(0);
        // Keeps the division below defined when inner is 0. Planes of 16 x 16 x 16 cost 4096, so
        // 65536 / 4096 puts 16 of them in a piece; costlier planes than the grain go one by one.
        work = std::max<std::uint64_t>(1, work);
        const auto planesFrom = [&](std::uint64_t q0, std::uint64_t q1) {
            std::uint64_t idx[6];
            for (std::uint64_t q = q0; q < q1; ++q) {
                planes.Index(q, idx);
                const qv::PlaneRef left { qv::PlaneAtWrap(d0, idx), d0.GetType(), leftRow,
                    leftColumn };
                const qv::PlaneRef right { qv::PlaneAtWrap(d1, idx), d1.GetType(), rightRow,
                    rightColumn };
                qv::PlaneProduct(type, qv::PlaneAt(result, idx), outRow, outColumn, left, right,
                    rows, columns, inner);
            }
        };
        // Fewer planes than threads: one plane after the other, each product spreading its
        // rows over the threads (a loop inside a pool piece runs on that piece's thread).
        if (planes.count < qv::ThreadCount())
            planesFrom(0, planes.count);
        else
            qv::ParallelForChecked(
                planes.count, std::max<std::uint64_t>(1, kPlaneGrain / work), planesFrom);
    } catch (const char*) {
        // Texts pass unchanged; other exceptions, such as std::bad_alloc from PlaneProduct, become
        // the worker's own text.
        throw;
    } catch (...) {
        throw flaky;
    }
}

} // namespace

#define QV_DEFINE_MATRIX_MUL(Pr, pr, a, b)                                                         \
    void MatrixMul##Pr(COstData& result, const COstData& d0, const COstData& d1)                   \
    {                                                                                              \
        matrixMulPair(a, b, "*" #pr, "MatrixMul" #Pr " ostrel is flaky", result, d0, d1);          \
    }
QV_EACH_PAIR(QV_DEFINE_MATRIX_MUL)
#undef QV_DEFINE_MATRIX_MUL

void MatrixMulVu(COstData& result, const COstData& d0, const COstData& d1)
{
    // The sums of the vu operator are those of uv, so its size test is the uv test as well.
    matrixMulPair(qv::kAxisU, qv::kAxisV, "*uv", "MatrixMulVu ostrel is flaky", result, d0, d1);
}

void MatrixMul(const DotProductFunctor& dot, char* result, const char* left, const char* right,
    std::int64_t resultColumnStep, std::int64_t resultRowStep, std::int64_t leftRowStep,
    std::int64_t rightColumnStep, std::uint64_t columns, std::uint64_t rows)
{
    // Each element is one SumCounted call, whose length and inner steps were fixed when dot was
    // set up.
    for (std::uint64_t i = 0; i < rows; ++i)
        for (std::uint64_t j = 0; j < columns; ++j)
            dot.SumCounted(
                result + std::int64_t(i) * resultRowStep + std::int64_t(j) * resultColumnStep,
                left + std::int64_t(i) * leftRowStep, right + std::int64_t(j) * rightColumnStep);
}
