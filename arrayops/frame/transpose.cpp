// Transpose over an axis pair: D[o][q][m][p][i] = S[o][p][m][q][i], copied in tiles so that
// both sides stay in cache.

#include "arrayops/frame/pair_view.h"
#include "arrayops/frame/transpose_diag.h"
#include "arrayops/frame/worker_frame.h"
#include "core/parallel.h"
#include "core/type_convert.h"

namespace {

// Exchanges two axes of an array, optionally conjugating, and turns any exception into status 1.
// The source is seen as outer x nb x middle x na x inner, and each pair of outer and middle
// indices is one plane, transposed on its own. ParallelFor shares out the planes, which write
// disjoint parts of the destination and so need no locking.
constexpr std::uint64_t kTile = 32;

int transposePair(int a, int b, const char* worker, COstData& d, const COstData& s, int conjugate)
{
    return qv::CatchStatusMemory(worker, [&] {
        const qv::PairView v = qv::PairViewOf(s, a, b);
        d.CopyTypeRes(s);
        qv::Sizes n = qv::SizesOf(s);
        n[a] = v.nb;
        n[b] = v.na;
        qv::SetSizes(d, n);
        // The type has to be settled before the allocation and before the copiers are set up from
        // it.
        if (conjugate)
            d.ToSigned();
        d.AllocateOrThrow();
        const std::int64_t es = s.GetElementSize();
        // run gathers strided single elements in one call and serves inner == 1; chunk copies
        // inner adjacent elements at a time. Strides count elements, destination first.
        ElementCopier chunk, run;
        if (conjugate) {
            chunk.InitConjugating(d.GetType(), 1, 1);
            run.InitConjugating(
                d.GetType(), std::int64_t(v.inner), std::int64_t(v.middle * v.na * v.inner));
        } else {
            chunk.InitStrided(d.GetType(), 1, 1);
            run.InitStrided(
                d.GetType(), std::int64_t(v.inner), std::int64_t(v.middle * v.na * v.inner));
        }
        char* dst = static_cast<char*>(d.GetBuffer());
        const char* src = static_cast<const char*>(s.GetBuffer());
        const std::uint64_t planes = v.outer * v.middle;
        const std::uint64_t perPlane = v.na * v.nb * v.inner;
        // An empty array counts as success; leaving here also avoids dividing by a zero perPlane
        // or v.middle below.
        if (perPlane == 0 || planes == 0)
            return 0;
        qv::ParallelFor(
            planes, 1 + qv::kParallelGrain / perPlane, [&](std::uint64_t lo, std::uint64_t hi) {
                for (std::uint64_t om = lo; om < hi; ++om) {
                    const std::uint64_t o = om / v.middle, m = om % v.middle;
                    // Successive q within a tile return to the same source rows, at most 32 of
                    // them, so their cache lines are reused before the walk moves on.
                    for (std::uint64_t q0 = 0; q0 < v.na; q0 += kTile)
                        for (std::uint64_t p0 = 0; p0 < v.nb; p0 += kTile) {
                            // Tiles at the edge are cut short: na = 70 gives 0 to 31, 32 to 63 and
                            // 64 to 69.
                            const std::uint64_t q1 = q0 + kTile < v.na ? q0 + kTile : v.na;
                            const std::uint64_t p1 = p0 + kTile < v.nb ? p0 + kTile : v.nb;
                            for (std::uint64_t q = q0; q < q1; ++q) {
                                // With na = 3, nb = 2 and the other sizes 1, q = 1 and p0 = 0 give
                                // di = 2 and si = 1: the second source column starts the second
                                // destination row.
                                const std::uint64_t di
                                    = (((o * v.na + q) * v.middle + m) * v.nb + p0) * v.inner;
                                const std::uint64_t si
                                    = (((o * v.nb + p0) * v.middle + m) * v.na + q) * v.inner;
                                if (v.inner == 1) {
                                    run.Apply(dst + di * es, src + si * es, p1 - p0);
                                } else {
                                    const std::uint64_t sstep = v.middle * v.na * v.inner;
                                    for (std::uint64_t p = 0; p < p1 - p0; ++p)
                                        chunk.Apply(dst + (di + p * v.inner) * es,
                                            src + (si + p * sstep) * es, v.inner);
                                }
                            }
                        }
                }
            });
        return 0;
    });
}

} // namespace

#define QV_DEFINE_TRANSPOSE(Ab, ab, A, B)                                                          \
    int Transpose##Ab(COstData& destination, const COstData& source, int conjugate)                \
    {                                                                                              \
        return transposePair(A, B, "Transpose" #Ab, destination, source, conjugate);               \
    }
QV_EACH_PAIR(QV_DEFINE_TRANSPOSE)
#undef QV_DEFINE_TRANSPOSE
