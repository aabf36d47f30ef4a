#pragma once
// Typed arithmetic on one component or one element, shared by the functors and the
// element-wise engine. Integers wrap in their width; integer division by zero gives 0 and the
// most negative value divided by -1 gives itself (the wrapped quotient), so no operand can
// stop the program.

#include "core/value_convert.h"

#include <type_traits>

namespace qv {

template <class B>
using WideU = std::conditional_t<(sizeof(B) < 4), std::uint32_t,
    std::make_unsigned_t<std::conditional_t<std::is_integral_v<B>, B, int>>>;

template <class B> inline B AddC(B a, B b)
{
    if constexpr (kIsFloat<B>)
        return a + b;
    else
        return static_cast<B>(WideU<B>(a) + WideU<B>(b));
}
template <class B> inline B SubC(B a, B b)
{
    if constexpr (kIsFloat<B>)
        return a - b;
    else
        return static_cast<B>(WideU<B>(a) - WideU<B>(b));
}
template <class B> inline B MulC(B a, B b)
{
    if constexpr (kIsFloat<B>)
        return a * b;
    else
        return static_cast<B>(WideU<B>(a) * WideU<B>(b));
}
// Integer division truncating toward zero; 1- and 2-byte types divide at 32 bits.
template <class B> inline B DivC(B a, B b)
{
    if constexpr (kIsFloat<B>) {
        return a / b;
    } else {
        using W = std::conditional_t<(sizeof(B) < 4),
            std::conditional_t<std::is_signed_v<B>, std::int32_t, std::uint32_t>, B>;
        const W x = W(a), y = W(b);
        if (y == 0)
            return B(0);
        if constexpr (std::is_signed_v<W>)
            if (y == W(-1))
                return static_cast<B>(std::make_unsigned_t<W>(0) - std::make_unsigned_t<W>(x));
        return static_cast<B>(x / y);
    }
}
// Truncated integer remainder (sign of the first); by zero and of MIN by -1 it is 0.
template <class B> inline B ModC(B a, B b)
{
    if constexpr (kIsFloat<B>) {
        return std::fmod(a, b);
    } else {
        if (b == 0)
            return B(0);
        if constexpr (std::is_signed_v<B>)
            if (b == B(-1))
                return B(0);
        return static_cast<B>(a % b);
    }
}
template <class B> inline B NegC(B a)
{
    if constexpr (kIsFloat<B>)
        return -a;
    else
        return static_cast<B>(WideU<B>(0) - WideU<B>(a));
}

// Complex integer quotient (ar br + ai bi, ai br - ar bi) / (br^2 + bi^2), every product and
// sum wrapping at 64 bits, each part truncated toward zero; a zero denominator gives (0, 0).
template <class B> inline void ComplexIntDiv(B ar, B ai, B br, B bi, B& re, B& im)
{
    using S = std::int64_t;
    using U = std::uint64_t;
    auto wide = [](B v) { return std::is_signed_v<B> ? U(S(v)) : U(v); };
    const U nr = wide(ar) * wide(br) + wide(ai) * wide(bi);
    const U ni = wide(ai) * wide(br) - wide(ar) * wide(bi);
    const U den = wide(br) * wide(br) + wide(bi) * wide(bi);
    re = static_cast<B>(DivC<S>(S(nr), S(den)));
    im = static_cast<B>(DivC<S>(S(ni), S(den)));
}

enum ArithOp { kOpAdd, kOpSubtract, kOpMultiply, kOpDivide, kOpIqMultiply, kOpIqDivide };

template <int Op, class B> inline B scalarOp(B a, B b)
{
    if constexpr (Op == kOpAdd)
        return AddC(a, b);
    else if constexpr (Op == kOpSubtract)
        return SubC(a, b);
    else if constexpr (Op == kOpMultiply || Op == kOpIqMultiply)
        return MulC(a, b);
    else
        return DivC(a, b);
}

// One element of type D; reads both operands before storing.
template <int Op, int D> inline void elementOp(char* d, const char* a, const char* b)
{
    using B = BaseT<D>;
    if constexpr (D <= 9) {
        StoreAs<B>(d, scalarOp<Op>(LoadAs<B>(a), LoadAs<B>(b)));
    } else {
        const B ar = LoadAs<B>(a), ai = LoadAs<B>(a + sizeof(B));
        const B br = LoadAs<B>(b), bi = LoadAs<B>(b + sizeof(B));
        B re, im;
        if constexpr (Op == kOpMultiply) {
            re = SubC(MulC(ar, br), MulC(ai, bi));
            im = AddC(MulC(ar, bi), MulC(ai, br));
        } else if constexpr (Op == kOpDivide) {
            if constexpr (kIsFloat<B>) {
                const B inv = B(1) / (br * br + bi * bi);
                re = (ar * br + ai * bi) * inv;
                im = (ai * br - ar * bi) * inv;
            } else {
                ComplexIntDiv(ar, ai, br, bi, re, im);
            }
        } else {
            re = scalarOp<Op>(ar, br);
            im = scalarOp<Op>(ai, bi);
        }
        StoreAs<B>(d, re);
        StoreAs<B>(d + sizeof(B), im);
    }
}

} // namespace qv
