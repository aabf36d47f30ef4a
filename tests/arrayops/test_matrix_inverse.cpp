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
#include <random>
#include <string>

using namespace qv::test;

namespace {

void ExpectValues(const COstData& r, const std::vector<double>& want, double tolerance = 1e-6)
{
    const std::vector<double> got = Values(r);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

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
    Fill(s, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 1, 1, 0, 1 });
    MatrixInverseXy(r, s);
    ExpectValues(r, { 1, -1, 0, 1 });
    // The same along y and t: columns along y, rows along t.
    COstData yt, ryt;
    Fill(yt, qv::kTypeR8, { 1, 2, 1, 2, 1, 1 }, { 2, 1, 0, 4 });
    MatrixInverseYt(ryt, yt);
    ExpectValues(ryt, { 0.5, -0.125, 0, 0.25 }, 1e-12);
    // Complex, neither symmetric nor Hermitian: rows (1, i) and (0, 2).
    COstData z, rz;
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
    Fill(z, qv::kTypeComplexR8, { 1, 1, 1, 1, 1, 1 }, { 3, 4 });
    MatrixInverseXy(rz, z);
    ExpectValues(rz, { 0.12, -0.16 }, 1e-12); // 1 / z
}

TEST(MatrixInverse, SingularPlanesGiveTheirPseudoInverse)
{
    // Plane 0 rows (0, 3) and (0, 0): the pseudo-inverse has rows (0, 0) and (1/3, 0); plane 1
    // is all zero and stays zero. Nothing is infinite and nothing fails.
    COstData s, r;
    Fill(s, qv::kTypeR4, { 2, 2, 2, 1, 1, 1 }, { 0, 3, 0, 0, 0, 0, 0, 0 });
    MatrixInverseXy(r, s);
    ExpectValues(r, { 0, 0, 1.0 / 3, 0, 0, 0, 0, 0 });
}

TEST(MatrixInverse, WorkingTypes)
{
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
    Fill(d1, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 1, 1, 0, 1 });
    MatrixDivXy(r, d0, d1);
    EXPECT_EQ(eval_err_function, "/xy");
    ExpectValues(r, { -2, -2, 3, 4 });
    // Three dividend planes along t share the one divisor plane.
    COstData t0, rt;
    Fill(t0, qv::kTypeR4, { 2, 2, 1, 3, 1, 1 }, { 1, 2, 3, 4, 0, 0, 0, 0, 1, 0, 0, 1 });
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
    MatrixMulYt(mul, inv, d0);
    EXPECT_EQ(ShapeOf(div), (Shape { 2, 4, 1, 3, 1, 1 }));
    EXPECT_EQ(Values(div), Values(mul));
}

TEST(MatrixDivision, SquareTestFirstThenSizes)
{
    COstData d0, d1, r;
    Fill(d0, qv::kTypeR4, { 2, 5, 1, 1, 1, 1 });
    Fill(d1, qv::kTypeR4, { 2, 3, 1, 1, 1, 1 });
    EXPECT_EQ(DivThrown(r, d0, d1), "inverse matrix needs to be square");
    Fill(d1, qv::kTypeR4, { 3, 3, 1, 1, 1, 1 });
    EXPECT_EQ(DivThrown(r, d0, d1), "matrix size incompatible");
    EXPECT_EQ(r.GetBuffer(), nullptr);
    COstData untyped, e;
    Fill(e, qv::kTypeR4, { 0, 0, 1, 1, 1, 1 });
    EXPECT_EQ(DivThrown(r, untyped, e), "invalid data type");
}
