#pragma once
// An array seen along an axis pair (a before b): [outer][nb][middle][na][inner] elements.

#include "core/ost_data.h"

#include <cstdint>

namespace qv {

struct PairView {
    std::uint64_t inner = 1, na = 0, middle = 1, nb = 0, outer = 1;
};

inline PairView PairViewOf(const COstData& s, int a, int b)
{
    PairView v;
    for (int k = 0; k < a; ++k)
        v.inner *= s.GetRes(k);
    v.na = s.GetRes(a);
    for (int k = a + 1; k < b; ++k)
        v.middle *= s.GetRes(k);
    v.nb = s.GetRes(b);
    for (int k = b + 1; k < 6; ++k)
        v.outer *= s.GetRes(k);
    return v;
}

} // namespace qv
