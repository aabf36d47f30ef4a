// Matrix inverse (minv) and matrix division by axis pair: the worked planes, types,
// broadcasting, failures and their history trace.

#include "arrayops/frame/worker_frame.h"
#include "arrayops/matrix/matrix_inverse.h"
#include "arrayops/matrix/matrix_product.h"
#include "frame_test_util.h"
#include "matrix_oracle.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace qv::test;

namespace {

// The size assertion returns from this helper, not from the calling test, and keeps the loop from
// reading past want. Tests with r8 results pass a tighter tolerance than the default.
void ExpectValues(const COstData& r, const std::vector<double>& want, double tolerance = 1e-6)
{
    const std::vector<double> got = Values(r);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// An empty string means that nothing was thrown. r is passed by reference so that the caller can
// inspect it after a refusal.
std::string DivThrown(COstData& r, const COstData& d0, const COstData& d1)
{
    try {
        MatrixDivXy(r, d0, d1);
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

TEST(MatrixInverse, InverseOfNonSymmetricPlanes)
{
    // x fastest: rows (1, 1) and (0, 1); the inverse has rows (1, -1) and (0, 1).
    COstData s, r;
    // A symmetric plane would hide an exchange of rows and columns; here the transposed inverse
    // would read 1, 0, -1, 1 and fail.
    Fill(s, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 1, 1, 0, 1 });
    MatrixInverseXy(r, s);
    ExpectValues(r, { 1, -1, 0, 1 });
    // The same along y and t: columns along y, rows along t.
    COstData yt, ryt;
    // The determinant is 2 * 4 = 8, so the inverse has rows (4, -1) / 8 and (0, 2) / 8.
    Fill(yt, qv::kTypeR8, { 1, 2, 1, 2, 1, 1 }, { 2, 1, 0, 4 });
    MatrixInverseYt(ryt, yt);
    ExpectValues(ryt, { 0.5, -0.125, 0, 0.25 }, 1e-12);
    // Complex, neither symmetric nor Hermitian: rows (1, i) and (0, 2).
    COstData z, rz;
    // The inverse holds -i / 2 in row 0, column 1. A conjugate in the wrong place would turn the
    // expected -0.5 into 0.5.
    Fill(z, qv::kTypeComplexR8, { 2, 2, 1, 1, 1, 1 }, { 1, 0, 0, 1, 0, 0, 2, 0 });
    MatrixInverseXy(rz, z);
    ExpectValues(rz, { 1, 0, 0, -0.5, 0, 0, 0.5, 0 }, 1e-12);
}

TEST(MatrixInverse, OneByOnePlanes)
{
    COstData s, r;
    Fill(s, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { -4 });
    MatrixInverseXy(r, s);
    ExpectValues(r, { -0.25 });
    COstData z, rz;
    // 1 / (3 + 4i) = (3 - 4i) / 25, which is 0.12 - 0.16i.
    Fill(z, qv::kTypeComplexR8, { 1, 1, 1, 1, 1, 1 }, { 3, 4 });
    MatrixInverseXy(rz, z);
    ExpectValues(rz, { 0.12, -0.16 }, 1e-12); // 1 / z
}

TEST(MatrixInverse, SingularPlanesGiveTheirPseudoInverse)
{
    // Plane 0 rows (0, 3) and (0, 0): the pseudo-inverse has rows (0, 0) and (1/3, 0); plane 1
    // is all zero and stays zero. Nothing is infinite and nothing fails.
    COstData s, r;
    // The pseudo-inverse exchanges row and column: the 3 in row 0, column 1 comes back as 1/3 in
    // row 1, column 0, which is element 2.
    Fill(s, qv::kTypeR4, { 2, 2, 2, 1, 1, 1 }, { 0, 3, 0, 0, 0, 0, 0, 0 });
    MatrixInverseXy(r, s);
    ExpectValues(r, { 0, 0, 1.0 / 3, 0, 0, 0, 0, 0 });
}

TEST(MatrixInverse, WorkingTypes)
{
    // Integer planes are worked in r4 and complex integers in complex r4, while r8 keeps its
    // precision. The loop checks types only; values follow for an integer plane.
    const struct {
        ElementType source, result;
    } cases[] = { { qv::kTypeI2, qv::kTypeR4 }, { qv::kTypeR8, qv::kTypeR8 },
        { qv::kTypeComplexI1, qv::kTypeComplexR4 }, { qv::kTypeN4, qv::kTypeR4 } };
    for (const auto& c : cases) {
        COstData s, r;
        Fill(s, c.source, { 2, 2, 1, 1, 1, 1 }, { 2, 0, 0, 0, 0, 0, 4, 0 });
        MatrixInverseXy(r, s);
        EXPECT_EQ(r.GetType(), c.result) << TypeNames[c.source];
    }
    COstData s, r; // an integer plane: [[2, 0], [0, 4]] gives [[0.5, 0], [0, 0.25]]
    Fill(s, qv::kTypeI2, { 2, 2, 1, 1, 1, 1 }, { 2, 0, 0, 4 });
    MatrixInverseXy(r, s);
    ExpectValues(r, { 0.5, 0, 0, 0.25 });
}

TEST(MatrixInverse, NonSquarePlanesAreTracedAndPassedOn)
{
    RecordingHostScope host;
    COstData s, r;
    Fill(s, qv::kTypeR4, { 1, 1, 2, 3, 1, 1 });
    try {
        MatrixInverseZt(r, s);
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "inverse matrix needs to be square");
    }
    // One failure leaves two entries, the worker's name and a positive number, so the next failure
    // starts at index 2.
    ASSERT_EQ(host->history.size(), 2u);
    EXPECT_EQ(host->history[0], "error caught: MatrixInverseZt:");
    EXPECT_GT(std::stoi(host->history[1]), 0);
    COstData untyped;
    EXPECT_THROW(MatrixInverseUv(r, untyped), const char*);
    EXPECT_EQ(host->history[2], "error caught: MatrixInverseUv:");
}

TEST(MatrixDivision, WorkedPlaneAndBroadcastDivisor)
{
    // D1 rows (1, 1), (0, 1); D0 rows (1, 2), (3, 4): X = D1^-1 D0 has rows (-2, -2), (3, 4).
    COstData d0, d1, r;
    Fill(d0, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    // The inverse of D1 has rows (1, -1) and (0, 1), so the first row of X is (1 - 3, 2 - 4) and
    // the second is that of D0.
    Fill(d1, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 1, 1, 0, 1 });
    MatrixDivXy(r, d0, d1);
    EXPECT_EQ(eval_err_function, "/xy");
    ExpectValues(r, { -2, -2, 3, 4 });
    // Three dividend planes along t share the one divisor plane.
    COstData t0, rt;
    Fill(t0, qv::kTypeR4, { 2, 2, 1, 3, 1, 1 }, { 1, 2, 3, 4, 0, 0, 0, 0, 1, 0, 0, 1 });
    // The second dividend is zero and stays zero. The third is the identity, so its quotient is
    // the inverse of D1 itself.
    MatrixDivXy(rt, t0, d1);
    EXPECT_EQ(ShapeOf(rt), (Shape { 2, 2, 1, 3, 1, 1 }));
    ExpectValues(rt, { -2, -2, 3, 4, 0, 0, 0, 0, 1, -1, 0, 1 });
}

TEST(MatrixDivision, EqualsTheProductWithTheInverseAlongAnyPair)
{
    std::mt19937 rng(21);
    COstData d0, d1, div, inv, mul;
    FillRandom(d0, qv::kTypeComplexR4, { 2, 4, 1, 3, 1, 1 }, rng);
    FillRandom(d1, qv::kTypeComplexR4, { 1, 3, 1, 3, 1, 1 }, rng, 1, 3, 3.0);
    MatrixDivYt(div, d0, d1);
    MatrixInverseYt(inv, d1);
    // The inverse goes on the left: 3 by 3 times 3 rows by 4 columns, with the one x of d1 shared
    // by both x of d0. The values are compared without tolerance, so the division must round
    // exactly as the two separate steps do.
    MatrixMulYt(mul, inv, d0);
    EXPECT_EQ(ShapeOf(div), (Shape { 2, 4, 1, 3, 1, 1 }));
    EXPECT_EQ(Values(div), Values(mul));
}

TEST(MatrixDivision, SquareTestFirstThenSizes)
{
    COstData d0, d1, r;
    Fill(d0, qv::kTypeR4, { 2, 5, 1, 1, 1, 1 });
    // This divisor is wrong twice, being 2 by 3 and having 3 rows against 5; the square test
    // answers first. Refilled as 3 by 3, it fails on the row count alone, before r gets a buffer.
    Fill(d1, qv::kTypeR4, { 2, 3, 1, 1, 1, 1 });
    EXPECT_EQ(DivThrown(r, d0, d1), "inverse matrix needs to be square");
    Fill(d1, qv::kTypeR4, { 3, 3, 1, 1, 1, 1 });
    EXPECT_EQ(DivThrown(r, d0, d1), "matrix size incompatible");
    EXPECT_EQ(r.GetBuffer(), nullptr);
    COstData untyped, e;
    // A plane of order 0 still counts as square, so the untyped dividend is what gets reported.
    Fill(e, qv::kTypeR4, { 0, 0, 1, 1, 1, 1 });
    EXPECT_EQ(DivThrown(r, untyped, e), "invalid data type");
}

namespace {

// One table row per axis pair. The axis numbers a and b are used to build the test shapes, so they
// must belong to the same pair as the two functions.
struct PairWorkers {
    const char* name;
    int a, b;
    void (*inverse)(COstData&, const COstData&);
    void (*division)(COstData&, const COstData&, const COstData&);
};
// #pr turns the lower-case name into a string, and ## joins Pr to the two function prefixes. The
// trailing comma lets QV_EACH_PAIR place the rows one after another.
#define QV_PAIR_WORKERS(Pr, pr, a, b) { #pr, a, b, MatrixInverse##Pr, MatrixDiv##Pr },
const PairWorkers kPairs[] = { QV_EACH_PAIR(QV_PAIR_WORKERS) };
#undef QV_PAIR_WORKERS

// The text a call throws, or "" when it returns.
template <class Call> std::string ThrownBy(Call call)
{
    try {
        call();
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

// A plane holding NaN or +-inf, at any place and in either part, is never decomposed: minv and
// every division refuse it with the reason, of every floating type and order 1 to 5, along
// every pair. The same plane without the bad value is inverted.
TEST(MatrixInverse, PlanesThatAreNotFiniteAreRefusedWithTheReason)
{
    RecordingHostScope host;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ElementType types[]
        = { qv::kTypeR4, qv::kTypeR8, qv::kTypeComplexR4, qv::kTypeComplexR8 };
    const std::string refused = "matrix to invert holds a value that is not finite";
    for (const PairWorkers& pair : kPairs)
        for (const ElementType type : types)
            for (std::uint64_t n = 1; n <= 5; ++n) {
                Shape shape { 1, 1, 1, 1, 1, 1 };
                shape[std::size_t(pair.a)] = shape[std::size_t(pair.b)] = n;
                // Type numbers from 10 upwards are treated as complex, with two stored parts per
                // element. The loop over places therefore reaches the imaginary parts too.
                const int parts = type >= 10 ? 2 : 1;
                // Diagonally dominant and not symmetric.
                std::vector<double> good(std::size_t(n * n) * std::size_t(parts), 0.0);
                // The dominance is by columns: at order 5 the last column has 2 + 1.75 + 1.5 +
                // 1.25 = 6.5 beside a diagonal of 8. Smaller orders are the leading part of the
                // same matrix, so each of them can be inverted.
                for (std::uint64_t r = 0; r < n; ++r)
                    for (std::uint64_t col = 0; col < n; ++col)
                        good[std::size_t(r * n + col) * std::size_t(parts)]
                            = r == col ? double(4 + r) : 0.5 * double(col) - 0.25 * double(r);
                COstData dividend, result;
                Fill(dividend, qv::kTypeR8, shape, std::vector<double>(n * n, 1.0));
                // One bad value at a time: a complex plane of order 5 has 50 places and three bad
                // values, giving 150 refusals for each of the two functions.
                for (std::size_t at = 0; at < good.size(); ++at)
                    for (const double bad : { nan, inf, -inf }) {
                        std::vector<double> v = good;
                        v[at] = bad;
                        COstData plane;
                        Fill(plane, type, shape, v);
                        const std::string where = std::string(pair.name) + " type "
                            + std::to_string(type) + " n " + std::to_string(n) + " at "
                            + std::to_string(at) + " value " + std::to_string(bad);
                        EXPECT_EQ(ThrownBy([&] { pair.inverse(result, plane); }), refused)
                            << where;
                        result.FreeData();
                        EXPECT_EQ(ThrownBy([&] { pair.division(result, dividend, plane); }),
                            refused)
                            << where;
                        result.FreeData();
                    }
                // Without this part, functions that refused every plane with the same text would
                // pass.
                COstData plane, product;
                Fill(plane, type, shape, good);
                ASSERT_EQ(ThrownBy([&] { pair.inverse(result, plane); }), "") << pair.name;
                result.FreeData();
                ASSERT_EQ(ThrownBy([&] { pair.division(result, dividend, plane); }), "")
                    << pair.name;
            }
}
