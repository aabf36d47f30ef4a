#pragma once
// Walking the matrix planes of an axis pair: the four other axes, the indices of one plane's
// first element and the byte strides of an array's axes.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#include <cstdint>

namespace qv {

struct PairPlanes {
    int a = 0, b = 1; // the pair: columns along a, rows along b
    int other[4] = {}; // the remaining axes, fastest first
    Sizes sizes; // the sizes whose planes are walked
    std::uint64_t count = 1; // planes: the product of the sizes on the other axes

    PairPlanes(int first, int second, const Sizes& n)
        : a(first)
        , b(second)
        , sizes(n)
    {
        int o = 0;
        for (int k = 0; k < kAxisCount; ++k)
            if (k != a && k != b) {
                other[o++] = k;
                count *= n[k];
            }
    }

    // The six indices of plane q (a = b = 0), the fastest other axis varying fastest, so that
    // q runs in memory order (slowest axis outermost).
    void Index(std::uint64_t q, std::uint64_t idx[6]) const
    {
        idx[a] = idx[b] = 0;
        for (int o = 0; o < 4; ++o) {
            const std::uint64_t n = sizes[other[o]];
            idx[other[o]] = q % n;
            q /= n;
        }
    }

    // An operand addressed modulo its sizes must have an element along every other axis.
    void CheckWrap(const COstData& operand) const
    {
        for (int o = 0; o < 4; ++o)
            if (operand.GetRes(other[o]) == 0)
                throw "cannot broadcast an empty array";
    }
};

inline char* PlaneAt(const COstData& array, const std::uint64_t idx[6])
{
    return array.GetAddress(idx[0], idx[1], idx[2], idx[3], idx[4], idx[5]);
}

inline char* PlaneAtWrap(const COstData& array, const std::uint64_t idx[6])
{
    return array.GetAddressWrap(idx[0], idx[1], idx[2], idx[3], idx[4], idx[5]);
}

// The byte stride of an array along an axis.
inline std::int64_t ByteStride(const COstData& array, int axis)
{
    return std::int64_t(StridesOf(SizesOf(array))[axis]) * array.GetElementSize();
}

} // namespace qv
