// ROI statistics of the views through a fake view: mean, sample sd, minimum and maximum of
// the displayed component, non-finite values left out with the warning.

#include "arrayops/statistics/roi_statistics.h"
#include "core/cursors.h"
#include "roi_test_util.h"

#include <cmath>
#include <limits>

using namespace qv::test;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kMeanSdWarning = "NAN/INF found in data... mean/sd of valid data is reported";
constexpr const char* kMinMaxWarning = "NAN/INF found in data... min/max of valid data is reported";
} // namespace

class RoiStatistics : public RoiTest {
protected:
    // A 2-D view of a, rectangle ROI (x0, y0)..(x1, y1).
    void Rect(int x0, int y0, int x1, int y1)
    {
        Corners("roi_rect", x0, y0, x1, y1);
        CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    }
};

TEST_F(RoiStatistics, PlaneMeanSdAndMinMaxLeaveOutNonFiniteValues)
{
    COstData a;
    Fill(a, qv::kTypeR4, { 3, 3, 1, 1, 1, 1 }, { 1, 2, 9, 3, 4, 9, 9, 9, 9 });
    FakeView view(CMdiView::kKind2d, &a);
    Rect(0, 0, 1, 1);
    ViewCursor c;
    c.Bind(&a, &view);
    float mean = -1, sd = -1;
    EXPECT_EQ(MeanSdXy(c, mean, sd), 4);
    EXPECT_FLOAT_EQ(mean, 2.5f);
    EXPECT_FLOAT_EQ(sd, 1.2909944f);
    EXPECT_TRUE(host_->history.empty());

    // One more ROI pixel holding NaN: same statistics, one warning; min/max count it.
    static_cast<float*>(a.GetBuffer())[2] = float(kNaN);
    Rect(0, 0, 2, 1);
    static_cast<float*>(a.GetBuffer())[5] = std::numeric_limits<float>::infinity();
    // The region is now 1 2 NaN / 3 4 inf: finite 1 2 3 4.
    EXPECT_EQ(MeanSdXy(c, mean, sd), 4);
    EXPECT_FLOAT_EQ(mean, 2.5f);
    EXPECT_FLOAT_EQ(sd, 1.2909944f);
    ASSERT_EQ(host_->history.size(), 1u);
    EXPECT_EQ(host_->history[0], kMeanSdWarning);
    float lo = 0, hi = 0;
    EXPECT_EQ(MinMaxXy(c, lo, hi), 6);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 4.0f);
    ASSERT_EQ(host_->history.size(), 2u);
    EXPECT_EQ(host_->history[1], kMinMaxWarning);
}

TEST_F(RoiStatistics, EmptyRegionAndSingleValue)
{
    COstData a;
    Fill(a, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 5, 1, 1, 1 });
    FakeView view(CMdiView::kKind2d, &a);
    Put("roi_binary", qv::kTypeN1, { 2, 2, 1, 1, 1, 1 }, {});
    CMdiView::SetMouseMode(CMdiView::kKind2d, 8);
    ViewCursor c;
    c.Bind(&a, &view);
    float mean = 0, sd = -1, lo = 0, hi = 0;
    EXPECT_EQ(MeanSdXy(c, mean, sd), 0);
    EXPECT_TRUE(std::isnan(mean));
    EXPECT_EQ(sd, 0.0f);
    EXPECT_EQ(MinMaxXy(c, lo, hi), 0);
    EXPECT_EQ(lo, 3.4028235e38f);
    EXPECT_EQ(hi, -3.4028235e38f);

    Put("roi_binary", qv::kTypeN1, { 2, 2, 1, 1, 1, 1 }, { 1 });
    EXPECT_EQ(MeanSdXy(c, mean, sd), 1);
    EXPECT_EQ(mean, 5.0f);
    EXPECT_TRUE(std::isnan(sd));
}

TEST_F(RoiStatistics, OneLineOfAOneDimensionalViewUsesThatLinesComponent)
{
    // Three plot lines of complex values; line 1 shows the imaginary part.
    COstData a;
    Fill(a, qv::kTypeComplexR4, { 4, 3, 1, 1, 1, 1 },
        { 1, 10, 2, 20, 3, 30, 4, 40, /* row 1 */ 5, -1, 6, -2, 7, -3, 8, -6, /* row 2 */ 3, 4, 3,
            4, 3, 4, 3, 4 });
    FakeView view(CMdiView::kKind1d, &a);
    view.iqmp = { 0, 1, 2 };
    Put("roi_x", qv::kTypeI4, { 2, 1, 1, 1, 1, 1 }, { 3, 1 });
    CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    ViewCursor c;
    c.Bind(&a, &view);
    float mean = 0, sd = 0, lo = 0, hi = 0;
    EXPECT_EQ(MeanSdX(c, 1, mean, sd), 3);
    EXPECT_FLOAT_EQ(mean, -11.0f / 3.0f);
    EXPECT_FLOAT_EQ(sd,
        float(std::sqrt(((-2 + 11.0 / 3) * (-2 + 11.0 / 3) + (-3 + 11.0 / 3) * (-3 + 11.0 / 3)
                            + (-6 + 11.0 / 3) * (-6 + 11.0 / 3))
            / 2)));
    EXPECT_EQ(MinMaxX(c, 1, lo, hi), 3);
    EXPECT_EQ(lo, -6.0f);
    EXPECT_EQ(hi, -2.0f);
    // Line 2 shows the magnitude: all 5.
    EXPECT_EQ(MinMaxX(c, 2, lo, hi), 3);
    EXPECT_FLOAT_EQ(lo, 5.0f);
    EXPECT_FLOAT_EQ(hi, 5.0f);
    // Line 0, the real parts 2, 3, 4; the whole plane mixes the three components.
    EXPECT_EQ(MeanSdX(c, 0, mean, sd), 3);
    EXPECT_FLOAT_EQ(mean, 3.0f);
    EXPECT_EQ(MinMaxXy(c, lo, hi), 9);
    EXPECT_EQ(lo, -6.0f);
    EXPECT_FLOAT_EQ(hi, 5.0f);
    // A line past the plane counts nothing.
    lo = 7;
    EXPECT_EQ(MinMaxX(c, 3, lo, hi), 0);
    EXPECT_EQ(lo, 7.0f);
}

TEST_F(RoiStatistics, AllPlanesAlongTheScrollAxisArePooled)
{
    // 5 planes along z; the ROI is pixels (1, 0) and (1, 1) of each plane.
    COstData a;
    std::vector<double> v;
    for (int z = 0; z < 5; ++z)
        for (int i = 0; i < 6; ++i)
            v.push_back(z * 10 + i);
    Fill(a, qv::kTypeR4, { 3, 2, 5, 1, 1, 1 }, v);
    FakeView view(CMdiView::kKind2d, &a);
    view.m_scrollAxis = CMdiView::kScrollZ;
    view.m_position[0] = 3;
    Rect(1, 0, 1, 1);
    ViewCursor c;
    c.Bind(&a, &view);
    float mean = 0, sd = 0, lo = 0, hi = 0;
    EXPECT_EQ(MeanSdXy(c, mean, sd), 2); // plane z = 3 alone: 31 and 34
    EXPECT_FLOAT_EQ(mean, 32.5f);
    std::vector<double> pooled;
    for (int z = 0; z < 5; ++z)
        for (int i : { 1, 4 })
            pooled.push_back(z * 10 + i);
    double m = 0, ss = 0;
    for (double x : pooled)
        m += x / double(pooled.size());
    for (double x : pooled)
        ss += (x - m) * (x - m);
    EXPECT_EQ(MeanSdXyz(c, mean, sd), 10);
    EXPECT_FLOAT_EQ(mean, float(m));
    EXPECT_FLOAT_EQ(sd, float(std::sqrt(ss / 9)));
    EXPECT_EQ(MinMaxXyz(c, lo, hi), 10);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 44.0f);
}

TEST_F(RoiStatistics, XyViewRangeCoversEveryElementAndHasNoPlaneMask)
{
    COstData x;
    Fill(x, qv::kTypeI2, { 3, 1, 1, 2, 1, 1 }, { 4, -7, 2, 9, 0, 1 });
    FakeView view(CMdiView::kKindXy, &x);
    view.m_scrollAxis = CMdiView::kScrollT;
    ViewCursor c;
    c.Bind(&x, &view);
    float lo = 0, hi = 0, mean = 11, sd = 12;
    EXPECT_EQ(MinMaxXyz(c, lo, hi), 6);
    EXPECT_EQ(lo, -7.0f);
    EXPECT_EQ(hi, 9.0f);
    lo = hi = 5;
    EXPECT_EQ(MinMaxXy(c, lo, hi), 0);
    EXPECT_EQ(lo, 5.0f);
    EXPECT_EQ(hi, 5.0f);
    EXPECT_EQ(MeanSdXy(c, mean, sd), 0);
    EXPECT_EQ(mean, 11.0f);
    EXPECT_EQ(sd, 12.0f);
}

TEST_F(RoiStatistics, MagnitudeOfComplexData)
{
    COstData a;
    Fill(a, qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 3, 4, 6, 8 });
    FakeView view(CMdiView::kKind2d, &a);
    view.iqmp = { 2 };
    CMdiView::SetMouseMode(CMdiView::kKind2d, 1);
    ViewCursor c;
    c.Bind(&a, &view);
    float mean = 0, sd = 0;
    EXPECT_EQ(MeanSdXy(c, mean, sd), 2);
    EXPECT_FLOAT_EQ(mean, 7.5f);
    EXPECT_FLOAT_EQ(sd, float(std::sqrt(12.5)));
}

// An array with a 0 on any axis (beside sizes up to 2^31 - 1) has no element: every walker, in
// every view kind and scroll axis, visits none, answers 0 and reads no buffer, at once (not
// one step per plane of a 0 x 1 x 2^31 - 1 array).
TEST_F(RoiStatistics, AnArrayWithoutElementsIsWalkedAsNoElement)
{
    const std::uint64_t big = 2147483647;
    const std::vector<std::vector<std::uint64_t>> shapes = {
        { 0, 1, 1, 1, 1, 1 }, { 5, 0, 1, 1, 1, 1 }, { 5, 5, 0, 1, 1, 1 }, { 5, 1, 1, 0, 1, 1 },
        { 5, 1, 1, 1, 0, 1 }, { 5, 4, 1, 1, 1, 0 }, { 0, 1, big, 1, 1, 1 }, { 1, 1, 0, big, 1, 1 },
        { 5, 1, big, 0, 1, 1 },
    };
    for (const auto& r : shapes) {
        COstData a;
        a.SetTypeRes(qv::kTypeR4, r[0], r[1], r[2], r[3], r[4], r[5]);
        ASSERT_EQ(a.GetCount(), 0u);
        ASSERT_EQ(a.GetBuffer(), nullptr);
        for (int kind : { CMdiView::kKind1d, CMdiView::kKind2d, CMdiView::kKindXy }) {
            for (int axis : { CMdiView::kScrollZ, CMdiView::kScrollT }) {
                SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2] << " " << r[3]
                                                << " kind " << kind << " axis " << axis);
                FakeView view(kind, &a);
                view.m_scrollAxis = axis;
                if (kind == CMdiView::kKind2d)
                    Rect(0, 0, 3, 0);
                else
                    CMdiView::SetMouseMode(CMdiView::kKind2d, 0);
                ViewCursor c;
                c.Bind(&a, &view);
                float m = 7, s = 8;
                EXPECT_EQ(MeanSdX(c, 0, m, s), 0);
                EXPECT_EQ(MeanSdXy(c, m, s), 0);
                EXPECT_EQ(MeanSdXyz(c, m, s), 0);
                EXPECT_EQ(MinMaxX(c, 0, m, s), 0);
                EXPECT_EQ(MinMaxXy(c, m, s), 0);
                EXPECT_EQ(MinMaxXyz(c, m, s), 0);
                EXPECT_TRUE(host_->history.empty());
            }
        }
    }
}
