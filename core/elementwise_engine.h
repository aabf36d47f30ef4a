#pragma once
// Internal templates of the element-wise engine: the per-operation static states and the
// typed loops. A loop instance is made per kernel and kernel type; operands of other types
// are converted a block at a time into typed temporaries (one converter call per block), so
// no loop makes an indirect call per element.

#include "core/elementwise.h"
#include "core/ost_data.h"
#include "core/parallel.h"
#include "core/type_convert.h"
#include "core/value_convert.h"
#include "core/vector_math.h"

#include <atomic>
#include <cfenv>
#include <cstring>

namespace qv::ew {

inline constexpr std::uint64_t kBlock = 256;

// An array whose element type is set (an operand the engine can work on).
inline bool typed(const COstData& a)
{
    return a.GetType() >= 0;
}

// The static state of one operation (its Tag).
struct BinaryState {
    std::int64_t sd = 0, sa = 0, sb = 0; // byte steps
    std::int64_t cd = 0, ca = 0, cb = 0; // component sizes
    bool cxD = false, cxA = false, cxB = false;
    bool directA = false, directB = false; // operand already of the kernel type
    ConvertRun ra = nullptr, rb = nullptr; // component converters to the kernel types
};
template <class Tag> BinaryState& binaryState()
{
    static BinaryState s;
    return s;
}

// Loads m components of type K from src (stepping step bytes) into tmp, or answers src
// itself when it is already a contiguous run of K.
template <class K>
inline const K* loadPart(
    K* tmp, const char* src, std::int64_t step, bool direct, ConvertRun run, std::uint64_t m)
{
    if (direct && step == std::int64_t(sizeof(K)))
        return reinterpret_cast<const K*>(src);
    if (direct) {
        for (std::uint64_t i = 0; i < m; ++i)
            tmp[i] = LoadAs<K>(src + std::int64_t(i) * step);
    } else {
        run(tmp, src, sizeof(K), step, m);
    }
    return tmp;
}

template <class O> inline void storePart(char* d, std::int64_t sd, const O* v, std::uint64_t m)
{
    if (sd == std::int64_t(sizeof(O))) {
        std::memcpy(d, v, m * sizeof(O));
        return;
    }
    for (std::uint64_t i = 0; i < m; ++i)
        StoreAs<O>(d + std::int64_t(i) * sd, v[i]);
}

// How a missing imaginary part of a real operand in a complex walk is taken.
enum Missing { kMissingZero, kMissingBroadcast };

// Op: KA, KB (kernel operand types), Out, static Out f(KA, KB), kMissingA, kMissingB,
// kImagZeroForRealA (the result's imaginary part is 0 when the first operand is real).
template <class Tag, class Op> void binaryLoop(char** pd, char** pa, char** pb, std::uint64_t n)
{
    using KA = typename Op::KA;
    using KB = typename Op::KB;
    using O = typename Op::Out;
    const BinaryState& s = binaryState<Tag>();
    char* d = *pd;
    const char* a = *pa;
    const char* b = *pb;
    alignas(64) KA ta[kBlock];
    alignas(64) KB tb[kBlock];
    alignas(64) O to[kBlock];
    // A repeated operand (step 0) of a real result is loaded into its block once: the blocks
    // after the first hold the same values.
    const bool holdA = s.sa == 0 && !s.cxD, holdB = s.sb == 0 && !s.cxD;
    bool heldA = false, heldB = false;
    std::uint64_t left = n;
    while (left > 0) {
        const std::uint64_t m = left < kBlock ? left : kBlock;
        for (int part = 0; part < (s.cxD ? 2 : 1); ++part) {
            const KA* xa;
            const KB* xb;
            if (heldA) {
                xa = ta;
            } else if (part == 0 || s.cxA) {
                xa = loadPart<KA>(ta, a + part * s.ca, s.sa, s.directA, s.ra, m);
                heldA = holdA && xa == ta;
            } else if (Op::kMissingA == kMissingZero || Op::kImagZeroForRealA) {
                for (std::uint64_t i = 0; i < m; ++i)
                    ta[i] = KA(0);
                xa = ta;
            } else {
                xa = loadPart<KA>(ta, a, s.sa, s.directA, s.ra, m);
            }
            if (heldB) {
                xb = tb;
            } else if (part == 0 || s.cxB) {
                xb = loadPart<KB>(tb, b + part * s.cb, s.sb, s.directB, s.rb, m);
                heldB = holdB && xb == tb;
            } else if (Op::kMissingB == kMissingZero) {
                for (std::uint64_t i = 0; i < m; ++i)
                    tb[i] = KB(0);
                xb = tb;
            } else {
                xb = loadPart<KB>(tb, b, s.sb, s.directB, s.rb, m);
            }
            // A contiguous real result is written in place, not through the block.
            const bool inPlace = !s.cxD && s.sd == std::int64_t(sizeof(O));
            O* out = inPlace ? reinterpret_cast<O*>(d) : to;
            if (part == 1 && !s.cxA && Op::kImagZeroForRealA) {
                for (std::uint64_t i = 0; i < m; ++i)
                    out[i] = O(0);
            } else {
                for (std::uint64_t i = 0; i < m; ++i)
                    out[i] = Op::f(xa[i], xb[i]);
            }
            if (!inPlace)
                storePart<O>(d + part * s.cd, s.sd, to, m);
        }
        d += std::int64_t(m) * s.sd;
        a += std::int64_t(m) * s.sa;
        b += std::int64_t(m) * s.sb;
        left -= m;
    }
    *pd = d;
    *pa = const_cast<char*>(a);
    *pb = const_cast<char*>(b);
}

// Records the steps and converters of a binary operation with kernel types KA, KB; ka and kb
// are the base types of KA and KB.
template <class Tag>
void setBinary(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs, int ka, int kb)
{
    BinaryState& s = binaryState<Tag>();
    s.sd = ds;
    s.sa = as;
    s.sb = bs;
    s.cd = d.GetComponentSize();
    s.ca = a.GetComponentSize();
    s.cb = b.GetComponentSize();
    s.cxD = d.IsComplex();
    s.cxA = a.IsComplex();
    s.cxB = b.IsComplex();
    s.directA = a.GetBaseType() == ka;
    s.directB = b.GetBaseType() == kb;
    s.ra = ConvertRunFor(a.GetBaseType(), ka);
    s.rb = ConvertRunFor(b.GetBaseType(), kb);
}

// Unary operations: Op::In, Op::Out, static Out f(In); every component alike.
struct UnaryState {
    std::int64_t sd = 0, ss = 0, cd = 0, cs = 0;
    bool cx = false;
};
template <class Tag> UnaryState& unaryState()
{
    static UnaryState s;
    return s;
}

// Floating-point exception counting around math loops: the flags a loop call raised, on
// whatever threads it ran, count once per kind.
struct MathErrorTotals {
    std::atomic<int> counts[4];
};
MathErrorTotals& mathErrorTotals();
inline constexpr int kMathFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
inline void countMathFlags(int f)
{
    if (!(f & kMathFlags))
        return;
    auto& t = mathErrorTotals();
    if (f & FE_INVALID)
        ++t.counts[0];
    if (f & FE_DIVBYZERO)
        ++t.counts[1];
    if (f & FE_OVERFLOW)
        ++t.counts[2];
    if (f & FE_UNDERFLOW)
        ++t.counts[3];
}
inline void countMathFlags()
{
    countMathFlags(std::fetestexcept(kMathFlags));
}

template <class Op>
inline void unaryRun(char* d, const char* s, std::int64_t sd, std::int64_t ss, std::int64_t cd,
    std::int64_t cs, bool cx, std::uint64_t n)
{
    using I = typename Op::In;
    using O = typename Op::Out;
    const int parts = cx ? 2 : 1;
    if (sd == std::int64_t(sizeof(O)) * parts && ss == std::int64_t(sizeof(I)) * parts) {
        auto* dp = reinterpret_cast<O*>(d);
        const auto* sp = reinterpret_cast<const I*>(s);
        const std::uint64_t m = n * parts;
        if constexpr (Op::kVector != kVecNone) {
            VectorMath(Op::kVector, &Op::f, dp, sp, m);
        } else {
            for (std::uint64_t i = 0; i < m; ++i)
                dp[i] = Op::f(sp[i]);
        }
        return;
    }
    for (std::uint64_t i = 0; i < n; ++i, d += sd, s += ss) {
        StoreAs<O>(d, Op::f(LoadAs<I>(s)));
        if (cx)
            StoreAs<O>(d + cd, Op::f(LoadAs<I>(s + cs)));
    }
}

template <class Tag, class Op> void unaryLoop(char** pd, char** ps, std::uint64_t n)
{
    const UnaryState& s = unaryState<Tag>();
    char* d = *pd;
    char* src = *ps;
    if constexpr (Op::kMath) {
        const std::uint64_t grain = Op::kCheap ? kParallelGrain : kParallelGrain / 16;
        if (n < 2 * grain) {
            std::feclearexcept(FE_ALL_EXCEPT);
            unaryRun<Op>(d, src, s.sd, s.ss, s.cd, s.cs, s.cx, n);
            countMathFlags();
        } else {
            std::atomic<int> raised { 0 };
            ParallelFor(n, grain, [&](std::uint64_t b, std::uint64_t e) {
                std::feclearexcept(FE_ALL_EXCEPT);
                unaryRun<Op>(d + std::int64_t(b) * s.sd, src + std::int64_t(b) * s.ss, s.sd, s.ss,
                    s.cd, s.cs, s.cx, e - b);
                raised.fetch_or(std::fetestexcept(kMathFlags), std::memory_order_relaxed);
            });
            countMathFlags(raised.load());
        }
    } else if (n < 2 * kParallelGrain) {
        unaryRun<Op>(d, src, s.sd, s.ss, s.cd, s.cs, s.cx, n);
    } else {
        ParallelFor(n, kParallelGrain, [&](std::uint64_t b, std::uint64_t e) {
            unaryRun<Op>(d + std::int64_t(b) * s.sd, src + std::int64_t(b) * s.ss, s.sd, s.ss, s.cd,
                s.cs, s.cx, e - b);
        });
    }
    *pd = d + std::int64_t(n) * s.sd;
    *ps = src + std::int64_t(n) * s.ss;
}

template <class Tag>
void setUnary(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as)
{
    UnaryState& s = unaryState<Tag>();
    s.sd = ds;
    s.ss = as;
    s.cd = d.GetComponentSize();
    s.cs = a.GetComponentSize();
    s.cx = a.IsComplex();
}

// Picks F<T>'s instance for base type b; null where the kernel slot is empty.
template <template <class> class Pick> auto pickByBase(int b)
{
    return DispatchType<10>(b, [](auto t) { return Pick<BaseT<decltype(t)::value>>::loop(); });
}

} // namespace qv::ew
