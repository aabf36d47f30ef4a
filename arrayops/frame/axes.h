#pragma once
// The axis tables of the per-axis and per-pair worker families, and the slab view of an array
// along one axis.
//
// ORDER: the per-axis members follow t, u, v, x, y, z and the pairs tu, tv, uv, xt, xu, xv,
// xy, xz, yt, yu, yv, yz, zt, zu, zv. Each entry is (Suffix, letters, axis index...); a family
// declares and defines all its members by expanding one of these lists.

#include "core/ost_data.h"

#include <cstdint>

#define QV_EACH_AXIS(ENTRY)                                                                        \
    ENTRY(T, t, 3)                                                                                 \
    ENTRY(U, u, 4)                                                                                 \
    ENTRY(V, v, 5)                                                                                 \
    ENTRY(X, x, 0)                                                                                 \
    ENTRY(Y, y, 1)                                                                                 \
    ENTRY(Z, z, 2)

#define QV_EACH_PAIR(ENTRY)                                                                        \
    ENTRY(Tu, tu, 3, 4)                                                                            \
    ENTRY(Tv, tv, 3, 5)                                                                            \
    ENTRY(Uv, uv, 4, 5)                                                                            \
    ENTRY(Xt, xt, 0, 3)                                                                            \
    ENTRY(Xu, xu, 0, 4)                                                                            \
    ENTRY(Xv, xv, 0, 5)                                                                            \
    ENTRY(Xy, xy, 0, 1)                                                                            \
    ENTRY(Xz, xz, 0, 2)                                                                            \
    ENTRY(Yt, yt, 1, 3)                                                                            \
    ENTRY(Yu, yu, 1, 4)                                                                            \
    ENTRY(Yv, yv, 1, 5)                                                                            \
    ENTRY(Yz, yz, 1, 2)                                                                            \
    ENTRY(Zt, zt, 2, 3)                                                                            \
    ENTRY(Zu, zu, 2, 4)                                                                            \
    ENTRY(Zv, zv, 2, 5)

namespace qv {

// An array along axis a: outer blocks of n slabs, a slab being inner consecutive elements.
struct AxisView {
    std::uint64_t inner = 1;
    std::uint64_t n = 0;
    std::uint64_t outer = 1;
};

inline AxisView AxisViewOf(const COstData& array, int axis)
{
    AxisView v;
    for (int k = 0; k < axis; ++k)
        v.inner *= array.GetRes(k);
    v.n = array.GetRes(axis);
    for (int k = axis + 1; k < kAxisCount; ++k)
        v.outer *= array.GetRes(k);
    return v;
}

// The six sizes of an array.
struct Sizes {
    std::uint64_t n[6] = {};
    std::uint64_t& operator[](int k) { return n[k]; }
    std::uint64_t operator[](int k) const { return n[k]; }
};

inline Sizes SizesOf(const COstData& array)
{
    Sizes s;
    for (int k = 0; k < 6; ++k)
        s[k] = array.GetRes(k);
    return s;
}

inline void SetSizes(COstData& array, const Sizes& s)
{
    array.SetRes(s[0], s[1], s[2], s[3], s[4], s[5]);
}

// Element strides of the six axes (1, nx, nx*ny, ...).
inline Sizes StridesOf(const Sizes& s)
{
    Sizes st;
    std::uint64_t acc = 1;
    for (int k = 0; k < 6; ++k) {
        st[k] = acc;
        acc *= s[k];
    }
    return st;
}

// The size check of one axis (COstData::CheckResX .. CheckResV): throws "x resolutions not
// equal" .. "v resolutions not equal".
inline void CheckResAxis(int axis, const COstData& a, const COstData& b)
{
    switch (axis) {
    case kAxisX:
        a.CheckResX(b);
        break;
    case kAxisY:
        a.CheckResY(b);
        break;
    case kAxisZ:
        a.CheckResZ(b);
        break;
    case kAxisT:
        a.CheckResT(b);
        break;
    case kAxisU:
        a.CheckResU(b);
        break;
    default:
        a.CheckResV(b);
        break;
    }
}

} // namespace qv
