#pragma once
// Typed building blocks of the element engine: the C++ type of each base type, the value
// conversion rules between them, and compile-time dispatch over the twenty element types.
//
// Conversion rules: integers to integers in two's complement (low bytes kept, sign- or
// zero-extended when widening); floating values to integers by truncation toward zero through
// a 64-bit integer, keeping the low bytes (values beyond 64 bits wrap modulo 2^64, NaN and
// infinities give 0); integers to floating values rounded to nearest.

#include "core/element_type.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qv {

// ORDER: base types 0..9 (i1 i2 i4 i8 n1 n2 n4 n8 r4 r8).
using BaseTypes = std::tuple<std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t,
    std::uint16_t, std::uint32_t, std::uint64_t, float, double>;

template <int B> using BaseT = std::tuple_element_t<B % 10, BaseTypes>;

// Bytes of one element of type T (0..19).
template <int T> inline constexpr std::int64_t kElemBytes = sizeof(BaseT<T>) * (T > 9 ? 2 : 1);

template <class T> inline constexpr bool kIsFloat = std::is_floating_point_v<T>;

// Truncation toward zero to a 64-bit pattern, modulo 2^64, without undefined behaviour.
inline std::uint64_t WrapToU64(double x)
{
    if (x > -9223372036854775808.0 && x < 9223372036854775808.0)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
    if (x >= 9223372036854775808.0 && x < 18446744073709551616.0)
        return static_cast<std::uint64_t>(x);
    if (!std::isfinite(x))
        return 0;
    double r = std::fmod(std::trunc(x), 18446744073709551616.0); // |r| < 2^64, integral
    if (r >= 0)
        return static_cast<std::uint64_t>(r);
    return std::uint64_t(0) - static_cast<std::uint64_t>(-r);
}

// Whether truncating x toward zero gives a value of the integer type T: never for NaN or an
// infinity. The one test of every argument that must be an integer (an index, a size, a count,
// an amount): a value it refuses is one no conversion to T could represent.
template <class T> inline bool TruncatesInto(double x)
{
    static_assert(std::is_integral_v<T>);
    constexpr double lo = double(std::numeric_limits<T>::min()); // 0, -2^31 or -2^63: exact
    constexpr double end = 2.0 * double(std::numeric_limits<T>::max() / 2 + 1); // 2^31, 2^63, 2^64
    // Below lo, truncation still reaches lo from within one; for 64-bit types lo - 1 rounds to lo.
    return (x > lo - 1.0 || x == lo) && x < end;
}

// One value from S to D by the conversion rules.
template <class D, class S> inline D ConvertValue(S s)
{
    if constexpr (std::is_same_v<D, S>)
        return s;
    else if constexpr (kIsFloat<S> && !kIsFloat<D>)
        return static_cast<D>(WrapToU64(static_cast<double>(s)));
    else
        return static_cast<D>(s);
}

template <class T> inline T LoadAs(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <class T> inline void StoreAs(void* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

// f(std::integral_constant<int, t>) for the runtime type t (0..19 or 0..9).
template <int N, class F> inline decltype(auto) DispatchType(int t, F&& f)
{
    return [&]<int... I>(std::integer_sequence<int, I...>)->decltype(auto)
    {
        using R = decltype(f(std::integral_constant<int, 0> {}));
        if constexpr (std::is_void_v<R>) {
            ((t == I ? (f(std::integral_constant<int, I> {}), true) : false) || ...);
        } else {
            R r {};
            ((t == I ? (r = f(std::integral_constant<int, I> {}), true) : false) || ...);
            return r;
        }
    }
    (std::make_integer_sequence<int, N> {});
}

// A constant table of N entries made by Make::template at<I>() for I = 0..N-1.
template <class Ptr, int N, class Make> constexpr auto MakeTable()
{
    return []<int... I>(std::integer_sequence<int, I...>)
    {
        return std::array<Ptr, N> { Make::template at<I>()... };
    }
    (std::make_integer_sequence<int, N> {});
}

} // namespace qv
