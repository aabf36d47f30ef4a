// Conversion kernels and the typed runs of TypeConverter, PlaneConverter, ElementCopier and
// ComponentExtractor.

#include "core/type_convert.h"

#include "core/ost_data.h"
#include "core/parallel.h"
#include "core/stream_store.h"
#include "core/value_convert.h"

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace qv {
namespace {

// Types above 9 are complex: two components of the base type, real part first. A real source gets
// a zero imaginary part in a complex destination, and a complex source going to a real destination
// gives only its real part.
template <int S, int D> void convertElement(void* dst, const void* src)
{
    if constexpr (S == D) {
        // A same-type copy moves bytes and skips ConvertValue, so each bit pattern survives, NaNs
        // included.
        std::memcpy(dst, src, sizeof(BaseT<S>) * (S > 9 ? 2 : 1));
    } else {
        using SB = BaseT<S>;
        using DB = BaseT<D>;
        auto* d = static_cast<char*>(dst);
        const auto* s = static_cast<const char*>(src);
        StoreAs<DB>(d, ConvertValue<DB>(LoadAs<SB>(s)));
        if constexpr (D > 9) {
            DB im = 0;
            if constexpr (S > 9)
                im = ConvertValue<DB>(LoadAs<SB>(s + sizeof(SB)));
            StoreAs<DB>(d + sizeof(DB), im);
        }
    }
}

template <int S, int D>
void convertRun(void* dst, const void* src, std::int64_t ds, std::int64_t ss, std::uint64_t n)
{
    using SB = BaseT<S>;
    using DB = BaseT<D>;
    constexpr std::int64_t se = sizeof(SB) * (S > 9 ? 2 : 1);
    constexpr std::int64_t de = sizeof(DB) * (D > 9 ? 2 : 1);
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    // Strides equal to the element sizes mean packed runs. These loops then step by compile-time
    // constants instead of the run-time strides.
    if (ds == de && ss == se) {
        if constexpr (S == D) {
            // memmove rather than memcpy, so packed source and destination may overlap.
            std::memmove(d, s, n * se);
        } else if constexpr (S <= 9 && D <= 9) {
            auto* dp = reinterpret_cast<DB*>(d);
            const auto* sp = reinterpret_cast<const SB*>(s);
            for (std::uint64_t i = 0; i < n; ++i)
                dp[i] = ConvertValue<DB>(sp[i]);
        } else {
            for (std::uint64_t i = 0; i < n; ++i)
                convertElement<S, D>(d + i * de, s + i * se);
        }
        return;
    }
    // General case: the strides are signed bytes, so a negative one walks backwards and a source
    // stride of 0 repeats one element.
    for (std::uint64_t i = 0; i < n; ++i, d += ds, s += ss)
        convertElement<S, D>(d, s);
}

struct MakeKernel {
    template <int I> static constexpr ConvertKernel at()
    {
        // The slot number encodes the pair: slot 65 is source 3 (65 / 20) and destination 5 (65 %
        // 20). Slots from 400 on hold the copies, so slot 403 copies type 3.
        if constexpr (I < 400)
            return &convertElement<I / 20, I % 20>;
        else
            return &convertElement<I - 400, I - 400>;
    }
};
struct MakeRun {
    template <int I> static constexpr ConvertRun at() { return &convertRun<I / 20, I % 20>; }
};

// Same indexing as TypeConverterTable but without the extra copy slots; a same-type run sits on
// the diagonal, for example slot 63 for type 3.
constexpr auto kRuns = MakeTable<ConvertRun, 400, MakeRun>();

#ifdef QV_STREAM_STORES
// Contiguous real runs streamed past the caches (see ConvertRunParallel): the same
// ConvertValue per element as convertRun. Only pairs whose conversion vectorises have one; a
// floating value to an integer goes through a 64-bit wrap per element and gains nothing, a
// same-type copy is memmove's.
template <int S, int D>
constexpr bool kStreams
    = S <= 9 && D <= 9 && S != D && !(kIsFloat<BaseT<S>> && !kIsFloat<BaseT<D>>);

// Has the ConvertRun signature so it can stand in for convertRun, but ignores both strides. It may
// be chosen only for packed runs, with dst aligned to its element and AVX2 present, which
// ConvertRunParallel tests beforehand.
template <int S, int D>
void convertStreamRun(void* dst, const void* src, std::int64_t, std::int64_t, std::uint64_t n)
{
    using DB = BaseT<D>;
    const auto* sp = static_cast<const BaseT<S>*>(src);
    StreamStoreRun(
        static_cast<DB*>(dst), n, [sp](std::uint64_t i) { return ConvertValue<DB>(sp[i]); });
}
struct MakeStreamRun {
    template <int I> static constexpr ConvertRun at()
    {
        // Pairs without a streaming form get a null slot, which ConvertRunParallel takes as the
        // sign to keep the ordinary run.
        if constexpr (kStreams<I / 20, I % 20>)
            return &convertStreamRun<I / 20, I % 20>;
        else
            return nullptr;
    }
};
constexpr auto kStreamRuns = MakeTable<ConvertRun, 400, MakeStreamRun>();
#endif

// Conjugating copies.
template <int T> void conjugateElement(void* dst, const void* src)
{
    using B = BaseT<T>;
    // The whole element is copied first, then the imaginary part is edited in the destination, so
    // real types need nothing further.
    std::memcpy(dst, src, sizeof(B) * (T > 9 ? 2 : 1));
    if constexpr (T > 9) {
        auto* im = static_cast<char*>(dst) + sizeof(B);
        if constexpr (kIsFloat<B>) {
            // On a little-endian machine the sign is the top bit of the component's last byte.
            // Flipping it also turns 0.0 into -0.0 and leaves the rest of a NaN as it was.
            im[sizeof(B) - 1] = static_cast<char>(im[sizeof(B) - 1] ^ 0x80);
        } else if constexpr (std::is_signed_v<B>) {
            using U = std::make_unsigned_t<B>;
            // Negating through the unsigned type avoids signed overflow: 5 becomes -5, and the
            // lowest value, such as -32768 in 16 bits, stays itself.
            StoreAs<B>(im, static_cast<B>(U(0) - static_cast<U>(LoadAs<B>(im))));
        }
    }
}
template <int T>
void conjugateRun(void* dst, const void* src, std::int64_t ds, std::int64_t ss, std::uint64_t n)
{
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    for (std::uint64_t i = 0; i < n; ++i, d += ds, s += ss)
        conjugateElement<T>(d, s);
}
struct MakeConj {
    template <int I> static constexpr ConvertKernel at() { return &conjugateElement<I>; }
};
struct MakeConjRun {
    template <int I> static constexpr ConvertRun at() { return &conjugateRun<I>; }
};
// These two tables are indexed by the type alone, 0 to 19, since source and destination types are
// the same.
constexpr auto kConj = MakeTable<ConvertKernel, 20, MakeConj>();
constexpr auto kConjRuns = MakeTable<ConvertRun, 20, MakeConjRun>();

// Extraction from a complex temporary of type D (10..19) into the destination.
template <int K, int D> void extractElement(void* dst, const void* tmp)
{
    using B = BaseT<D>;
    // Both components are in the destination's base type already, because the source was converted
    // to D before extraction.
    const B re = LoadAs<B>(tmp);
    const B im = LoadAs<B>(static_cast<const char*>(tmp) + sizeof(B));
    using F = std::conditional_t<std::is_same_v<B, double>, double, float>;
    // Only double components are computed in double. All others, integers included, go through
    // float, which holds whole numbers exactly up to 2^24, so 16777217 enters as 16777216.
    auto mag = [&] {
        F r = static_cast<F>(re), i = static_cast<F>(im);
        return std::sqrt(r * r + i * i);
    };
    // The angle is in radians from -pi to pi: (0, 1) gives about 1.571 and (-1, 0) about 3.142.
    auto phase = [&] { return std::atan2(static_cast<F>(im), static_cast<F>(re)); };
    auto* d = static_cast<char*>(dst);
    if constexpr (K == kComponentReal)
        StoreAs<B>(d, re);
    else if constexpr (K == kComponentImag)
        StoreAs<B>(d, im);
    else if constexpr (K == kComponentMagnitude)
        StoreAs<B>(d, ConvertValue<B>(mag()));
    else if constexpr (K == kComponentPhase)
        StoreAs<B>(d, ConvertValue<B>(phase()));
    else if constexpr (K == kComponentComplex)
        std::memcpy(d, tmp, 2 * sizeof(B));
    else if constexpr (K == kComponentPolar) {
        // Polar fills both components of a complex destination, magnitude first: 3 + 4i becomes
        // (5, 0.927).
        StoreAs<B>(d, ConvertValue<B>(mag()));
        StoreAs<B>(d + sizeof(B), ConvertValue<B>(phase()));
    } else {
        // The remaining kind is the squared magnitude, which needs no root: 3 + 4i gives 25.
        F r = static_cast<F>(re), i = static_cast<F>(im);
        StoreAs<B>(d, ConvertValue<B>(r * r + i * i));
    }
}
// Temporaries lie packed, two components apart, so only the destination has a stride.
template <int K, int D>
void extractRun(void* dst, const void* tmp, std::int64_t ds, std::uint64_t n)
{
    auto* d = static_cast<char*>(dst);
    const auto* t = static_cast<const char*>(tmp);
    for (std::uint64_t i = 0; i < n; ++i, d += ds, t += 2 * sizeof(BaseT<D>))
        extractElement<K, D>(d, t);
}
struct MakeExtract {
    template <int I> static constexpr ExtractKernel at()
    {
        // The slot is kind * 10 plus the complex type less 10: slot 23 is kind 2 (magnitude) on
        // type 13.
        return &extractElement<I / 10, 10 + I % 10>;
    }
};
struct MakeExtractRun {
    template <int I> static constexpr ExtractRun at() { return &extractRun<I / 10, 10 + I % 10>; }
};
constexpr auto kExtract = MakeTable<ExtractKernel, 70, MakeExtract>();
constexpr auto kExtractRuns = MakeTable<ExtractRun, 70, MakeExtractRun>();

template <int D> void polarElement(void* dst, const void* m, const void* p)
{
    // Magnitude and phase are read in the component type of D, the phase in radians. Both are
    // loaded before the first store, so dst may share memory with either.
    if constexpr (D == kTypeComplexR4 || D == kTypeComplexR8) {
        using B = BaseT<D>;
        const B mv = LoadAs<B>(m), pv = LoadAs<B>(p);
        StoreAs<B>(dst, mv * std::cos(pv));
        StoreAs<B>(static_cast<char*>(dst) + sizeof(B), mv * std::sin(pv));
    } else {
        std::memset(dst, 0, TypeElementSize[D]);
    }
}
struct MakePolar {
    template <int I> static constexpr PolarKernel at() { return &polarElement<I>; }
};

} // namespace

ConvertRun ConvertRunFor(ElementType source, ElementType destination)
{
    // The index is not range checked: both types must lie in 0 to 19, and the -1 that a fresh
    // converter starts with is not a usable type.
    return kRuns[source * 20 + destination];
}

void ConvertRunParallel(ElementType source, ElementType destination, void* dst, const void* src,
    std::int64_t dstStride, std::int64_t srcStride, std::uint64_t count)
{
    // The ordinary run is the default; the streaming one replaces it only if every test below
    // holds. The choice is made once for the whole array, before it is split.
    ConvertRun run = kRuns[source * 20 + destination];
#ifdef QV_STREAM_STORES
    // A contiguous result much larger than the caches bypasses them when it lies apart from
    // the source (or is the source exactly, element for element).
    const std::int64_t de = TypeElementSize[destination], se = TypeElementSize[source];
    const std::uint64_t bytes = count * std::uint64_t(de);
    // For i2 to r4 the limit is 8 MiB, reached at 2,097,152 elements; for r8 to r4, which narrows,
    // it is 64 MiB, reached at 16,777,216 elements.
    const std::uint64_t from = de > se ? kStreamWideningBytes : kStreamBytes;
    if (kStreamRuns[source * 20 + destination] && dstStride == de && srcStride == se
        && bytes >= from && reinterpret_cast<std::uintptr_t>(dst) % de == 0
        && StreamSourceApart(static_cast<const char*>(src), srcStride, count,
            static_cast<const char*>(dst), dstStride, bytes)
        && HasStreamStores())
        run = kStreamRuns[source * 20 + destination];
#endif
    // Each part gets its own start from b and the signed strides, so negative strides work too. A
    // part may begin inside a cache line: the streaming run writes its head with plain stores and
    // ends with its own fence.
    ParallelFor(count, kParallelGrain, [&](std::uint64_t b, std::uint64_t e) {
        run(static_cast<char*>(dst) + std::int64_t(b) * dstStride,
            static_cast<const char*>(src) + std::int64_t(b) * srcStride, dstStride, srcStride,
            e - b);
    });
}

} // namespace qv

using namespace qv;

const std::array<ConvertKernel, 420> TypeConverterTable
    = MakeTable<ConvertKernel, 420, MakeKernel>();
const std::array<PolarKernel, 20> PolarToRectTable = MakeTable<PolarKernel, 20, MakePolar>();

// TypeConverter ---------------------------------------------------------------------------

void TypeConverter::Init(ElementType destination, ElementType source)
{
    // The strides set here describe packed arrays, one element after the other.
    destinationType = destination;
    sourceType = source;
    sourceStride = TypeElementSize[source];
    destinationStride = TypeElementSize[destination];
    SelectKernel();
}

void TypeConverter::InitStrided(ElementType destination, std::int64_t destinationStep,
    ElementType source, std::int64_t sourceStep)
{
    destinationType = destination;
    sourceType = source;
    // Steps count elements and strides count bytes: a step of -2 over 4-byte elements becomes a
    // stride of -8.
    sourceStride = sourceStep * TypeElementSize[source];
    destinationStride = destinationStep * TypeElementSize[destination];
    SelectKernel();
}

void TypeConverter::SelectKernel()
{
    // Reads the two type fields, so they must be set before the call. The strides are left alone;
    // code that changes a type by hand has to set them as well.
    sourceComponentSize = TypeComponentSize[sourceType];
    destinationComponentSize = TypeComponentSize[destinationType];
    kernel = Kernel();
}

ConvertKernel TypeConverter::Kernel() const
{
    return TypeConverterTable[sourceType * 20 + destinationType];
}

void TypeConverter::ConvertArray(COstData& destination, const COstData& source)
{
    // Replaces this converter's types and strides, including those from InitStrided. The
    // destination must already have its type and a buffer for at least source.GetCount() elements,
    // as nothing is allocated here.
    Init(destination.GetType(), source.GetType());
    ConvertRunParallel(sourceType, destinationType, destination.GetBuffer(), source.GetBuffer(),
        destinationStride, sourceStride, source.GetCount());
}

void TypeConverter::Apply(void* dst, const void* src, std::uint64_t count) const
{
    // The run is looked up from the type fields, not from kernel, so the two must agree;
    // SelectKernel keeps them in step.
    ConvertRunFor(sourceType, destinationType)(dst, src, destinationStride, sourceStride, count);
}

void TypeConverter::ConvertFromNext(void* dst, const char** src) const
{
    // The FromNext and ToNext forms move only the cursor passed by address, by one stride; the
    // other pointer stays put.
    kernel(dst, *src);
    *src += sourceStride;
}

void TypeConverter::ConvertToNext(char** dst, const void* src) const
{
    kernel(*dst, src);
    *dst += destinationStride;
}

void TypeConverter::ConvertNext(char** dst, const char** src) const
{
    kernel(*dst, *src);
    *dst += destinationStride;
    *src += sourceStride;
}

void TypeConverter::ApplyAdvance(char** dst, const char** src, std::uint64_t count) const
{
    // Apply works on copies of the pointers, so the cursors are moved here, by count strides each.
    // A count of 0 leaves them in place.
    Apply(*dst, *src, count);
    *dst += std::int64_t(count) * destinationStride;
    *src += std::int64_t(count) * sourceStride;
}

// PlaneConverter --------------------------------------------------------------------------

void PlaneConverter::Init(ElementType destination, std::int64_t destinationStep,
    std::int64_t destinationRowStep, ElementType source, std::int64_t sourceStep,
    std::int64_t sourceRowStep, std::int32_t countPerRow, std::int32_t rowCount)
{
    const std::int64_t de = TypeElementSize[destination], se = TypeElementSize[source];
    kernel = TypeConverterTable[source * 20 + destination];
    run = ConvertRunFor(source, destination);
    sourceStride = sourceStep * se;
    destinationStride = destinationStep * de;
    // A row step runs from the start of one row to the start of the next, not from the end of the
    // last: 640 elements of 4 bytes give 2560.
    sourceRowStride = sourceRowStep * se;
    destinationRowStride = destinationRowStep * de;
    sourceComponentSize = TypeComponentSize[source];
    destinationComponentSize = TypeComponentSize[destination];
    count = countPerRow;
    rows = rowCount;
}

void PlaneConverter::Apply(void* dst, const void* src) const
{
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    // The run leaves d and s at the row start, ready for the row stride. The test on count matters
    // because it is signed: a negative one cast to unsigned would become a huge length. Zero or
    // negative rows do nothing.
    for (std::int32_t r = 0; r < rows; ++r, d += destinationRowStride, s += sourceRowStride)
        if (count > 0)
            run(d, s, destinationStride, sourceStride, std::uint64_t(count));
}

// ElementCopier ---------------------------------------------------------------------------

void ElementCopier::Init(ElementType type)
{
    InitStrided(type, 1, 1);
}

void ElementCopier::InitStrided(
    ElementType type, std::int64_t destinationStep, std::int64_t sourceStep)
{
    // Folds the type into 0 to 19, so a slot number of the copy range, such as 405, selects type 5
    // as well.
    type %= 20;
    routine = TypeConverterTable[400 + type];
    run = ConvertRunFor(type, type);
    sourceStride = sourceStep * TypeElementSize[type];
    destinationStride = destinationStep * TypeElementSize[type];
}

void ElementCopier::InitConjugating(
    ElementType type, std::int64_t destinationStep, std::int64_t sourceStep)
{
    // The plain setup comes first for its strides; it also sets routine and run, so the
    // conjugating ones have to be stored after it.
    InitStrided(type, destinationStep, sourceStep);
    // InitStrided folded only its own copy of the type, so the index is reduced again here.
    type %= 20;
    routine = kConj[type];
    run = kConjRuns[type];
}

void ElementCopier::Apply(void* dst, const void* src, std::uint64_t count) const
{
    run(dst, src, destinationStride, sourceStride, count);
}

void ElementCopier::ApplyFromNext(void* dst, const char** src, std::uint64_t count) const
{
    Apply(dst, *src, count);
    *src += std::int64_t(count) * sourceStride;
}

void ElementCopier::ApplyToNext(char** dst, const void* src, std::uint64_t count) const
{
    Apply(*dst, src, count);
    *dst += std::int64_t(count) * destinationStride;
}

void ElementCopier::CopyArray(COstData& destination, const COstData& source)
{
    // Type and sizes must be in place before Allocate, which needs them to size the buffer.
    destination.CopyTypeRes(source);
    if (!destination.Allocate())
        throw "out of memory";
    // Element-size strides on both sides select the packed branch, so each part is one memmove.
    // Same-type pairs have no streaming run.
    ConvertRunParallel(source.GetType(), source.GetType(), destination.GetBuffer(),
        source.GetBuffer(), source.GetElementSize(), source.GetElementSize(), source.GetCount());
}

// ComponentExtractor ----------------------------------------------------------------------

void ComponentExtractor::Init(ElementType destination, ElementType source, int kind)
{
    InitStrided(destination, source, kind, 1, 1);
}

void ComponentExtractor::InitStrided(ElementType destination, ElementType source, int kind,
    std::int64_t destinationStep, std::int64_t sourceStep)
{
    sourceType = source;
    destinationType = destination;
    sourceStride = sourceStep * TypeElementSize[source];
    destinationStride = destinationStep * TypeElementSize[destination];
    // Has to come last, as it picks the kernels from the two types stored above.
    SelectKind(kind);
}

void ComponentExtractor::SelectKind(int kind)
{
    // Work is done in the complex type that matches the destination: a complex r8 value bound for
    // r4 is narrowed first and its magnitude taken afterwards. A real source gets a zero imaginary
    // part on the way.
    const ElementType d = ToComplexType(destinationType);
    converter = TypeConverterTable[sourceType * 20 + d];
    convertRun = ConvertRunFor(sourceType, d);
    // Any other kind clears both extraction pointers, and Apply calls extractRun without testing
    // it, so only kinds 0 to 6 may be applied. The complex and polar kinds store two components
    // and so need a complex destination type.
    if (kind >= 0 && kind <= 6) {
        extract = kExtract[kind * 10 + d - 10];
        extractRun = kExtractRuns[kind * 10 + d - 10];
    } else {
        extract = nullptr;
        extractRun = nullptr;
    }
}

void ComponentExtractor::Apply(void* dst, const void* src, std::uint64_t count) const
{
    // Blocks of complex temporaries of type D, converted and extracted run by run.
    alignas(16) char temporaries[256 * 16];
    const std::int64_t te = TypeElementSize[ToComplexType(destinationType)];
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    while (count > 0) {
        // A block holds at most 256 elements, which fit the temporaries at up to 16 bytes each: a
        // count of 600 runs as 256, 256 and 88.
        const std::uint64_t m = count < 256 ? count : 256;
        // The block is read completely into the temporaries before any of its results are stored.
        convertRun(temporaries, s, te, sourceStride, m);
        extractRun(d, temporaries, destinationStride, m);
        d += std::int64_t(m) * destinationStride;
        s += std::int64_t(m) * sourceStride;
        count -= m;
    }
}

void ComponentExtractor::ApplyAdvance(char** dst, const char** src, std::uint64_t count) const
{
    Apply(*dst, *src, count);
    *dst += std::int64_t(count) * destinationStride;
    *src += std::int64_t(count) * sourceStride;
}

namespace {

// |z| of n single-precision complex elements, each as sqrt(re * re + im * im) in single
// precision, four at a time: the same products, sum and root as one element at a time.
void magnitudesR4(float* d, const float* s, std::uint64_t n)
{
    std::uint64_t i = 0;
#if defined(__SSE2__)
    // Each round needs four whole elements, eight floats, so nothing past the end of s is read.
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(s + 2 * i), b = _mm_loadu_ps(s + 2 * i + 4);
        const __m128 aa = _mm_mul_ps(a, a), bb = _mm_mul_ps(b, b);
        // The squares lie as re, im pairs across aa and bb; the even lanes gather the four real
        // squares and the odd lanes the four imaginary ones, in element order.
        const __m128 re = _mm_shuffle_ps(aa, bb, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(aa, bb, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(d + i, _mm_sqrt_ps(_mm_add_ps(re, im)));
    }
#endif
    // Takes the up to three elements left over, or all of them without SSE2: of 10 elements, 8 go
    // through the vector loop and 2 through this one.
    for (; i < n; ++i) {
        const float r = s[2 * i], m = s[2 * i + 1];
        d[i] = std::sqrt(r * r + m * m);
    }
}

} // namespace

void ComponentExtractor::ExtractArray(COstData& destination, const COstData& source, int kind)
{
    // The destination's type is settled step by step before Allocate sizes the buffer. Since it is
    // changed before the source is read, the two must be different arrays.
    destination.CopyTypeRes(source);
    if (kind == kComponentComplex || kind == kComponentPolar)
        destination.ToComplex();
    else
        destination.ToReal();
    // These kinds yield fractions or large values even from integers, so their results are kept in
    // floating point; the other kinds keep the source's base type.
    if (kind == kComponentMagnitude || kind == kComponentPhase || kind == kComponentPolar
        || kind == kComponentSquaredMagnitude)
        destination.ToFloat();
    if (!destination.Allocate())
        throw "out of memory";
    const std::uint64_t n = destination.GetCount();
    // The commonest shape for this shortcut is fixed: complex r4 in, r4 out, both packed, which is
    // what lets the buffers be used as plain floats.
    if (kind == kComponentMagnitude && source.GetType() == kTypeComplexR4) {
        const auto* s = static_cast<const float*>(source.GetBuffer());
        auto* d = static_cast<float*>(destination.GetBuffer());
        // s counts floats, two per element, so element 1000 starts at s + 2000.
        ParallelFor(n, kParallelGrain,
            [&](std::uint64_t b, std::uint64_t e) { magnitudesR4(d + b, s + 2 * b, e - b); });
        return;
    }
    // One extractor serves all the threads: Apply is const and keeps its temporaries on the stack
    // of each call.
    ComponentExtractor x;
    x.Init(destination.GetType(), source.GetType(), kind);
    ParallelFor(n, kParallelGrain, [&](std::uint64_t b, std::uint64_t e) {
        x.Apply(static_cast<char*>(destination.GetBuffer()) + std::int64_t(b) * x.destinationStride,
            static_cast<const char*>(source.GetBuffer()) + std::int64_t(b) * x.sourceStride, e - b);
    });
}

// Single values of COstData ---------------------------------------------------------------

void COstData::CopyToInt32(void* destination) const
{
    // Converts only the element at the start of the buffer, and of a complex one the real part.
    // Type and buffer are not checked, so the array must have both.
    TypeConverterTable[GetType() * 20 + kTypeI4](destination, GetBuffer());
}

void COstData::CopyToFloat(void* destination) const
{
    TypeConverterTable[GetType() * 20 + kTypeR4](destination, GetBuffer());
}

void COstData::CopyToUInt64(void* destination) const
{
    TypeConverterTable[GetType() * 20 + kTypeN8](destination, GetBuffer());
}

namespace {

// The first component of a floating array as a double; false for an integer array.
bool firstFloating(const COstData& a, double& v)
{
    const int base = a.GetBaseType();
    if (base != kTypeR4 && base != kTypeR8)
        return false;
    // For a complex array this is the real part of the first element.
    v = base == kTypeR4 ? double(LoadAs<float>(a.GetBuffer())) : LoadAs<double>(a.GetBuffer());
    return true;
}

} // namespace

void COstData::CopyToIndex(std::uint64_t* destination) const
{
    double v = 0;
    // A value is let through if it fits either 64-bit type: -1.0 passes as signed and 1e19 as
    // unsigned, while 1e20 fits neither and becomes kUnreachableIndex. Integer arrays skip the
    // test.
    if (firstFloating(*this, v) && !TruncatesInto<std::int64_t>(v)
        && !TruncatesInto<std::uint64_t>(v)) {
        *destination = kUnreachableIndex;
        return;
    }
    CopyToUInt64(destination);
}

void COstData::CopyToInt32Saturated(std::int32_t* destination) const
{
    double v = 0;
    // Out-of-range floating values go to the nearer limit: 3e9 gives INT32_MAX and -3e9 INT32_MIN.
    // Integer arrays are not clamped but take the ordinary conversion below.
    if (firstFloating(*this, v) && !TruncatesInto<std::int32_t>(v)) {
        *destination = v > 0 ? INT32_MAX : INT32_MIN;
        return;
    }
    CopyToInt32(destination);
}

template <class T> bool COstData::ReadIntegerAt(std::uint64_t k, T* destination) const
{
    // k counts components, not elements: in a complex array k = 5 is the imaginary part of element
    // 2. Dividing k instead of multiplying the count avoids overflow, and the type is tested
    // before it is relied on.
    if (!IsValidType(GetType()) || !GetBuffer() || k / std::uint64_t(GetComponents()) >= GetCount())
        return false;
    const char* p = static_cast<const char*>(GetBuffer()) + k * GetComponentSize();
    // Turns the run-time base type into a compile-time one, so the load and the range test below
    // are made for the exact type.
    return DispatchType<10>(GetBaseType(), [&](auto base) {
        using S = BaseT<decltype(base)::value>;
        const S v = LoadAs<S>(p);
        bool held = false;
        if constexpr (kIsFloat<S>)
            held = TruncatesInto<T>(double(v));
        else
            held = std::in_range<T>(v);
        // A floating value loses its fraction, 2.9 giving 2. A value that does not fit, such as -1
        // read as unsigned, returns false and leaves the destination untouched.
        if (held)
            *destination = static_cast<T>(v);
        return held;
    });
}
// The template's body is in this source file, so another destination type needs its own line here
// to link from elsewhere.
template bool COstData::ReadIntegerAt(std::uint64_t, std::int32_t*) const;
template bool COstData::ReadIntegerAt(std::uint64_t, std::int64_t*) const;
template bool COstData::ReadIntegerAt(std::uint64_t, std::uint64_t*) const;
