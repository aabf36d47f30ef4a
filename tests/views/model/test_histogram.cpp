// Histograms: the bin layout and its refusals, counting against NumPy's bincount of the floored
// bins, masks, planes and columns, names and the bin commands.

#include "tests/views/model/model_fixture.h"
#include "tests/views/model/plain_view.h"

#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "tests/support/peer.h"
#include "views/model/histogram.h"

#include <cmath>
#include <random>
#include <sstream>

namespace {

using namespace qv::views;

using qv::test::PlainView;

// The bin count and the range reach CalcHistogram as arrays of the global data space, not as
// arguments, so a test calls setBins and setRange before it. Each test gets a fresh data space, so
// no setting carries over to the next one.
class HistogramTest : public qv::test::ViewsModelTest {
protected:
    // A failed ASSERT leaves only this helper; the test that called it runs on with the failure
    // recorded.
    void setBins(int n) { ASSERT_TRUE(SetHistogramBins(n)); }
    void setRange(float lo, float hi)
    {
        COstData* r = data.FindOrNewData("hist_range");
        COstData fresh;
        // Type 8 is float; the two elements are the low and the high end.
        fresh.SetTypeRes(8, 2, 1, 1, 1, 1, 1);
        ASSERT_NE(fresh.Allocate(), nullptr);
        static_cast<float*>(fresh.GetBuffer())[0] = lo;
        static_cast<float*>(fresh.GetBuffer())[1] = hi;
        r->NewUndo("", &fresh);
    }
    // The counts are 32-bit integers, one column of n bins after another: with 5 bins, column 2 is
    // elements 10 to 14. They are widened to 64 bits to compare directly with numpyCounts. The
    // column must exist in the array.
    static std::vector<std::int64_t> countsOf(const COstData* c, std::uint64_t column = 0)
    {
        const auto* p = static_cast<const std::int32_t*>(c->GetBuffer());
        const std::uint64_t n = c->GetRes(0);
        return std::vector<std::int64_t>(p + column * n, p + (column + 1) * n);
    }
    // NumPy's bincount of floor((v - lo) / w) over the finite values of the file; clamp puts
    // outside bins into the end bins, otherwise they are dropped.
    static std::vector<std::int64_t> numpyCounts(const COstData* a, double lo, double w,
        std::int64_t n, bool clamp)
    {
        qv::test::TempDir dir;
        qv::test::writeFileBytes(dir / "v.bin", a->GetBuffer(), std::size_t(a->GetBytes()));
        // The script floors instead of truncating: with lo 0 and w 0.1 the value -0.05 gives bin
        // -1, where truncation would count it in bin 0. Non-finite values go first, since they
        // have no bin to convert to an integer. minlength keeps empty bins at the end, so n counts
        // come back.
        const char* code = R"(
import sys, numpy as np
v = np.fromfile(sys.argv[1] + '/v.bin', dtype=np.float32).astype(np.float64)
v = v[np.isfinite(v)]
lo, w, n, clamp = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == '1'
b = np.floor((v - lo) / w).astype(np.int64)
b = np.clip(b, 0, n - 1) if clamp else b[(b >= 0) & (b < n)]
print(' '.join(str(x) for x in np.bincount(b, minlength=n)))
)";
        std::ostringstream l, ww;
        // 17 digits bring a double back exactly; the default 6 would shift the bin edges and move
        // values near them into a neighbouring bin.
        l.precision(17);
        ww.precision(17);
        l << lo;
        ww << w;
        const auto peer = qv::test::runPython(code,
            { dir.path().string(), l.str(), ww.str(), std::to_string(n), clamp ? "1" : "0" });
        EXPECT_EQ(peer.exitCode, 0) << peer.err;
        std::istringstream in(peer.out);
        std::vector<std::int64_t> out;
        std::int64_t x;
        while (in >> x)
            out.push_back(x);
        return out;
    }
    // The fixed seed gives the same values on every run. The distribution leaves hi itself out, so
    // a test that needs the exact maximum writes it into the buffer.
    COstData* randomPlane(const char* name, std::uint64_t nx, std::uint64_t ny, float lo, float hi,
        std::uint64_t nz = 1)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(lo, hi);
        return floats(name, nx, ny, nz, [&](std::uint64_t) { return d(rng); });
    }
};

TEST(HistogramPlan, LayoutsAndRefusals)
{
    HistogramBins b;
    // integer bins start at the floor of the minimum
    ASSERT_TRUE(PlanHistogram(false, 0, false, 0, 0, 0.5, 3.7, b));
    EXPECT_TRUE(b.integer);
    // The floors of 0.5 and 3.7 are 0 and 3, which makes 3 - 0 + 1 = 4 bins.
    EXPECT_EQ(b.n, 4);
    EXPECT_EQ(BinOf(b, 3.7f), 3);
    EXPECT_EQ(BinOf(b, 1.2f), 1);
    ASSERT_TRUE(PlanHistogram(false, 0, false, 0, 0, -2.5, -0.2, b));
    // The floors are -3 and -1. Truncation would give -2 to 0, also three bins, so the positions
    // below are what tell the two apart.
    EXPECT_EQ(b.n, 3);
    EXPECT_EQ(BinPosition(b, 0), -3);
    EXPECT_EQ(BinPosition(b, 1), -2);
    EXPECT_EQ(BinOf(b, -2.5f), 0);
    EXPECT_EQ(BinOf(b, -0.2f), 2);
    // a range: values just under lo fall below bin 0
    ASSERT_TRUE(PlanHistogram(true, 10, true, 0, 1, -5, 5, b));
    EXPECT_EQ(BinOf(b, -0.01f), -1);
    EXPECT_EQ(BinOf(b, 0.05f), 0);
    // The high end is outside the range: 1.0 / 0.1 is bin 10, one past the last of the ten. BinOf
    // does not limit its result to the bins, so whoever counts must clamp or drop it.
    EXPECT_EQ(BinOf(b, 1.0f), 10);
    // bins only: the maximum lands in the last bin, also for an all-negative range
    ASSERT_TRUE(PlanHistogram(true, 7, false, 0, 0, -9.25, -1.5, b));
    EXPECT_EQ(b.lo, -9.25);
    EXPECT_EQ(BinOf(b, -1.5f), 6);
    EXPECT_EQ(BinOf(b, -9.25f), 0);
    // a flat plane has no zero width
    ASSERT_TRUE(PlanHistogram(true, 5, false, 0, 0, 2, 2, b));
    EXPECT_EQ(BinOf(b, 2.0f), 0);
    // "hist_range" without "hist_nbins" is ignored
    ASSERT_TRUE(PlanHistogram(false, 0, true, 0, 1, 0.5, 3.7, b));
    EXPECT_TRUE(b.integer);
    // Non-finite values share the result -1 with finite values just below bin 0, yet a clamped
    // histogram counts only the finite ones, so -1 alone does not tell them apart.
    EXPECT_EQ(BinOf(b, std::nanf("")), -1);
    EXPECT_EQ(BinOf(b, INFINITY), -1);

    struct Refused {
        // The fields stand in the order of PlanHistogram's arguments: bins, range, then the
        // minimum and maximum of the data. A minimum of inf with a maximum of -inf stands for data
        // without a finite value.
        bool hasBins;
        double bins;
        bool hasRange;
        double rlo, rhi, dlo, dhi;
        const char* why;
    };
    const double inf = INFINITY;
    const Refused cases[] = {
        { true, 0, false, 0, 0, 0, 1, "no bins" },
        { true, -3, false, 0, 0, 0, 1, "negative bins" },
        { true, double(kMaxHistogramBins) + 1, false, 0, 0, 0, 1, "bins past the limit" },
        { true, 10, true, 1, 1, 0, 1, "empty range" },
        { true, 10, true, 2, 1, 0, 1, "reversed range" },
        { true, 10, true, std::nan(""), 1, 0, 1, "range not a number" },
        { true, 10, false, 0, 0, inf, -inf, "no finite values, bins" },
        { false, 0, false, 0, 0, inf, -inf, "no finite values, integer" },
        { false, 0, false, 0, 0, -1e30, 1e30, "integer bins past the limit" },
    };
    for (const Refused& c : cases)
        EXPECT_FALSE(PlanHistogram(c.hasBins, c.bins, c.hasRange, c.rlo, c.rhi, c.dlo, c.dhi, b))
            << c.why;
    // The limit itself is still accepted; only counts above it are refused.
    EXPECT_TRUE(PlanHistogram(true, double(kMaxHistogramBins), false, 0, 0, 0, 1, b));
}

TEST_F(HistogramTest, IntegerBinsAgainstNumpy)
{
    COstData* a = randomPlane("a", 37, 23, 0.5f, 3.7f);
    // Both ends are written in so that the minimum and maximum are exact and the layout is surely
    // bins 0 to 3.
    static_cast<float*>(a->GetBuffer())[5] = 3.7f;
    static_cast<float*>(a->GetBuffer())[6] = 0.5f;
    PlainView v(CMdiView::kKind2d, a);
    int counter = 0;
    const HistogramResult r = CalcHistogram(v, false, 1, 1, counter);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.base, "a_h00");
    EXPECT_STREQ(r.bins->GetName(), "a_h00.x");
    EXPECT_STREQ(r.counts->GetName(), "a_h00.y");
    ASSERT_EQ(r.bins->GetRes(0), 4u);
    const auto* x = static_cast<const std::int32_t*>(r.bins->GetBuffer());
    EXPECT_EQ(std::vector<int>(x, x + 4), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(countsOf(r.counts), numpyCounts(a, 0, 1, 4, true));
    // the second histogram of the view
    EXPECT_EQ(CalcHistogram(v, false, 1, 1, counter).base, "a_h01");
    // Each of the two calls moved the counter on by one, which gave the numbers 00 and 01 in the
    // names.
    EXPECT_EQ(counter, 2);
}

TEST_F(HistogramTest, RangeClampsWithMaskAndDropsWithout)
{
    setBins(10);
    setRange(0, 1);
    // The values reach past both ends of the range 0 to 1, so clamping and dropping give different
    // counts.
    COstData* a = randomPlane("img", 41, 17, -0.6f, 1.7f);
    static_cast<float*>(a->GetBuffer())[3] = std::nanf("");
    static_cast<float*>(a->GetBuffer())[4] = INFINITY;
    struct Case {
        int kind;
        bool clamp;
    };
    // The kind of view decides about values outside the range: 1.35 falls into bin 13, which the
    // 2-D view counts in bin 9 and the other view leaves out.
    for (const Case c : { Case { CMdiView::kKind2d, true }, Case { CMdiView::kKindXy, false } }) {
        PlainView v(c.kind, a);
        int counter = 0;
        const HistogramResult r = CalcHistogram(v, false, 1, 1, counter);
        ASSERT_EQ(r.error, "") << c.kind;
        ASSERT_EQ(r.bins->GetType(), 8);
        const auto* x = static_cast<const float*>(r.bins->GetBuffer());
        // A position is the low edge of its bin, here 0 + 3 * 0.1.
        EXPECT_FLOAT_EQ(x[3], 0.3f);
        EXPECT_EQ(countsOf(r.counts), numpyCounts(a, 0, 0.1, 10, c.clamp)) << c.kind;
    }
}

TEST_F(HistogramTest, BinsOnlyAgainstNumpyPutsMaximumInLastBin)
{
    setBins(50);
    COstData* a = randomPlane("neg", 29, 31, -8.0f, -0.75f);
    PlainView v(CMdiView::kKind2d, a);
    int counter = 0;
    const HistogramResult r = CalcHistogram(v, false, 1, 1, counter);
    ASSERT_EQ(r.error, "");
    const float* p = static_cast<const float*>(a->GetBuffer());
    double lo = p[0], hi = p[0];
    for (std::uint64_t i = 0; i < a->GetCount(); ++i) {
        lo = std::min(lo, double(p[i]));
        hi = std::max(hi, double(p[i]));
    }
    EXPECT_LT(hi, 0);
    // Dividing by slightly less than 50 puts the maximum at 49.999 widths, in bin 49. With a plain
    // 50 it would land in bin 50 and need clamping.
    const double w = (hi - lo) / (50 - 0.001);
    const auto counts = countsOf(r.counts);
    EXPECT_EQ(counts, numpyCounts(a, lo, w, 50, true));
    EXPECT_GT(counts[49], 0);
    // the bins end at the maximum, not at 0
    EXPECT_NEAR(static_cast<const float*>(r.bins->GetBuffer())[49] + w, hi, 1e-3);
}

TEST_F(HistogramTest, PerSliceAndPerVolume)
{
    // A plane has 6 * 4 = 24 elements, so i / 24 is z and plane z holds only the value z % 5.
    COstData* a = floats("vol", 6, 4, 20, [](std::uint64_t i) { return float((i / 24) % 5); });
    PlainView v(CMdiView::kKind2d, a);
    v.m_scrollAxis = CMdiView::kScrollZ;
    v.m_position[0] = 7;
    int counter = 0;
    const HistogramResult slice = CalcHistogram(v, true, v.AxisLength(), v.AxisLength(), counter);
    ASSERT_EQ(slice.error, "");
    // The five bins cover the values 0 to 4 of the whole volume and serve all 20 columns, though a
    // single plane fills just one bin.
    EXPECT_EQ(slice.counts->GetRes(0), 5u);
    EXPECT_EQ(slice.counts->GetRes(1), 1u);
    EXPECT_EQ(slice.counts->GetRes(2), 20u);
    for (std::uint64_t z = 0; z < 20; ++z) {
        std::vector<std::int64_t> want(5, 0);
        want[z % 5] = 24;
        EXPECT_EQ(countsOf(slice.counts, z), want) << "plane " << z;
    }
    // One column for all planes adds them up: each value fills 4 of the 20 planes, 4 * 24 = 96.
    const HistogramResult volume = CalcHistogram(v, true, v.AxisLength(), 1, counter);
    EXPECT_EQ(countsOf(volume.counts), (std::vector<std::int64_t>(5, 96)));
    // the current plane only: plane 7 holds 2, one integer bin
    const HistogramResult one = CalcHistogram(v, false, 1, 1, counter);
    EXPECT_EQ(static_cast<const std::int32_t*>(one.bins->GetBuffer())[0], 2);
    EXPECT_EQ(countsOf(one.counts), (std::vector<std::int64_t> { 24 }));
    EXPECT_EQ(one.base, "vol_h02");
}

TEST_F(HistogramTest, FailuresCreateNothing)
{
    COstData* a = floats("nan", 4, 3, 1, [](std::uint64_t) { return std::nanf(""); });
    PlainView v(CMdiView::kKind2d, a);
    int counter = 0;
    EXPECT_EQ(CalcHistogram(v, false, 1, 1, counter).error, "histogram failed");
    // Integer bins from -1e9 to 1e9 would number about two billion, which the plan refuses.
    COstData* wide = floats("wide", 2, 1, 1, [](std::uint64_t i) { return i ? 1e9f : -1e9f; });
    PlainView w(CMdiView::kKind2d, wide);
    EXPECT_EQ(CalcHistogram(w, false, 1, 1, counter).error, "histogram failed");
    setBins(10);
    setRange(3, 3);
    EXPECT_EQ(CalcHistogram(w, false, 1, 1, counter).error, "histogram failed");
    for (const char* name : { "nan_h00.x", "nan_h00.y", "wide_h01.x", "wide_h02.y" })
        EXPECT_EQ(data.FindData(name), nullptr) << name;
}

TEST_F(HistogramTest, BinCommandsAndChecks)
{
    EXPECT_TRUE(HistogramBinsChecked(0));
    // integer bins without "hist_nbins" changes nothing
    const int before = data.GetCount();
    EXPECT_TRUE(SetHistogramBins(0));
    EXPECT_EQ(data.GetCount(), before);
    EXPECT_EQ(data.FindData("hist_nbins"), nullptr);
    setBins(256);
    EXPECT_TRUE(HistogramBinsChecked(256));
    EXPECT_FALSE(HistogramBinsChecked(100));
    EXPECT_FALSE(HistogramBinsChecked(0));
    setBins(100);
    COstData* n = data.FindData("hist_nbins");
    // Setting 100 over 256 left an undo step on the same array, so Undo brings the 256 back and
    // the check follows it.
    ASSERT_TRUE(n->HasUndo());
    n->Undo();
    EXPECT_TRUE(HistogramBinsChecked(256));
    // This time a bin count is set, so 0 does change something: it returns to integer bins.
    EXPECT_TRUE(SetHistogramBins(0));
    EXPECT_TRUE(HistogramBinsChecked(0));
}

} // namespace
