// Setups of the mathematical built-ins. Every function keeps the element type: integers get
// the function value truncated toward zero, complex elements the function of each part.

#include "core/arith_kernels.h"
#include "core/elementwise_engine.h"

#include <cmath>

using namespace qv;
using namespace qv::ew;

namespace qv::ew {
// One set of totals, created on first use. Reading them through GetMathErrors does not clear them;
// ResetMathErrors does.
MathErrorTotals& mathErrorTotals()
{
    static MathErrorTotals t;
    return t;
}
} // namespace qv::ew

qv::MathErrorCounts qv::GetMathErrors()
{
    auto& t = mathErrorTotals();
    MathErrorCounts c;
    // The slot order must match the one used where the flags are counted, or the categories would
    // swap silently.
    c.domain = t.counts[0];
    c.singularity = t.counts[1];
    c.overflow = t.counts[2];
    c.underflow = t.counts[3];
    return c;
}

void qv::ResetMathErrors()
{
    for (auto& c : mathErrorTotals().counts)
        c = 0;
}

namespace {

// How a function computes: kSingle in float, even for double elements; kDouble in double; kRatio
// in double, with the result rounded to float for elements of four bytes or more.
enum Precision { kSingle, kDouble, kRatio };

// Stores a computed value into the component type K by the class's rule.
template <class K, Precision P> struct MathClass {
    static auto arg(K x)
    {
        if constexpr (P == kSingle) {
            return static_cast<float>(x);
        } else if constexpr (std::is_same_v<K, double> || sizeof(K) >= 4) {
            // Wide elements pass through float before the double computation, so an integer
            // 16777217 enters j0 as 16777216. Smaller integers need no such step, since float
            // holds them exactly.
            return static_cast<double>(static_cast<float>(x));
        } else {
            return static_cast<double>(x);
        }
    }
    template <class V> static K store(V r)
    {
        if constexpr (std::is_same_v<K, double>) {
            if constexpr (P == kRatio)
                return static_cast<double>(static_cast<float>(r));
            else
                return static_cast<double>(r);
        } else if constexpr (std::is_same_v<K, float>) {
            return static_cast<float>(r);
        } else if constexpr (P == kRatio && sizeof(K) >= 4) {
            // Rounding to float before the integer conversion absorbs tiny errors of the quotient:
            // 2.9999999999 becomes 3.0f and is stored as 3, where direct truncation would give 2.
            return ConvertValue<K>(static_cast<float>(r));
        } else {
            return ConvertValue<K>(r);
        }
    }
};

// Each generated f turns its element into x, evaluates expr and stores the result through the same
// MathClass, so expr must be written in terms of x. A vector routine is named for float elements
// alone; other types get kVecNone.
#define QV_MATH_FN(Name, P, cheap, vec, expr)                                                      \
    template <class K> struct Name {                                                               \
        using In = K;                                                                              \
        using Out = K;                                                                             \
        static constexpr bool kMath = true, kCheap = cheap;                                        \
        static constexpr VectorFn kVector = std::is_same_v<K, float> ? vec : kVecNone;             \
        static K f(K k)                                                                            \
        {                                                                                          \
            using C = MathClass<K, P>;                                                             \
            const auto x = C::arg(k);                                                              \
            return C::store(expr);                                                                 \
        }                                                                                          \
    };
// With kSingle, x is a float and the std:: overloads return float: an integer element 10 gives
// 3.162 and stores 3, and a double element gets a result of float accuracy.
QV_MATH_FN(SqrtOp, kSingle, true, kVecNone, std::sqrt(x))
QV_MATH_FN(ExpOp, kSingle, false, kVecExp, std::exp(x))
QV_MATH_FN(LogOp, kSingle, false, kVecLog, std::log(x))
QV_MATH_FN(Log10Op, kSingle, false, kVecLog10, std::log10(x))
QV_MATH_FN(SinOp, kSingle, false, kVecSin, std::sin(x))
QV_MATH_FN(CosOp, kSingle, false, kVecCos, std::cos(x))
QV_MATH_FN(TanOp, kSingle, false, kVecTan, std::tan(x))
QV_MATH_FN(AsinOp, kSingle, false, kVecAsin, std::asin(x))
QV_MATH_FN(AcosOp, kSingle, false, kVecAcos, std::acos(x))
QV_MATH_FN(AtanOp, kSingle, false, kVecAtan, std::atan(x))
QV_MATH_FN(SinhOp, kSingle, false, kVecSinh, std::sinh(x))
QV_MATH_FN(CoshOp, kSingle, false, kVecCosh, std::cosh(x))
QV_MATH_FN(TanhOp, kSingle, false, kVecTanh, std::tanh(x))
QV_MATH_FN(J0Op, kDouble, false, kVecNone, ::j0(x))
QV_MATH_FN(J1Op, kDouble, false, kVecNone, ::j1(x))
QV_MATH_FN(Y0Op, kDouble, false, kVecNone, ::y0(x))
QV_MATH_FN(Y1Op, kDouble, false, kVecNone, ::y1(x))
QV_MATH_FN(Log2Op, kRatio, false, kVecNone, std::log(x) / std::log(2.0))
#undef QV_MATH_FN

template <class K> struct FabsOp {
    using In = K;
    using Out = K;
    static constexpr bool kMath = false, kCheap = true;
    static constexpr VectorFn kVector = kVecNone;
    static K f(K x)
    {
        // fabs also turns -0.0 into 0.0, which the x < 0 test used for signed integers would not
        // catch.
        if constexpr (kIsFloat<K>)
            return std::fabs(x);
        else if constexpr (std::is_signed_v<K>)
            return x < 0 ? NegC(x) : x;
        else
            return x;
    }
};

// Returns null when the source has no usable type. Otherwise setUnary records the layout under Tag
// and the returned loop is instantiated with that same Tag, so the two must stay paired. Dispatch
// is by base type: complex data shares the loop of its component type.
template <class Tag, template <class> class Op>
UnaryLoop setupMath(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as)
{
    if (!typed(a))
        return nullptr;
    setUnary<Tag>(d, a, ds, as);
    return DispatchType<10>(a.GetBaseType(),
        [](auto t) -> UnaryLoop { return &unaryLoop<Tag, Op<BaseT<decltype(t)::value>>>; });
}

} // namespace

// A struct local to each generated setup is a distinct type, so sin and cos, for example, never
// share a Tag.
#define QV_SETUP_MATH(Name, Op)                                                                    \
    UnaryLoop Name(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as)         \
    {                                                                                              \
        struct Tag { };                                                                            \
        return setupMath<Tag, Op>(d, a, ds, as);                                                   \
    }
QV_SETUP_MATH(SetupFabs, FabsOp)
QV_SETUP_MATH(SetupSqrt, SqrtOp)
QV_SETUP_MATH(SetupExp, ExpOp)
QV_SETUP_MATH(SetupLog, LogOp)
QV_SETUP_MATH(SetupLog10, Log10Op)
QV_SETUP_MATH(SetupLog2, Log2Op)
QV_SETUP_MATH(SetupSin, SinOp)
QV_SETUP_MATH(SetupCos, CosOp)
QV_SETUP_MATH(SetupTan, TanOp)
QV_SETUP_MATH(SetupAsin, AsinOp)
QV_SETUP_MATH(SetupAcos, AcosOp)
QV_SETUP_MATH(SetupAtan, AtanOp)
QV_SETUP_MATH(SetupSinh, SinhOp)
QV_SETUP_MATH(SetupCosh, CoshOp)
QV_SETUP_MATH(SetupTanh, TanhOp)
QV_SETUP_MATH(SetupJ0, J0Op)
QV_SETUP_MATH(SetupJ1, J1Op)
QV_SETUP_MATH(SetupY0, Y0Op)
QV_SETUP_MATH(SetupY1, Y1Op)
#undef QV_SETUP_MATH

// conj: real parts copied, imaginary parts negated; both cursors step by the destination step.
namespace {
// Filled by SetupConj and read when the loop starts, so a second SetupConj also changes what a
// loop returned earlier will do. step and cs are distances in bytes.
struct ConjState {
    std::int64_t step, cs;
    bool cx;
} gConj;

template <class K> void conjLoop(char** pd, char** ps, std::uint64_t n)
{
    const ConjState s = gConj;
    char* d = *pd;
    char* src = *ps;
    for (std::uint64_t i = 0; i < n; ++i, d += s.step, src += s.step) {
        // Each part is loaded before it is stored, so source and destination may be the same
        // memory. 1+2i becomes 1-2i; real elements are just copied.
        StoreAs<K>(d, LoadAs<K>(src));
        if (s.cx)
            StoreAs<K>(d + s.cs, NegC(LoadAs<K>(src + s.cs)));
    }
    *pd = d;
    *ps = src;
}
} // namespace

UnaryLoop SetupConj(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t)
{
    if (!typed(a))
        return nullptr;
    // The destination's own type is not consulted: the loop writes in the source's layout, so the
    // caller must supply a destination of the source's type.
    gConj = { ds, std::int64_t(a.GetComponentSize()), bool(a.IsComplex()) };
    (void)d;
    return DispatchType<10>(
        a.GetBaseType(), [](auto t) -> UnaryLoop { return &conjLoop<BaseT<decltype(t)::value>>; });
}

// atan2 and pow ---------------------------------------------------------------------------

namespace {

template <class Tag, class Op> void countedBinary(char** d, char** a, char** b, std::uint64_t n)
{
    // Floating-point flags are sticky: without clearing, one left by earlier code would be counted
    // against this run. They also record only that an error occurred, not how many elements caused
    // it.
    std::feclearexcept(FE_ALL_EXCEPT);
    binaryLoop<Tag, Op>(d, a, b, n);
    countMathFlags();
}

template <class K> struct Atan2Op {
    using KA = K;
    using KB = K;
    using Out = K;
    static constexpr Missing kMissingA = kMissingZero, kMissingB = kMissingBroadcast;
    static constexpr bool kImagZeroForRealA = false;
    // The signs of both operands select the quadrant: y = 1, x = -1 gives about 2.356, where
    // atan(y / x) would give -0.785.
    static K f(K y, K x) { return std::atan2(y, x); }
};

template <class K> struct PowOp {
    using KA = K;
    using KB = K;
    using Out = K;
    static constexpr Missing kMissingA = kMissingZero, kMissingB = kMissingBroadcast;
    static constexpr bool kImagZeroForRealA = true;
    static K f(K a, K b)
    {
        // Integer powers are computed in float and then converted, so 2 to the power -1 is 0.5 and
        // stores 0, and large results carry float rounding: 3 to the 16th gives 43046720 instead
        // of 43046721.
        if constexpr (kIsFloat<K>)
            return std::pow(a, b);
        else
            return ConvertValue<K>(std::pow(static_cast<float>(a), static_cast<float>(b)));
    }
};

struct TagAtan2 { };
struct TagPow { };

// pow with a complex base: (|a|^d cos(d arg a), |a|^d sin(d arg a)), d the real part of b.
template <class K> void powComplexLoop(char** pd, char** pa, char** pb, std::uint64_t n)
{
    using F = std::conditional_t<std::is_same_v<K, double>, double, float>;
    // SetupPow fills this state under the same tag. Steps and the part offsets ca and cd are in
    // bytes.
    const BinaryState& s = binaryState<TagPow>();
    char* d = *pd;
    const char* a = *pa;
    const char* b = *pb;
    alignas(64) K re[kBlock], im[kBlock], ex[kBlock];
    std::feclearexcept(FE_ALL_EXCEPT);
    while (n > 0) {
        const std::uint64_t m = n < kBlock ? n : kBlock;
        // Use the returned pointers, not the buffers: the values need not have been copied into
        // re, im or ex.
        const K* xr = loadPart<K>(re, a, s.sa, s.directA, s.ra, m);
        const K* xi = loadPart<K>(im, a + s.ca, s.sa, s.directA, s.ra, m);
        const K* xd = loadPart<K>(ex, b, s.sb, s.directB, s.rb, m);
        for (std::uint64_t i = 0; i < m; ++i) {
            // All three inputs of an element are read before its output is written, which matters
            // when the destination is also an operand.
            const F r0 = F(xr[i]), i0 = F(xi[i]), e = F(xd[i]);
            // Polar form: for 3+4i and exponent 2, mag is 5, r is 25 and t is 2 * 0.9273 = 1.8546,
            // giving -7+24i. For a zero base with exponent 0, r is 1 and t is 0, giving 1.
            const F mag = std::sqrt(r0 * r0 + i0 * i0);
            const F r = std::pow(mag, e);
            const F t = e * std::atan2(i0, r0);
            char* out = d + std::int64_t(i) * s.sd;
            StoreAs<K>(out, ConvertValue<K>(r * std::cos(t)));
            // A real destination keeps just the real part; storing a second one would overwrite
            // its neighbour.
            if (s.cxD)
                StoreAs<K>(out + s.cd, ConvertValue<K>(r * std::sin(t)));
        }
        d += std::int64_t(m) * s.sd;
        a += std::int64_t(m) * s.sa;
        b += std::int64_t(m) * s.sb;
        n -= m;
    }
    countMathFlags();
    *pd = d;
    *pa = const_cast<char*>(a);
    *pb = const_cast<char*>(b);
}

} // namespace

BinaryLoop SetupAtan2(const COstData& d, const COstData& y, const COstData& x, std::int64_t ds,
    std::int64_t ys, std::int64_t xs)
{
    if (!typed(d) || !typed(y) || !typed(x))
        return nullptr;
    const int k = d.GetBaseType();
    // The test is on the base type, so integer destinations are refused while a complex one with
    // float or double parts passes.
    if (k != kTypeR4 && k != kTypeR8)
        return nullptr;
    // Both operands are taken in the destination's base type, so integer inputs with a double
    // destination are computed in double.
    setBinary<TagAtan2>(d, y, x, ds, ys, xs, k, k);
    if (k == kTypeR8)
        return &countedBinary<TagAtan2, Atan2Op<double>>;
    return &countedBinary<TagAtan2, Atan2Op<float>>;
}

BinaryLoop SetupPow(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs)
{
    if (!typed(a) || !typed(b) || !typed(d))
        return nullptr;
    const int k = d.GetBaseType();
    setBinary<TagPow>(d, a, b, ds, as, bs, k, k);
    // Only a complex base selects the polar loop; a complex exponent on a real base still goes
    // through PowOp. Both loops use the TagPow state set above.
    const bool complexBase = a.IsComplex();
    return DispatchType<10>(k, [complexBase](auto t) -> BinaryLoop {
        using K = BaseT<decltype(t)::value>;
        if (complexBase)
            return &powComplexLoop<K>;
        return &countedBinary<TagPow, PowOp<K>>;
    });
}

// clip and thresh -------------------------------------------------------------------------

namespace {

struct BoundsState {
    std::int64_t step, cs;
    bool cx;
    // Sixteen bytes hold the largest element, a complex double. value is used by thresh alone, and
    // separate instances keep a clip setup from disturbing a thresh one.
    alignas(16) char low[16], high[16], value[16];
} gClip, gThresh;

template <class K, bool Thresh> void boundsLoop(char** pd, char** ps, std::uint64_t n)
{
    const BoundsState& s = Thresh ? gThresh : gClip;
    char* d = *pd;
    char* src = *ps;
    for (std::uint64_t i = 0; i < n; ++i, d += s.step, src += s.step) {
        // The parts of a complex element are tested independently, each against the same part of
        // the bounds, so one may change while the other stays.
        for (int part = 0; part < (s.cx ? 2 : 1); ++part) {
            const K x = LoadAs<K>(src + part * s.cs);
            const K lo = LoadAs<K>(s.low + part * sizeof(K));
            const K hi = LoadAs<K>(s.high + part * sizeof(K));
            K r = x;
            if constexpr (Thresh) {
                // Bounds are inclusive, and a NaN element fails both comparisons and passes
                // through unchanged, here and in clip. With bounds 0 and 10 and value 7, -2
                // becomes 7; clip would make it 0.
                if (x < lo || x > hi)
                    r = LoadAs<K>(s.value + part * sizeof(K));
            } else {
                // The low bound is tested first, which decides the result when the bounds are
                // reversed: with low 5 and high 3, an element 4 becomes 5 and an element 6 becomes
                // 3.
                if (x < lo)
                    r = lo;
                else if (x > hi)
                    r = hi;
            }
            StoreAs<K>(d + part * s.cs, r);
        }
    }
    *pd = d;
    *ps = src;
}

// A constant operand: a type and at least one element to take the value from.
bool hasValue(const COstData& a)
{
    // firstAs reads the first element without checks of its own, so this must hold before it is
    // called.
    return typed(a) && a.GetBuffer() && a.GetCount() > 0;
}

void firstAs(char* cell, ElementType type, const COstData& a)
{
    // Clears the whole cell, so no bytes of an earlier, wider bound remain behind a narrower type.
    std::memset(cell, 0, 16);
    // The table has a row of 20 destination types per source type: source 3 to destination 12 is
    // entry 72. Converting here fixes the bound at setup, so later changes to its array do not
    // reach the loop.
    TypeConverterTable[a.GetType() * 20 + type](cell, a.GetBuffer());
}

} // namespace

UnaryLoop SetupClip(const COstData& d, std::int64_t step, const COstData& low, const COstData& high)
{
    // All checks come before the first write to gClip, so a refused setup leaves the previous
    // state intact.
    if (!typed(d) || !hasValue(low) || !hasValue(high))
        return nullptr;
    gClip.step = step;
    gClip.cs = d.GetComponentSize();
    gClip.cx = d.IsComplex();
    firstAs(gClip.low, d.GetType(), low);
    firstAs(gClip.high, d.GetType(), high);
    return DispatchType<10>(d.GetBaseType(),
        [](auto t) -> UnaryLoop { return &boundsLoop<BaseT<decltype(t)::value>, false>; });
}

UnaryLoop SetupThresh(const COstData& data, std::int64_t step, const COstData& min,
    const COstData& max, const COstData& value)
{
    if (!typed(data) || !hasValue(min) || !hasValue(max) || !hasValue(value))
        return nullptr;
    // The loop uses this one step for both cursors, so source and destination must be laid out
    // alike.
    gThresh.step = step;
    gThresh.cs = data.GetComponentSize();
    gThresh.cx = data.IsComplex();
    firstAs(gThresh.low, data.GetType(), min);
    firstAs(gThresh.high, data.GetType(), max);
    firstAs(gThresh.value, data.GetType(), value);
    return DispatchType<10>(data.GetBaseType(),
        [](auto t) -> UnaryLoop { return &boundsLoop<BaseT<decltype(t)::value>, true>; });
}

// finite ----------------------------------------------------------------------------------

namespace {
template <int T> int finiteTest(const void* e)
{
    using B = BaseT<T>;
    // Integers have no infinity or NaN, so the answer needs no read of the element.
    if constexpr (!kIsFloat<B>) {
        return 1;
    } else {
        const bool re = std::isfinite(double(LoadAs<B>(e)));
        // Type codes above 9 are complex, with the imaginary part directly after the real one;
        // both must be finite.
        if constexpr (T > 9)
            return re && std::isfinite(double(LoadAs<B>(static_cast<const char*>(e) + sizeof(B))));
        else
            return re;
    }
}
} // namespace

TestRoutine SetupFinite(const COstData& a)
{
    if (!typed(a))
        return nullptr;
    // Dispatch is over all 20 element types, not the 10 base types, because finiteTest learns from
    // the code itself whether there is a second part.
    return DispatchType<20>(
        a.GetType(), [](auto t) -> TestRoutine { return &finiteTest<decltype(t)::value>; });
}
