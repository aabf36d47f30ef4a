// Cross and dot products along each axis: worked vectors, broadcasting, types and failures,
// and every axis and floating type against numpy.cross and sum(a * b, axis).

#include "arrayops/filters/cross_dot.h"
#include "frame_test_util.h"
#include "matrix_oracle.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

using namespace qv::test;

namespace {

using Worker = void (*)(COstData&, const COstData&, const COstData&);

// One entry per axis. The axis number is an index into a Shape, so it serves both Along and the
// NumPy script, which turns it round as 5 - a.
struct AxisCase {
    const char* name;
    int axis;
    Worker cross;
    Worker dot;
};
// The first argument is pasted into the worker names and the second becomes the text, so (X, x, 0)
// expands to { "x", 0, &CrossX, &DotX }.
#define QV_AXIS_CASE(Ax, ax, k) { #ax, k, &Cross##Ax, &Dot##Ax },
const AxisCase kAxes[] = { QV_EACH_AXIS(QV_AXIS_CASE) };
#undef QV_AXIS_CASE

// Runs the worker into a fresh destination and returns the text it throws, or an empty string if
// it returns normally. Only a const char* is caught, so an exception of another type escapes and
// fails the test.
std::string Thrown(Worker worker, const COstData& a, const COstData& b)
{
    COstData d;
    try {
        worker(d, a, b);
    } catch (const char* text) {
        // A refused call must leave the new destination without a buffer.
        EXPECT_EQ(d.GetBuffer(), nullptr);
        return text;
    }
    return "";
}

// base is taken by value, so the caller's shape is not changed. Along(3, 3) gives { 1, 1, 1, 3, 1,
// 1 }, one vector of three components along t.
Shape Along(int axis, std::uint64_t n, Shape base = { 1, 1, 1, 1, 1, 1 })
{
    base[std::size_t(axis)] = n;
    return base;
}

} // namespace

TEST(Cross, UnitVectorsAndOperandOrder)
{
    COstData a, b, ab, ba;
    Fill(a, qv::kTypeR4, Along(3, 3), { 1, 0, 0 });
    Fill(b, qv::kTypeR4, Along(3, 3), { 0, 1, 0 });
    CrossT(ab, a, b);
    EXPECT_EQ(Values(ab), (std::vector<double> { 0, 0, 1 }));
    // Swapping the operands must flip the sign: x cross y is +z, y cross x is -z.
    CrossT(ba, b, a);
    EXPECT_EQ(Values(ba), (std::vector<double> { 0, 0, -1 }));
}

TEST(Cross, SingleVectorCrossesEveryLineOfAField)
{
    COstData field, v, d;
    // The first axis varies fastest, so these are the four vectors (1,0,0), (0,1,0), (0,0,1) and
    // (1,1,1). With (0,0,2) the last gives (1*2 - 1*0, 1*0 - 1*2, 0) = (2, -2, 0), and the third,
    // being parallel, gives zero.
    Fill(field, qv::kTypeI2, { 3, 4, 1, 1, 1, 1 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1 });
    Fill(v, qv::kTypeI2, { 3, 1, 1, 1, 1, 1 }, { 0, 0, 2 });
    CrossX(d, field, v);
    // Two integer operands still give a floating result.
    EXPECT_EQ(d.GetType(), qv::kTypeR4);
    EXPECT_EQ(ShapeOf(d), (Shape { 3, 4, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 0, -2, 0, 2, 0, 0, 0, 0, 0, 2, -2, 0 }));
}

TEST(Cross, SizesAndTypesAreChecked)
{
    COstData a, b, untyped;
    Fill(a, qv::kTypeR4, Along(2, 3));
    Fill(b, qv::kTypeR4, Along(2, 2));
    // The short operand is tried on either side, so the length test has to cover both a and b.
    EXPECT_EQ(Thrown(&CrossZ, a, b), "z dimension must be 3");
    EXPECT_EQ(Thrown(&CrossZ, b, a), "z dimension must be 3");
    // SetRes gives sizes but no type. The z size is a valid 3, so only the missing type can cause
    // the refusal.
    untyped.SetRes(1, 1, 3, 1, 1, 1);
    EXPECT_EQ(Thrown(&CrossZ, a, untyped), "invalid data type");
}

TEST(Dot, IntegerVectorsGiveASingleR4)
{
    COstData a, b, d;
    Fill(a, qv::kTypeI4, Along(0, 3), { 1, 2, 3 });
    // The operand types differ on purpose. 1*4 + 2*5 + 3*6 = 32, and the summed axis stays with
    // length 1.
    Fill(b, qv::kTypeN1, Along(0, 3), { 4, 5, 6 });
    DotX(d, a, b);
    EXPECT_EQ(d.GetType(), qv::kTypeR4);
    EXPECT_EQ(ShapeOf(d), (Shape { 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 32 }));
}

TEST(Dot, ComplexOperandsAreNotConjugated)
{
    COstData a, d;
    // The single element is i, listed as real then imaginary part. i * i = -1, whereas a
    // conjugating product would give +1.
    Fill(a, qv::kTypeComplexR4, Along(1, 1), { 0, 1 });
    DotY(d, a, a);
    EXPECT_EQ(Values(d), (std::vector<double> { -1, 0 }));
}

TEST(Dot, FieldProjectedOnOneVector)
{
    COstData field, v, d;
    // One step along t is 2 * 2 = 4 elements, so element k of the plane holds k, k + 4 and k + 8.
    // Weighted by (1, 0, -1) this is k - (k + 8) = -8 everywhere.
    Fill(field, qv::kTypeR4, { 2, 2, 1, 3, 1, 1 }, Iota(12));
    Fill(v, qv::kTypeR4, Along(3, 3), { 1, 0, -1 });
    DotT(d, field, v);
    EXPECT_EQ(ShapeOf(d), (Shape { 2, 2, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { -8, -8, -8, -8 }));
}

TEST(Dot, SizesAndTypesAreChecked)
{
    COstData a, b, untyped;
    // Unlike the cross product, the dot product accepts lengths other than 3, but both operands
    // must agree along the axis.
    Fill(a, qv::kTypeR4, Along(3, 4));
    Fill(b, qv::kTypeR4, Along(3, 5));
    EXPECT_EQ(Thrown(&DotT, a, b), "t resolution must match");
    untyped.SetRes(1, 1, 1, 4, 1, 1);
    EXPECT_EQ(Thrown(&DotT, a, untyped), "invalid data type");
}

TEST(CrossDotOracle, EveryAxisAndFloatingType)
{
    // NumPy lists the axes in reverse, v first and x last, hence axis=5 - a. Operands are widened
    // to double precision first, so the reference carries less rounding error than the r4 results,
    // and keepdims keeps the summed axis as length 1.
    const char* python = R"(
def compute(op, a, b, ins):
    x, y = [v.astype(np.complex128 if np.iscomplexobj(v) else np.float64) for v in ins]
    if op == 'cross':
        return np.cross(x, y, axis=5 - a)
    return np.sum(x * y, axis=5 - a, keepdims=True)
)";
    const struct {
        ElementType type;
        double tolerance;
    } types[] = { { qv::kTypeR4, 1e-5 }, { qv::kTypeR8, 1e-12 }, { qv::kTypeComplexR4, 1e-5 },
        { qv::kTypeComplexR8, 1e-12 } };
    std::mt19937 rng(31);
    // A deque keeps references to its elements valid while emplace_back adds more. The cases and
    // ours hold such addresses, which a growing vector would invalidate.
    std::deque<COstData> arrays;
    std::vector<OracleCase> cases;
    std::vector<const COstData*> ours;
    std::vector<std::string> names;
    std::vector<double> tolerances;
    for (const AxisCase& ax : kAxes)
        for (const auto& t : types)
            for (const char* op : { "cross", "dot" }) {
                // a repeats along the next axis up, b along the one after: both broadcast.
                const int p = (ax.axis + 1) % 6, q = (ax.axis + 2) % 6;
                // The cross product needs length 3. The dot product uses 4, which differs from the
                // broadcast lengths 2 and 3.
                const std::uint64_t n = op[0] == 'c' ? 3 : 4;
                Shape sa = Along(ax.axis, n), sb = Along(ax.axis, n);
                sa[std::size_t(p)] = 2;
                sb[std::size_t(q)] = 3;
                COstData& a = arrays.emplace_back();
                COstData& b = arrays.emplace_back();
                COstData& d = arrays.emplace_back();
                FillRandom(a, t.type, sa, rng);
                FillRandom(b, t.type, sb, rng);
                (op[0] == 'c' ? ax.cross : ax.dot)(d, a, b);
                // The worker has to run before this line, because the type it gave to d is
                // recorded here.
                cases.push_back({ op, ax.axis, 0, { &a, &b }, d.GetType() });
                ours.push_back(&d);
                names.push_back(std::string(op) + " " + ax.name + " " + TypeNames[t.type]);
                tolerances.push_back(t.tolerance);
            }
    const std::vector<OracleResult> ref = RunOracle(python, cases);
    // The vectors are matched by position, so a result count that differs must stop the test
    // before any indexing.
    ASSERT_EQ(ref.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        ExpectClose(*ours[i], ref[i], tolerances[i], names[i]);
}
