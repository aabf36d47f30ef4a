// Inner loops of the reducing array workers: copy, zero fill, running maximum and minimum,
// indices of extremes, maximum magnitude, accumulation, squared differences, cross products,
// one-dimensional unwrapping and the sort comparison.

#include "core/arith_kernels.h"
#include "core/cpu_clones.h"
#include "core/elementwise_engine.h"
#include "core/functors.h"

#include <algorithm>
#include <cmath>

using namespace qv;
using namespace qv::ew;

namespace {

// Copy and zero fill ---------------------------------------------------------------------

struct CopyState {
    // Strides of destination and source in bytes, and the element size. The loops take no strides
    // as arguments: they read what the last setup stored here, so a loop must run before another
    // setup fills the same variable. gCopy serves both copyLoop and copyOne, gZero serves
    // zeroLoop.
    std::int64_t sd, ss, e;
} gCopy, gZero;

void copyLoop(char** pd, char** ps, std::uint64_t n)
{
    // Writes through a char pointer may alias the global, so a local copy lets the strides stay in
    // registers during the loop.
    const CopyState s = gCopy;
    // Both sides packed: one block move does it, and memmove allows the two ranges to overlap. The
    // strided branch copies element by element, with a source stride of 0 repeating one element n
    // times; there an element must not partly overlap its own source.
    if (s.sd == s.e && s.ss == s.e) {
        std::memmove(*pd, *ps, n * s.e);
    } else {
        for (std::uint64_t i = 0; i < n; ++i)
            std::memcpy(*pd + std::int64_t(i) * s.sd, *ps + std::int64_t(i) * s.ss, s.e);
    }
    *pd += std::int64_t(n) * s.sd;
    *ps += std::int64_t(n) * s.ss;
}

// The element size is not known when this is compiled, so it comes from gCopy. Both pointers move
// on by their stride, which lets repeated calls walk an array just as copyLoop does.
void copyOne(char** pd, char** ps)
{
    std::memcpy(*pd, *ps, gCopy.e);
    *pd += gCopy.sd;
    *ps += gCopy.ss;
}

void zeroLoop(char** pd, std::uint64_t n)
{
    // With a destination stride of 0 the same element is cleared and the pointer stays where it
    // is; SetupSsd uses this to clear one accumulator.
    const CopyState s = gZero;
    if (s.sd == s.e)
        std::memset(*pd, 0, n * s.e);
    else
        for (std::uint64_t i = 0; i < n; ++i)
            std::memset(*pd + std::int64_t(i) * s.sd, 0, s.e);
    *pd += std::int64_t(n) * s.sd;
}

} // namespace

UnaryLoop SetupCopy(const COstData& d, std::int64_t ds, std::int64_t ss)
{
    // Only the byte size of d matters for a copy, so there is no check of the type here, unlike in
    // the setups that return null.
    gCopy = { ds, ss, d.GetElementSize() };
    return &copyLoop;
}

CopyOneRoutine SetupCopyOne(const COstData& d, std::int64_t ds, std::int64_t ss)
{
    gCopy = { ds, ss, d.GetElementSize() };
    return &copyOne;
}

FillLoop SetupZeroFill(const COstData& d, std::int64_t ds)
{
    // Null tells the caller that there is no loop for this array; gZero then keeps its earlier
    // contents.
    if (!typed(d))
        return nullptr;
    gZero = { ds, 0, d.GetElementSize() };
    return &zeroLoop;
}

// Running maximum and minimum -------------------------------------------------------------

namespace {

struct ExtremeState {
    // cs is the distance in bytes from the real to the imaginary part. Maximum and minimum have
    // separate states, so both can be set up at the same time.
    std::int64_t sd, ss, cs;
    bool cx;
} gMax, gMin;

// keep(m, x): the running value m stays; otherwise x replaces it (also for NaN).
template <class K, bool Max> inline K pick(K m, K x)
{
    // A comparison with NaN is false, so a NaN replaces m and the next number then replaces the
    // NaN: the maximum of 5, NaN, 2 comes out as 2. Equal values also take x, which decides
    // between +0 and -0. The order of the elements therefore matters in these cases.
    if constexpr (Max)
        return m > x ? m : x;
    else
        return x > m ? m : x;
}

// The fold of a contiguous run into m, with sixteen independent lanes (one vector register
// set for float and double); a run with a NaN or an extreme of zero (whose sign depends on
// the order) is folded again in order. Without those, the extreme of the run is one value
// whatever the order, so the lanes may take the elements in any grouping.
template <class K, bool Max>
[[gnu::always_inline]] inline K foldRun(K m, const K* x, std::uint64_t n)
{
    constexpr int L = 16;
    // Lanes pay off only on longer runs; below 64 elements the plain loop at the end does all the
    // work.
    if (n >= 4 * L) {
        if constexpr (kIsFloat<K>) {
            typedef K V __attribute__((vector_size(L * sizeof(K))));
            // The vectors start at a cache-line boundary (a vector across two lines costs two
            // loads), the elements before it join the rest at the end. One core reading a long
            // run is bound by the memory's latency, not by the comparisons: the lines 4 KiB
            // ahead are asked for in advance, across the page boundaries where the processor's
            // own prefetching stops.
            constexpr std::uintptr_t kAhead = 4096;
            // Counts the elements before the next 64-byte boundary: floats starting 16 bytes past
            // one give 48 / 4 = 12. At most 15 are set aside, so of at least 64 elements no fewer
            // than 49 remain, enough for the first full vector.
            const std::uint64_t h = std::min<std::uint64_t>(
                ((64 - reinterpret_cast<std::uintptr_t>(x) % 64) % 64) / sizeof(K), L - 1);
            const K* y = x + h;
            const std::uint64_t ny = n - h;
            V lane, check = {};
            // The load goes through memcpy because y is aligned to 64 bytes at best, while the
            // vector of sixteen doubles is 128 bytes wide and a direct access would assume its
            // full alignment.
            std::memcpy(&lane, y, sizeof(V));
            // A finite value minus itself is 0, anything else gives NaN, and a NaN stays in the
            // sum. One test after the loop thus covers every vector, with no branch inside.
            check += lane - lane;
            std::uint64_t i = L;
            for (; i + L <= ny; i += L) {
                // (An address past the run is only a hint: no access is made there.)
                const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(y + i) + kAhead;
                // One hint per cache line: one for sixteen floats, two for sixteen doubles.
                for (std::size_t b = 0; b < sizeof(V); b += 64)
                    __builtin_prefetch(reinterpret_cast<const void*>(ahead + b));
                V v;
                std::memcpy(&v, y + i, sizeof(V));
                // The same choice as pick, made in all lanes at once; the two must stay in step,
                // or long and short runs would give different results.
                if constexpr (Max)
                    lane = lane > v ? lane : v;
                else
                    lane = v > lane ? lane : v;
                check += v - v; // NaN for a NaN or an infinity
            }
            K r = lane[0];
            for (int j = 1; j < L; ++j)
                r = pick<K, Max>(r, lane[j]);
            bool sequential = false;
            // The remainder needs a test for NaN only. An infinity is an ordinary extreme whatever
            // the order; the check in the lanes flags it too, which costs a second pass but gives
            // the same value.
            for (; i < ny; ++i) {
                r = pick<K, Max>(r, y[i]);
                sequential |= y[i] != y[i];
            }
            // The elements before the boundary come first in memory but are folded last, which is
            // allowed only because a NaN among them sends the run to the ordered loop.
            for (std::uint64_t j = 0; j < h; ++j) {
                r = pick<K, Max>(r, x[j]);
                sequential |= x[j] != x[j];
            }
            for (int j = 0; j < L; ++j)
                sequential |= check[j] != K(0);
            // A NaN or infinity reorders the fold, and the sign of a zero extreme depends on
            // the order: fold those runs in order.
            if (!sequential && r != K(0) && m != K(0))
                return m != m ? r : pick<K, Max>(m, r);
        } else {
            // Integers have neither NaN nor a signed zero, so any grouping gives the same value
            // and no second pass is needed.
            K lane[L];
            for (int j = 0; j < L; ++j)
                lane[j] = x[j];
            std::uint64_t i = L;
            for (; i + L <= n; i += L)
                for (int j = 0; j < L; ++j)
                    lane[j] = pick<K, Max>(lane[j], x[i + j]);
            K r = lane[0];
            for (int j = 1; j < L; ++j)
                r = pick<K, Max>(r, lane[j]);
            for (; i < n; ++i)
                r = pick<K, Max>(r, x[i]);
            return pick<K, Max>(m, r);
        }
    }
    // Reached by short runs and by float runs whose lane result was rejected. m still holds the
    // value passed in, so the ordered fold starts afresh from the first element.
    for (std::uint64_t i = 0; i < n; ++i)
        m = pick<K, Max>(m, x[i]);
    return m;
}

// The folds of float and double runs, also built for AVX2 and AVX-512 (picked at run time):
// the same comparisons in the same lanes, so the same values.
QV_CPU_CLONES float foldMaxF(float m, const float* x, std::uint64_t n)
{
    // foldRun is forced inline so that its body is compiled within each clone, for that clone's
    // instruction set; as a separate function it would be built just once, for the baseline.
    return foldRun<float, true>(m, x, n);
}
QV_CPU_CLONES float foldMinF(float m, const float* x, std::uint64_t n)
{
    return foldRun<float, false>(m, x, n);
}
QV_CPU_CLONES double foldMaxD(double m, const double* x, std::uint64_t n)
{
    return foldRun<double, true>(m, x, n);
}
QV_CPU_CLONES double foldMinD(double m, const double* x, std::uint64_t n)
{
    return foldRun<double, false>(m, x, n);
}
#undef QV_CPU_CLONES

// Sends float and double to the cloned functions, which can't be templates over the type here, and
// the other types straight to foldRun.
template <class K, bool Max> K foldAny(K m, const K* x, std::uint64_t n)
{
    if constexpr (std::is_same_v<K, float>)
        return Max ? foldMaxF(m, x, n) : foldMinF(m, x, n);
    else if constexpr (std::is_same_v<K, double>)
        return Max ? foldMaxD(m, x, n) : foldMinD(m, x, n);
    else
        return foldRun<K, Max>(m, x, n);
}

// The destination is read as the running value, so it must hold a starting value before the first
// call. With a destination stride of 0 the pointer does not move, and further calls go on folding
// into the same element.
template <class K, bool Max> void extremeLoop(char** pd, char** ps, std::uint64_t n)
{
    const ExtremeState& s = Max ? gMax : gMin;
    char* d = *pd;
    char* src = *ps;
    // A reduction of packed real values into one element: the running value is loaded once and
    // stored once. Complex values go elsewhere, because their two parts have separate extremes.
    if (s.sd == 0 && !s.cx && s.ss == std::int64_t(sizeof(K))) {
        StoreAs<K>(d, foldAny<K, Max>(LoadAs<K>(d), reinterpret_cast<const K*>(src), n));
    } else if (s.sd == std::int64_t(sizeof(K)) * (s.cx ? 2 : 1) && s.ss == s.sd) {
        // Both sides packed, element against element. A complex run is treated as twice as many
        // real values, since the parts lie side by side: 100 complex elements are 200 comparisons.
        auto* dp = reinterpret_cast<K*>(d);
        const auto* sp = reinterpret_cast<const K*>(src);
        for (std::uint64_t i = 0, m = n * (s.cx ? 2 : 1); i < m; ++i)
            dp[i] = pick<K, Max>(dp[i], sp[i]);
    } else {
        // Any other strides, including complex reductions into one element. Loads and stores go
        // through LoadAs and StoreAs, one component at a time.
        for (std::uint64_t i = 0; i < n; ++i) {
            char* e = d + std::int64_t(i) * s.sd;
            const char* x = src + std::int64_t(i) * s.ss;
            StoreAs<K>(e, pick<K, Max>(LoadAs<K>(e), LoadAs<K>(x)));
            if (s.cx)
                StoreAs<K>(e + s.cs, pick<K, Max>(LoadAs<K>(e + s.cs), LoadAs<K>(x + s.cs)));
        }
    }
    *pd = d + std::int64_t(n) * s.sd;
    *ps = src + std::int64_t(n) * s.ss;
}

template <bool Max> UnaryLoop setupExtreme(const COstData& a, std::int64_t ds, std::int64_t as)
{
    if (!typed(a))
        return nullptr;
    ExtremeState& st = Max ? gMax : gMin;
    st = ExtremeState { ds, as, std::int64_t(a.GetComponentSize()), a.IsComplex() != 0 };
    // Dispatches on the base type alone: one loop handles real and complex arrays, told apart by
    // the cx flag.
    return DispatchType<10>(a.GetBaseType(),
        [](auto t) -> UnaryLoop { return &extremeLoop<BaseT<decltype(t)::value>, Max>; });
}

} // namespace

UnaryLoop SetupMax(const COstData& a, std::int64_t ds, std::int64_t as)
{
    return setupExtreme<true>(a, ds, as);
}

UnaryLoop SetupMin(const COstData& a, std::int64_t ds, std::int64_t as)
{
    return setupExtreme<false>(a, ds, as);
}

// Indices of extremes ---------------------------------------------------------------------

namespace {

struct IndexState {
    // n is the number of elements searched for each output, not the number of outputs, which the
    // loop receives as its argument.
    std::uint64_t n;
    std::int64_t ss, cs;
    bool cx;
} gMaxIndex, gMinIndex;

template <class K, bool Max> void indexLoop(char** pi, char** ps, std::uint64_t outputs)
{
    // Each output searches the next n elements of the source. n must be at least 1, because the
    // first element is read before any count is tested.
    const IndexState& s = Max ? gMaxIndex : gMinIndex;
    char* idx = *pi;
    char* src = *ps;
    const int parts = s.cx ? 2 : 1;
    for (std::uint64_t o = 0; o < outputs; ++o) {
        K best[2];
        std::uint32_t at[2] = { 0, 0 };
        // The first element is the starting best, at index 0. If it is NaN, no comparison succeeds
        // and index 0 stays; a NaN further on is passed over.
        for (int p = 0; p < parts; ++p)
            best[p] = LoadAs<K>(src + p * s.cs);
        for (std::uint64_t j = 1; j < s.n; ++j) {
            src += s.ss;
            for (int p = 0; p < parts; ++p) {
                const K x = LoadAs<K>(src + p * s.cs);
                // The comparison is strict, so the first of several equal extremes wins: the
                // maximum of 3, 7, 7 is at index 1. Real and imaginary parts are searched
                // independently.
                if (Max ? x > best[p] : x < best[p]) {
                    best[p] = x;
                    at[p] = static_cast<std::uint32_t>(j);
                }
            }
        }
        // The inner loop stops on the last element of the group; this step moves to the first
        // element of the next one.
        src += s.ss;
        for (int p = 0; p < parts; ++p) {
            // Indices are written packed, 4 bytes each whatever the operand's type; a complex
            // operand gives two in a row, real part first.
            StoreAs<std::uint32_t>(idx, at[p]);
            idx += 4;
        }
    }
    *pi = idx;
    *ps = src;
}

template <bool Max> IndexLoop setupIndex(const COstData& a, std::uint64_t n, std::int64_t as)
{
    if (!typed(a))
        return nullptr;
    IndexState& st = Max ? gMaxIndex : gMinIndex;
    st = IndexState { n, as, std::int64_t(a.GetComponentSize()), a.IsComplex() != 0 };
    return DispatchType<10>(a.GetBaseType(),
        [](auto t) -> IndexLoop { return &indexLoop<BaseT<decltype(t)::value>, Max>; });
}

} // namespace

IndexLoop SetupMaxIndex(const COstData& a, std::uint64_t n, std::int64_t as)
{
    return setupIndex<true>(a, n, as);
}

IndexLoop SetupMinIndex(const COstData& a, std::uint64_t n, std::int64_t as)
{
    return setupIndex<false>(a, n, as);
}

// Maximum magnitude -----------------------------------------------------------------------

namespace {

struct MipState {
    std::int64_t sd, ss;
} gMip;

// The result is double for the two double types and float for all others; mipLoop takes its
// destination type from this return type.
template <int T> auto magnitude(const char* e)
{
    using B = BaseT<T>;
    const B re = LoadAs<B>(e);
    if constexpr (T == kTypeR8) {
        return std::fabs(re);
    } else if constexpr (T == kTypeComplexR8) {
        const double im = LoadAs<double>(e + 8);
        // The sum is formed in double but the root is taken in single precision, so the result
        // carries about seven significant digits.
        return double(std::sqrt(float(re * re + im * im)));
    } else if constexpr (T <= 9) {
        if constexpr (kIsFloat<B>) {
            return std::fabs(re);
        } else if constexpr (std::is_unsigned_v<B>) {
            return float(re);
        } else {
            using A = std::conditional_t<sizeof(B) == 8, std::int64_t, std::int32_t>;
            // Narrow types are widened to 32 bits before the sign is changed, so that -128 in 8
            // bits gives 128, which 8 bits could not hold.
            return float(A(re) < 0 ? NegC(A(re)) : A(re));
        }
    } else {
        const B im = LoadAs<B>(e + sizeof(B));
        if constexpr (kIsFloat<B>) {
            return std::sqrt(re * re + im * im);
        } else if constexpr (sizeof(B) == 8) {
            return std::sqrt(float(AddC(MulC(re, re), MulC(im, im))));
        } else {
            const std::int32_t sum = AddC(
                MulC(std::int32_t(re), std::int32_t(re)), MulC(std::int32_t(im), std::int32_t(im)));
            // The bits of the sum are read as unsigned for this type; otherwise a sum with the top
            // bit set would count as negative and its root would be NaN.
            if constexpr (T == kTypeComplexN4)
                return std::sqrt(float(std::uint32_t(sum)));
            else
                return std::sqrt(float(sum));
        }
    }
}

template <int T> void mipLoop(char** pd, char** ps, std::uint64_t n)
{
    using M = decltype(magnitude<T>(nullptr));
    const MipState s = gMip;
    char* d = *pd;
    char* src = *ps;
    for (std::uint64_t i = 0; i < n; ++i, d += s.sd, src += s.ss) {
        const M m = magnitude<T>(src);
        // Written as a negation so that a NaN magnitude is stored and a NaN already in the
        // destination is replaced by the next value, the same rule as in pick. The destination
        // must hold a starting value.
        if (!(LoadAs<M>(d) > m))
            StoreAs<M>(d, m);
    }
    *pd = d;
    *ps = src;
}

} // namespace

UnaryLoop SetupMip(const COstData& a, std::int64_t ds, std::int64_t as)
{
    gMip = { ds, as };
    // Dispatches on the full type, not the base type, because a complex magnitude needs a formula
    // of its own.
    return DispatchType<20>(a.GetType() < 0 ? 0 : a.GetType(),
        [](auto t) -> UnaryLoop { return &mipLoop<decltype(t)::value>; });
}

// Accumulation ----------------------------------------------------------------------------

namespace {

struct AccState {
    std::int64_t sd, ss, cd, cs;
    bool cxD, cxS;
} gAcc;

template <class D, class S> void accumulateLoop(char** pd, char** ps, std::uint64_t n)
{
    const AccState s = gAcc;
    char* d = *pd;
    char* src = *ps;
    for (std::uint64_t i = 0; i < n; ++i, d += s.sd, src += s.ss) {
        // The source value is converted first and the addition is done in the destination's type,
        // so any loss from the conversion happens per element, not once at the end.
        StoreAs<D>(d, AddC(LoadAs<D>(d), ConvertValue<D>(LoadAs<S>(src))));
        // The imaginary part is added only when both sides have one: a complex source adds just
        // its real part to a real destination, and a real source leaves a complex destination's
        // imaginary part as it was.
        if (s.cxD && s.cxS)
            StoreAs<D>(d + s.cd, AddC(LoadAs<D>(d + s.cd), ConvertValue<D>(LoadAs<S>(src + s.cs))));
    }
    *pd = d;
    *ps = src;
}

} // namespace

UnaryLoop SetupAccumulate(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as)
{
    if (!typed(d) || !typed(a))
        return nullptr;
    gAcc = { ds, as, std::int64_t(d.GetComponentSize()), std::int64_t(a.GetComponentSize()),
        bool(d.IsComplex()), bool(a.IsComplex()) };
    // The two nested dispatches choose one loop for each pair of destination and source base
    // types.
    return DispatchType<10>(d.GetBaseType(), [&](auto td) -> UnaryLoop {
        return DispatchType<10>(a.GetBaseType(), [](auto ts) -> UnaryLoop {
            return &accumulateLoop<BaseT<decltype(td)::value>, BaseT<decltype(ts)::value>>;
        });
    });
}

// Square root of one element --------------------------------------------------------------

namespace {
std::int64_t gSqrtComponent = 0;
bool gSqrtComplex = false;

template <class K> void sqrtOne(void* dst, const void* src)
{
    auto root = [](K x) -> K {
        // The root is taken in single precision even for double: 2.0 gives 1.4142135381698608.
        const float r = std::sqrt(static_cast<float>(x));
        if constexpr (std::is_same_v<K, double>)
            return double(r);
        else
            return ConvertValue<K>(r);
    };
    StoreAs<K>(dst, root(LoadAs<K>(src)));
    // Each part gets its own root, which is not the complex square root. One offset serves both
    // sides, so the destination must have the operand's layout.
    if (gSqrtComplex)
        StoreAs<K>(static_cast<char*>(dst) + gSqrtComponent,
            root(LoadAs<K>(static_cast<const char*>(src) + gSqrtComponent)));
}
} // namespace

// The destination's description is ignored: the result is stored in the operand's own type.
ElementRoutine SetupSqrtOne(const COstData&, const COstData& a)
{
    if (!typed(a))
        return nullptr;
    gSqrtComponent = a.GetComponentSize();
    gSqrtComplex = a.IsComplex();
    return DispatchType<10>(a.GetBaseType(),
        [](auto t) -> ElementRoutine { return &sqrtOne<BaseT<decltype(t)::value>>; });
}

// Sums of squared differences -------------------------------------------------------------

namespace {
struct SsdState {
    // ca and cb convert a single element for ssdAccumulate, ra and rb convert whole runs for
    // ssdSum; sa and sb are the operands' byte strides, used by the runs only.
    ConvertKernel ca, cb;
    ConvertRun ra, rb;
    std::int64_t sa, sb;
    FillLoop zero;
    void (*sum)(void* out, const char* a, const char* b, std::uint64_t count);
    void (*accumulate)(void* acc, const void* a, const void* b);
} gSsd;

// d = a - b; acc += d d in the result type R, complex parts squared each on its own (i and q
// separately, not the complex square).
template <int R> inline void ssdStep(char* acc, const char* a, const char* b)
{
    // 16 bytes hold the largest element, a complex double. A difference of 3 + 4i contributes 9 +
    // 16i here, where the complex square would be -7 + 24i.
    alignas(16) char diff[16], square[16];
    elementOp<kOpSubtract, R>(diff, a, b);
    elementOp<kOpIqMultiply, R>(square, diff, diff);
    elementOp<kOpAdd, R>(acc, square, acc);
}

// Adds to what acc already holds and does not clear it, so the caller supplies the starting value.
template <int R> void ssdAccumulate(void* acc, const void* a, const void* b)
{
    alignas(16) char ta[16], tb[16];
    gSsd.ca(ta, a);
    gSsd.cb(tb, b);
    ssdStep<R>(static_cast<char*>(acc), ta, tb);
}

template <int R> void ssdSum(void* out, const char* a, const char* b, std::uint64_t n)
{
    constexpr std::int64_t E = kElemBytes<R>;
    char* o = static_cast<char*>(out);
    // The output is cleared first, so a count of 0 gives zero. The clearing loop reads gZero, so
    // SetupZeroFill must not be called for another array between SetupSsd and this call.
    gSsd.zero(&o, 1);
    alignas(64) char ta[kBlock * E], tb[kBlock * E];
    while (n > 0) {
        const std::uint64_t m = n < kBlock ? n : kBlock;
        // Converts up to kBlock elements at a time into packed buffers on the stack, so the inner
        // loop sees only the result type and the memory used does not grow with n.
        gSsd.ra(ta, a, E, gSsd.sa, m);
        gSsd.rb(tb, b, E, gSsd.sb, m);
        for (std::uint64_t i = 0; i < m; ++i)
            ssdStep<R>(static_cast<char*>(out), ta + i * E, tb + i * E);
        a += std::int64_t(m) * gSsd.sa;
        b += std::int64_t(m) * gSsd.sb;
        n -= m;
    }
}
} // namespace

void SetupSsd(
    const COstData& result, const COstData& a, const COstData& b, std::int64_t as, std::int64_t bs)
{
    const ElementType r = result.GetType();
    // Nothing is stored for a type below 0, and the caller is not told, so the types must be valid
    // before SsdSum or SsdAccumulate is used.
    if (r < 0 || a.GetType() < 0 || b.GetType() < 0)
        return;
    // The table has a row of 20 entries for each source type, with the result type as the column:
    // from type 3 to type 12 is entry 72.
    gSsd.ca = TypeConverterTable[a.GetType() * 20 + r];
    gSsd.cb = TypeConverterTable[b.GetType() * 20 + r];
    gSsd.ra = ConvertRunFor(a.GetType(), r);
    gSsd.rb = ConvertRunFor(b.GetType(), r);
    gSsd.sa = as;
    gSsd.sb = bs;
    gSsd.zero = SetupZeroFill(result, 0);
    DispatchType<20>(r, [](auto t) {
        gSsd.sum = &ssdSum<decltype(t)::value>;
        gSsd.accumulate = &ssdAccumulate<decltype(t)::value>;
    });
}

void SsdAccumulate(void* acc, const void* a, const void* b)
{
    gSsd.accumulate(acc, a, b);
}

void SsdSum(void* out, const char* a, const char* b, std::uint64_t count)
{
    gSsd.sum(out, a, b, count);
}

// Cross product ---------------------------------------------------------------------------

namespace {
struct CrossState {
    ConvertKernel ca, cb;
    ArithKernel mul, sub;
    std::int64_t sd, sa, sb;
} gCross;

void crossOne(char* d, const char* a, const char* b)
{
    const CrossState& s = gCross;
    alignas(16) char x[3][16], y[3][16], p[16], q[16];
    // All six components are converted into local buffers before anything is written, so the
    // destination may be one of the operands.
    for (int i = 0; i < 3; ++i) {
        s.ca(x[i], a + i * s.sa);
        s.cb(y[i], b + i * s.sb);
    }
    // For each component, the two others in cyclic order: component 0 is a1 b2 - a2 b1. With a =
    // (1, 0, 0) and b = (0, 1, 0), component 2 is 1 * 1 - 0 * 0 = 1.
    const int order[3][2] = { { 1, 2 }, { 2, 0 }, { 0, 1 } };
    for (int i = 0; i < 3; ++i) {
        const int j = order[i][0], k = order[i][1];
        s.mul(p, x[j], y[k]);
        s.mul(q, x[k], y[j]);
        s.sub(d + i * s.sd, p, q);
    }
}
} // namespace

CrossRoutine SetupCross(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs)
{
    if (!typed(d) || !typed(a) || !typed(b))
        return nullptr;
    const ElementType r = d.GetType();
    // Operands are converted to the destination's type first, and the products and differences are
    // computed in that type.
    gCross = { TypeConverterTable[a.GetType() * 20 + r], TypeConverterTable[b.GetType() * 20 + r],
        MultiplyTable[r], SubtractTable[r], ds, as, bs };
    return &crossOne;
}

// One-dimensional unwrap ------------------------------------------------------------------

namespace {
struct UnwrapState {
    std::int64_t sd, ss, cd;
    // k is the number of full turns added so far. It and the previous input value survive between
    // calls, so a long line can be unwrapped in pieces.
    std::int64_t k;
    alignas(16) char previous[16];
    UnaryLoop rest;
} gUnwrap;

// K the destination's type, S the operand's base type (a complex operand gives its real part).
template <class K, class S> void unwrapLoop(char** pd, char** ps, std::uint64_t n)
{
    // Both constants are pi and two pi rounded to single precision, used for double as well, so
    // both loops share the same thresholds.
    const K pi = K(3.1415927410125732), twoPi = K(6.2831854820251465);
    UnwrapState& s = gUnwrap;
    K prev = LoadAs<K>(s.previous);
    char* d = *pd;
    char* src = *ps;
    for (std::uint64_t i = 0; i < n; ++i, d += s.sd, src += s.ss) {
        const K c = ConvertValue<K>(LoadAs<S>(src));
        // Compares the raw inputs, not the unwrapped outputs. From 3.0 to -3.0 the difference is
        // -6, below -pi, so k becomes 1 and the output is about 3.283. A step changes k by one
        // turn at most, and a difference of NaN leaves it alone.
        const K diff = c - prev;
        if (diff > pi)
            s.k -= 1;
        else if (diff < -pi)
            s.k += 1;
        // The offset is computed from the whole count each time, so rounding errors do not build
        // up along the line.
        StoreAs<K>(d, twoPi * K(s.k) + c);
        prev = c;
    }
    // Kept for the next call, whose first element is compared with the last one of this run.
    StoreAs<K>(s.previous, prev);
    *pd = d;
    *ps = src;
}

template <class K, class S> void unwrapStart(char** pd, char** ps, std::uint64_t n)
{
    if (n == 0)
        return;
    // A new line starts with no turns, and its first value is stored unchanged as the reference
    // for the rest. An empty run returns before this and leaves the state as it was.
    gUnwrap.k = 0;
    const K c = ConvertValue<K>(LoadAs<S>(*ps));
    StoreAs<K>(*pd, c);
    StoreAs<K>(gUnwrap.previous, c);
    *pd += gUnwrap.sd;
    *ps += gUnwrap.ss;
    if (n > 1)
        unwrapLoop<K, S>(pd, ps, n - 1);
}
} // namespace

UnaryLoop SetupUnwrap1dStart(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as)
{
    if (!typed(d) || !typed(a))
        return nullptr;
    gUnwrap.sd = ds;
    gUnwrap.ss = as;
    gUnwrap.cd = d.GetComponentSize();
    const bool dbl = d.GetBaseType() == kTypeR8;
    return DispatchType<10>(a.GetBaseType(), [dbl](auto t) -> UnaryLoop {
        using S = BaseT<decltype(t)::value>;
        // The continuation loop is remembered here because SetupUnwrap1d gets only the destination
        // and could not tell the source type. A destination other than kTypeR8 is handled as
        // float.
        gUnwrap.rest = dbl ? &unwrapLoop<double, S> : &unwrapLoop<float, S>;
        return dbl ? &unwrapStart<double, S> : &unwrapStart<float, S>;
    });
}

UnaryLoop SetupUnwrap1d(const COstData& d)
{
    // The strides, count and previous value also come from the start setup, so SetupUnwrap1dStart
    // and its loop go first on each line.
    if (gUnwrap.rest)
        return gUnwrap.rest;
    return d.GetBaseType() == kTypeR8 ? &unwrapLoop<double, double> : &unwrapLoop<float, float>;
}

// Sort comparison -------------------------------------------------------------------------

namespace {
// A strict weak order for library sorts: -1, 0 or +1; NaN after every number.
template <class K> int compareValues(const void* a, const void* b)
{
    const K x = LoadAs<K>(a), y = LoadAs<K>(b);
    if constexpr (kIsFloat<K>) {
        // Two NaNs count as equal. Without this branch a NaN would compare equal to every number,
        // which breaks the ordering a sort relies on.
        const bool nx = x != x, ny = y != y;
        if (nx || ny)
            return nx == ny ? 0 : (nx ? 1 : -1);
    }
    // Two comparisons instead of a subtraction, which could overflow for integers or lose its sign
    // for unsigned types.
    return x < y ? -1 : (y < x ? 1 : 0);
}
} // namespace

CompareRoutine CompareFunctionFor(ElementType type)
{
    // Types 10 to 19 fall onto 0 to 9, so a complex element is compared by its first component
    // alone.
    return DispatchType<10>(type % 10,
        [](auto t) -> CompareRoutine { return &compareValues<BaseT<decltype(t)::value>>; });
}
