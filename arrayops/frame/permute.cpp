// Permute and squeeze.

#include "arrayops/frame/axes.h"
#include "arrayops/frame/permute_sort.h"
#include "arrayops/frame/worker_frame.h"
#include "core/type_convert.h"

void Permute(COstData& d, const COstData& s, const std::int32_t p[6])
{
    qv::CatchThrowingTraced("Permute", [&] {
        bool seen[6] = {};
        for (int k = 0; k < 6; ++k) {
            // The range tests must come before seen[p[k]], which they keep inside the array. Six
            // distinct values in 0..5 are a full permutation.
            if (p[k] < 0 || p[k] > 5 || seen[p[k]])
                throw "invalid direction";
            seen[p[k]] = true;
        }
        const qv::Sizes n = qv::SizesOf(s);
        const qv::Sizes step = qv::StridesOf(n);
        d.SetTypeRes(s.GetType(), n[p[0]], n[p[1]], n[p[2]], n[p[3]], n[p[4]], n[p[5]]);
        d.AllocateOrThrow();
        if (d.GetCount() != s.GetCount())
            throw "invalid direction";
        const std::int64_t es = s.GetElementSize();
        ElementCopier line;
        // The destination is filled in memory order while the source is read with the stride of
        // axis p[0]. For sizes 2, 3, 4 and p starting 1, 0, 2, each row takes 3 elements lying 2
        // apart.
        line.InitStrided(s.GetType(), 1, std::int64_t(step[p[0]]));
        const qv::Sizes dn = qv::SizesOf(d);
        char* dst = static_cast<char*>(d.GetBuffer());
        const char* src = static_cast<const char*>(s.GetBuffer());
        if (d.GetCount() == 0)
            return;
        for (std::uint64_t v = 0; v < dn[5]; ++v)
            for (std::uint64_t u = 0; u < dn[4]; ++u)
                for (std::uint64_t t = 0; t < dn[3]; ++t)
                    for (std::uint64_t z = 0; z < dn[2]; ++z)
                        for (std::uint64_t y = 0; y < dn[1]; ++y) {
                            const std::uint64_t at = y * step[p[1]] + z * step[p[2]]
                                + t * step[p[3]] + u * step[p[4]] + v * step[p[5]];
                            line.Apply(dst, src + std::int64_t(at) * es, dn[0]);
                            dst += std::int64_t(dn[0]) * es;
                        }
    });
}

void Squeeze(COstData& array)
{
    qv::Sizes n = qv::SizesOf(array);
    bool changed = true;
    // Each pass swaps a 1 with a larger size just above it until nothing moves: 1,1,5,1,3,1
    // becomes 5,1,1,3,1,1, then 5,3,1,1,1,1. Swapping only with 1 keeps the elements' order in
    // memory valid. A size of 0 is never moved, and larger sizes do not pass it.
    while (changed) {
        changed = false;
        for (int k = 4; k >= 0; --k)
            if (n[k] == 1 && n[k + 1] > 1) {
                n[k] = n[k + 1];
                n[k + 1] = 1;
                changed = true;
                if (k == 0)
                    break;
            }
    }
    qv::SetSizes(array, n);
}
