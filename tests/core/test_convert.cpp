// Conversion between element types: every base-type pair against NumPy (and Python integers
// for the floating-to-integer truncation), the complex rules, copies and extraction.

#include "core/ost_data.h"
#include "core/type_convert.h"
#include "tests/core/engine_test_util.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

using namespace qv;
using namespace qv::test;

namespace {

// Prints "s d srchex dsthex" for every pair of base types. Floating sources go to integers
// through exact Python integers: truncation, then modulo 2^64, then the low bytes.
const char* kPairsScript = R"(
import numpy as np, math
dt=[np.int8,np.int16,np.int32,np.int64,np.uint8,np.uint16,np.uint32,np.uint64,np.float32,np.float64]
vals=[[0,1,-1,127,-128,100],[0,-1,32767,-32768,12345,-300],[0,-1,2147483647,-2147483648,16777217,70000],
 [0,-1,2**63-1,-2**63,2**53+1,16777217],[0,1,255,128,200,7],[0,1,65535,32768,40000,255],
 [0,1,4294967295,2**31,16777217,70000],[0,1,2**64-1,2**63+5,2**53+1,300],
 [0.0,2.99,-2.99,70000.0,-1.0,300.5,1e10,-1e10,65535.9,2147483648.0,-0.0,0.1],
 [0.0,2.99,-2.99,70000.0,-1.0,1.5e19,1e20,-1e20,4294967296.5,9.3e18,1e300,0.1]]
for s in range(10):
  a=np.array(vals[s],dtype=dt[s])
  for d in range(10):
    if s>=8 and d<8:
      b=np.array([int(math.trunc(v))%(2**64) for v in a.tolist()],dtype=np.uint64).astype(dt[d])
    else:
      b=a.astype(dt[d])
    print(s,d,a.tobytes().hex(),b.tobytes().hex())
)";

// Each line of the script gives a source type, a destination type and the bytes before and after
// conversion. Kernels are found at source * 20 + destination, where 0 to 9 are the base types and
// 10 to 19 their complex forms.
TEST(Convert, EveryBaseTypePairMatchesNumPy)
{
    auto r = runPython(kPairsScript);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    int s, d, lines = 0;
    std::string src, want;
    while (in >> s >> d >> src >> want) {
        ++lines;
        auto sb = FromHex(src);
        // The script sends differing numbers of values per type, so the count comes from the byte
        // length.
        const std::size_t n = sb.size() / TypeElementSize[s];
        std::vector<unsigned char> out(n * TypeElementSize[d]);
        // Element by element through the kernel and as one typed run: both must agree.
        for (std::size_t i = 0; i < n; ++i)
            TypeConverterTable[s * 20 + d](
                &out[i * TypeElementSize[d]], &sb[i * TypeElementSize[s]]);
        EXPECT_EQ(ToHex(out.data(), out.size()), want) << TypeNames[s] << " -> " << TypeNames[d];
        TypeConverter c;
        // Init takes the destination first, the reverse of the order in the table index.
        c.Init(d, s);
        std::vector<unsigned char> run(out.size());
        c.Apply(run.data(), sb.data(), n);
        EXPECT_EQ(run, out) << TypeNames[s] << " -> " << TypeNames[d];
    }
    // Ten by ten pairs; without this count, output that stops early or fails to parse would pass
    // unnoticed.
    EXPECT_EQ(lines, 100);
}

// D and S must have the sizes of types d and s: the kernel sees only untyped pointers, so a
// mismatch would read or write past the variables without a compile error.
template <class D, class S> D conv(ElementType d, ElementType s, S v)
{
    D out {};
    TypeConverterTable[s * 20 + d](&out, &v);
    return out;
}

TEST(Convert, FloatingValuesOutsideTheIntegersWrapOrGiveZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Only the low 16 bits remain: 70000 - 65536 = 4464.
    EXPECT_EQ(conv<std::int16_t>(kTypeI2, kTypeR4, 70000.0f), 4464);
    EXPECT_EQ(conv<std::uint64_t>(kTypeN8, kTypeR4, -1.0f), ~std::uint64_t(0));
    // Truncation comes before wrapping: -1.5 becomes -1, which modulo 2^64 is the largest unsigned
    // value.
    EXPECT_EQ(conv<std::uint64_t>(kTypeN8, kTypeR8, -1.5), ~std::uint64_t(0));
    // NaN and the infinities have no remainder modulo 2^64, so they give 0.
    EXPECT_EQ(conv<std::int32_t>(kTypeI4, kTypeR8, std::nan("")), 0);
    EXPECT_EQ(conv<std::int64_t>(kTypeI8, kTypeR8, inf), 0);
    EXPECT_EQ(conv<std::int8_t>(kTypeI1, kTypeR4, -inf), 0);
    // Doubles from 2^64 up to 2^65 are 4096 apart, so 2^64 + 8192 is exact and leaves 8192 after
    // wrapping; the negative value below leaves -4096 in the same way.
    EXPECT_EQ(conv<std::uint64_t>(kTypeN8, kTypeR8, 18446744073709551616.0 + 4096.0 * 2), 8192u);
    EXPECT_EQ(conv<std::int64_t>(kTypeI8, kTypeR8, -18446744073709551616.0 - 4096.0), -4096);
}

TEST(Convert, ComplexRules)
{
    float re_im[2] = { 7.9f, 0 };
    std::int32_t ci4[2] = { -1, -1 };
    // A real source fills the real part, 7.9 truncated to 7, and sets the imaginary part to 0; the
    // starting -1 shows that it is really written.
    TypeConverterTable[kTypeR4 * 20 + kTypeComplexI4](ci4, re_im);
    EXPECT_EQ(ci4[0], 7);
    EXPECT_EQ(ci4[1], 0);
    double c8[2] = { 1.5, -2.5 };
    std::int32_t i4 = 0;
    // Going from complex to real drops the imaginary part: (1.5, -2.5) gives 1.5, truncated to 1.
    TypeConverterTable[kTypeComplexR8 * 20 + kTypeI4](&i4, c8);
    EXPECT_EQ(i4, 1);
    std::int16_t ci2[2] = { 3, -4 };
    float cr4[2] = {};
    TypeConverterTable[kTypeComplexI2 * 20 + kTypeComplexR4](cr4, ci2);
    EXPECT_FLOAT_EQ(cr4[0], 3.0f);
    EXPECT_FLOAT_EQ(cr4[1], -4.0f);
    // The same-type slots copy bits: a NaN payload survives.
    std::uint32_t nan = 0x7fa00001u, got = 0;
    // The pattern is a signalling NaN, whose quiet bit a floating-point conversion could set.
    TypeConverterTable[400 + kTypeR4](&got, &nan);
    EXPECT_EQ(got, nan);
    // The copy slots from 400 on repeat the diagonal of the table, since t * 20 + t is t * 21.
    EXPECT_EQ(TypeConverterTable[400 + kTypeR4], TypeConverterTable[kTypeR4 * 21]);
}

TEST(Convert, ConvertArrayStopsAtTheSourceCount)
{
    auto src = MakeArray(kTypeI2, { 1, -2, 3 });
    auto dst = MakeArray(kTypeR8, { 9, 9, 9, 9, 9 });
    TypeConverter c;
    // The destination keeps its own type and its five elements; only the first three are written.
    c.ConvertArray(*dst, *src);
    const double want[] = { 1, -2, 3, 9, 9 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ComponentAt(*dst, i), want[i]);
}

// Whole-array conversions into results larger than the caches take another store path: every
// element must still be the element kernel's (checked against NumPy above), including the
// elements before the first cache line of the result, the tail past the last full line and a
// result written over its own source.
TEST(Convert, ArraysLargerThanTheCaches)
{
    struct Case {
        ElementType s, d;
        std::uint64_t n;
        std::uint64_t offset; // destination elements past a 64-byte boundary
        bool inPlace;
    };
    constexpr std::uint64_t M = std::uint64_t(1) << 20;
    // Offsets and odd counts vary the ends of the run: offset 3 with four-byte results starts 12
    // bytes into a line, leaving 13 elements before the next one, while offset 15 leaves a single
    // element.
    const Case cases[] = {
        { kTypeI2, kTypeR4, 16 * M + 13, 0, false },
        { kTypeI2, kTypeR4, 16 * M + 13, 3, false },
        { kTypeN4, kTypeR4, 16 * M + 5, 1, false }, // rounds: values up to 2^32 - 1
        { kTypeR4, kTypeR8, 8 * M + 3, 5, false },
        { kTypeN2, kTypeI4, 16 * M + 9, 15, false },
        { kTypeI4, kTypeR4, 16 * M + 7, 0, true },
    };
    // One pair of buffers for every case, each with room to start at any place in a line.
    const std::uint64_t bytes = 16 * M * 8 + 256;
    std::unique_ptr<unsigned char[]> src(new unsigned char[bytes]), dst(new unsigned char[bytes]);
    // A pointer that is already aligned still moves on by 64, and one at 60 past a line moves by
    // 4, so this uses up to 64 of the 256 spare bytes.
    const auto lineStart
        = [](unsigned char* p) { return p + (64 - reinterpret_cast<std::uintptr_t>(p) % 64); };
    // Source bits from a hash of the index (for r4 every kind of value, NaN included), in the
    // low bytes of an element.
    const auto bitsAt = [](std::uint64_t i) { return (i * 0x9E3779B97F4A7C15ull) ^ (i >> 5); };
    // Results are compared as bit patterns because a NaN would never equal itself as a float.
    const auto bytesOf = [](const unsigned char* p, std::uint64_t size) {
        std::uint64_t v = 0;
        switch (size) {
        case 1:
            v = *p;
            break;
        case 2:
            v = LoadAs<std::uint16_t>(p);
            break;
        case 4:
            v = LoadAs<std::uint32_t>(p);
            break;
        default:
            v = LoadAs<std::uint64_t>(p);
            break;
        }
        return v;
    };
    for (const Case& c : cases) {
        const std::uint64_t se = TypeElementSize[c.s], de = TypeElementSize[c.d];
        unsigned char* pd = lineStart(dst.get()) + c.offset * de;
        // In place, source and result elements have the same size, so each result lands exactly on
        // its own source element.
        unsigned char* ps = c.inPlace ? pd : lineStart(src.get());
        // The order must ascend: each write of eight bytes spills into the following elements,
        // which are then overwritten with their own values. The last spill, up to 6 bytes for
        // two-byte sources, falls into the spare room.
        for (std::uint64_t i = 0; i < c.n; ++i) {
            const std::uint64_t h = bitsAt(i);
            std::memcpy(ps + i * se, &h, 8); // the element's bytes, then the next one's
        }
        // The steps are in bytes, here one element each, so both runs are packed.
        ConvertRunParallel(c.s, c.d, pd, ps, std::int64_t(de), std::int64_t(se), c.n);
        const ConvertKernel kernel = TypeConverterTable[c.s * 20 + c.d];
        std::uint64_t bad = 0, firstBad = 0;
        for (std::uint64_t i = 0; i < c.n; ++i) {
            // The source value is computed again from the index, since an in-place run has
            // overwritten it. The kernel reads just the element's size from the start of this
            // word, which on a little-endian host are its low bytes.
            const std::uint64_t in = bitsAt(i);
            unsigned char want[8];
            kernel(want, &in);
            // Mismatches are counted and only the first index is kept, so a broken kernel gives
            // one message instead of millions.
            if (bytesOf(want, de) != bytesOf(pd + i * de, de) && bad++ == 0)
                firstBad = i;
        }
        EXPECT_EQ(bad, 0u) << TypeNames[c.s] << " -> " << TypeNames[c.d] << " offset " << c.offset
                           << (c.inPlace ? " in place" : "") << ", first at " << firstBad;
    }
}

TEST(Convert, AdvancingFormsMovePointersByStrides)
{
    std::int16_t src[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    float dst[3] = {};
    TypeConverter c;
    // Steps are in elements here: the result advances by one, the source by two. Three elements
    // therefore read 1, 3 and 5 and leave the source pointer at src + 6.
    c.InitStrided(kTypeR4, 1, kTypeI2, 2);
    char* d = reinterpret_cast<char*>(dst);
    const char* s = reinterpret_cast<const char*>(src);
    c.ApplyAdvance(&d, &s, 3);
    EXPECT_EQ(dst[2], 5.0f);
    EXPECT_EQ(d, reinterpret_cast<char*>(dst + 3));
    EXPECT_EQ(s, reinterpret_cast<const char*>(src + 6));
    // The destination is passed by value and cannot move; only the source pointer goes on by its
    // step of two.
    c.ConvertFromNext(dst, &s); // one more element, source only
    EXPECT_EQ(s, reinterpret_cast<const char*>(src + 8));
}

TEST(Convert, PlaneConverterWalksRowsByTheirSteps)
{
    std::int32_t src[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    double dst[6] = { -1, -1, -1, -1, -1, -1 };
    PlaneConverter p;
    // Three elements per row and two rows, with rows 3 elements apart in the result and 5 apart in
    // the source. The second row starts at src[5], so 3 and 4 are skipped.
    p.Init(kTypeR8, 1, 3, kTypeI4, 1, 5, 3, 2);
    p.Apply(dst, src);
    const double want[] = { 0, 1, 2, 5, 6, 7 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst[i], want[i]);
    // With zero rows nothing may be written, so the marker -7 has to survive.
    p.Init(kTypeR8, 1, 3, kTypeI4, 1, 5, 3, 0);
    dst[0] = -7;
    p.Apply(dst, src);
    EXPECT_EQ(dst[0], -7);
}

TEST(Convert, ConjugatingCopy)
{
    std::int16_t ci2[2] = { 3, -32768 }, ci2o[2] = {};
    std::uint16_t cn2[2] = { 3, 4 }, cn2o[2] = {};
    float cr4[2] = { 1, 0 }, cr4o[2] = {};
    std::int32_t ci4[2] = { 5, 6 }, ci4o[2] = {};
    ElementCopier c;
    c.InitConjugating(kTypeComplexI2, 1, 1);
    c.Apply(ci2o, ci2, 1);
    // 32768 does not fit a signed 16-bit integer, so the negated -32768 wraps back to itself.
    EXPECT_EQ(ci2o[1], -32768);
    c.InitConjugating(kTypeComplexN2, 1, 1);
    c.Apply(cn2o, cn2, 1);
    // Unsigned components have no negative form and are copied unchanged.
    EXPECT_EQ(cn2o[1], 4);
    c.InitConjugating(kTypeComplexR4, 1, 1);
    c.Apply(cr4o, cr4, 1);
    // Conjugating 0 gives -0.0, which compares equal to 0; only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(cr4o[1]));
    c.InitConjugating(kTypeComplexI4, 1, 1);
    c.Apply(ci4o, ci4, 1);
    EXPECT_EQ(ci4o[0], 5);
    EXPECT_EQ(ci4o[1], -6);
}

TEST(Convert, CopyArrayDuplicatesTypeSizesAndElements)
{
    auto src = MakeArray(kTypeComplexR8, { 1, 2, 3, 4 });
    COstData dst;
    ElementCopier::CopyArray(dst, *src);
    EXPECT_EQ(dst.GetType(), kTypeComplexR8);
    EXPECT_EQ(dst.GetCount(), 2u);
    // The copy owns a buffer of its own, so both arrays are freed separately below.
    EXPECT_NE(dst.GetBuffer(), src->GetBuffer());
    EXPECT_EQ(ComponentAt(dst, 3), 4.0);
    dst.FreeData();
    src->FreeData();
}

TEST(Convert, ExtractArrayKindsAndResultTypes)
{
    struct Case {
        ElementType source;
        std::initializer_list<double> values;
        int kind;
        ElementType resultType;
        std::vector<double> want;
    };
    const float pi = 3.14159265f;
    // Magnitude, phase and polar form turn i2 sources into r4 results, while r8 stays r8; the
    // real, imaginary and complex kinds keep the source type here. A real value counts as complex
    // with imaginary part 0, so -3 has phase pi. The polar form of (3, 4) is 5 and atan2(4, 3) =
    // 0.927.
    const Case cases[] = {
        { kTypeComplexI2, { 3, 4 }, kComponentMagnitude, kTypeR4, { 5 } },
        { kTypeComplexI2, { -1, 0 }, kComponentPhase, kTypeR4, { pi } },
        { kTypeComplexI2, { 3, 4 }, kComponentPolar, kTypeComplexR4, { 5, 0.92729521f } },
        { kTypeComplexR8, { 3, 4 }, kComponentSquaredMagnitude, kTypeR8, { 25 } },
        { kTypeI2, { 5, -6 }, kComponentReal, kTypeI2, { 5, -6 } },
        { kTypeI2, { 5, -6 }, kComponentImag, kTypeI2, { 0, 0 } },
        { kTypeR4, { 2, -3 }, kComponentPhase, kTypeR4, { 0, pi } },
        { kTypeR4, { 2, -3 }, kComponentMagnitude, kTypeR4, { 2, 3 } },
        { kTypeComplexN1, { 9, 8 }, kComponentComplex, kTypeComplexN1, { 9, 8 } },
    };
    for (const auto& c : cases) {
        auto src = MakeArray(c.source, c.values);
        COstData dst;
        ComponentExtractor::ExtractArray(dst, *src, c.kind);
        EXPECT_EQ(dst.GetType(), c.resultType) << c.kind;
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_NEAR(ComponentAt(dst, i), c.want[i], 1e-6) << c.kind << " " << i;
        dst.FreeData();
        src->FreeData();
    }
    // An integer destination sees the source truncated first: |(1, 1)| truncated is 1.
    float c[2] = { 1.5f, 1.5f };
    std::int16_t out = -1;
    ComponentExtractor x;
    x.Init(kTypeI2, kTypeComplexR4, kComponentMagnitude);
    x.Apply(&out, c, 1);
    // Taking the magnitude first would give sqrt(4.5) = 2.12 and so 2; a result of 1 proves that
    // the components were truncated before.
    EXPECT_EQ(out, 1);
}

// Magnitudes of single-precision complex runs of every length around the vector width, with
// the edges of sqrt(re * re + im * im) in single precision: signed zeros, infinities, NaN,
// squares that overflow or underflow.
TEST(Convert, ComplexR4MagnitudeRunsAndEdges)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In single precision 1e20 squared overflows to infinity and 1e-30 squared underflows to 0.
    // For (inf, nan) the plain formula gives NaN, where hypot would answer infinity, so hypot
    // cannot stand in for it.
    const std::vector<std::pair<std::complex<float>, float>> table = {
        { { 3, 4 }, 5 },
        { { -0.0f, -0.0f }, 0 },
        { { inf, nan }, nan },
        { { -inf, 1 }, inf },
        { { 1e20f, 1e20f }, inf },
        { { 5, -12 }, 13 },
        { { 1e-30f, 0 }, 0 },
        { { 0, -7 }, 7 },
        { { 8, 15 }, 17 },
    };
    // Each length takes the first n entries, so the same value falls into a full vector in some
    // runs and into the remainder in others.
    for (std::size_t n = 1; n <= table.size(); ++n) {
        COstData src;
        src.SetTypeRes(kTypeComplexR4, n, 1, 1, 1, 1, 1);
        src.AllocateOrThrow();
        auto* z = static_cast<std::complex<float>*>(src.GetBuffer());
        for (std::size_t i = 0; i < n; ++i)
            z[i] = table[i].first;
        COstData dst;
        ComponentExtractor::ExtractArray(dst, src, kComponentMagnitude);
        ASSERT_EQ(dst.GetType(), kTypeR4);
        const auto* got = static_cast<const float*>(dst.GetBuffer());
        for (std::size_t i = 0; i < n; ++i) {
            const float want = table[i].second;
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got[i])) << n << " " << i;
            } else {
                EXPECT_EQ(got[i], want) << n << " " << i;
                // -0.0 would pass the equality above; the squares of signed zeros are +0, so the
                // root must be +0 too.
                EXPECT_FALSE(std::signbit(got[i])) << n << " " << i;
            }
        }
        dst.FreeData();
        src.FreeData();
    }
}

// The checked integer reads: a floating value is held when its truncation lies in the type (each
// range's edges from just inside and just outside), an integer one when its value does; NaN and
// the infinities never are, and a value not held leaves the destination as it was.
TEST(Convert, IntegerReadsTakeOnlyTheValuesTheTypeHolds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        ElementType type;
        double value;
        bool i32, i64, u64;
        double want; // the integer, where held
    };
    // The large values are neighbouring doubles at each edge: 2^63 - 1024 is the last below 2^63,
    // -2^63 - 2048 the first below -2^63, and 2^64 - 2048 the last below 2^64. -0.9 truncates to 0
    // and so fits the unsigned type, while -1.0 does not.
    const Case cases[] = {
        { kTypeR8, -2147483648.9, true, true, false, -2147483648.0 },
        { kTypeR8, -2147483649.0, false, true, false, -2147483649.0 },
        { kTypeR8, 2147483647.9, true, true, true, 2147483647.0 },
        { kTypeR8, 2147483648.0, false, true, true, 2147483648.0 },
        { kTypeR8, -9223372036854775808.0, false, true, false, -9223372036854775808.0 },
        { kTypeR8, -9223372036854777856.0, false, false, false, 0 },
        { kTypeR8, 9223372036854774784.0, false, true, true, 9223372036854774784.0 },
        { kTypeR8, 9223372036854775808.0, false, false, true, 9223372036854775808.0 },
        { kTypeR8, 18446744073709549568.0, false, false, true, 18446744073709549568.0 },
        { kTypeR8, 18446744073709551616.0, false, false, false, 0 },
        { kTypeR8, -0.9, true, true, true, 0 },
        { kTypeR8, -1.0, true, true, false, -1 },
        { kTypeR4, 2.75, true, true, true, 2 },
        { kTypeR4, nan, false, false, false, 0 },
        { kTypeR4, inf, false, false, false, 0 },
        { kTypeR8, -inf, false, false, false, 0 },
        { kTypeI8, -1, true, true, false, -1 },
        { kTypeI4, -2147483648.0, true, true, false, -2147483648.0 },
        { kTypeN4, 4294967295.0, false, true, true, 4294967295.0 },
        { kTypeN8, 9223372036854775808.0, false, false, true, 9223372036854775808.0 },
        { kTypeComplexR4, 5.5, true, true, true, 5 },
    };
    for (const Case& c : cases) {
        const bool complex = c.type > 9;
        auto a = complex ? MakeArray(c.type, { c.value, -9 }) : MakeArray(c.type, { c.value });
        // 7 marks an untouched destination; no expected value in the table equals it.
        std::int32_t i32 = 7;
        std::int64_t i64 = 7;
        std::uint64_t u64 = 7;
        EXPECT_EQ(a->ReadIntegerAt(0, &i32), c.i32) << TypeNames[c.type] << " " << c.value;
        EXPECT_EQ(a->ReadIntegerAt(0, &i64), c.i64) << TypeNames[c.type] << " " << c.value;
        EXPECT_EQ(a->ReadIntegerAt(0, &u64), c.u64) << TypeNames[c.type] << " " << c.value;
        EXPECT_EQ(double(i32), c.i32 ? c.want : 7) << c.value;
        EXPECT_EQ(double(i64), c.i64 ? c.want : 7) << c.value;
        EXPECT_EQ(double(u64), c.u64 ? c.want : 7) << c.value;
        // A complex element's imaginary part is the next component; past the last there is none.
        EXPECT_EQ(a->ReadIntegerAt(1, &i64), complex) << TypeNames[c.type];
        // After a refused read, i64 still holds what the read at index 0 left: the truncated value
        // or the marker 7.
        EXPECT_EQ(i64, complex ? -9 : (c.i64 ? std::int64_t(c.want) : 7));
        EXPECT_FALSE(a->ReadIntegerAt(complex ? 2 : 1, &i64)) << TypeNames[c.type];
        a->FreeData();
    }
}

TEST(Convert, SingleValuesAndPolarTable)
{
    auto a = MakeArray(kTypeR8, { -2.75 });
    std::int32_t i = 0;
    float f = 0;
    std::uint64_t u = 0;
    // Unlike the checked reads, these conversions take any value and wrap: -2.75 truncates to -2,
    // which as an unsigned 64-bit integer is 2^64 - 2.
    a->CopyToInt32(&i);
    a->CopyToFloat(&f);
    a->CopyToUInt64(&u);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, -2.75f);
    EXPECT_EQ(u, ~std::uint64_t(0) - 1);
    a->FreeData();
    float m = 2, p = 3.14159265f / 2, out[2];
    PolarToRectTable[kTypeComplexR4](out, &m, &p);
    // Magnitude 2 at a quarter turn is (0, 2). The float nearest to pi / 2 is not exact, so the
    // cosine is only close to 0 and needs a tolerance.
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(out[1], 2);
    std::int16_t z[2] = { 5, 5 };
    PolarToRectTable[kTypeComplexI2](z, &m, &p);
    // The complex i2 slot answers (0, 0) here, not a truncated (0, 2); the starting fives show
    // that both parts are written.
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
}

} // namespace
