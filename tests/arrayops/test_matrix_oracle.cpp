// Matrix product, inverse and division of every axis pair and the four floating types against
// NumPy: with P the plane of rows along b and columns along a, d0 *ab d1 = P0 @ P1,
// minv = pinv(P) and d0 /ab d1 = lstsq(P1, P0), the other axes broadcast. Then the division
// and the inverse undo the product: d1 *ab (d0 /ab d1) = d0 and minv(ab, d1) *ab d1 = I.

#include "arrayops/frame/worker_frame.h"
#include "arrayops/matrix/matrix_inverse.h"
#include "arrayops/matrix/matrix_product.h"
#include "matrix_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <iterator>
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
def lstsq(b, a):
    batch = np.broadcast_shapes(b.shape[:-2], a.shape[:-2])
    b = np.broadcast_to(b, batch + b.shape[-2:])
    a = np.broadcast_to(a, batch + a.shape[-2:])
    x = np.empty(batch + (b.shape[-1], a.shape[-1]), np.result_type(a, b))
    for i in np.ndindex(*batch):
        x[i] = np.linalg.lstsq(b[i], a[i], rcond=None)[0]
    return x
def compute(op, a, b, ins):
    m = [mat(x.astype(np.complex128 if np.iscomplexobj(x) else np.float64), a, b) for x in ins]
    if op == 'mul':
        r = m[0] @ m[1]
    elif op == 'inv':
        r = np.linalg.pinv(m[0])
    else:
        r = lstsq(m[1], m[0])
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

// The element of x at the indices idx, each taken modulo x's size (complex as re, im).
std::complex<double> ElementWrapped(
    const COstData& x, const std::vector<double>& values, const std::uint64_t idx[6])
{
    std::uint64_t offset = 0, stride = 1;
    for (int k = 0; k < 6; ++k) {
        offset += (idx[k] % x.GetRes(k)) * stride;
        stride *= x.GetRes(k);
    }
    if (x.GetType() > 9)
        return { values[2 * offset], values[2 * offset + 1] };
    return { values[offset], 0.0 };
}

// Planes of rank r below their order n (rows along b, columns along a): P = B C with B n x r
// and C r x n of small integers (complex: integer parts), exact in every type, so the last
// singular values of the decomposition are rounding noise. Each plane has its own B and C.
void FillRankDeficient(
    COstData& x, ElementType type, Shape s, int a, int b, std::uint64_t rank, std::mt19937& rng)
{
    std::uniform_int_distribution<int> u(-3, 3);
    const bool complex = type > 9;
    const std::uint64_t n = s[std::size_t(a)], parts = complex ? 2 : 1;
    std::uint64_t stride[6], count = 1;
    for (int k = 0; k < 6; ++k) {
        stride[k] = count;
        count *= s[std::size_t(k)];
    }
    std::vector<double> v(count * parts);
    for (std::uint64_t q = 0; q < count / (n * n); ++q) {
        std::uint64_t base = 0, rest = q;
        for (int k = 0; k < 6; ++k)
            if (k != a && k != b) {
                base += (rest % s[std::size_t(k)]) * stride[k];
                rest /= s[std::size_t(k)];
            }
        std::vector<std::complex<double>> left(n * rank), right(rank * n);
        for (auto* m : { &left, &right })
            for (auto& z : *m)
                z = { double(u(rng)), complex ? double(u(rng)) : 0.0 };
        for (std::uint64_t i = 0; i < n; ++i)
            for (std::uint64_t j = 0; j < n; ++j) {
                std::complex<double> e = 0;
                for (std::uint64_t k = 0; k < rank; ++k)
                    e += left[i * rank + k] * right[k * n + j];
                const std::uint64_t at = (base + j * stride[a] + i * stride[b]) * parts;
                v[at] = e.real();
                if (complex)
                    v[at + 1] = e.imag();
            }
    }
    Fill(x, type, s, v);
}

// Orders and ranks of the rank-deficient planes, taken in turn by the table's rows.
struct Deficiency {
    std::uint64_t n, rank;
};
const Deficiency kDeficient[] = { { 3, 2 }, { 4, 2 }, { 3, 1 }, { 2, 0 } };

// Compares every element of r with want(its six indices).
template <class F>
void ExpectElements(const COstData& r, double tolerance, const std::string& what, F want)
{
    const std::vector<double> got = Values(r);
    const Shape n = ShapeOf(r);
    std::uint64_t idx[6] = {};
    for (std::uint64_t i = 0; i < r.GetCount(); ++i) {
        std::uint64_t rest = i;
        for (int k = 0; k < 6; ++k) {
            idx[k] = rest % n[std::size_t(k)];
            rest /= n[std::size_t(k)];
        }
        const std::complex<double> ours = ElementWrapped(r, got, idx);
        ASSERT_LE(std::abs(ours - want(idx)), tolerance) << what << " element " << i;
    }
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

TEST(MatrixOracle, DivisionAndInverseUndoTheProductOnEveryPairAndType)
{
    // Non-symmetric random planes; the dividend repeats along the second other axis and the
    // divisor along the first, so both are broadcast.
    std::mt19937 rng(14);
    for (const PairCase& p : kPairs)
        for (const TypeCase& t : kTypes) {
            const std::string what = std::string(p.name) + " " + TypeNames[t.type];
            COstData a, b;
            FillRandom(a, t.type, PlaneShape(p.a, p.b, 2, 3, true, false), rng);
            FillRandom(b, t.type, PlaneShape(p.a, p.b, 3, 3, false, true), rng, p.a, p.b, 3.0);
            COstData x, back;
            p.div(x, a, b);
            p.mul(back, b, x);
            EXPECT_EQ(ShapeOf(back), PlaneShape(p.a, p.b, 2, 3, true, true)) << what;
            const std::vector<double> av = Values(a);
            ExpectElements(back, 10 * t.tolerance, "b *" + what + " (a /" + what + " b)",
                [&](const std::uint64_t idx[6]) { return ElementWrapped(a, av, idx); });
            COstData inv, identity;
            p.inv(inv, b);
            p.mul(identity, inv, b);
            ExpectElements(identity, 10 * t.tolerance, "minv(" + what + ", b) * b",
                [&](const std::uint64_t idx[6]) { return idx[p.a] == idx[p.b] ? 1.0 : 0.0; });
        }
}

TEST(MatrixOracle, RankDeficientPlanesGiveThePseudoInverseAndTheLeastSquaresAnswer)
{
    // Singular divisors, exactly so (an all-zero plane among them): the inverse is
    // numpy.linalg.pinv and the division numpy.linalg.lstsq, the minimum-norm least-squares
    // answer, not the reciprocals of the rounding noise.
    std::mt19937 rng(15);
    Batch inverse, division;
    std::size_t row = 0;
    for (const PairCase& p : kPairs)
        for (const TypeCase& t : kTypes) {
            const Deficiency d = kDeficient[row++ % std::size(kDeficient)];
            const std::string what = std::string(p.name) + " " + TypeNames[t.type] + " order "
                + std::to_string(d.n) + " rank " + std::to_string(d.rank);
            const double tolerance = t.tolerance * 10;
            COstData& s = inverse.arrays.emplace_back();
            COstData& r = inverse.arrays.emplace_back();
            FillRankDeficient(
                s, t.type, PlaneShape(p.a, p.b, d.n, d.n, true, false), p.a, p.b, d.rank, rng);
            p.inv(r, s);
            inverse.cases.push_back({ "inv", p.a, p.b, { &s }, r.GetType() });
            inverse.ours.push_back(&r);
            inverse.names.push_back("minv " + what);
            inverse.tolerances.push_back(tolerance);

            COstData& d0 = division.arrays.emplace_back();
            COstData& q = division.arrays.emplace_back();
            FillRandom(d0, t.type, PlaneShape(p.a, p.b, 2, d.n, true, true), rng);
            p.div(q, d0, s);
            division.cases.push_back({ "div", p.a, p.b, { &d0, &s }, q.GetType() });
            division.ours.push_back(&q);
            division.names.push_back("/" + what);
            division.tolerances.push_back(tolerance);
        }
    inverse.Check();
    division.Check();
}
