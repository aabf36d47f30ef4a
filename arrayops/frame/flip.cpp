// Flip along one axis: the destination is written in memory order while the source is read
// backwards slab by slab (single elements for x).

#include "arrayops/frame/flip_fill_strip.h"

#include "arrayops/frame/worker_frame.h"
#include "core/parallel.h"
#include "core/type_convert.h"

#include <cstring>

namespace {

// Reverses an array along one axis, into a destination that first takes the source's type and
// sizes. When the slabs are single elements, a strided copier reverses whole lines; larger slabs
// are copied whole, in reverse order within their block. Both ways split the work by destination
// position, so parallel parts never write the same bytes.
int flipAlong(int axis, const char* worker, const char* fixed, COstData& d, const COstData& s)
{
    return qv::CatchStatusTraced(worker, fixed, [&] {
        d.CopyTypeRes(s);
        d.AllocateOrThrow();
        const qv::AxisView v = qv::AxisViewOf(s, axis);
        const std::uint64_t es = std::uint64_t(s.GetElementSize());
        const std::uint64_t slab = v.inner * es;
        const std::uint64_t block = slab * v.n;
        char* dst = static_cast<char*>(d.GetBuffer());
        const char* src = static_cast<const char*>(s.GetBuffer());
        // Both sizes are used as divisors below, so empty lines and empty slabs must leave here.
        if (v.n == 0 || slab == 0)
            return 0;
        if (v.inner == 1) {
            ElementCopier c;
            // The destination steps forward and the source backward, so each line starts at its
            // last element: 4 elements of 4 bytes make a block of 16 and a start at byte 12.
            c.InitStrided(s.GetType(), 1, -1);
            qv::ParallelFor(
                v.outer, 1 + qv::kParallelGrain / v.n, [&](std::uint64_t b, std::uint64_t e) {
                    for (std::uint64_t o = b; o < e; ++o)
                        c.Apply(dst + o * block, src + o * block + block - es, v.n);
                });
            return 0;
        }
        // Counting slabs over all blocks lets even a single outer block be split.
        qv::ParallelFor(
            v.outer * v.n, 1 + qv::kParallelGrain / v.inner, [&](std::uint64_t b, std::uint64_t e) {
                for (std::uint64_t r = b; r < e; ++r) {
                    // With n = 4, destination slab 6 is k = 2 of block 1 and is read from slab 1
                    // of that block.
                    const std::uint64_t o = r / v.n, k = r % v.n;
                    std::memcpy(dst + r * slab, src + o * block + (v.n - 1 - k) * slab, slab);
                }
            });
        return 0;
    });
}

} // namespace

#define QV_DEFINE_FLIP(Ax, ax, AXIS)                                                               \
    int Flip##Ax(COstData& destination, const COstData& source)                                    \
    {                                                                                              \
        return flipAlong(AXIS, "Flip" #Ax, "flip('" #ax "') failed", destination, source);         \
    }
QV_EACH_AXIS(QV_DEFINE_FLIP)
#undef QV_DEFINE_FLIP
