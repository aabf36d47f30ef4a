// Matrix product, inverse and division of every axis pair and the four floating types against
// NumPy: with P the plane of rows along b and columns along a, d0 *ab d1 = P0 @ P1,
// minv = pinv(P).conj().T and d0 /ab d1 = minv(P1) @ P0, the other axes broadcast.

#include "arrayops/frame/worker_frame.h"
#include "arrayops/matrix/matrix_inverse.h"
#include "arrayops/matrix/matrix_product.h"
#include "matrix_oracle.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

using namespace qv::test;

namespace {

using Binary = void (*)(COstData&, const COstData&, const COstData&);
using Unary = void (*)(COstData&, const COstData&);

struct PairCase {
    const char* name;
    int a, b;
    Binary mul;
    Unary inv;
    Binary div;
};

#define QV_PAIR_CASE(Pr, pr, a, b)                                                                 \
    { #pr, a, b, &MatrixMul##Pr, &MatrixInverse##Pr, &MatrixDiv##Pr },
const PairCase kPairs[] = { QV_EACH_PAIR(QV_PAIR_CASE) };
#undef QV_PAIR_CASE

struct TypeCase {
    ElementType type;
    double tolerance;
};
const TypeCase kTypes[] = { { qv::kTypeR4, 1e-4 }, { qv::kTypeR8, 1e-10 },
    { qv::kTypeComplexR4, 1e-4 }, { qv::kTypeComplexR8, 1e-10 } };

const char* const kPython = R"(
def mat(x, a, b):
    return np.moveaxis(x, [5 - b, 5 - a], [-2, -1])
def unmat(m, a, b):
    return np.moveaxis(m, [-2, -1], [5 - b, 5 - a])
def minv(m):
    return np.linalg.pinv(m).conj().swapaxes(-1, -2)
def compute(op, a, b, ins):
    m = [mat(x.astype(np.complex128 if np.iscomplexobj(x) else np.float64), a, b) for x in ins]
    if op == 'mul':
        r = m[0] @ m[1]
    elif op == 'inv':
        r = minv(m[0])
    else:
        r = minv(m[1]) @ m[0]
    return unmat(r, a, b)
)";

// Sizes: na along a, nb along b; the first other axis 2 when first is set (else 1), the
// second other axis 2 when second is set, so each operand repeats along one axis.
Shape PlaneShape(int a, int b, std::uint64_t na, std::uint64_t nb, bool first, bool second)
{
    Shape s { 1, 1, 1, 1, 1, 1 };
    s[std::size_t(a)] = na;
    s[std::size_t(b)] = nb;
    int o = 0;
    for (int k = 0; k < 6; ++k)
        if (k != a && k != b) {
            if ((o == 0 && first) || (o == 1 && second))
                s[std::size_t(k)] = 2;
            ++o;
        }
    return s;
}

// One batch per operation: the cases, our results, then one NumPy run for all of them.
struct Batch {
    std::deque<COstData> arrays; // inputs and results (stable addresses)
    std::vector<OracleCase> cases;
    std::vector<const COstData*> ours;
    std::vector<std::string> names;
    std::vector<double> tolerances;

    void Check()
    {
        const std::vector<OracleResult> ref = RunOracle(kPython, cases);
        ASSERT_EQ(ref.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i)
            ExpectClose(*ours[i], ref[i], tolerances[i], names[i]);
    }
};

} // namespace

TEST(MatrixOracle, ProductOfEveryPairAndType)
{
    std::mt19937 rng(11);
    Batch batch;
    for (const PairCase& p : kPairs)
        for (const TypeCase& t : kTypes) {
            COstData& d0 = batch.arrays.emplace_back();
            COstData& d1 = batch.arrays.emplace_back();
            COstData& r = batch.arrays.emplace_back();
            FillRandom(d0, t.type, PlaneShape(p.a, p.b, 3, 2, true, false), rng);
            FillRandom(d1, t.type, PlaneShape(p.a, p.b, 4, 3, false, true), rng);
            p.mul(r, d0, d1);
            EXPECT_EQ(eval_err_function, std::string("*") + p.name);
            batch.cases.push_back({ "mul", p.a, p.b, { &d0, &d1 }, r.GetType() });
            batch.ours.push_back(&r);
            batch.names.push_back(std::string("*") + p.name + " " + TypeNames[t.type]);
            batch.tolerances.push_back(t.tolerance);
        }
    batch.Check();
}

TEST(MatrixOracle, InverseOfEveryPairAndType)
{
    std::mt19937 rng(12);
    Batch batch;
    for (const PairCase& p : kPairs)
        for (const TypeCase& t : kTypes) {
            COstData& s = batch.arrays.emplace_back();
            COstData& r = batch.arrays.emplace_back();
            FillRandom(s, t.type, PlaneShape(p.a, p.b, 3, 3, true, true), rng, p.a, p.b, 3.0);
            p.inv(r, s);
            batch.cases.push_back({ "inv", p.a, p.b, { &s }, r.GetType() });
            batch.ours.push_back(&r);
            batch.names.push_back(std::string("minv ") + p.name + " " + TypeNames[t.type]);
            batch.tolerances.push_back(t.tolerance);
        }
    batch.Check();
}

TEST(MatrixOracle, DivisionOfEveryPairAndType)
{
    std::mt19937 rng(13);
    Batch batch;
    for (const PairCase& p : kPairs)
        for (const TypeCase& t : kTypes) {
            COstData& d0 = batch.arrays.emplace_back();
            COstData& d1 = batch.arrays.emplace_back();
            COstData& r = batch.arrays.emplace_back();
            FillRandom(d0, t.type, PlaneShape(p.a, p.b, 2, 3, true, false), rng);
            FillRandom(d1, t.type, PlaneShape(p.a, p.b, 3, 3, false, true), rng, p.a, p.b, 3.0);
            p.div(r, d0, d1);
            EXPECT_EQ(eval_err_function, std::string("/") + p.name);
            batch.cases.push_back({ "div", p.a, p.b, { &d0, &d1 }, r.GetType() });
            batch.ours.push_back(&r);
            batch.names.push_back(std::string("/") + p.name + " " + TypeNames[t.type]);
            batch.tolerances.push_back(t.tolerance);
        }
    batch.Check();
}
