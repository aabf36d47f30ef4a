#pragma once
// Separable weights over the six axes of an array: one factor per axis position, computed
// once per axis from the axis length (an axis of length 1 gives 1), multiplied in the order
// x, y, z, t, u, v in single precision for each element in memory order.

#include "core/ost_data.h"
#include "core/value_convert.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace qv {

// The factors of the six axes: factor(axis, i, n) for i < n, 1 for an axis of length 1.
struct AxisFactors {
    std::vector<float> f[6];
};

template <class Factor> AxisFactors FactorsOf(const COstData& array, const Factor& factor)
{
    AxisFactors a;
    for (int k = 0; k < 6; ++k) {
        const std::uint64_t n = array.GetRes(k);
        a.f[k].assign(n, 1.0f);
        if (n >= 2)
            for (std::uint64_t i = 0; i < n; ++i)
                a.f[k][i] = factor(k, i, n);
    }
    return a;
}

// Calls body(element index, weight) for every element in memory order.
template <class Body> void ForEachWeight(const AxisFactors& a, Body&& body)
{
    std::uint64_t i = 0;
    for (float wv : a.f[5])
        for (float wu : a.f[4])
            for (float wt : a.f[3])
                for (float wz : a.f[2])
                    for (float wy : a.f[1])
                        for (float wx : a.f[0])
                            body(i++, wx * wy * wz * wt * wu * wv);
}

// Every element's value (both parts of a complex element) times its weight, in the
// element's own type (integers through double, converted back by the engine's rules).
inline void MultiplyWeights(COstData& array, const AxisFactors& a)
{
    if (!IsValidType(array.GetType()) || !array.GetBuffer())
        return;
    const int parts = array.GetComponents();
    DispatchType<10>(array.GetBaseType(), [&](auto b) {
        using B = BaseT<decltype(b)::value>;
        B* p = static_cast<B*>(array.GetBuffer());
        ForEachWeight(a, [&](std::uint64_t i, float w) {
            for (int c = 0; c < parts; ++c) {
                B& v = p[i * parts + c];
                if constexpr (std::is_same_v<B, float>)
                    v = v * w;
                else if constexpr (std::is_same_v<B, double>)
                    v = v * double(w);
                else
                    v = ConvertValue<B>(double(v) * double(w));
            }
        });
    });
}

// Every element := (weight, 0) converted to the element type.
inline void WriteWeights(COstData& array, const AxisFactors& a)
{
    if (!IsValidType(array.GetType()) || !array.GetBuffer())
        return;
    const int parts = array.GetComponents();
    DispatchType<10>(array.GetBaseType(), [&](auto b) {
        using B = BaseT<decltype(b)::value>;
        B* p = static_cast<B*>(array.GetBuffer());
        ForEachWeight(a, [&](std::uint64_t i, float w) {
            p[i * parts] = ConvertValue<B>(w);
            if (parts == 2)
                p[i * parts + 1] = B(0);
        });
    });
}

} // namespace qv
