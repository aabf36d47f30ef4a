// Diagonal over an axis pair, on the view [outer][nb][middle][na][inner].

#include "arrayops/frame/pair_view.h"
#include "arrayops/frame/transpose_diag.h"
#include "arrayops/frame/worker_frame.h"
#include "core/byte_swap.h"
#include "core/type_convert.h"

#include <cstring>

namespace {

// Takes or builds a diagonal over the axes a and b. If both have size 1 the source is copied as it
// is. If only b has size 1, the line along a is spread over the diagonal of a zeroed square; in
// the remaining cases the diagonal is packed along a and b shrinks to 1. The Diag functions
// generated below differ only in the axis pair and the failure text they pass in.
int diagPair(int a, int b, const char* fixed, COstData& d, const COstData& s)
{
    return qv::CatchStatusQuiet(fixed, [&] {
        const qv::PairView v = qv::PairViewOf(s, a, b);
        if (v.na == 1 && v.nb == 1) {
            ElementCopier::CopyArray(d, s);
            return 0;
        }
        d.CopyTypeRes(s);
        qv::Sizes n = qv::SizesOf(s);
        // With na = 5 and nb = 1 a 5 x 5 result is built; with na = 5 and nb = 3 a diagonal of 3
        // is taken; with na = 1 and nb = 4 just one element along the pair is taken.
        const bool build = v.na > 1 && v.nb == 1;
        // A matrix gives min(na, nb) diagonal elements: none is read beyond the source.
        const std::uint64_t len = build ? v.na : (v.na < v.nb ? v.na : v.nb);
        if (build) {
            n[b] = v.na;
        } else {
            n[a] = len;
            n[b] = 1;
        }
        qv::SetSizes(d, n);
        d.AllocateOrThrow();
        const std::uint64_t es = std::uint64_t(d.GetElementSize());
        // Elements on the axes below a are contiguous, so they move together as one chunk for each
        // diagonal position.
        const std::uint64_t chunk = v.inner * es;
        char* dst = static_cast<char*>(d.GetBuffer());
        const char* src = static_cast<const char*>(s.GetBuffer());
        if (build) {
            // The loops write nothing but the diagonal, so the zeros around it must be in place
            // first. For na = 3 and all other sizes 1, the chunks written are 0, 4 and 8 of 9.
            TypedZeroFill zero;
            zero.Init(d.GetType());
            zero.ClearArray(d);
            // D[o][k][m][k][i] = S[o][0][m][k][i]
            for (std::uint64_t o = 0; o < v.outer; ++o)
                for (std::uint64_t m = 0; m < v.middle; ++m)
                    for (std::uint64_t k = 0; k < v.na; ++k)
                        std::memcpy(dst + (((o * v.na + k) * v.middle + m) * v.na + k) * chunk,
                            src + ((o * v.middle + m) * v.na + k) * chunk, chunk);
        } else {
            // D[o][0][m][k][i] = S[o][k][m][k][i]
            for (std::uint64_t o = 0; o < v.outer; ++o)
                for (std::uint64_t m = 0; m < v.middle; ++m)
                    for (std::uint64_t k = 0; k < len; ++k)
                        std::memcpy(dst + ((o * v.middle + m) * len + k) * chunk,
                            src + (((o * v.nb + k) * v.middle + m) * v.na + k) * chunk, chunk);
        }
        return 0;
    });
}

} // namespace

#define QV_DEFINE_DIAG(Ab, ab, A, B)                                                               \
    int Diag##Ab(COstData& destination, const COstData& source)                                    \
    {                                                                                              \
        return diagPair(A, B, "diag('" #ab "') failed", destination, source);                      \
    }
QV_EACH_PAIR(QV_DEFINE_DIAG)
#undef QV_DEFINE_DIAG
