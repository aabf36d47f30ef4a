#pragma once
// Small arrays for the structural worker tests: made from value lists, read back as doubles.

#include "core/element_type.h"
#include "core/ost_data.h"
#include "core/value_convert.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qv::test {

using Shape = std::array<std::uint64_t, 6>;

// An allocated array of the type and sizes; values (real parts, or re, im pairs for complex
// types) are converted into it in memory order; missing values are 0.
inline void Fill(COstData& a, ElementType type, Shape n, const std::vector<double>& values = {})
{
    a.FreeData();
    a.SetTypeRes(type, n[0], n[1], n[2], n[3], n[4], n[5]);
    a.AllocateOrThrow();
    const std::uint64_t parts = a.GetCount() * std::uint64_t(a.GetComponents());
    char* p = static_cast<char*>(a.GetBuffer());
    const int cs = int(a.GetComponentSize());
    for (std::uint64_t i = 0; i < parts; ++i) {
        const double v = i < values.size() ? values[i] : 0.0;
        DispatchType<10>(type % 10, [&](auto t) {
            using T = BaseT<decltype(t)::value>;
            StoreAs<T>(p + i * cs, ConvertValue<T>(v));
        });
    }
}

// Every component in memory order, as doubles.
inline std::vector<double> Values(const COstData& a)
{
    std::vector<double> out;
    const std::uint64_t parts = a.GetCount() * std::uint64_t(a.GetComponents());
    const char* p = static_cast<const char*>(a.GetBuffer());
    const int cs = int(a.GetComponentSize());
    for (std::uint64_t i = 0; i < parts; ++i)
        DispatchType<10>(a.GetType() % 10, [&](auto t) {
            using T = BaseT<decltype(t)::value>;
            out.push_back(double(LoadAs<T>(p + i * cs)));
        });
    return out;
}

inline Shape ShapeOf(const COstData& a)
{
    Shape s;
    for (int k = 0; k < 6; ++k)
        s[k] = a.GetRes(k);
    return s;
}

// 0, 1, 2, ... count - 1.
// The axis letters as the workers' names spell them, by axis index.
inline constexpr char kAxisLetters[] = "XYZTUV";

inline std::vector<double> Iota(std::uint64_t count, double start = 0)
{
    std::vector<double> v(count);
    for (std::uint64_t i = 0; i < count; ++i)
        v[i] = start + double(i);
    return v;
}

} // namespace qv::test
