// Typed runs of the arithmetic functors.

#include "core/functors.h"

#include "core/arith_kernels.h"
#include "core/cpu_clones.h"
#include "core/ost_data.h"
#include "core/parallel.h"
#include "core/stream_store.h"

#include <cmath>

namespace qv {

// What a typed run needs besides pointers and a count. The steps ds, as and bs are in bytes; runA
// and runB convert a run of operand elements to the destination type and are called just for an
// operand that arithRun cannot read directly.
struct ArithRunArgs {
    ElementType ta, tb;
    std::int64_t ds, as, bs;
    ConvertRun runA, runB;
    bool stream = false; // a contiguous real result may bypass the cache (see arrays())
};

namespace {

template <int Op, int D> void arithKernel(void* d, const void* a, const void* b)
{
    elementOp<Op, D>(
        static_cast<char*>(d), static_cast<const char*>(a), static_cast<const char*>(b));
}

// Contiguous arrays of D (the destination may be strided); also built for AVX2 and AVX-512 and
// picked at run time (IEEE operations without contraction: the same values in every set).
template <int Op, int D>
QV_CPU_CLONES void contiguousRun(
    char* d, std::int64_t ds, const char* a, const char* b, std::uint64_t n)
{
    using B = BaseT<D>;
    constexpr std::int64_t E = kElemBytes<D>;
    if (ds == E) {
        // Below 10 an element is a single B; from 10 up it is a pair, real part first.
        if constexpr (D <= 9) {
            auto* dp = reinterpret_cast<B*>(d);
            const auto* ap = reinterpret_cast<const B*>(a);
            const auto* bp = reinterpret_cast<const B*>(b);
            for (std::uint64_t i = 0; i < n; ++i)
                dp[i] = scalarOp<Op>(ap[i], bp[i]);
        } else if constexpr (Op == kOpDivide && kIsFloat<B>) {
            ComplexFloatDivRun(reinterpret_cast<B*>(d), reinterpret_cast<const B*>(a),
                reinterpret_cast<const B*>(b), n);
        } else {
            auto* dp = reinterpret_cast<B*>(d);
            const auto* ap = reinterpret_cast<const B*>(a);
            const auto* bp = reinterpret_cast<const B*>(b);
            for (std::uint64_t i = 0; i < n; ++i) {
                // All four parts are read before either is written, so d may be the same array as
                // a or b. For (1 + 2i) * (3 + 4i) the two lines below give 3 - 8 = -5 and 4 + 6 =
                // 10.
                const B ar = ap[2 * i], ai = ap[2 * i + 1], br = bp[2 * i], bi = bp[2 * i + 1];
                if constexpr (Op == kOpMultiply && kIsFloat<B>) {
                    dp[2 * i] = ar * br - ai * bi;
                    dp[2 * i + 1] = ar * bi + ai * br;
                } else {
                    elementOp<Op, D>(d + i * E, a + i * E, b + i * E);
                }
            }
        }
        return;
    }
    for (std::uint64_t i = 0; i < n; ++i, d += ds)
        elementOp<Op, D>(d, a + i * E, b + i * E);
}

#ifdef QV_STREAM_STORES
// Contiguous real operands and result, the result streamed past the caches: the same scalar
// operation per element as contiguousRun, so the same values.
template <int Op, int D> void streamRun(char* d, const char* a, const char* b, std::uint64_t n)
{
    using B = BaseT<D>;
    const auto* ap = reinterpret_cast<const B*>(a);
    const auto* bp = reinterpret_cast<const B*>(b);
    StreamStoreRun(reinterpret_cast<B*>(d), n,
        [ap, bp](std::uint64_t i) { return scalarOp<Op>(ap[i], bp[i]); });
}
#endif

// Takes one of three paths: streamed, direct, or through conversion blocks. The first two need
// both operands to be packed arrays of D; otherwise the work goes block by block, and only the
// unsuitable operand is converted.
template <int Op, int D>
void arithRun(const ArithRunArgs& g, char* d, const char* a, const char* b, std::uint64_t n)
{
    constexpr std::int64_t E = kElemBytes<D>;
    // The type alone is not enough: an operand of type D with gaps or step 0 must still be packed
    // by its converter.
    const bool directA = g.ta == D && g.as == E, directB = g.tb == D && g.bs == E;
    if (directA && directB) {
#ifdef QV_STREAM_STORES
        if constexpr (D <= 9 && Op <= kOpDivide) {
            // g.stream speaks only for size and overlap. Step, alignment and processor support are
            // checked here; if one fails, contiguousRun gives the same values.
            if (g.stream && g.ds == E && reinterpret_cast<std::uintptr_t>(d) % E == 0
                && HasStreamStores()) {
                streamRun<Op, D>(d, a, b, n);
                return;
            }
        }
#endif
        contiguousRun<Op, D>(d, g.ds, a, b, n);
        return;
    }
    constexpr std::uint64_t kBlock = 512;
    alignas(64) char ta[kBlock * E], tb[kBlock * E];
    // A repeated operand (step 0) is converted into its block once: every block is the same.
    bool heldA = false, heldB = false;
    while (n > 0) {
        // 1000 elements go as 512 and then 488. No later block is larger than the first, so a held
        // operand block has enough converted elements for the rest.
        const std::uint64_t m = n < kBlock ? n : kBlock;
        const char* pa = a;
        const char* pb = b;
        if (!directA) {
            if (!heldA)
                g.runA(ta, a, E, g.as, m);
            heldA = g.as == 0;
            pa = ta;
        }
        if (!directB) {
            if (!heldB)
                g.runB(tb, b, E, g.bs, m);
            heldB = g.bs == 0;
            pb = tb;
        }
        contiguousRun<Op, D>(d, g.ds, pa, pb, m);
        d += std::int64_t(m) * g.ds;
        a += std::int64_t(m) * g.as;
        b += std::int64_t(m) * g.bs;
        n -= m;
    }
}

template <int Op> struct MakeArith {
    template <int I> static constexpr ArithKernel at() { return &arithKernel<Op, I>; }
};
template <int Op> struct MakeArithRun {
    template <int I> static constexpr ArithRun at() { return &arithRun<Op, I>; }
};
// Splits a flat index into operation and type: 67 is operation 67 / 20 = 3 and type 67 % 20 = 7.
// Apply, ApplyInPlace and arrays build the index as m_op * 20 + type, so both sides must change
// together.
struct MakeRunRow {
    template <int I> static constexpr ArithRun at()
    {
        return MakeTable<ArithRun, 20, MakeArithRun<I / 20>>()[I % 20];
    }
};
constexpr auto kArithRuns = MakeTable<ArithRun, 120, MakeRunRow>();

// Writes the pair cos x, sin x, that is e^(ix): 0 gives 1 and 0. A kTypeR8 source yields two
// doubles; every other source goes through float and yields two floats. x is loaded before the
// first store.
template <int B> void cexpKernel(void* dst, const void* src)
{
    if constexpr (B == kTypeR8) {
        const double x = LoadAs<double>(src);
        StoreAs<double>(dst, std::cos(x));
        StoreAs<double>(static_cast<char*>(dst) + 8, std::sin(x));
    } else {
        const float x = static_cast<float>(LoadAs<BaseT<B>>(src));
        StoreAs<float>(dst, std::cos(x));
        StoreAs<float>(static_cast<char*>(dst) + 4, std::sin(x));
    }
}
template <int B>
void cexpRun(void* dst, const void* src, std::int64_t ds, std::int64_t ss, std::uint64_t n)
{
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    for (std::uint64_t i = 0; i < n; ++i, d += ds, s += ss)
        cexpKernel<B>(d, s);
}
struct MakeCexpRun {
    template <int I> static constexpr ConvertRun at() { return &cexpRun<I>; }
};
constexpr auto kCexpRuns = MakeTable<ConvertRun, 10, MakeCexpRun>();

struct MakeCexp {
    template <int I> static constexpr CexpKernel at() { return &cexpKernel<I>; }
};

// Sequential sum of products in the result type D.
template <int D>
void dotRun(const DotProductFunctor& f, const ElementType* types, void* out, const char* a,
    const char* b, std::uint64_t n)
{
    constexpr std::int64_t E = kElemBytes<D>;
    // The sum starts at zero, so n = 0 writes a zero result.
    alignas(16) char acc[16] = {};
    constexpr std::uint64_t kBlock = 256;
    alignas(64) char ta[kBlock * E], tb[kBlock * E];
    const ConvertRun ra = ConvertRunFor(types[1], D), rb = ConvertRunFor(types[2], D);
    while (n > 0) {
        const std::uint64_t m = n < kBlock ? n : kBlock;
        // Both operands are converted before they are multiplied, so products and sum have the
        // precision and range of D, not of the operands.
        ra(ta, a, E, f.aStride, m);
        rb(tb, b, E, f.bStride, m);
        // Adding strictly in element order keeps a floating-point sum independent of where the
        // blocks end.
        for (std::uint64_t i = 0; i < m; ++i) {
            char p[16];
            elementOp<kOpMultiply, D>(p, ta + i * E, tb + i * E);
            elementOp<kOpAdd, D>(acc, p, acc);
        }
        a += std::int64_t(m) * f.aStride;
        b += std::int64_t(m) * f.bStride;
        n -= m;
    }
    // out is written once, at the end: its old content is replaced, not added to.
    std::memcpy(out, acc, E);
}
using DotRun = void (*)(
    const DotProductFunctor&, const ElementType*, void*, const char*, const char*, std::uint64_t);
struct MakeDot {
    template <int I> static constexpr DotRun at() { return &dotRun<I>; }
};
constexpr auto kDotRuns = MakeTable<DotRun, 20, MakeDot>();

} // namespace
} // namespace qv

using namespace qv;

// An entry in these arithmetic tables expects both operands already in the type that indexes it,
// which is why ApplyOne and AccumulateOne convert first.
const std::array<ArithKernel, 20> AddTable = MakeTable<ArithKernel, 20, MakeArith<kOpAdd>>();
const std::array<ArithKernel, 20> SubtractTable
    = MakeTable<ArithKernel, 20, MakeArith<kOpSubtract>>();
const std::array<ArithKernel, 20> MultiplyTable
    = MakeTable<ArithKernel, 20, MakeArith<kOpMultiply>>();
const std::array<ArithKernel, 20> DivideTable = MakeTable<ArithKernel, 20, MakeArith<kOpDivide>>();
const std::array<ArithKernel, 20> IqMultiplyTable
    = MakeTable<ArithKernel, 20, MakeArith<kOpIqMultiply>>();
const std::array<ArithKernel, 20> IqDivideTable
    = MakeTable<ArithKernel, 20, MakeArith<kOpIqDivide>>();
const std::array<CexpKernel, 10> CexpTable = MakeTable<CexpKernel, 10, MakeCexp>();

namespace {
// The order here is the numbering of the operations. op indexes this array and, times 20,
// kArithRuns, so a change in one place only would make ApplyOne and Apply disagree.
const std::array<ArithKernel, 20>* const kTables[6]
    = { &AddTable, &SubtractTable, &MultiplyTable, &DivideTable, &IqMultiplyTable, &IqDivideTable };
}

void BinaryOpFunctor::initOne(int op, ElementType type)
{
    initTyped(op, type, type, type, 1, 1, 1);
}

// Sets what the Apply methods read, so it has to run before them. Steps come in as elements and
// are stored as bytes: a step of 2 over 8-byte elements becomes 16, and 0 repeats one element.
void BinaryOpFunctor::initTyped(int op, ElementType d, ElementType a, ElementType b,
    std::int64_t ds, std::int64_t as, std::int64_t bs)
{
    m_op = op;
    m_types[0] = d;
    m_types[1] = a;
    m_types[2] = b;
    kernel = (*kTables[op])[d];
    // The source type picks the row and the destination type the column: from 4 to 12 is entry 4 *
    // 20 + 12 = 92. The operation therefore runs in the destination's type.
    converterA = TypeConverterTable[a * 20 + d];
    converterB = TypeConverterTable[b * 20 + d];
    destinationStride = ds * TypeElementSize[d];
    aStride = as * TypeElementSize[a];
    bStride = bs * TypeElementSize[b];
}

// ApplyInPlace takes the source's type and step from the a slot and uses the destination as the
// left operand; the b slot just repeats the source.
void BinaryOpFunctor::InitMultiplyInPlace(
    ElementType d, ElementType src, std::int64_t ds, std::int64_t ss)
{
    initTyped(kOpMultiply, d, src, src, ds, ss, ss);
}

// Runs in the calling thread and leaves stream false, because overlap is not examined here.
void BinaryOpFunctor::Apply(void* dst, const void* a, const void* b, std::uint64_t count) const
{
    const ElementType d = m_types[0];
    const ArithRunArgs g { m_types[1], m_types[2], destinationStride, aStride, bStride,
        ConvertRunFor(m_types[1], d), ConvertRunFor(m_types[2], d) };
    kArithRuns[m_op * 20 + d](g, static_cast<char*>(dst), static_cast<const char*>(a),
        static_cast<const char*>(b), count);
}

// Moves the three cursors past what was processed, so repeated calls walk through the data; a
// cursor with stride 0 stays put.
void BinaryOpFunctor::ApplyAdvance(
    char** dst, const char** a, const char** b, std::uint64_t count) const
{
    Apply(*dst, *a, *b, count);
    *dst += std::int64_t(count) * destinationStride;
    *a += std::int64_t(count) * aStride;
    *b += std::int64_t(count) * bStride;
}

// Strides play no part here. Both operands are converted into temporaries before kernel writes, so
// dst may be a or b.
void BinaryOpFunctor::ApplyOne(void* dst, const void* a, const void* b) const
{
    alignas(16) char ta[16], tb[16];
    converterA(ta, a);
    converterB(tb, b);
    kernel(dst, ta, tb);
}

void BinaryOpFunctor::ApplyInPlace(void* dst, const void* src, std::uint64_t count) const
{
    const ElementType d = m_types[0];
    // dst fills the left slot with its own type and step, so subtracting gives dst - src and
    // dividing gives dst / src.
    const ArithRunArgs g { d, m_types[1], destinationStride, destinationStride, aStride,
        ConvertRunFor(d, d), ConvertRunFor(m_types[1], d) };
    kArithRuns[m_op * 20 + d](g, static_cast<char*>(dst), static_cast<const char*>(dst),
        static_cast<const char*>(src), count);
}

// The shared path of the array methods. The length comes from d alone, so a and b must have that
// many elements to read at their steps.
void BinaryOpFunctor::arrays(int op, COstData& d, const COstData& a, const COstData& b,
    std::int64_t ds, std::int64_t as, std::int64_t bs)
{
    initTyped(op, d.GetType(), a.GetType(), b.GetType(), ds, as, bs);
    char* pd = static_cast<char*>(d.GetBuffer());
    const char* pa = static_cast<const char*>(a.GetBuffer());
    const char* pb = static_cast<const char*>(b.GetBuffer());
    const ElementType t = m_types[0];
    ArithRunArgs g { m_types[1], m_types[2], destinationStride, aStride, bStride,
        ConvertRunFor(m_types[1], t), ConvertRunFor(m_types[2], t) };
    // A result much larger than the caches bypasses them when it overlaps neither operand
    // (or is one of them exactly: each element is read before it is written).
    const std::uint64_t n = d.GetCount(), bytes = n * std::uint64_t(TypeElementSize[t]);
    const auto apart = [&](const char* p, std::int64_t step) {
        return StreamSourceApart(p, step, n, pd, destinationStride, bytes);
    };
    // Overlap is judged over the whole arrays before the split, since a single part cannot see
    // what the others write. All parts share g, so stream must be settled before ParallelFor
    // starts.
    g.stream = bytes >= kStreamBytes && apart(pa, aStride) && apart(pb, bStride);
    const ArithRun run = kArithRuns[m_op * 20 + t];
    // Each part works on [s, e) from its own start pointers: with s = 1000 and an 8-byte step, pd
    // moves by 8000 bytes.
    ParallelFor(d.GetCount(), kParallelGrain, [&](std::uint64_t s, std::uint64_t e) {
        run(g, pd + std::int64_t(s) * destinationStride, pa + std::int64_t(s) * aStride,
            pb + std::int64_t(s) * bStride, e - s);
    });
}

void BinaryOpFunctor::AddArrays(COstData& d, const COstData& a, const COstData& b)
{
    arrays(kOpAdd, d, a, b, 1, 1, 1);
}
void BinaryOpFunctor::SubtractArrays(COstData& d, const COstData& a, const COstData& b)
{
    arrays(kOpSubtract, d, a, b, 1, 1, 1);
}
void BinaryOpFunctor::MultiplyArrays(COstData& d, const COstData& a, const COstData& b)
{
    arrays(kOpMultiply, d, a, b, 1, 1, 1);
}
void BinaryOpFunctor::DivideArrays(COstData& d, const COstData& a, const COstData& b)
{
    arrays(kOpDivide, d, a, b, 1, 1, 1);
}
void BinaryOpFunctor::AddArraysStrided(COstData& d, const COstData& a, const COstData& b,
    std::int64_t ds, std::int64_t as, std::int64_t bs)
{
    arrays(kOpAdd, d, a, b, ds, as, bs);
}

// Same path as the plain operations, except that the Op <= kOpDivide test in arithRun keeps these
// from streaming.
void IqOpFunctor::IqMultiplyArrays(COstData& d, const COstData& a, const COstData& b)
{
    arrays(kOpIqMultiply, d, a, b, 1, 1, 1);
}
void IqOpFunctor::IqDivideArrays(COstData& d, const COstData& a, const COstData& b)
{
    arrays(kOpIqDivide, d, a, b, 1, 1, 1);
}

void DotProductFunctor::Init(const COstData& result, const COstData& a, const COstData& b)
{
    InitStrided(result, a, b, 1, 1);
}

// Both operands are converted to the result type, so add and multiply come from the result's
// entries. Steps arrive in elements and become bytes here, as dotRun expects. count is left as it
// was.
void DotProductFunctor::InitStrided(const COstData& result, const COstData& a, const COstData& b,
    std::int64_t aStep, std::int64_t bStep)
{
    const ElementType r = result.GetType();
    m_types[0] = r;
    m_types[1] = a.GetType();
    m_types[2] = b.GetType();
    converterA = TypeConverterTable[m_types[1] * 20 + r];
    converterB = TypeConverterTable[m_types[2] * 20 + r];
    add = AddTable[r];
    multiply = MultiplyTable[r];
    resultSize = TypeElementSize[r];
    aStride = aStep * TypeElementSize[m_types[1]];
    bStride = bStep * TypeElementSize[m_types[2]];
}

// count is only stored: Sum and its variants take their n from the caller.
void DotProductFunctor::InitCounted(std::uint64_t n, const COstData& result, const COstData& a,
    const COstData& b, std::int64_t aStep, std::int64_t bStep)
{
    InitStrided(result, a, b, aStep, bStep);
    count = n;
}

// Adds one product to acc, which must already hold a value of the result type; unlike Sum, nothing
// here starts it at zero. acc is both operand and destination of add, so the kernel has to read it
// before writing.
void DotProductFunctor::AccumulateOne(void* acc, const void* a, const void* b) const
{
    alignas(16) char ta[16], tb[16], p[16];
    converterA(ta, a);
    converterB(tb, b);
    multiply(p, ta, tb);
    add(acc, p, acc);
}

void DotProductFunctor::Sum(void* out, const void* a, const void* b, std::uint64_t n) const
{
    kDotRuns[m_types[0]](
        *this, m_types, out, static_cast<const char*>(a), static_cast<const char*>(b), n);
}

// out moves by one result while a and b move by n elements, which suits one sum per row: with n =
// 3 and 8-byte strides, a and b move 24 bytes.
void DotProductFunctor::SumAdvance(
    char** out, const char** a, const char** b, std::uint64_t n) const
{
    Sum(*out, *a, *b, n);
    *out += resultSize;
    *a += std::int64_t(n) * aStride;
    *b += std::int64_t(n) * bStride;
}

// a and b are taken by value and stay where they are, so the caller sets them for each sum.
void DotProductFunctor::SumToNext(char** out, const void* a, const void* b, std::uint64_t n) const
{
    Sum(*out, a, b, n);
    *out += resultSize;
}

// Source types that differ by 10 share an entry, so 13 uses the run of 3. For a pair, just the
// first part is then read, while sourceStride still steps over the whole element. The
// destination's type is not consulted, only its size: the run stores 16 bytes per element for
// kTypeR8 and 8 otherwise.
void UnaryFunctor::InitCexp(const COstData& destination, const COstData& source)
{
    kernel = CexpTable[source.GetType() % 10];
    m_run = kCexpRuns[source.GetType() % 10];
    destinationStride = destination.GetElementSize();
    sourceStride = source.GetElementSize();
}

// InitCexp must come first, since it sets m_run and both strides. The work is done in the calling
// thread, one element after another.
void UnaryFunctor::Apply(void* dst, const void* src, std::uint64_t count) const
{
    m_run(dst, src, destinationStride, sourceStride, count);
}
