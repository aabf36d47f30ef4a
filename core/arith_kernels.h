#pragma once
// Typed arithmetic on one component or one element, shared by the functors and the
// element-wise engine. Integers wrap in their width; integer division by zero gives 0 and the
// most negative value divided by -1 gives itself (the wrapped quotient), so no operand can
// stop the program.

#include "core/value_convert.h"

#include <cmath>
#include <cstdint>
#include <limits>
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

// Complex quotient scaled by the larger part of the divisor (Smith's form): no square or
// product of the plain form is formed, so it neither overflows nor underflows where the
// quotient itself is representable.
template <class B>
[[gnu::noinline, gnu::cold]] void ComplexFloatDivScaled(B ar, B ai, B br, B bi, B& re, B& im)
{
    if (std::fabs(br) >= std::fabs(bi)) {
        const B ratio = bi / br, scale = B(1) / (br + bi * ratio);
        re = (ar + ai * ratio) * scale;
        im = (ai - ar * ratio) * scale;
    } else {
        const B ratio = br / bi, scale = B(1) / (bi + br * ratio);
        re = (ar * ratio + ai) * scale;
        im = (ai * ratio - ar) * scale;
    }
}

// The plain complex quotient of floating parts: inv := 1 / (br² + bi²); (ar br + ai bi) inv,
// (ai br - ar bi) inv. Answers whether that form stayed in the normal range: its denominator
// within [min, 1 / min], which keeps inv normal too, and each numerator normal, or 0 where that
// 0 is exact (its products normal and cancelling, or each with a zero factor). Where it did not,
// a square or product overflowed or underflowed (a numerator of products that underflowed is 0
// or subnormal however large the quotient), or an operand is not finite.
template <class B> inline bool ComplexFloatDivPlain(B ar, B ai, B br, B bi, B& re, B& im)
{
    constexpr B kMin = std::numeric_limits<B>::min(), kMax = std::numeric_limits<B>::max();
    const B den = br * br + bi * bi;
    const B rr = ar * br, ii = ai * bi, ir = ai * br, ri = ar * bi;
    const B nr = rr + ii, ni = ir - ri;
    const B inv = B(1) / den;
    re = nr * inv;
    im = ni * inv;
    const B anr = std::fabs(nr), ani = std::fabs(ni);
    // Bitwise, without branches, so that runs of it vectorise. A numerator of 0 has products
    // of equal size, so the first one tells whether both are normal.
    const bool zar = ar == B(0), zai = ai == B(0), zbr = br == B(0), zbi = bi == B(0);
    const bool nrZero = (std::fabs(rr) >= kMin) | ((zar | zbr) & (zai | zbi));
    const bool niZero = (std::fabs(ir) >= kMin) | ((zai | zbr) & (zar | zbi));
    const bool denIn = (den >= kMin) & (den <= B(1) / kMin);
    const bool nrIn = ((anr == B(0)) & nrZero) | ((anr >= kMin) & (anr <= kMax));
    const bool niIn = ((ani == B(0)) & niZero) | ((ani >= kMin) & (ani <= kMax));
    return denIn & nrIn & niIn;
}

// Complex quotient of floating parts: the plain form where it stays in range, else the scaled
// one; a zero divisor keeps the plain form's non-finite parts.
template <class B> inline void ComplexFloatDiv(B ar, B ai, B br, B bi, B& re, B& im)
{
    if (!ComplexFloatDivPlain(ar, ai, br, bi, re, im)) [[unlikely]]
        if (br != B(0) || bi != B(0))
            ComplexFloatDivScaled(ar, ai, br, bi, re, im);
}

// n quotients d[k] = a[k] / b[k] of complex elements stored as (re, im) pairs; d may be a or
// b. Each short run is taken apart into its four parts first and divided in the plain form (a
// loop without branches); only a run where that form left its range is divided again element
// by element. Parts apart, the vectoriser sees no complex product to fuse, so every
// instruction set rounds each product and sum on its own. Inlined, so that the CPU-dispatched
// callers vectorise it for their instruction set.
template <class B>
[[gnu::always_inline]] inline void ComplexFloatDivRun(B* d, const B* a, const B* b, std::uint64_t n)
{
    constexpr std::uint64_t kRun = 128;
    alignas(64) B ar[kRun], ai[kRun], br[kRun], bi[kRun], re[kRun], im[kRun];
    for (std::uint64_t s = 0; s < n; s += kRun) {
        const std::uint64_t m = n - s < kRun ? n - s : kRun;
        const B* pa = a + 2 * s;
        const B* pb = b + 2 * s;
        for (std::uint64_t k = 0; k < m; ++k) {
            ar[k] = pa[2 * k];
            ai[k] = pa[2 * k + 1];
            br[k] = pb[2 * k];
            bi[k] = pb[2 * k + 1];
        }
        unsigned inRange = 1;
        for (std::uint64_t k = 0; k < m; ++k)
            inRange &= unsigned(ComplexFloatDivPlain(ar[k], ai[k], br[k], bi[k], re[k], im[k]));
        if (!inRange) [[unlikely]]
            for (std::uint64_t k = 0; k < m; ++k)
                ComplexFloatDiv(ar[k], ai[k], br[k], bi[k], re[k], im[k]);
        B* out = d + 2 * s;
        for (std::uint64_t k = 0; k < m; ++k) {
            out[2 * k] = re[k];
            out[2 * k + 1] = im[k];
        }
    }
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
                ComplexFloatDiv(ar, ai, br, bi, re, im);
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
