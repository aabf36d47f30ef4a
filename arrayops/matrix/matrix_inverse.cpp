// Matrix inverse and division workers of the fifteen axis pairs.

#include "arrayops/matrix/matrix_inverse.h"

#include "arrayops/frame/worker_frame.h"
#include "arrayops/matrix/matrix_planes.h"
#include "arrayops/matrix/plane_product.h"
#include "arrayops/matrix/svd_workspace.h"
#include "core/type_convert.h"

#include <algorithm>

namespace {

// Copies an n x n plane (columns along a, rows along b) into the workspace input with the
// column fastest: element (a = c, b = r) to index c + r n. The workspace, reading column-major,
// sees the transposed plane P^T and gives back pinv(P^T) = pinv(P)^T, which the same layout
// turns into pinv(P) again.
struct PlaneIn {
    ConvertRun run = nullptr;
    std::int64_t elementBytes = 0, columnStep = 0, rowStep = 0;
    std::uint64_t n = 0;

    void operator()(void* buffer, const char* plane) const
    {
        char* d = static_cast<char*>(buffer);
        for (std::uint64_t r = 0; r < n; ++r)
            run(d + std::int64_t(r * n) * elementBytes, plane + std::int64_t(r) * rowStep,
                elementBytes, columnStep, n);
    }
};

PlaneIn planeIn(const COstData& source, ElementType w, int a, int b, std::uint64_t n)
{
    return { qv::ConvertRunFor(source.GetType(), w), GetElementSizeOf(w), qv::ByteStride(source, a),
        qv::ByteStride(source, b), n };
}

// The pseudo-inverse of the workspace's matrix; singular values at or below the least-squares
// threshold are dropped, so a singular or nearly singular plane gives the minimum-norm answer.
// A plane the decomposition can not take (a value that is not finite) or does not solve is
// refused with the workspace's reason.
void* invert(SvdWorkspace& workspace)
{
    void* p = workspace.Pinv(workspace.LeastSquaresThreshold());
    if (!p)
        throw workspace.failure ? workspace.failure : kSvdNoConvergence;
    return p;
}

void inversePair(int a, int b, const char* worker, COstData& result, const COstData& source)
{
    qv::CatchThrowingTraced(worker, [&] {
        const std::uint64_t n = source.GetRes(b);
        if (source.GetRes(a) != n)
            throw "inverse matrix needs to be square";
        result.CopyTypeRes(source);
        result.ToFloat();
        result.AllocateOrThrow();
        if (result.GetCount() == 0)
            return;
        const ElementType w = result.GetType();
        SvdWorkspace workspace;
        workspace.Init();
        workspace.Alloc(n, n, w);
        const PlaneIn in = planeIn(source, w, a, b, n);
        // The result comes back the same way: index c + r n to (a = c, b = r).
        const ConvertRun out = qv::ConvertRunFor(w, w);
        const std::int64_t es = result.GetElementSize();
        const std::int64_t rowStep = qv::ByteStride(result, b),
                           columnStep = qv::ByteStride(result, a);
        const qv::PairPlanes planes(a, b, qv::SizesOf(source));
        std::uint64_t idx[6];
        for (std::uint64_t q = 0; q < planes.count; ++q) {
            planes.Index(q, idx);
            in(workspace.Matrix(), qv::PlaneAt(source, idx));
            const char* p = static_cast<const char*>(invert(workspace));
            char* plane = qv::PlaneAt(result, idx);
            for (std::uint64_t r = 0; r < n; ++r)
                out(plane + std::int64_t(r) * rowStep, p + std::int64_t(r * n) * es, columnStep, es,
                    n);
        }
        workspace.Free();
    });
}

void divisionPair(int a, int b, const char* label, const char* unknown, COstData& result,
    const COstData& d0, const COstData& d1)
{
    eval_err_function = label;
    try {
        const std::uint64_t n = d1.GetRes(b);
        if (d1.GetRes(a) != n)
            throw "inverse matrix needs to be square";
        if (d0.GetRes(b) != n)
            throw "matrix size incompatible";
        qv::Sizes size;
        for (int k = 0; k < qv::kAxisCount; ++k)
            size[k] = std::max(d0.GetRes(k), d1.GetRes(k));
        size[a] = d0.GetRes(a);
        size[b] = n;
        const ElementType type = d0.GetResultType(d1);
        result.SetTypeRes(type, size[0], size[1], size[2], size[3], size[4], size[5]);
        if (type < 0)
            throw "invalid data type";
        result.AllocateOrThrow();
        if (result.GetCount() == 0)
            return;
        const qv::PairPlanes planes(a, b, size);
        planes.CheckWrap(d0);
        planes.CheckWrap(d1);
        const ElementType w = d1.GetResultTypeOf(qv::kTypeR4);
        SvdWorkspace workspace;
        workspace.Init();
        workspace.Alloc(n, n, w);
        const PlaneIn in = planeIn(d1, w, a, b, n);
        const std::int64_t ew = GetElementSizeOf(w);
        const std::int64_t outRow = qv::ByteStride(result, b),
                           outColumn = qv::ByteStride(result, a);
        const std::int64_t rightRow = qv::ByteStride(d0, b), rightColumn = qv::ByteStride(d0, a);
        const std::uint64_t columns = size[a];
        std::uint64_t idx[6];
        for (std::uint64_t q = 0; q < planes.count; ++q) {
            planes.Index(q, idx);
            in(workspace.Matrix(), qv::PlaneAtWrap(d1, idx));
            const qv::PlaneRef left { static_cast<const char*>(invert(workspace)), w,
                std::int64_t(n) * ew, ew };
            const qv::PlaneRef right { qv::PlaneAtWrap(d0, idx), d0.GetType(), rightRow,
                rightColumn };
            qv::PlaneProduct(
                type, qv::PlaneAt(result, idx), outRow, outColumn, left, right, n, columns, n);
        }
        workspace.Free();
    } catch (const char*) {
        throw;
    } catch (...) {
        throw unknown;
    }
}

} // namespace

#define QV_DEFINE_MATRIX_INVERSE(Pr, pr, a, b)                                                     \
    void MatrixInverse##Pr(COstData& result, const COstData& source)                               \
    {                                                                                              \
        inversePair(a, b, "MatrixInverse" #Pr, result, source);                                    \
    }                                                                                              \
    void MatrixDiv##Pr(COstData& result, const COstData& d0, const COstData& d1)                   \
    {                                                                                              \
        divisionPair(a, b, "/" #pr, "MatrixDiv" #Pr "unknown error", result, d0, d1);              \
    }
QV_EACH_PAIR(QV_DEFINE_MATRIX_INVERSE)
#undef QV_DEFINE_MATRIX_INVERSE
