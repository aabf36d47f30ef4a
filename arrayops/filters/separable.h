#pragma once
// Separable weights over the six axes of an array: one factor per axis position, computed
// once per axis from the axis length (an axis of length 1 gives 1), multiplied in the order
// x, y, z, t, u, v in single precision for each element in memory order.

#include "core/ost_data.h"
#include "core/value_convert.h"

#include <cstdint>
#include <vector>

namespace qv {

// The factors of the six axes: factor(i, n) for i < n, 1 for an axis of length 1.
template <class Factor> std::vector<float> AxisFactors(std::uint64_t n, const Factor& factor)
{
    std::vector<float> f(n, 1.0f);
    if (n >= 2)
        for (std::uint64_t i = 0; i < n; ++i)
            f[i] = factor(i, n);
    return f;
}

// Calls body(element index, weight) for every element in memory order.
template <class Factor, class Body>
void ForEachWeight(const COstData& array, const Factor& factor, Body&& body)
{
    std::vector<float> f[6];
    for (int k = 0; k < 6; ++k)
        f[k] = AxisFactors(array.GetRes(k), factor);
    std::uint64_t i = 0;
    for (float wv : f[5])
        for (float wu : f[4])
            for (float wt : f[3])
                for (float wz : f[2])
                    for (float wy : f[1])
                        for (float wx : f[0])
                            body(i++, wx * wy * wz * wt * wu * wv);
}

// Every element's value (both parts of a complex element) times its weight, in the
// element's own type (integers through double, converted back by the engine's rules).
template <class Factor> void MultiplySeparable(COstData& array, const Factor& factor)
{
    if (!IsValidType(array.GetType()) || !array.GetBuffer())
        return;
    const int parts = array.GetComponents();
    DispatchType<10>(array.GetBaseType(), [&](auto b) {
        using B = BaseT<decltype(b)::value>;
        B* p = static_cast<B*>(array.GetBuffer());
        ForEachWeight(array, factor, [&](std::uint64_t i, float w) {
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
template <class Factor> void WriteSeparable(COstData& array, const Factor& factor)
{
    if (!IsValidType(array.GetType()) || !array.GetBuffer())
        return;
    const int parts = array.GetComponents();
    DispatchType<10>(array.GetBaseType(), [&](auto b) {
        using B = BaseT<decltype(b)::value>;
        B* p = static_cast<B*>(array.GetBuffer());
        ForEachWeight(array, factor, [&](std::uint64_t i, float w) {
            p[i * parts] = ConvertValue<B>(w);
            if (parts == 2)
                p[i * parts + 1] = B(0);
        });
    });
}

} // namespace qv
