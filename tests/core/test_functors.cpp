// Arithmetic functors: destination-type arithmetic, wrapping, complex forms, integer division
// without traps, dot products and the complex exponential.

#include "core/functors.h"
#include "core/ost_data.h"
#include "tests/core/engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace qv;
using namespace qv::test;

namespace {

// Mul and Div treat a complex element as one number, while the Iq forms work on each part
// separately: (1, 2) and (3, 4) give (-5, 10) with Mul but (3, 8) with IqMul.
enum Op { Add, Sub, Mul, Div, IqMul, IqDiv };

// Operands and results are held as doubles, one entry per part. run reads as many entries as the
// type has parts, so a complex case needs two in each list.
struct Case {
    Op op;
    ElementType type;
    std::vector<double> a, b, want;
};

// Stores the operands in the case's type, runs the chosen operation on one element and compares
// every part exactly with the wanted value. Except for IqDiv, it also requires the array path and
// the single-element path to agree.
void run(const Case& c)
{
    const int n = TypeComponents[c.type];
    // Sixteen bytes hold the largest element used, a complex value with two 8-byte parts.
    std::vector<char> a(16), b(16), d(16);
    for (int i = 0; i < n; ++i) {
        // The remainder by 10 maps a complex type to the type of its parts, so the same store
        // serves real and complex elements.
        DispatchType<10>(c.type % 10, [&](auto t) {
            using T = BaseT<decltype(t)::value>;
            StoreAs<T>(a.data() + i * sizeof(T), static_cast<T>(c.a[i]));
            StoreAs<T>(b.data() + i * sizeof(T), static_cast<T>(c.b[i]));
        });
    }
    BinaryOpFunctor f;
    IqOpFunctor q;
    switch (c.op) {
    case Add:
        f.InitAdd(c.type);
        break;
    case Sub:
        f.InitSubtract(c.type);
        break;
    case Mul:
        f.InitMultiply(c.type);
        break;
    case Div:
        f.InitDivide(c.type);
        break;
    case IqMul:
        q.InitIqMultiply(c.type);
        break;
    case IqDiv:
        // The kernel is assigned after the init because it replaces whatever the init has put
        // there.
        q.InitDivideTyped(c.type, c.type, c.type, 1, 1, 1);
        q.kernel = IqDivideTable[c.type];
        break;
    }
    if (c.op == IqDiv) {
        q.kernel(d.data(), a.data(), b.data());
    } else {
        // IqOpFunctor is used through its base here, so both kinds share the calls below.
        BinaryOpFunctor& g = c.op == IqMul ? q : f;
        g.Apply(d.data(), a.data(), b.data(), 1);
        std::vector<char> one(16);
        g.ApplyOne(one.data(), a.data(), b.data());
        // Bytes are compared rather than values, so even a zero of the other sign would fail. Only
        // the element's own bytes count, not the rest of the buffers.
        EXPECT_EQ(std::vector<char>(one.begin(), one.begin() + TypeElementSize[c.type]),
            std::vector<char>(d.begin(), d.begin() + TypeElementSize[c.type]));
    }
    for (int i = 0; i < n; ++i) {
        const double got = DispatchType<10>(c.type % 10, [&](auto t) {
            using T = BaseT<decltype(t)::value>;
            return double(LoadAs<T>(d.data() + i * sizeof(T)));
        });
        EXPECT_EQ(got, c.want[i]) << "op " << c.op << " " << TypeNames[c.type] << " part " << i;
    }
}

TEST(Functors, DestinationTypeArithmetic)
{
    // Both limits are powers of two, so a double holds them exactly.
    const double i4min = -2147483648.0, i8min = -9223372036854775808.0;
    // Narrow results wrap modulo their width: 100 + 100 = 200 becomes 200 - 256 = -56 in i1, and 3
    // - 5 becomes 254 in n1. Integer quotients drop the fraction toward zero, so -7 / 2 is -3. For
    // complex integers the full quotient is formed before truncation: (10 + 5i) / (2 + i) is 25 /
    // 5 = 5 with imaginary part 0.
    const Case cases[] = {
        { Add, kTypeI1, { 100 }, { 100 }, { -56 } },
        { Mul, kTypeI1, { 100 }, { 3 }, { 44 } },
        { Div, kTypeI1, { -128 }, { -1 }, { -128 } },
        { Sub, kTypeN1, { 3 }, { 5 }, { 254 } },
        { Div, kTypeN1, { 200 }, { 7 }, { 28 } },
        { Mul, kTypeN2, { 65535 }, { 65535 }, { 1 } },
        { Mul, kTypeComplexR4, { 1, 2 }, { 3, 4 }, { -5, 10 } },
        { Div, kTypeComplexR4, { 2, 2 }, { 1, 1 }, { 2, 0 } },
        { IqMul, kTypeComplexR4, { 1, 2 }, { 3, 4 }, { 3, 8 } },
        { IqDiv, kTypeComplexR4, { 3, 8 }, { 3, 4 }, { 1, 2 } },
        { Div, kTypeComplexI4, { 10, 5 }, { 2, 1 }, { 5, 0 } },
        { Div, kTypeComplexI4, { 7, 0 }, { 2, 0 }, { 3, 0 } },
        { IqDiv, kTypeComplexI4, { 7, 9 }, { 2, 4 }, { 3, 2 } },
        // Integer division never traps: by zero gives 0, MIN / -1 wraps to MIN.
        { Div, kTypeI4, { 7 }, { 0 }, { 0 } },
        { Div, kTypeI4, { i4min }, { -1 }, { i4min } },
        { Div, kTypeI8, { i8min }, { -1 }, { i8min } },
        { Div, kTypeN8, { 5 }, { 0 }, { 0 } },
        { Div, kTypeComplexI2, { 3, 4 }, { 0, 0 }, { 0, 0 } },
        { IqDiv, kTypeComplexI8, { i8min, 4 }, { -1, 0 }, { i8min, 0 } },
        { Div, kTypeI4, { -7 }, { 2 }, { -3 } },
    };
    for (const auto& c : cases)
        run(c);
}

// Complex quotients whose squares or products leave the floating range: scaled, as the run
// and the single element give them alike (powers of two, so every quotient is exact). Where
// the products of a numerator underflow to 0 (2^-100 2^-60, or a subnormal part times 2^-20),
// the plain form would give 0 for a part of the quotient that is normal.
TEST(Functors, ComplexQuotientsOutsideThePlainRange)
{
    const auto p = [](int e) { return std::ldexp(1.0, e); };
    // In r4, 2^64 squared is 2^128, just past the largest float, so a plain |b|^2 would be
    // infinite; in r8, 2^600 squared overflows likewise. The factors 3 and 4 check both parts at
    // once: (3 + 4i) / (1 + i) = (7 + i) / 2 = 3.5 + 0.5i, whatever common power of two scales the
    // operands.
    const Case cases[] = {
        { Div, kTypeComplexR4, { p(64), 0 }, { p(64), 0 }, { 1, 0 } },
        { Div, kTypeComplexR4, { 1, 1 }, { p(70), 0 }, { p(-70), p(-70) } },
        { Div, kTypeComplexR4, { p(-70), 0 }, { p(-70), 0 }, { 1, 0 } },
        { Div, kTypeComplexR4, { 3 * p(100), 4 * p(100) }, { p(100), p(100) }, { 3.5, 0.5 } },
        { Div, kTypeComplexR4, { p(100), p(100) }, { p(40), 0 }, { p(60), p(60) } },
        { Div, kTypeComplexR4, { p(-100), 0 }, { 0, p(-30) }, { 0, -p(-70) } },
        { Div, kTypeComplexR4, { p(-100), 0 }, { p(-60), 0 }, { p(-40), 0 } },
        { Div, kTypeComplexR4, { p(-100), p(-100) }, { p(-60), p(-60) }, { p(-40), 0 } },
        { Div, kTypeComplexR4, { p(20), p(-100) }, { p(-60), 0 }, { p(80), p(-40) } },
        { Div, kTypeComplexR4, { 0, p(-100) }, { 0, -p(-60) }, { -p(-40), 0 } },
        { Div, kTypeComplexR4, { 3 * p(-140), 0 }, { p(-20), 0 }, { 3 * p(-120), 0 } },
        { Div, kTypeComplexR8, { p(600), 0 }, { p(600), 0 }, { 1, 0 } },
        { Div, kTypeComplexR8, { 1, 1 }, { 0, p(520) }, { p(-520), -p(-520) } },
        { Div, kTypeComplexR8, { 3 * p(-600), 4 * p(-600) }, { p(-600), p(-600) }, { 3.5, 0.5 } },
        { Div, kTypeComplexR8, { p(-700), p(-700) }, { p(-450), 0 }, { p(-250), p(-250) } },
        { Div, kTypeComplexR8, { 3 * p(-1060), 0 }, { p(-40), 0 }, { 3 * p(-1020), 0 } },
    };
    for (const auto& c : cases)
        run(c);
}

TEST(Functors, WholeArraysConvertToTheDestinationType)
{
    auto d = MakeArray(kTypeI2, { 0 });
    auto a = MakeArray(kTypeR4, { 2.7 });
    auto b = MakeArray(kTypeI4, { 40000 });
    BinaryOpFunctor f;
    f.AddArrays(*d, *a, *b);
    // Each operand is brought to i2 first: 2.7 becomes 2 and 40000 wraps to 40000 - 65536 =
    // -25536, which add up to -25534.
    EXPECT_EQ(ComponentAt(*d, 0), -25534);
    // In place: r4 destination times i2 source.
    auto r = MakeArray(kTypeR4, { 1.5, 2.5 });
    auto s = MakeArray(kTypeI2, { 2, -1 });
    // The new init replaces the addition that the functor was set up for above.
    f.InitMultiplyInPlace(kTypeR4, kTypeI2, 1, 1);
    f.ApplyInPlace(r->GetBuffer(), s->GetBuffer(), 2);
    EXPECT_EQ(ComponentAt(*r, 0), 3.0);
    EXPECT_EQ(ComponentAt(*r, 1), -2.5);
}

TEST(Functors, LargeArraysMatchTheElementKernel)
{
    // Big enough to be split over threads, mixed types so the blocked conversion runs.
    const std::uint64_t n = 3 * 262144 + 17;
    COstData d, a, b;
    d.SetTypeRes(kTypeComplexR4, n, 1, 1, 1, 1, 1);
    a.SetTypeRes(kTypeI2, n, 1, 1, 1, 1, 1);
    b.SetTypeRes(kTypeComplexR8, n, 1, 1, 1, 1, 1);
    ASSERT_TRUE(d.Allocate() && a.Allocate() && b.Allocate());
    auto* pa = static_cast<std::int16_t*>(a.GetBuffer());
    auto* pb = static_cast<double*>(b.GetBuffer());
    for (std::uint64_t i = 0; i < n; ++i) {
        // The cast wraps, so the values run through the whole i2 range, negative ones included.
        pa[i] = static_cast<std::int16_t>(i * 7);
        pb[2 * i] = 0.5 + double(i % 13);
        pb[2 * i + 1] = -double(i % 5);
    }
    BinaryOpFunctor f;
    f.MultiplyArrays(d, a, b);
    const auto* pd = static_cast<const float*>(d.GetBuffer());
    // The first, middle and last elements are sampled, so the start and the odd end of the array
    // are both covered.
    for (std::uint64_t i : { std::uint64_t(0), n / 2, n - 1 }) {
        // The operands are narrowed to float before multiplying, as the destination type demands.
        // The i2 operand has no imaginary part, so the complex product reduces to ar * br and ar *
        // bi.
        const float ar = float(pa[i]), br = float(pb[2 * i]), bi = float(pb[2 * i + 1]);
        EXPECT_EQ(pd[2 * i], ar * br) << i;
        EXPECT_EQ(pd[2 * i + 1], ar * bi) << i;
    }
}

// Results larger than the caches take another store path: every element must still be the
// element kernel's, including the tail past the last full vector and a result written over
// one of its operands.
TEST(Functors, ArraysLargerThanTheCaches)
{
    // Each array takes a little over 64 MiB. The extra 13 elements are no multiple of 4, 8 or 16,
    // which leaves a tail for vectors of those widths.
    const std::uint64_t n = (std::uint64_t(16) << 20) + 13;
    COstData d, a, b;
    d.SetTypeRes(kTypeR4, n, 1, 1, 1, 1, 1);
    a.SetTypeRes(kTypeR4, n, 1, 1, 1, 1, 1);
    b.SetTypeRes(kTypeR4, n, 1, 1, 1, 1, 1);
    ASSERT_TRUE(d.Allocate() && a.Allocate() && b.Allocate());
    auto* pa = static_cast<float*>(a.GetBuffer());
    auto* pb = static_cast<float*>(b.GetBuffer());
    auto* pd = static_cast<float*>(d.GetBuffer());
    // The values are a function of the index so that they can be computed again after the
    // subtraction has overwritten a.
    const auto va = [](std::uint64_t i) { return float(i % 9973) * 0.37f - 1.5e3f; };
    for (std::uint64_t i = 0; i < n; ++i) {
        pa[i] = va(i);
        // The divisor stays at 0.1 or above, so no quotient is infinite or NaN.
        pb[i] = float(i % 101) * 1.25f + 0.1f;
    }
    BinaryOpFunctor f;
    f.DivideArrays(d, a, b);
    // Mismatches are counted instead of checked one by one, which keeps a failure from printing
    // millions of messages.
    std::uint64_t bad = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        bad += pd[i] != pa[i] / pb[i];
    EXPECT_EQ(bad, 0u);
    // The result replaces the first operand, so the check below needs va(i) for the old value.
    f.SubtractArrays(a, a, b);
    bad = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        bad += pa[i] != va(i) - pb[i];
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(pa[n - 1], va(n - 1) - pb[n - 1]);
}

// A one-element operand of another type repeated with step 0 over many blocks, on either
// side and into a complex result: every block sees the same value.
TEST(Functors, RepeatedOperandsOfAnotherType)
{
    const std::uint64_t n = 1500;
    COstData many, one, d;
    many.SetTypeRes(kTypeI2, n, 1, 1, 1, 1, 1);
    ASSERT_NE(many.Allocate(), nullptr);
    auto* pm = static_cast<std::int16_t*>(many.GetBuffer());
    for (std::uint64_t i = 0; i < n; ++i)
        pm[i] = static_cast<std::int16_t>(int(i % 601) - 300);
    struct Case {
        ElementType dt, ot;
        bool oneFirst;
    };
    for (const Case& c : { Case { kTypeR4, kTypeN4, false }, Case { kTypeR4, kTypeR8, true },
             Case { kTypeComplexR4, kTypeComplexI1, false } }) {
        one.SetTypeRes(c.ot, 1, 1, 1, 1, 1, 1);
        ASSERT_NE(one.Allocate(), nullptr);
        DispatchType<10>(c.ot % 10, [&](auto t) {
            using T = BaseT<decltype(t)::value>;
            // The repeated operand is 3, or 3 - 2i when its type is complex.
            StoreAs<T>(one.GetBuffer(), T(3));
            if (c.ot > 9)
                StoreAs<T>(static_cast<char*>(one.GetBuffer()) + sizeof(T), T(-2));
        });
        d.SetTypeRes(c.dt, n, 1, 1, 1, 1, 1);
        ASSERT_NE(d.Allocate(), nullptr);
        BinaryOpFunctor f;
        // The last three arguments are the steps of destination, first and second operand. Step 0
        // goes to the single element, and Apply must then get its buffers in the same order.
        if (c.oneFirst)
            f.InitSubtractTyped(c.dt, c.ot, kTypeI2, 1, 0, 1);
        else
            f.InitSubtractTyped(c.dt, kTypeI2, c.ot, 1, 1, 0);
        if (c.oneFirst)
            f.Apply(d.GetBuffer(), one.GetBuffer(), many.GetBuffer(), n);
        else
            f.Apply(d.GetBuffer(), many.GetBuffer(), one.GetBuffer(), n);
        const auto* pd = static_cast<const float*>(d.GetBuffer());
        const int parts = c.dt > 9 ? 2 : 1;
        int wrong = 0;
        // The scan gives up once three or more parts are wrong, to keep the output short.
        for (std::uint64_t i = 0; i < n && wrong < 3; ++i) {
            const float x = pm[i];
            const float want = c.oneFirst ? 3 - x : x - 3;
            wrong += pd[parts * i] != want;
            EXPECT_EQ(pd[parts * i], want) << TypeNames[c.dt] << " " << i;
            if (parts == 2) {
                // x - (3 - 2i) has imaginary part +2 for every x, as the i2 operand is real.
                wrong += pd[2 * i + 1] != 2.0f;
                EXPECT_EQ(pd[2 * i + 1], 2.0f) << i;
            }
        }
        // Both buffers are released because the next case gives these objects other types.
        d.FreeData();
        one.FreeData();
    }
}

TEST(Functors, DotProducts)
{
    auto r = MakeArray(kTypeR4, { 0, 0 });
    auto a = MakeArray(kTypeI2, { 1, 2, 3 });
    auto b = MakeArray(kTypeR8, { 4, 5, 6 });
    DotProductFunctor f;
    f.Init(*r, *a, *b);
    float out = -1;
    f.Sum(&out, a->GetBuffer(), b->GetBuffer(), 3);
    // 1*4 + 2*5 + 3*6 = 32, summed in the r4 result type from i2 and r8 operands.
    EXPECT_EQ(out, 32.0f);
    // An empty sum must still write its result: out holds 32 from the call before and has to
    // become 0.
    f.Sum(&out, a->GetBuffer(), b->GetBuffer(), 0);
    EXPECT_EQ(out, 0.0f);
    char* po = static_cast<char*>(r->GetBuffer());
    const char* pa = static_cast<const char*>(a->GetBuffer());
    const char* pb = static_cast<const char*>(b->GetBuffer());
    // Each call writes one sum and moves all three pointers on. The first takes 1*4 = 4; the
    // second starts at the next elements and takes 2*5 + 3*6 = 28. Two r4 results move po by 8
    // bytes.
    f.SumAdvance(&po, &pa, &pb, 1);
    f.SumAdvance(&po, &pa, &pb, 2);
    EXPECT_EQ(ComponentAt(*r, 0), 4);
    EXPECT_EQ(ComponentAt(*r, 1), 28);
    EXPECT_EQ(po, static_cast<char*>(r->GetBuffer()) + 8);
    auto c = MakeArray(kTypeComplexR4, { 0, 0 });
    auto i = MakeArray(kTypeComplexR4, { 0, 1 });
    // i times i must be -1; a product that conjugated one operand would give +1.
    f.Init(*c, *i, *i);
    float co[2];
    f.Sum(co, i->GetBuffer(), i->GetBuffer(), 1);
    EXPECT_EQ(co[0], -1.0f);
    EXPECT_EQ(co[1], 0.0f);
}

TEST(Functors, ComplexExponential)
{
    struct Case {
        ElementType type;
        std::initializer_list<double> value;
        float re, im;
    };
    // The real part of the source is the angle, and the result is its cosine and sine: pi/2 gives
    // (0, 1). The imaginary part 5 in the last case must have no effect.
    const Case cases[] = {
        { kTypeR4, { 1.5707963267948966 }, 0, 1 },
        { kTypeI2, { 0 }, 1, 0 },
        { kTypeComplexI2, { 0, 5 }, 1, 0 },
    };
    for (const auto& c : cases) {
        auto s = MakeArray(c.type, c.value);
        // The destination starts at 9 in both parts, so a part left unwritten fails the check.
        auto d = MakeArray(kTypeComplexR4, { 9, 9 });
        UnaryFunctor u;
        u.InitCexp(*d, *s);
        u.Apply(d->GetBuffer(), s->GetBuffer(), 1);
        // The tolerance is needed because pi/2 rounded to r4 is slightly off, which leaves a
        // cosine of about -4.4e-8 instead of 0.
        EXPECT_NEAR(ComponentAt(*d, 0), c.re, 1e-7);
        EXPECT_NEAR(ComponentAt(*d, 1), c.im, 1e-7);
    }
}

} // namespace
