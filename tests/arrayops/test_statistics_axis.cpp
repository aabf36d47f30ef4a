// Mean, sd, median, extremes and their indices, the projection of magnitudes, sums, sums of
// squares and running sums along each axis, against NumPy and the worked cases.

#include "arrayops/frame/worker_frame.h"
#include "arrayops/statistics/axis_reduce.h"
#include "arrayops/statistics/extremes.h"
#include "arrayops/statistics/mean_sd_median.h"
#include "arrayops/statistics/projection.h"
#include "core/parallel.h"
#include "stats_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv::test;

namespace {

using AxisWorker = void (*)(COstData&, const COstData&);
using StatusWorker = int (*)(COstData&, const COstData&);

// ORDER: x, y, z, t, u, v (the axis index).
const StatusWorker kMean[6] = { MeanX, MeanY, MeanZ, MeanT, MeanU, MeanV };
// The int these return is a status: 0 on success and, for mean and sd, 1 when the source is
// refused, with the message left in eval_err_message.
const StatusWorker kSd[6] = { SdX, SdY, SdZ, SdT, SdU, SdV };
const AxisWorker kMedian[6] = { MedianX, MedianY, MedianZ, MedianT, MedianU, MedianV };
// Max and Min share the int signature but refuse a source by throwing a const char*, so a caller
// that tests just the status misses the failure.
const StatusWorker kMax[6] = { MaxX, MaxY, MaxZ, MaxT, MaxU, MaxV };
const StatusWorker kMin[6] = { MinX, MinY, MinZ, MinT, MinU, MinV };
const AxisWorker kMaxIndex[6]
    = { MaxIndexX, MaxIndexY, MaxIndexZ, MaxIndexT, MaxIndexU, MaxIndexV };
const AxisWorker kMinIndex[6]
    = { MinIndexX, MinIndexY, MinIndexZ, MinIndexT, MinIndexU, MinIndexV };
const AxisWorker kMip[6] = { MipX, MipY, MipZ, MipT, MipU, MipV };
const AxisWorker kProject[6] = { ProjectX, ProjectY, ProjectZ, ProjectT, ProjectU, ProjectV };
const AxisWorker kIntegrate[6]
    = { IntegrateX, IntegrateY, IntegrateZ, IntegrateT, IntegrateU, IntegrateV };
// Unlike the other tables, these workers are handed a destination that is already typed, shaped
// and allocated.
const AxisWorker kSumSqr[6] = { SumSqrX, SumSqrY, SumSqrZ, SumSqrT, SumSqrU, SumSqrV };

// Indexed by the same axis number as the tables, so 2 picks 'z' for the text "sd('z')".
const char* const kAxisName = "xyztuv";

// A 6-D "r4" array with every axis longer than 1 (an odd and an even length among them).
COstData Volume(unsigned seed, bool quarters = false)
{
    COstData a;
    const Shape s { 5, 4, 3, 4, 2, 3 };
    Fill(a, qv::kTypeR4, s, RandomValues(5 * 4 * 3 * 4 * 2 * 3, seed, -10, 10, quarters));
    return a;
}

// NumPy lists the slowest axis first while x varies fastest here, so the order is reversed: x (0)
// becomes axis 5 and v (5) becomes axis 0.
std::string NpAxis(int axis)
{
    return std::to_string(5 - axis);
}

} // namespace

TEST(ReduceAlongAxis, MeanSdMedianMatchNumpyOnEveryAxis)
{
    RecordingHostScope host;
    COstData a = Volume(1);
    // Three slots per axis, in the order mean, sd, median. The expressions are pushed in that same
    // order, so one index serves both lists: 7 is the sd along z.
    std::vector<COstData> ours(18);
    std::vector<std::string> exprs;
    for (int axis = 0; axis < 6; ++axis) {
        const std::string ax = NpAxis(axis);
        ASSERT_EQ(kMean[axis](ours[3 * axis], a), 0);
        ASSERT_EQ(kSd[axis](ours[3 * axis + 1], a), 0);
        kMedian[axis](ours[3 * axis + 2], a);
        // The sd call leaves its name here even when it succeeds, and the median that ran after it
        // must not have replaced it.
        EXPECT_EQ(eval_err_function, std::string("sd('") + kAxisName[axis] + "')");
        // keepdims leaves the reduced axis at length 1, as our results have it. NumPy's std
        // divides by n by default, which matches the population sd.
        exprs.push_back("a0.mean(axis=" + ax + ", keepdims=True)");
        exprs.push_back("a0.std(axis=" + ax + ", keepdims=True)");
        // the upper middle element of the sorted line, no averaging
        exprs.push_back(
            "np.take(np.sort(a0, axis=" + ax + "), [a0.shape[" + ax + "] // 2], axis=" + ax + ")");
    }
    const std::vector<NumpyResult> want = RunNumpyMany(exprs, { &a });
    ASSERT_EQ(want.size(), ours.size());
    // Every third result is a median, which is an element copied from the source and so must match
    // exactly. Mean and sd round, hence their tolerance.
    for (std::size_t i = 0; i < ours.size(); ++i)
        ExpectNear(ours[i], want[i], i % 3 == 2 ? 0 : 1e-5, exprs[i]);
}

TEST(ReduceAlongAxis, ExtremesIndicesAndMagnitudesMatchNumpyOnEveryAxis)
{
    RecordingHostScope host;
    COstData a = Volume(2, true); // quarters: equal values make ties
    std::vector<COstData> ours(30);
    std::vector<std::string> exprs;
    for (int axis = 0; axis < 6; ++axis) {
        const std::string keep = "(axis=" + NpAxis(axis) + ", keepdims=True)";
        // Points at the five slots of this axis. The vector has its full size before the loop and
        // does not grow, so the pointer stays valid.
        COstData* o = &ours[5 * std::size_t(axis)];
        ASSERT_EQ(kMax[axis](o[0], a), 0);
        ASSERT_EQ(kMin[axis](o[1], a), 0);
        kMaxIndex[axis](o[2], a);
        kMinIndex[axis](o[3], a);
        kMip[axis](o[4], a);
        EXPECT_EQ(o[2].GetType(), qv::kTypeN4);
        // The order of these names must follow o[0] to o[4], since results and expressions are
        // paired by position alone.
        for (const char* f : { "a0.max", "a0.min", "a0.argmax", "a0.argmin", "np.abs(a0).max" })
            exprs.push_back(f + keep); // argmax/argmin: the first of equal extremes
    }
    const std::vector<NumpyResult> want = RunNumpyMany(exprs, { &a });
    ASSERT_EQ(want.size(), ours.size());
    // Tolerance 0 holds because each result is an element, an index or the absolute value of a
    // real element, and none of these rounds.
    for (std::size_t i = 0; i < ours.size(); ++i)
        ExpectNear(ours[i], want[i], 0, exprs[i]);
}

TEST(ReduceAlongAxis, SumsAndRunningSumsMatchNumpyOnEveryAxis)
{
    COstData a = Volume(3);
    std::vector<COstData> ours(18);
    std::vector<std::string> exprs;
    for (int axis = 0; axis < 6; ++axis) {
        const std::string ax = NpAxis(axis);
        COstData* o = &ours[3 * std::size_t(axis)];
        kProject[axis](o[0], a);
        kIntegrate[axis](o[1], a);
        // The projection has the shape SumSqr needs, with the summed axis at length 1, so it must
        // run first. The type and shape must also be set before the allocation.
        o[2].CopyTypeRes(o[0]);
        o[2].AllocateOrThrow();
        kSumSqr[axis](o[2], a);
        exprs.push_back("a0.sum(axis=" + ax + ", keepdims=True)");
        // No keepdims here: a running sum keeps the full length of the axis.
        exprs.push_back("np.cumsum(a0, axis=" + ax + ")");
        exprs.push_back("(a0 * a0).sum(axis=" + ax + ", keepdims=True)");
    }
    const std::vector<NumpyResult> want = RunNumpyMany(exprs, { &a });
    ASSERT_EQ(want.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ExpectNear(ours[i], want[i], 1e-5, exprs[i]);
}

TEST(ReduceAlongAxis, WorkedValuesAndTypes)
{
    RecordingHostScope host;
    // One row per rule: the worker number picks the function, and both the result type and the
    // values are checked. Sources lie along x unless a third argument to Line names another axis;
    // with 3 the line lies along t, so x has length 1.
    struct Case {
        const char* what;
        COstData source;
        int worker; // 0 mean, 1 sd, 2 median
        ElementType type;
        std::vector<double> want;
    };
    // The sd of 1, 2, 3, 4 is sqrt(5 / 4) = 1.118; dividing by n - 1 would give 1.291. The even
    // median sorts to 1, 2, 3, 4 and takes index 2, which is 3. The complex median orders by the
    // real parts 1, 3, 5 and returns 3+9i whole; ordering by magnitude would give 5+1i, and
    // separate channels 3+2i.
    Case cases[] = {
        { "mean i2", Line(qv::kTypeI2, { 1, 2, 4 }), 0, qv::kTypeR4, { 2.3333333 } },
        { "sd population", Line(qv::kTypeR4, { 1, 2, 3, 4 }), 1, qv::kTypeR4, { 1.1180340 } },
        { "sd per channel", Line(qv::kTypeComplexR4, { 1, 0, 3, 2 }), 1, qv::kTypeComplexR4,
            { 1, 1 } },
        { "mean r8", Line(qv::kTypeR8, { 1, 2 }), 0, qv::kTypeR8, { 1.5 } },
        { "mean n4", Line(qv::kTypeN4, { 1, 2 }), 0, qv::kTypeR4, { 1.5 } },
        { "median even", Line(qv::kTypeI2, { 3, 1, 4, 2 }), 2, qv::kTypeI2, { 3 } },
        { "median odd", Line(qv::kTypeI2, { 3, 1, 4 }), 2, qv::kTypeI2, { 3 } },
        { "median n4", Line(qv::kTypeN4, { 7, 9, 8 }), 2, qv::kTypeN4, { 8 } },
        { "median complex keeps the element", Line(qv::kTypeComplexR4, { 5, 1, 1, 2, 3, 9 }), 2,
            qv::kTypeComplexR4, { 3, 9 } },
        { "median length 1", Line(qv::kTypeR4, { 5 }, 3), 2, qv::kTypeR4, { 5 } },
        { "sd length 1", Line(qv::kTypeR4, { 5 }, 3), 1, qv::kTypeR4, { 0 } },
    };
    for (Case& c : cases) {
        COstData out;
        if (c.worker == 0)
            ASSERT_EQ(MeanX(out, c.source), 0) << c.what;
        else if (c.worker == 1)
            ASSERT_EQ(SdX(out, c.source), 0) << c.what;
        else
            MedianX(out, c.source);
        EXPECT_EQ(out.GetType(), c.type) << c.what;
        const std::vector<double> got = Values(out);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-6) << c.what;
    }
    // A single NaN anywhere in the line must carry through to both results, unlike the maximum,
    // where its position matters.
    COstData nan = Line(qv::kTypeR4, { 1, std::numeric_limits<double>::quiet_NaN(), 2 }), m, s;
    ASSERT_EQ(MeanX(m, nan), 0);
    ASSERT_EQ(SdX(s, nan), 0);
    EXPECT_TRUE(std::isnan(Values(m)[0]) && std::isnan(Values(s)[0]));
}

TEST(ReduceAlongAxis, ComplexChannelsAlongY)
{
    COstData c, mean, sd;
    // Values are (re, im) pairs with x fastest, so column 0 holds 1+2i and 3+4i, and column 1
    // holds 5+6i and 7+9i. The imaginary parts 6 and 9 give mean 7.5 and sd 1.5, which an integer
    // result could not hold.
    Fill(c, qv::kTypeComplexI2, { 2, 2, 1, 1, 1, 1 }, { 1, 2, 5, 6, 3, 4, 7, 9 });
    ASSERT_EQ(MeanY(mean, c), 0);
    ASSERT_EQ(SdY(sd, c), 0);
    EXPECT_EQ(mean.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(Values(mean), (std::vector<double> { 2, 3, 6, 7.5 }));
    EXPECT_EQ(Values(sd), (std::vector<double> { 1, 1, 1, 1.5 }));
}

TEST(ReduceAlongAxis, MedianAlongTAndZKeepsEveryOtherPosition)
{
    COstData a;
    // Along t the lines are pairs three apart, such as (0, 3), whose upper element is 3. Along z
    // they are consecutive triples, such as (0, 1, 2) with median 1.
    Fill(a, qv::kTypeR4, { 1, 1, 3, 2, 1, 2 }, Iota(12));
    COstData t, z;
    MedianT(t, a);
    MedianZ(z, a);
    EXPECT_EQ(ShapeOf(t), (Shape { 1, 1, 3, 1, 1, 2 }));
    EXPECT_EQ(Values(t), (std::vector<double> { 3, 4, 5, 9, 10, 11 }));
    EXPECT_EQ(ShapeOf(z), (Shape { 1, 1, 1, 2, 1, 2 }));
    EXPECT_EQ(Values(z), (std::vector<double> { 1, 4, 7, 10 }));
}

// Lines along y beside more neighbours than one copied block holds, NaNs among them: each
// column keeps its own line, NaN ordered after every number.
TEST(ReduceAlongAxis, MedianOfStridedLinesWithNaNsPerColumn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::uint64_t nx = 70, ny = 3;
    std::vector<double> v(nx * ny * 2);
    for (std::uint64_t z = 0; z < 2; ++z)
        for (std::uint64_t x = 0; x < nx; ++x) {
            // Even columns hold x + 2, x, x + 1, so their median is x + 1. Odd columns hold one
            // number between two NaNs; sorted, the number comes first and the middle is NaN. A
            // mix-up of neighbouring columns therefore shows at once.
            const double line[2][3]
                = { { x + 2.0, double(x), x + 1.0 }, { nan, x + 5.0 * z, nan } };
            for (std::uint64_t y = 0; y < ny; ++y)
                v[(z * ny + y) * nx + x] = line[x % 2][y];
        }
    COstData a, m;
    Fill(a, qv::kTypeR4, { nx, ny, 2, 1, 1, 1 }, v);
    MedianY(m, a);
    const std::vector<double> got = Values(m);
    ASSERT_EQ(got.size(), nx * 2);
    // The result index is z * nx + x. As nx is even, the parity of k is that of x in both planes,
    // and k % nx gives x back.
    for (std::uint64_t k = 0; k < got.size(); ++k) {
        if (k % 2)
            EXPECT_TRUE(std::isnan(got[k])) << k;
        else
            EXPECT_EQ(got[k], double(k % nx) + 1) << k;
    }
}

TEST(ReduceAlongAxis, ExtremeWorkedValues)
{
    // The two 7s are a tie, and the index reported is that of the first, 2.
    COstData i2 = Line(qv::kTypeI2, { 3, -5, 7, 7 });
    COstData mx, mn, imx, imn;
    MaxX(mx, i2);
    MinX(mn, i2);
    MaxIndexX(imx, i2);
    MinIndexX(imn, i2);
    EXPECT_EQ(Values(mx), std::vector<double> { 7 });
    EXPECT_EQ(mx.GetType(), qv::kTypeI2);
    EXPECT_EQ(Values(mn), std::vector<double> { -5 });
    EXPECT_EQ(Values(imx), std::vector<double> { 2 });
    EXPECT_EQ(Values(imn), std::vector<double> { 1 });

    // 200 does not fit a signed byte: read as signed it would be -56, and 100 at index 1 would
    // win.
    COstData n1 = Line(qv::kTypeN1, { 200, 100 }), n1max, n1idx;
    MaxX(n1max, n1);
    MaxIndexX(n1idx, n1);
    EXPECT_EQ(Values(n1max), std::vector<double> { 200 });
    EXPECT_EQ(Values(n1idx), std::vector<double> { 0 });

    // Each channel has its own maximum: 3 from the second element, 5 from the first. The result
    // 3+5i is thus no element of the line, and the index needs two parts, 1 and 0.
    COstData cx = Line(qv::kTypeComplexI2, { 1, 5, 3, 2 }), cmax, cidx;
    MaxX(cmax, cx);
    MaxIndexX(cidx, cx);
    EXPECT_EQ(Values(cmax), (std::vector<double> { 3, 5 }));
    EXPECT_EQ(cidx.GetType(), qv::kTypeComplexN4);
    EXPECT_EQ(Values(cidx), (std::vector<double> { 1, 0 }));

    COstData mag = Line(qv::kTypeComplexR4, { 3, 4, 0, 1 }), mipx, mipy;
    MipX(mipx, mag);
    EXPECT_EQ(mipx.GetType(), qv::kTypeR4);
    EXPECT_EQ(Values(mipx), std::vector<double> { 5 });
    // The same magnitudes along y give a complex result with a zero imaginary part, where the x
    // projection gives a real one. Code that handles both axes must allow for the two types.
    COstData magY = Line(qv::kTypeComplexR4, { 3, 4, 0, 1 }, 1);
    MipY(mipy, magY);
    EXPECT_EQ(mipy.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(Values(mipy), (std::vector<double> { 5, 0 }));
    // The largest magnitude belongs to the negative value, so 7 wins over 3; a signed maximum
    // would give 3.
    COstData neg = Line(qv::kTypeI2, { -7, 3 }), negMip;
    MipX(negMip, neg);
    EXPECT_EQ(negMip.GetType(), qv::kTypeR4);
    EXPECT_EQ(Values(negMip), std::vector<double> { 7 });

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value and the index treat NaN differently. The maximum moves on to the later element
    // whenever NaN is in the comparison, giving 2 for (NaN, 2) and NaN for (2, NaN). The index
    // stays at 0 for (NaN, 2), so it does not point at the value returned.
    COstData nanFirst = Line(qv::kTypeR4, { nan, 2 }), nanLast = Line(qv::kTypeR4, { 2, nan });
    COstData a, b, c;
    MaxX(a, nanFirst);
    MaxX(b, nanLast);
    MaxIndexX(c, nanFirst);
    EXPECT_EQ(Values(a), std::vector<double> { 2 });
    EXPECT_TRUE(std::isnan(Values(b)[0]));
    EXPECT_EQ(Values(c), std::vector<double> { 0 });

    // "xy" on 4 x 3 x 2: x first, then y on that result
    COstData v, x, xy;
    Fill(v, qv::kTypeR4, { 4, 3, 2, 1, 1, 1 }, Iota(24));
    // Leaves the row ends 3, 7, 11 and 15, 19, 23; the pass along y then picks 11 and 23.
    MaxX(x, v);
    MaxY(xy, x);
    EXPECT_EQ(ShapeOf(xy), (Shape { 1, 1, 2, 1, 1, 1 }));
    EXPECT_EQ(Values(xy), (std::vector<double> { 11, 23 }));
}

// Sums along y over rows wider than the tiles they are cut in: every column adds its terms in
// index order, which single precision shows (1e8 + 1 rounds back to 1e8).
TEST(ReduceAlongAxis, ProjectionAddsInIndexOrderAcrossTiles)
{
    const std::uint64_t nx = 5000, ny = 3, nz = 2;
    // In index order the first line gives (1e8 - 1e8) + 1 = 1, and the second loses its 1 and
    // gives 0. Adding the first line backwards would lose the 1 too, so a changed order shows as 0
    // in place of 1.
    const double lines[2][3] = { { 1e8, -1e8, 1 }, { 1e8, 1, -1e8 } };
    std::vector<double> v(nx * ny * nz);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                v[(z * ny + y) * nx + x] = lines[(x + z) % 2][y];
    COstData a, p;
    Fill(a, qv::kTypeR4, { nx, ny, nz, 1, 1, 1 }, v);
    ProjectY(p, a);
    const std::vector<double> got = Values(p);
    ASSERT_EQ(got.size(), nx * nz);
    // k % nx is x and k / nx is z. Their sum has the parity that chose the line when the data was
    // filled.
    for (std::uint64_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], (k % nx + k / nx) % 2 ? 0.0 : 1.0) << k;
}

// Rows of 70 sums (not a multiple of the pool's 64-element piece starts) over 40 outer blocks:
// the pieces cross rows, and every sum must still add its 1024 terms in index order, in float,
// on one thread or four.
TEST(ReduceAlongAxis, ProjectionPiecesAcrossRowsAddInIndexOrderOnAnyThreadCount)
{
    const std::uint64_t nx = 70, ny = 1024, nz = 40;
    std::vector<double> v(nx * ny * nz);
    // Scattered values between -500 and about 500, already rounded to float so that storing them
    // as r4 changes nothing and the reference sums add the same terms.
    for (std::uint64_t k = 0; k < v.size(); ++k)
        v[k] = double(float((k * 2654435761u) % 1000003) * 1e-3f - 500.0f);
    std::vector<double> want(nx * nz);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t x = 0; x < nx; ++x) {
            // The accumulator must be float: a double would round differently, and the comparison
            // below is exact.
            float sum = 0;
            for (std::uint64_t y = 0; y < ny; ++y)
                sum += float(v[(z * ny + y) * nx + x]);
            want[z * nx + x] = sum;
        }
    COstData a;
    Fill(a, qv::kTypeR4, { nx, ny, nz, 1, 1, 1 }, v);
    // Both counts are held to the same serial sums, so the way the work is split may not change a
    // single bit.
    for (unsigned threads : { 1u, 4u }) {
        qv::SetThreadCount(threads);
        COstData p;
        ProjectY(p, a);
        EXPECT_EQ(Values(p), want) << threads << " threads";
    }
    // The count is not tied to an array or to this test, so the 4 of the last pass must not stay
    // in force for the tests that follow.
    qv::SetThreadCount(0);
}

TEST(ReduceAlongAxis, SumWorkedValuesAndTypes)
{
    COstData i2 = Line(qv::kTypeI2, { 1, 2, 3 }), p, r, s;
    ProjectX(p, i2);
    IntegrateX(r, i2);
    EXPECT_EQ(p.GetType(), qv::kTypeR4);
    EXPECT_EQ(Values(p), std::vector<double> { 6 });
    EXPECT_EQ(Values(r), (std::vector<double> { 1, 3, 6 }));
    // The destination is r4 although the source is i2, the same floating type the projection chose
    // for itself.
    s.SetTypeRes(qv::kTypeR4, 1, 1, 1, 1, 1, 1);
    s.AllocateOrThrow();
    SumSqrX(s, i2);
    EXPECT_EQ(Values(s), std::vector<double> { 14 });

    // Summing squared magnitudes instead would give 2 + 2 = 4, so the zero proves that the plain
    // complex square is used.
    COstData cx = Line(qv::kTypeComplexR4, { 1, 1, 1, -1 }), cs;
    cs.SetTypeRes(qv::kTypeComplexR4, 1, 1, 1, 1, 1, 1);
    cs.AllocateOrThrow();
    SumSqrX(cs, cx); // complex squares 2i and -2i
    EXPECT_EQ(Values(cs), (std::vector<double> { 0, 0 }));

    // In single precision 1e-9 + 1 is exactly 1, so the exact comparison passes just when the sum
    // is held in double.
    COstData r8 = Line(qv::kTypeR8, { 1e-9, 1 }, 3), pt;
    ProjectT(pt, r8);
    EXPECT_EQ(pt.GetType(), qv::kTypeR8);
    EXPECT_EQ(Values(pt)[0], 1 + 1e-9);
}

TEST(ReduceAlongAxis, EmptyAxisAndUntypedSourceFailInOrder)
{
    RecordingHostScope host;
    COstData empty;
    // The t axis has length 0, so there is nothing to reduce along it. The other source has no
    // type at all, and each must give its own message.
    Fill(empty, qv::kTypeR4, { 3, 1, 1, 0, 1, 1 });
    COstData untyped;
    for (const COstData* src : { &empty, &untyped }) {
        const std::string want = src == &empty ? qv::kEmptyAxis : "invalid data type";
        COstData d;
        // Cleared on each pass, so that the text compared below comes from this MeanT call and not
        // from the previous source.
        eval_err_message.clear();
        EXPECT_EQ(MeanT(d, *src), 1);
        EXPECT_EQ(eval_err_message, want);
        EXPECT_EQ(SdT(d, *src), 1);
        for (AxisWorker w : { MedianT, MaxIndexT, MinIndexT, MipT, ProjectT, IntegrateT }) {
            COstData out;
            try {
                w(out, *src);
                // Reached when the worker returns normally. It records the failure and lets the
                // loop go on to the next worker.
                ADD_FAILURE() << "no failure";
            } catch (const char* text) {
                EXPECT_EQ(std::string(text), want);
            }
        }
        COstData out;
        EXPECT_THROW(MaxT(out, *src), const char*);
    }
    COstData lines, unshaped;
    Fill(lines, qv::kTypeR4, { 2, 3, 1, 1, 1, 1 }, Iota(6));
    // The destination has no type or shape here. The per-axis medians shape their own output, but
    // this one must refuse.
    EXPECT_THROW(MedianXyz(unshaped, lines), const char*); // the core wants its destination
    // The history has gathered the messages of both sources by now, so these checks prove that
    // each function logged a failure, not which source caused it. Projection and running sum use a
    // different wording from the rest.
    EXPECT_TRUE(host->historyContains("error caught: MedianXyz:"));
    EXPECT_TRUE(host->historyContains("error caught: MeanT:"));
    EXPECT_TRUE(host->historyContains("error caught: MedianT:"));
    EXPECT_TRUE(host->historyContains("error caught: MaxT:"));
    EXPECT_TRUE(host->historyContains("ProjectT() failed\r\n"));
    EXPECT_TRUE(host->historyContains("IntegrateT() failed\r\n"));
}
