// The element-wise engine: operators, math built-ins and reduction loops on small arrays,
// the shapes of complex operands, and the cursor and null-setup conventions.

#include "core/elementwise.h"
#include "core/ost_data.h"
#include "tests/core/engine_test_util.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

using namespace qv;
using namespace qv::test;

namespace {

// NaN never equals itself, so expected values that use this constant are checked with isnan and
// not with a plain comparison.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using BinarySetup = BinaryLoop (*)(
    const COstData&, const COstData&, const COstData&, std::int64_t, std::int64_t, std::int64_t);
using UnarySetup = UnaryLoop (*)(const COstData&, const COstData&, std::int64_t, std::int64_t);

// Runs a binary setup over whole arrays of one size with contiguous steps.
std::unique_ptr<COstData> binary(
    BinarySetup setup, ElementType dt, const COstData& a, const COstData& b)
{
    // The destination takes its length from a alone, so b must have at least as many elements as
    // a.
    auto d = std::make_unique<COstData>();
    d->SetTypeRes(dt, a.GetResX(), 1, 1, 1, 1, 1);
    d->Allocate();
    // The fill makes a component that the loop leaves unwritten visible. Without it, an expected
    // imaginary part of 0 could be met by memory that happened to be zero.
    std::memset(d->GetBuffer(), 0x55, d->GetBytes());
    BinaryLoop loop = setup(*d, a, b, d->GetElementSize(), a.GetElementSize(), b.GetElementSize());
    // A setup answers null when it has no kernel for the types. That is passed on as a null
    // result, which EmptyKernelSlotsGiveNoOperator relies on.
    if (!loop)
        return nullptr;
    // The loop takes the addresses of the cursors and moves them, so it gets local copies and the
    // arrays keep their own buffer pointers.
    char* pd = static_cast<char*>(d->GetBuffer());
    char* pa = static_cast<char*>(a.GetBuffer());
    char* pb = static_cast<char*>(b.GetBuffer());
    loop(&pd, &pa, &pb, a.GetResX());
    // After a full run the destination cursor must stand just past the last byte, which shows that
    // the loop advanced by exactly one step per element.
    EXPECT_EQ(pd, static_cast<char*>(d->GetBuffer()) + d->GetBytes());
    return d;
}

std::unique_ptr<COstData> unary(UnarySetup setup, ElementType dt, const COstData& a)
{
    // Works like binary() with one operand, but the destination is not filled beforehand and the
    // final cursor position is not checked.
    auto d = std::make_unique<COstData>();
    d->SetTypeRes(dt, a.GetResX(), 1, 1, 1, 1, 1);
    d->Allocate();
    UnaryLoop loop = setup(*d, a, d->GetElementSize(), a.GetElementSize());
    if (!loop)
        return nullptr;
    char* pd = static_cast<char*>(d->GetBuffer());
    char* pa = static_cast<char*>(a.GetBuffer());
    loop(&pd, &pa, a.GetResX());
    return d;
}

void expectComponents(const COstData& d, const std::vector<double>& want, const char* what)
{
    // The index counts components, so a complex array has its real parts at even and its imaginary
    // parts at odd places. Only as many components as the want list holds are compared; anything
    // after them goes unnoticed. The comparison is exact, though 0 and -0.0 count as equal.
    for (std::size_t i = 0; i < want.size(); ++i) {
        const double got = ComponentAt(d, i);
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got)) << what << " [" << i << "]";
        else
            EXPECT_EQ(got, want[i]) << what << " [" << i << "]";
    }
}

// One row of the operator table. The lists a and b hold components, so a complex operand needs two
// numbers per element: { 5, 9 } is the single value 5+9i.
struct BinaryCase {
    const char* what;
    BinarySetup setup;
    ElementType dt, at, bt;
    std::initializer_list<double> a, b;
    std::vector<double> want;
};

TEST(Elementwise, BinaryOperators)
{
    // Comparisons convert the right operand to the type of the left one: 1 < 1.5 is false for i4
    // against r4 because 1.5 becomes 1, and 200 > -1 is false for n1 because -1 turns into a large
    // unsigned value. An i4 shift count wraps at 32, so 33 shifts by 1 and -1 by 31, while i1 << 9
    // pushes the bit out of the byte. Integer remainder by 0 gives 0, but the r4 one gives NaN.
    const BinaryCase cases[] = {
        { "r4 %", SetupModulo, kTypeR4, kTypeR4, kTypeR4, { 7, -7, 5 }, { 2.5, 2, 0 },
            { 2, -1, kNaN } },
        { "r8 % exact", SetupModulo, kTypeR8, kTypeR8, kTypeR8, { 1e300 }, { 3 },
            { std::fmod(1e300, 3.0) } },
        { "i4 % by 0 and MIN % -1", SetupModulo, kTypeI4, kTypeI4, kTypeI4,
            { 7, -2147483648.0, -7 }, { 0, -1, 2 }, { 0, 0, -1 } },
        { "n2 >> 15", SetupShiftRight, kTypeN2, kTypeN2, kTypeI4, { 32768 }, { 15 }, { 1 } },
        { "i2 >> 15", SetupShiftRight, kTypeI2, kTypeI2, kTypeI4, { -32768 }, { 15 }, { -1 } },
        { "i4 << 33", SetupShiftLeft, kTypeI4, kTypeI4, kTypeI4, { 1 }, { 33 }, { 2 } },
        { "i1 << 9", SetupShiftLeft, kTypeI1, kTypeI1, kTypeI4, { 1 }, { 9 }, { 0 } },
        { "i4 << -1", SetupShiftLeft, kTypeI4, kTypeI4, kTypeI4, { 1 }, { -1 }, { -2147483648.0 } },
        { "i8 >> -1", SetupShiftRight, kTypeI8, kTypeI8, kTypeI4, { -8 }, { -1 }, { -1 } },
        { "NaN ==", SetupEqual, kTypeN1, kTypeR4, kTypeR4, { kNaN, 0 }, { kNaN, -0.0 }, { 0, 1 } },
        { "NaN !=", SetupNotEqual, kTypeN1, kTypeR4, kTypeR4, { kNaN }, { kNaN }, { 1 } },
        { "NaN &&", SetupLogicalAnd, kTypeN1, kTypeR4, kTypeR4, { kNaN, -0.0 }, { 1, 1 },
            { 1, 0 } },
        { "n1 > i1", SetupGreater, kTypeN1, kTypeN1, kTypeI1, { 200 }, { -1 }, { 0 } },
        { "i4 < r4", SetupLess, kTypeN1, kTypeI4, kTypeR4, { 1 }, { 1.5 }, { 0 } },
        { "r4 > i4", SetupGreater, kTypeN1, kTypeR4, kTypeI4, { 1.5 }, { 1 }, { 1 } },
        { "r4 == r8 in single", SetupEqual, kTypeN1, kTypeR4, kTypeR8, { 0.1 }, { 0.1 }, { 1 } },
        { "||", SetupLogicalOr, kTypeN1, kTypeI2, kTypeI2, { 0, 0, 3 }, { 0, 2, 0 }, { 0, 1, 1 } },
        { "i1 & complex n2", SetupBitAnd, kTypeComplexI2, kTypeI1, kTypeComplexN2, { 7 }, { 5, 9 },
            { 5, 0 } },
        { "complex n2 | i1", SetupBitOr, kTypeComplexI2, kTypeComplexN2, kTypeI1, { 4, 9 }, { 3 },
            { 7, 9 } },
        { "^", SetupBitXor, kTypeI4, kTypeI4, kTypeI4, { 6 }, { 3 }, { 5 } },
        { "3 > 1+5i", SetupGreater, kTypeComplexN1, kTypeI4, kTypeComplexR4, { 3 }, { 1, 5 },
            { 1, 0 } },
        { "complex shift", SetupShiftLeft, kTypeComplexI4, kTypeComplexI4, kTypeComplexN1, { 1, 1 },
            { 1, 2 }, { 2, 4 } },
        { "complex % real", SetupModulo, kTypeComplexR4, kTypeComplexR4, kTypeR4, { 7, 5 }, { 3 },
            { 1, 2 } },
        // A real first operand with a complex second one writes the imaginary part.
        { "real % complex", SetupModulo, kTypeComplexR4, kTypeR4, kTypeComplexR4, { 7 }, { 3, 2 },
            { 1, 0 } },
        { "atan2 real y, complex x", SetupAtan2, kTypeComplexR4, kTypeR4, kTypeComplexR4, { 1 },
            { 1, -1 }, { float(std::atan2(1.0f, 1.0f)), float(std::atan2(0.0f, -1.0f)) } },
        { "pow real a, complex b", SetupPow, kTypeComplexR4, kTypeR4, kTypeComplexR4, { 2 },
            { 3, 7 }, { 8, 0 } },
        { "atan2", SetupAtan2, kTypeR4, kTypeR4, kTypeR4, { 1 }, { -1 }, { 2.3561945f } },
        { "pow complex", SetupPow, kTypeComplexR4, kTypeComplexR4, kTypeR4, { 0, 1 }, { 2 },
            { -1.0f, -8.742278e-08f } },
    };
    // Mixed real and complex operands differ by operator. A real operand of & or | has imaginary
    // part 0, so 7 & (5+9i) is 5 and 0. A real divisor serves both parts, so 7+5i % 3 is 1 and 2.
    // A real base with a complex exponent is raised part by part, 2^3 = 8 and 0^7 = 0, while a
    // complex base with a real exponent gets a true complex power: i squared is -1 with a small
    // rounding rest in the imaginary part.
    for (const auto& c : cases) {
        auto a = MakeArray(c.at, c.a);
        auto b = MakeArray(c.bt, c.b);
        auto d = binary(c.setup, c.dt, *a, *b);
        ASSERT_TRUE(d) << c.what;
        expectComponents(*d, c.want, c.what);
    }
}

TEST(Elementwise, EmptyKernelSlotsGiveNoOperator)
{
    auto r4 = MakeArray(kTypeR4, { 1 });
    auto i4 = MakeArray(kTypeI4, { 1 });
    // Has been given neither a type nor a buffer, and must be refused as an operand like an
    // unsupported type.
    COstData none;
    EXPECT_FALSE(binary(SetupBitAnd, kTypeR4, *r4, *r4));
    EXPECT_FALSE(binary(SetupShiftLeft, kTypeR4, *r4, *i4));
    EXPECT_FALSE(binary(SetupGreater, kTypeR4, *r4, *r4)); // destination not n1
    EXPECT_FALSE(binary(SetupBitOr, kTypeI4, *i4, none));
    EXPECT_FALSE(unary(SetupBitNot, kTypeR4, *r4));
    EXPECT_FALSE(unary(SetupSin, kTypeR4, none));
    EXPECT_STREQ(kNoOperator, "internal error, no operator");
}

TEST(Elementwise, StepsAndCounts)
{
    auto a = MakeArray(kTypeI4, { 1, 2, 3, 4 });
    auto b = MakeArray(kTypeI4, { 10 });
    auto d = MakeArray(kTypeI4, { 0, 0, 0, 0 });
    // Steps are in bytes: 4 moves by one i4 element.
    BinaryLoop loop = SetupBitOr(*d, *a, *b, 4, 4, 0); // step 0 repeats b
    char* pd = static_cast<char*>(d->GetBuffer());
    char* pa = static_cast<char*>(a->GetBuffer());
    char* pb = static_cast<char*>(b->GetBuffer());
    char* const start = pd;
    // A count of 0 must leave the cursor where it was and write nothing.
    loop(&pd, &pa, &pb, 0);
    EXPECT_EQ(pd, start);
    loop(&pd, &pa, &pb, 2);
    // The results are 1|10 = 11, 2|10 = 10, 3|10 = 11 and 4|10 = 14; the last two come out right
    // only if the first call left all cursors at the third element.
    loop(&pd, &pa, &pb, 2); // continues where the first call stopped
    expectComponents(*d, { 11, 10, 11, 14 }, "steps");
    EXPECT_EQ(pb, static_cast<char*>(b->GetBuffer()));

    // Setups of different operations keep separate states and may be interleaved.
    auto e = MakeArray(kTypeI4, { 0, 0 });
    // Both setups run before either loop, so a state shared between the two operations would be
    // overwritten by the second setup and spoil the first loop.
    BinaryLoop orLoop = SetupBitOr(*e, *a, *b, 4, 4, 0);
    BinaryLoop andLoop = SetupBitAnd(*e, *a, *a, 4, 0, 4);
    char* pe = static_cast<char*>(e->GetBuffer());
    pa = static_cast<char*>(a->GetBuffer()) + 4;
    pb = static_cast<char*>(b->GetBuffer());
    char* pa2 = static_cast<char*>(a->GetBuffer()) + 8;
    orLoop(&pe, &pa, &pb, 1); // 2 | 10
    // The order of the two calls matters: this one also takes over pe, which the first loop left
    // at the second destination element.
    andLoop(&pe, &pa2, &pa, 1); // 3 & 3: the or loop left pa at the third element
    expectComponents(*e, { 10, 3 }, "interleaved");
}

// A repeated operand (step 0) over many blocks of the loop: its value must be the same in
// every block, whichever side it is on, whether it is converted or not, and for complex
// results (both parts).
TEST(Elementwise, RepeatedOperandsHoldOverManyBlocks)
{
    const std::uint64_t n = 1000; // several blocks and a tail
    struct Case {
        const char* what;
        BinarySetup setup;
        ElementType dt, at, bt;
        bool repeatA;
        double one; // the repeated value (real part; a complex one has imaginary part -2)
        // The result's components from the other operand's real and imaginary parts.
        std::function<std::vector<double>(double x, double xi)> f;
    };
    using V = std::vector<double>;
    const Case cases[] = {
        { "i2 % n4 scalar", SetupModulo, kTypeR4, kTypeI2, kTypeN4, false, 7,
            [](double x, double) { return V { std::fmod(x, 7) }; } },
        { "r4 > scalar r4", SetupGreater, kTypeN1, kTypeR4, kTypeR4, false, 500.5,
            [](double x, double) { return V { double(x > 500.5) }; } },
        { "scalar r8 < i4", SetupLess, kTypeN1, kTypeR8, kTypeI4, true, 300,
            [](double x, double) { return V { double(300 < x) }; } },
        { "scalar i1 & i4", SetupBitAnd, kTypeI4, kTypeI1, kTypeI4, true, 5,
            [](double x, double) { return V { double(5 & std::int32_t(x)) }; } },
        { "complex r4 % scalar complex r8", SetupModulo, kTypeComplexR4, kTypeComplexR4,
            kTypeComplexR8, false, 7,
            [](double x, double xi) { return V { std::fmod(x, 7), std::fmod(xi, -2) }; } },
        { "scalar complex i2 == complex r4", SetupEqual, kTypeComplexN1, kTypeComplexI2,
            kTypeComplexR4, true, 9,
            [](double x, double xi) { return V { double(9 == x), double(-2 == xi) }; } },
    };
    for (const Case& c : cases) {
        // Type codes above 9 are complex, so the result then has two components per element.
        const bool cx = c.dt > 9;
        COstData d, many, one;
        d.SetTypeRes(c.dt, n, 1, 1, 1, 1, 1);
        many.SetTypeRes(c.repeatA ? c.bt : c.at, n, 1, 1, 1, 1, 1);
        one.SetTypeRes(c.repeatA ? c.at : c.bt, 1, 1, 1, 1, 1, 1);
        ASSERT_TRUE(d.Allocate() && many.Allocate() && one.Allocate());
        const int mc = TypeComponents[many.GetType()], oc = TypeComponents[one.GetType()];
        // Writes component i of an array, converted to the array's base type. DispatchType turns
        // the runtime type code into a compile-time constant, from which BaseT gives the C++ type
        // to store.
        auto store = [](COstData& a, std::uint64_t i, double v) {
            DispatchType<10>(a.GetBaseType(), [&](auto t) {
                using T = BaseT<decltype(t)::value>;
                StoreAs<T>(static_cast<char*>(a.GetBuffer()) + i * sizeof(T), static_cast<T>(v));
            });
        };
        // Real parts run from -3 to 993 and start again at element 997; imaginary parts run from 0
        // down to -10. Both periods are prime, so the pattern can't fall in step with blocks of a
        // power-of-two length and hide a block that reads the wrong elements.
        for (std::uint64_t i = 0; i < n; ++i)
            for (int p = 0; p < mc; ++p)
                store(many, i * mc + p, p ? -double(i % 11) : double(i % 997) - 3);
        store(one, 0, c.one);
        if (oc == 2)
            store(one, 1, -2);
        const COstData& A = c.repeatA ? one : many;
        const COstData& B = c.repeatA ? many : one;
        // The repeated operand holds a single element, so its step must be 0; any other step would
        // read past its buffer.
        BinaryLoop loop = c.setup(d, A, B, d.GetElementSize(),
            c.repeatA ? 0 : A.GetElementSize(), c.repeatA ? B.GetElementSize() : 0);
        ASSERT_NE(loop, nullptr) << c.what;
        char* pd = static_cast<char*>(d.GetBuffer());
        char* pa = static_cast<char*>(A.GetBuffer());
        char* pb = static_cast<char*>(B.GetBuffer());
        loop(&pd, &pa, &pb, n);
        int wrong = 0;
        // Stops soon after three wrong components, so that a broken kernel doesn't print a message
        // for each of the 1000 elements.
        for (std::uint64_t i = 0; i < n && wrong < 3; ++i) {
            const std::vector<double> want = c.f(double(i % 997) - 3, -double(i % 11));
            for (int p = 0; p < (cx ? 2 : 1); ++p) {
                const double got = ComponentAt(d, i * (cx ? 2 : 1) + p);
                // The expected value is rounded to single precision because the destinations here
                // hold at most r4 components.
                if (got != float(want[p])) {
                    ++wrong;
                    ADD_FAILURE() << c.what << " [" << i << "." << p << "] " << got << " want "
                                  << want[p];
                }
            }
        }
    }
}

// ?: with repeated condition and branches over many blocks, into real and complex results.
TEST(Elementwise, TernaryWithRepeatedOperandsOverManyBlocks)
{
    const std::uint64_t n = 700;
    struct Case {
        const char* what;
        ElementType dt, ct, at, bt;
        bool repeatC, repeatA, repeatB;
    };
    const Case cases[] = {
        { "r4: array ? array : scalar n4", kTypeR4, kTypeR4, kTypeR4, kTypeN4, false, false, true },
        { "r4: array ? scalar i2 : array", kTypeR4, kTypeN1, kTypeI2, kTypeR4, false, true, false },
        { "r8: scalar ? array : array", kTypeR8, kTypeI4, kTypeR8, kTypeI2, true, false, false },
        { "complex r4: array ? scalar complex : array", kTypeComplexR4, kTypeN1, kTypeComplexR8,
            kTypeR4, false, true, false },
    };
    for (const Case& c : cases) {
        const bool cx = c.dt > 9;
        // Builds an operand of n elements, or of one if it is repeated, and asks value for each
        // component by element index i and part p, where p is 1 for an imaginary part.
        auto make = [&](ElementType t, bool repeated, auto value) {
            auto a = std::make_unique<COstData>();
            const std::uint64_t m = repeated ? 1 : n;
            a->SetTypeRes(t, m, 1, 1, 1, 1, 1);
            a->Allocate();
            const int k = TypeComponents[t];
            for (std::uint64_t i = 0; i < m; ++i)
                for (int p = 0; p < k; ++p)
                    DispatchType<10>(t % 10, [&](auto b) {
                        using T = BaseT<decltype(b)::value>;
                        StoreAs<T>(static_cast<char*>(a->GetBuffer()) + (i * k + p) * sizeof(T),
                            static_cast<T>(value(i, p)));
                    });
            return a;
        };
        // True for every third element. A repeated condition has only element 0 and is therefore
        // true, which the expected values below count on.
        auto cond = make(c.ct, c.repeatC, [](std::uint64_t i, int) { return double(i % 3 == 0); });
        // The two branches have different signs or constants, so a value taken from the wrong
        // branch or the wrong element shows up. A repeated complex branch is 40+41i, which tells
        // its two parts apart.
        auto yes = make(c.at, c.repeatA,
            [&](std::uint64_t i, int p) { return c.repeatA ? 40.0 + p : double(i) + 0.5 * p; });
        auto no = make(c.bt, c.repeatB,
            [&](std::uint64_t i, int p) { return c.repeatB ? 9.0 : -double(i) - p; });
        COstData d;
        d.SetTypeRes(c.dt, n, 1, 1, 1, 1, 1);
        ASSERT_NE(d.Allocate(), nullptr);
        const auto step = [&](const COstData& x, bool repeated) {
            return repeated ? std::int64_t(0) : std::int64_t(x.GetElementSize());
        };
        // Argument order is destination, condition, value if true, value if false, and the four
        // byte steps follow in the same order.
        TernaryLoop loop = SetupTernary(d, *cond, *yes, *no, d.GetElementSize(),
            step(*cond, c.repeatC), step(*yes, c.repeatA), step(*no, c.repeatB));
        ASSERT_NE(loop, nullptr) << c.what;
        char* pd = static_cast<char*>(d.GetBuffer());
        char* pc = static_cast<char*>(cond->GetBuffer());
        char* pa = static_cast<char*>(yes->GetBuffer());
        char* pb = static_cast<char*>(no->GetBuffer());
        loop(&pd, &pc, &pa, &pb, n);
        int wrong = 0;
        for (std::uint64_t i = 0; i < n && wrong < 3; ++i) {
            const bool t = c.repeatC ? true : i % 3 == 0;
            for (int p = 0; p < (cx ? 2 : 1); ++p) {
                // Follows the loop's rule by hand: the condition picks the branch for the whole
                // element, and a real branch gives imaginary part 0 in a complex result.
                double want;
                if (t)
                    want = c.repeatA ? 40.0 + p : double(i) + 0.5 * p;
                else if (p == 1 && TypeComponents[c.bt] == 1)
                    want = 0;
                else
                    want = c.repeatB ? 9.0 : -double(i) - p;
                if (c.bt == kTypeI2 && !t)
                    want = double(std::int16_t(-double(i)));
                const double got = ComponentAt(d, i * (cx ? 2 : 1) + p);
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << c.what << " [" << i << "." << p << "] " << got << " want "
                                  << want;
                }
            }
        }
    }
}

// One row of the unary table. As in BinaryCase, the lists hold components and not elements.
struct UnaryCase {
    const char* what;
    UnarySetup setup;
    ElementType dt, at;
    std::initializer_list<double> a;
    std::vector<double> want;
};

TEST(Elementwise, UnaryOperatorsAndBuiltIns)
{
    const UnaryCase cases[] = {
        { "-i1",
            [](const COstData&, const COstData& a, std::int64_t ds, std::int64_t as) {
                // SetupNegate takes no destination, so this wrapper drops it to fit the UnarySetup
                // signature used by the table.
                return SetupNegate(a, ds, as);
            },
            kTypeI1, kTypeI1, { -128, 5 }, { -128, -5 } },
        { "-n1",
            [](const COstData&, const COstData& a, std::int64_t ds, std::int64_t as) {
                return SetupNegate(a, ds, as);
            },
            kTypeI1, kTypeN1, { 1 }, { -1 } },
        { "!", SetupLogicalNot, kTypeN1, kTypeR4, { kNaN, -0.0, 2 }, { 0, 1, 0 } },
        { "~", SetupBitNot, kTypeI2, kTypeI2, { 0 }, { -1 } },
        { "exp i1", SetupExp, kTypeI1, kTypeI1, { 5 }, { -108 } },
        { "sqrt i4", SetupSqrt, kTypeI4, kTypeI4, { 10 }, { 3 } },
        { "sin r8 in single", SetupSin, kTypeR8, kTypeR8, { 1.0 }, { 0.8414709568023682 } },
        { "log2 i4", SetupLog2, kTypeI4, kTypeI4, { 8 }, { 3 } },
        { "log2 r4", SetupLog2, kTypeR4, kTypeR4, { 0.5 }, { -1 } },
        { "j0 rounds i4 first", SetupJ0, kTypeI4, kTypeI4, { 16777217 },
            { std::trunc(::j0(16777216.0)) } },
        { "exp complex", SetupExp, kTypeComplexR4, kTypeComplexR4, { 0, 1 }, { 1, 2.7182817f } },
        { "fabs complex i2", SetupFabs, kTypeComplexI2, kTypeComplexI2, { -3, 4 }, { 3, 4 } },
        { "fabs i1", SetupFabs, kTypeI1, kTypeI1, { -128 }, { -128 } },
        { "conj", SetupConj, kTypeComplexI1, kTypeComplexN1, { 3, 1 }, { 3, -1 } },
        { "log 0", SetupLog, kTypeR4, kTypeR4, { 0, -1 }, { -kInf, kNaN } },
    };
    // Integer results are computed as floating point and then cut and wrapped: exp(5) is 148.4,
    // stored in an i1 as 148 - 256 = -108, and sqrt(10) becomes 3. Negating -128 in an i1 gives
    // -128 again. The i4 value 16777217 has no exact single-precision form and reaches j0 as
    // 16777216. The complex exp and fabs work on each part alone, so fabs of -3+4i is 3+4i and not
    // 5.
    for (const auto& c : cases) {
        auto a = MakeArray(c.at, c.a);
        auto d = unary(c.setup, c.dt, *a);
        ASSERT_TRUE(d) << c.what;
        expectComponents(*d, c.want, c.what);
    }
}

TEST(Elementwise, MathErrorsAreCountedByKind)
{
    // The counters are shared by all loops and not tied to an array, so errors raised by earlier
    // calls have to be cleared first.
    ResetMathErrors();
    // Each value causes one error: log(0) is the singularity, log(-1) the domain error, and
    // exp(100), about 2.7e43, exceeds the single-precision maximum of about 3.4e38.
    auto a = MakeArray(kTypeR4, { 0, -1, 100 });
    unary(SetupLog, kTypeR4, *a);
    unary(SetupExp, kTypeR4, *a);
    const MathErrorCounts c = GetMathErrors();
    EXPECT_EQ(c.domain, 1);
    EXPECT_EQ(c.singularity, 1);
    EXPECT_EQ(c.overflow, 1);
    EXPECT_EQ(c.totalLoss, 0);
    EXPECT_EQ(c.partialLoss, 0);
    ResetMathErrors();
    EXPECT_EQ(GetMathErrors().domain, 0);
}

TEST(Elementwise, ClipThreshTernaryAndFinite)
{
    auto data = MakeArray(kTypeR4, { -1, 0.5, 2, kNaN });
    // The upper bound is an i2 while the data is r4, so the setup has to convert its constants.
    auto lo = MakeArray(kTypeR4, { 0 }), hi = MakeArray(kTypeI2, { 1 });
    auto out = MakeArray(kTypeR4, { 0, 0, 0, 0 });
    UnaryLoop clip = SetupClip(*out, 4, *lo, *hi);
    char* pd = static_cast<char*>(out->GetBuffer());
    char* ps = static_cast<char*>(data->GetBuffer());
    // NaN passes through, since neither bound applies to it.
    clip(&pd, &ps, 4);
    expectComponents(*out, { 0, 0.5, 1, kNaN }, "clip");
    auto value = MakeArray(kTypeR4, { -5 });
    // Values outside 0 to 1 are replaced by the constant -5, where clip would move them to the
    // nearer bound.
    UnaryLoop thresh = SetupThresh(*data, 4, *lo, *hi, *value);
    pd = static_cast<char*>(out->GetBuffer());
    ps = static_cast<char*>(data->GetBuffer());
    // Only three elements are processed, so the NaN in the fourth is not part of this check.
    thresh(&pd, &ps, 3);
    expectComponents(*out, { -5, 0.5, -5 }, "thresh");

    // A constant without elements (typed, no buffer) gives no setup, whichever bound it is.
    COstData empty;
    empty.SetTypeRes(kTypeR4, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(SetupClip(*out, 4, empty, *hi), nullptr);
    EXPECT_EQ(SetupClip(*out, 4, *lo, empty), nullptr);
    EXPECT_EQ(SetupThresh(*data, 4, empty, *hi, *value), nullptr);
    EXPECT_EQ(SetupThresh(*data, 4, *lo, *hi, empty), nullptr);

    // Only the real part of a complex condition decides: 0+1i counts as false and takes 1+2i from
    // y, while 2+0i takes 8 from x.
    auto cond = MakeArray(kTypeComplexR4, { 0, 1, 2, 0 });
    auto x = MakeArray(kTypeR4, { 7, 8 });
    auto y = MakeArray(kTypeComplexI2, { 1, 2, 3, 4 });
    // Filled with 9 so that the imaginary part of the real branch must really be written as 0.
    auto d = MakeArray(kTypeComplexR4, { 9, 9, 9, 9 });
    TernaryLoop t = SetupTernary(*d, *cond, *x, *y, 8, 8, 4, 4);
    pd = static_cast<char*>(d->GetBuffer());
    char* pc = static_cast<char*>(cond->GetBuffer());
    char* pa = static_cast<char*>(x->GetBuffer());
    char* pb = static_cast<char*>(y->GetBuffer());
    t(&pd, &pc, &pa, &pb, 2);
    expectComponents(*d, { 1, 2, 8, 0 }, "ternary");

    // One infinite component is enough to make a complex array not finite. An integer array has no
    // such values and gives 1.
    auto cf = MakeArray(kTypeComplexR4, { 1, kInf });
    EXPECT_EQ(SetupFinite(*cf)(cf->GetBuffer()), 0);
    auto i2 = MakeArray(kTypeI2, { 5 });
    EXPECT_EQ(SetupFinite(*i2)(i2->GetBuffer()), 1);
}

// Reduction loops ---------------------------------------------------------------------------

double runMax(std::initializer_list<double> v, bool max)
{
    auto a = MakeArray(kTypeR4, v);
    // The first element seeds the accumulator, so the source cursor starts at the second one and
    // the count is one less. The destination step of 0 keeps the loop writing to this one float.
    // The list must not be empty.
    float acc = float(*v.begin());
    UnaryLoop loop = max ? SetupMax(*a, 0, 4) : SetupMin(*a, 0, 4);
    char* pd = reinterpret_cast<char*>(&acc);
    char* ps = static_cast<char*>(a->GetBuffer()) + 4;
    loop(&pd, &ps, v.size() - 1);
    return acc;
}

TEST(Elementwise, RunningExtremesAndIndices)
{
    // The fold keeps the old value only if it compares greater. With 1, NaN, 2 the NaN replaces 1
    // and is then replaced by 2; a NaN in last place has nothing after it and stays.
    EXPECT_EQ(runMax({ 1, kNaN, 2 }, true), 2);
    EXPECT_TRUE(std::isnan(runMax({ 1, 2, kNaN }, true)));
    EXPECT_EQ(runMax({ 3, 1, 2 }, false), 1);
    // Long runs take the lane-wise path; it must agree with the ordered fold.
    std::vector<float> v(1000);
    // Gives whole numbers from -50 to 50, with all 101 of them present on both sides of element
    // 500.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float((i * 37) % 101) - 50;
    for (float nan : { 0.0f, float(kNaN) }) {
        v[500] = nan;
        // Both folds start below the smallest value, so the result comes from the data.
        float acc = -1000, ref = -1000;
        for (float x : v)
            ref = ref > x ? ref : x;
        // Supplies only the type to the setup. The data is reached through the cursor, which
        // points into v.
        COstData a;
        a.SetTypeRes(kTypeR4, 1000, 1, 1, 1, 1, 1);
        UnaryLoop loop = SetupMax(a, 0, 4);
        char* pd = reinterpret_cast<char*>(&acc);
        char* ps = reinterpret_cast<char*>(v.data());
        loop(&pd, &ps, v.size());
        EXPECT_EQ(acc, ref);
    }
    struct IndexCase {
        bool max;
        ElementType t;
        std::initializer_list<double> v;
        // Number of elements searched for each output; the array may hold several such runs in a
        // row.
        std::uint64_t n;
        std::vector<std::uint32_t> want;
    };
    // On a tie the first index wins, and a leading NaN keeps index 0 because 5 > NaN is false.
    // Complex input gives one index per part: real parts 1, 5, 3 give 1 and imaginary parts 9, 2,
    // 4 give 0. Indices count from the start of each run, so { 1, 5, 9, 2 } in runs of two gives 1
    // and 0.
    const IndexCase cases[] = {
        { true, kTypeR4, { 3, 7, 7, 1 }, 4, { 1 } },
        { false, kTypeR4, { 5, 2, 2 }, 3, { 1 } },
        { true, kTypeR4, { kNaN, 5 }, 2, { 0 } },
        { true, kTypeComplexR4, { 1, 9, 5, 2, 3, 4 }, 3, { 1, 0 } },
        { true, kTypeI2, { 1, 5, 9, 2 }, 2, { 1, 0 } },
    };
    for (const auto& c : cases) {
        auto a = MakeArray(c.t, c.v);
        // The filler 99 is no valid index here, so an output that is never written fails the
        // comparison.
        std::vector<std::uint32_t> idx(c.want.size(), 99);
        const std::int64_t e = a->GetElementSize();
        IndexLoop loop = c.max ? SetupMaxIndex(*a, c.n, e) : SetupMinIndex(*a, c.n, e);
        char* pi = reinterpret_cast<char*>(idx.data());
        char* ps = static_cast<char*>(a->GetBuffer());
        // GetCount counts elements and not components, so three complex values searched as one run
        // give one output.
        const std::uint64_t outputs = a->GetCount() / c.n;
        loop(&pi, &ps, outputs);
        EXPECT_EQ(idx, c.want);
        EXPECT_EQ(ps, static_cast<char*>(a->GetBuffer()) + a->GetBytes());
    }
}

TEST(Elementwise, MipAccumulateSsdCross)
{
    struct MipCase {
        ElementType t;
        std::initializer_list<double> v;
        double want;
    };
    // The magnitude of the i1 value -128 is 128 because the result is a float and doesn't wrap.
    // For complex i4 the square of 50000 is 2500000000, above the 32-bit maximum of 2147483647,
    // and NaN is the result expected for it.
    const MipCase mips[] = {
        { kTypeI1, { -128 }, 128 },
        { kTypeComplexI2, { 3, 4 }, 5 },
        { kTypeComplexI4, { 50000, 0 }, kNaN },
    };
    for (const auto& c : mips) {
        auto a = MakeArray(c.t, c.v);
        float acc = 0;
        UnaryLoop loop = SetupMip(*a, 4, a->GetElementSize());
        char* pd = reinterpret_cast<char*>(&acc);
        char* ps = static_cast<char*>(a->GetBuffer());
        loop(&pd, &ps, 1);
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(acc));
        else
            EXPECT_EQ(acc, c.want);
    }
    auto sum = MakeArray(kTypeR8, { 0.5 });
    auto src = MakeArray(kTypeI2, { 2, 3 });
    // A destination step of 0 adds all elements into one sum: 0.5 + 2 + 3 = 5.5.
    UnaryLoop acc = SetupAccumulate(*sum, *src, 0, 2);
    char* pd = static_cast<char*>(sum->GetBuffer());
    char* ps = static_cast<char*>(src->GetBuffer());
    acc(&pd, &ps, 2);
    EXPECT_EQ(ComponentAt(*sum, 0), 5.5);

    // The 9s must be gone afterwards: SsdSum overwrites its result and does not add to it.
    auto r = MakeArray(kTypeComplexR4, { 9, 9 });
    auto a = MakeArray(kTypeComplexR4, { 3, 2 }), b = MakeArray(kTypeComplexR4, { 1, 0 });
    // Has to come before SsdSum, which receives only pointers and a count and so depends on the
    // types and steps set here.
    SetupSsd(*r, *a, *b, 8, 8);
    SsdSum(
        r->GetBuffer(), static_cast<char*>(a->GetBuffer()), static_cast<char*>(b->GetBuffer()), 1);
    expectComponents(*r, { 4, 4 }, "cssd"); // i and q squared each on its own, not 8i

    // The unit vectors x and y have the cross product 0, 0, 1. Using r4 and i2 also checks that
    // each operand is read with its own type and step.
    auto x = MakeArray(kTypeR4, { 1, 0, 0 }), y = MakeArray(kTypeI2, { 0, 1, 0 });
    auto z = MakeArray(kTypeR4, { 9, 9, 9 });
    CrossRoutine cross = SetupCross(*z, *x, *y, 4, 4, 2);
    cross(static_cast<char*>(z->GetBuffer()), static_cast<char*>(x->GetBuffer()),
        static_cast<char*>(y->GetBuffer()));
    expectComponents(*z, { 0, 0, 1 }, "cross");
}

TEST(Elementwise, UnwrapCopyZeroAndSortOrder)
{
    struct Case {
        ElementType t;
        std::initializer_list<double> v;
        std::vector<double> want;
    };
    // A jump of more than pi is reduced by a full turn: from 3 to -3 it is -6, so -3 becomes -3 +
    // 6.2831855 = 3.2831855. The next 3 is close to that corrected value and stays 3, which shows
    // that the comparison runs against the previous output.
    const Case cases[] = {
        { kTypeR4, { 3, -3, 3 }, { 3, 3.2831855f, 3 } },
        { kTypeR4, { 0, 4, 0 }, { 0, -2.2831855f, 0 } },
        { kTypeI2, { 3, -3 }, { 3, 3.2831855f } },
    };
    for (const auto& c : cases) {
        auto a = MakeArray(c.t, c.v);
        auto d = MakeArray(kTypeR4, { 0, 0, 0 });
        // The first loop handles only the first element, which has no predecessor. The second
        // continues with the same cursors; its setup gets just the destination, so the one for the
        // start, which knows the source, comes first.
        UnaryLoop start = SetupUnwrap1dStart(*d, *a, 4, a->GetElementSize());
        UnaryLoop rest = SetupUnwrap1d(*d);
        char* pd = static_cast<char*>(d->GetBuffer());
        char* ps = static_cast<char*>(a->GetBuffer());
        start(&pd, &ps, 1);
        rest(&pd, &ps, a->GetCount() - 1);
        expectComponents(*d, c.want, "unwrap");
    }
    auto s = MakeArray(kTypeComplexI2, { 1, 2, 3, 4 });
    auto d = MakeArray(kTypeComplexI2, { 0, 0, 0, 0 });
    UnaryLoop copy = SetupCopy(*d, 4, 4);
    char* pd = static_cast<char*>(d->GetBuffer());
    char* ps = static_cast<char*>(s->GetBuffer());
    copy(&pd, &ps, 2);
    expectComponents(*d, { 1, 2, 3, 4 }, "copy");
    // The step of 4 bytes is one complex i2 element, so clearing a single element zeroes both of
    // its parts and leaves 3 and 4 alone.
    FillLoop zero = SetupZeroFill(*d, 4);
    pd = static_cast<char*>(d->GetBuffer());
    zero(&pd, 1);
    expectComponents(*d, { 0, 0, 3, 4 }, "zero");

    // A strict weak order usable by library sorts, NaN last.
    CompareRoutine cmp = CompareFunctionFor(kTypeR4);
    float two = 2, one = 1, nan = float(kNaN);
    EXPECT_EQ(cmp(&one, &two), -1);
    EXPECT_EQ(cmp(&two, &one), 1);
    EXPECT_EQ(cmp(&two, &two), 0);
    // NaN ranks above numbers and equal to another NaN. If it compared as neither less nor greater
    // than each number, the order would not be a strict weak one and std::sort would have
    // undefined behaviour.
    EXPECT_EQ(cmp(&nan, &one), 1);
    EXPECT_EQ(cmp(&nan, &nan), 0);
    std::vector<float> v = { 3, nan, -1, nan, 2, 0 };
    std::sort(v.begin(), v.end(), [&](float a, float b) { return cmp(&a, &b) < 0; });
    // The sorted order is -1, 0, 2, 3, NaN, NaN.
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[3], 3);
    EXPECT_TRUE(std::isnan(v[4]) && std::isnan(v[5]));
    CompareRoutine un = CompareFunctionFor(kTypeN4);
    // Read as a signed 32-bit value, 4000000000 would be -294967296 and sort before 1, so this
    // shows that n4 is compared unsigned.
    std::uint32_t big = 4000000000u, small = 1;
    EXPECT_EQ(un(&small, &big), -1);
}

// Single-precision functions against NumPy's float32 results, Bessel functions against SciPy.
TEST(Elementwise, MathFunctionsMatchNumPyAndSciPy)
{
    // Each output line holds a name, the inputs and the expected results. Floats travel as hex of
    // their raw bytes, so no digits are lost in text. The ranges keep log, y0 and y1 away from 0
    // and asin and acos inside -1 to 1. The Bessel functions are evaluated in double and then
    // rounded to single.
    const char* script = R"(
import numpy as np, scipy.special as sp
x = np.linspace(-3.0, 3.0, 61).astype(np.float32)
p = np.linspace(0.05, 20.0, 64).astype(np.float32)
q = np.linspace(-0.95, 0.95, 39).astype(np.float32)
with np.errstate(all='ignore'):
  for name, arg, f in [('sin', x, np.sin), ('cos', x, np.cos), ('tan', q, np.tan), ('exp', x, np.exp),
      ('log', p, np.log), ('log10', p, np.log10), ('sqrt', p, np.sqrt), ('asin', q, np.arcsin),
      ('acos', q, np.arccos), ('atan', x, np.arctan), ('sinh', x, np.sinh), ('cosh', x, np.cosh),
      ('tanh', x, np.tanh), ('j0', p, lambda v: sp.j0(v.astype(np.float64)).astype(np.float32)),
      ('j1', p, lambda v: sp.j1(v.astype(np.float64)).astype(np.float32)),
      ('y0', p, lambda v: sp.y0(v.astype(np.float64)).astype(np.float32)),
      ('y1', p, lambda v: sp.y1(v.astype(np.float64)).astype(np.float32))]:
    print(name, arg.tobytes().hex(), f(arg).astype(np.float32).tobytes().hex())
)";
    auto r = runPython(script);
    // Without a working Python, NumPy and SciPy the test fails here and is not skipped; the
    // message shows the script's error output.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::pair<const char*, UnarySetup> setups[] = { { "sin", SetupSin }, { "cos", SetupCos },
        { "tan", SetupTan }, { "exp", SetupExp }, { "log", SetupLog }, { "log10", SetupLog10 },
        { "sqrt", SetupSqrt }, { "asin", SetupAsin }, { "acos", SetupAcos }, { "atan", SetupAtan },
        { "sinh", SetupSinh }, { "cosh", SetupCosh }, { "tanh", SetupTanh }, { "j0", SetupJ0 },
        { "j1", SetupJ1 }, { "y0", SetupY0 }, { "y1", SetupY1 } };
    std::istringstream in(r.out);
    std::string name, arg, want;
    int functions = 0;
    while (in >> name >> arg >> want) {
        // Stays null if the script prints a name that the list above lacks, and the assertion then
        // reports that name.
        UnarySetup setup = nullptr;
        for (const auto& s : setups)
            if (name == s.first)
                setup = s.second;
        ASSERT_NE(setup, nullptr) << name;
        ++functions;
        auto ab = FromHex(arg), wb = FromHex(want);
        const std::size_t n = ab.size() / 4;
        COstData a, d;
        a.SetTypeResBuffer(kTypeR4, n, 1, 1, 1, 1, 1, ab.data());
        std::vector<float> out(n);
        d.SetTypeResBuffer(kTypeR4, n, 1, 1, 1, 1, 1, out.data());
        UnaryLoop loop = setup(d, a, 4, 4);
        char* pd = reinterpret_cast<char*>(out.data());
        char* ps = reinterpret_cast<char*>(ab.data());
        loop(&pd, &ps, n);
        for (std::size_t i = 0; i < n; ++i) {
            float w;
            // Copies the bytes because wb is a byte buffer, and reading it through a float pointer
            // would break the aliasing rules.
            std::memcpy(&w, &wb[i * 4], 4);
            // The distance from the expected magnitude to the next larger float. Around 1.0 it is
            // about 1.19e-7, so the check below allows an error of about 2.4e-7; for an expected 0
            // it is the smallest denormal, which leaves almost no room.
            const float ulp = std::nextafter(std::fabs(w), std::numeric_limits<float>::infinity())
                - std::fabs(w);
            EXPECT_LE(std::fabs(out[i] - w), 2 * ulp) << name << " at element " << i;
        }
    }
    // Guards against a script that prints too little: with empty output the loop would check
    // nothing and the test would pass.
    EXPECT_EQ(functions, 17);
}

} // namespace
