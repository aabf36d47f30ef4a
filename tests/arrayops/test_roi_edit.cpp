// The ROI editing operations against a fake view: crop, fill, keep, zero inside or outside
// and paste.

#include "core/diagnostics.h"
#include "core/type_convert.h"
#include "roi_test_util.h"

#include <algorithm>
#include <random>
#include <string>

using namespace qv::test;

class RoiEdit : public RoiTest {
protected:
    // "roi_x" with the 1-D views in the x-range mode.
    void XRange(std::vector<double> values)
    {
        Put("roi_x", qv::kTypeI4, { values.size(), 1, 1, 1, 1, 1 }, values);
        CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    }
    // A 2-D rectangle ROI and its mask built for an nx x ny plane.
    void RectMask(int x0, int y0, int x1, int y1, std::uint64_t nx, std::uint64_t ny)
    {
        Corners("roi_rect", x0, y0, x1, y1);
        CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
        COstData plane;
        Plane(plane, nx, ny);
        ASSERT_TRUE(bool(qv::roiModel().GetMaskForKind(CMdiView::kKind2d, plane)));
    }
    // Values of a 10 x 3 i2 array: 100 y + x.
    static std::vector<double> Lines()
    {
        std::vector<double> v;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x)
                v.push_back(100 * y + x);
        return v;
    }
};

TEST_F(RoiEdit, CropToTheOneDimensionalRange)
{
    COstData s, d;
    Fill(s, qv::kTypeI2, { 10, 3, 1, 1, 1, 1 }, Lines());
    XRange({ 5, 2 });
    ASSERT_EQ(qv::roiModel().Crop1dRoi(d, s), 0);
    EXPECT_EQ(ShapeOf(d), (Shape { 4, 3, 1, 1, 1, 1 }));
    EXPECT_EQ(
        Values(d), (std::vector<double> { 2, 3, 4, 5, 102, 103, 104, 105, 202, 203, 204, 205 }));

    // A range past the lines is cut to them: every destination element is written.
    COstData past;
    XRange({ 20, 7 });
    ASSERT_EQ(qv::roiModel().Crop1dRoi(past, s), 0);
    EXPECT_EQ(Values(past), (std::vector<double> { 7, 8, 9, 107, 108, 109, 207, 208, 209 }));
    COstData beyond;
    XRange({ 12, 15 });
    EXPECT_EQ(qv::roiModel().Crop1dRoi(beyond, s), 1);
    EXPECT_EQ(eval_err_message, "1d roi is invalid");

    COstData none;
    CMdiView::SetMouseMode(CMdiView::kKind1d, 0);
    EXPECT_EQ(qv::roiModel().Crop1dRoi(none, s), 1);
    EXPECT_EQ(eval_err_message, "1d roi does not exist");
    EXPECT_TRUE(host_->historyContains("error caught: CRoi::Crop1dRoi:"));
}

TEST_F(RoiEdit, FillAndKeepTheOneDimensionalRangeOfEveryLine)
{
    COstData s, fill, keep, value;
    Fill(s, qv::kTypeI2, { 10, 3, 1, 1, 1, 1 }, Lines());
    Fill(value, qv::kTypeComplexR4, { 1, 1, 1, 1, 1, 1 }, { -1.9, 5 });
    Put("roi_x", qv::kTypeI4, { 2, 1, 1, 1, 1, 1 }, { 5, 2 }); // the 1-D mode is not consulted
    ASSERT_EQ(qv::roiModel().Fill1dRoiAll(fill, s, value), 0);
    ASSERT_EQ(qv::roiModel().Keep1dRoiAll(keep, s, value), 0);
    const std::vector<double> in = Lines(), f = Values(fill), k = Values(keep);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x <= 5;
            const std::size_t i = std::size_t(y * 10 + x);
            EXPECT_EQ(f[i], inside ? -1 : in[i]) << x << "," << y;
            EXPECT_EQ(k[i], inside ? in[i] : -1) << x << "," << y;
        }
    EXPECT_EQ(Values(s), Lines());

    COstData d;
    Put("roi_x", qv::kTypeI4, { 1, 1, 1, 1, 1, 1 }, { 5 });
    EXPECT_EQ(qv::roiModel().Fill1dRoiAll(d, s, value), 1);
    EXPECT_EQ(eval_err_message, "1d roi is invalid");
    space_.DelData(space_.FindData("roi_x"));
    EXPECT_EQ(qv::roiModel().Keep1dRoiAll(d, s, value), 1);
    EXPECT_EQ(eval_err_message, "1d roi does not exist");
    EXPECT_TRUE(host_->historyContains("error caught: CRoi::Keep1dRoiAll:"));
}

TEST_F(RoiEdit, FillAndKeepTheMaskInEveryPlane)
{
    COstData s, value;
    Fill(s, qv::kTypeI2, { 3, 2, 2, 1, 1, 1 }, Iota(12, 1));
    Fill(value, qv::kTypeR8, { 1, 1, 1, 1, 1, 1 }, { 2.7 });
    COstData d;
    EXPECT_EQ(qv::roiModel().Fill2dRoiAll(d, s, value), 1);
    EXPECT_EQ(eval_err_message, "roi_mask does not exist");

    RectMask(1, 0, 2, 0, 3, 2);
    COstData fill, keep;
    ASSERT_EQ(qv::roiModel().Fill2dRoiAll(fill, s, value), 0);
    EXPECT_EQ(Values(fill), (std::vector<double> { 1, 2, 2, 4, 5, 6, 7, 2, 2, 10, 11, 12 }));
    ASSERT_EQ(qv::roiModel().Keep2dRoiAll(keep, s, value), 0);
    EXPECT_EQ(Values(keep), (std::vector<double> { 2, 2, 3, 2, 2, 2, 2, 8, 9, 2, 2, 2 }));

    // A mask of another plane size pairs pixels by position; what it does not reach is
    // outside, so every pixel is written.
    RectMask(1, 0, 1, 1, 2, 2); // pixels (1, 0) and (1, 1) of a 2 x 2 mask
    COstData fillCut, keepCut;
    ASSERT_EQ(qv::roiModel().Fill2dRoiAll(fillCut, s, value), 0);
    EXPECT_EQ(Values(fillCut), (std::vector<double> { 1, 2, 3, 4, 2, 6, 7, 2, 9, 10, 2, 12 }));
    ASSERT_EQ(qv::roiModel().Keep2dRoiAll(keepCut, s, value), 0);
    EXPECT_EQ(Values(keepCut), (std::vector<double> { 2, 2, 2, 2, 5, 2, 2, 8, 2, 2, 11, 2 }));
}

TEST_F(RoiEdit, CropToTheMaskBox)
{
    COstData s, d;
    Fill(s, qv::kTypeR4, { 5, 4, 2, 1, 1, 1 }, Iota(40));
    RectMask(1, 1, 2, 2, 5, 4);
    ASSERT_EQ(qv::roiModel().Crop2dRoi(d, s), 0);
    EXPECT_EQ(ShapeOf(d), (Shape { 2, 2, 2, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 6, 7, 11, 12, 26, 27, 31, 32 }));

    // A mask built for a larger plane is cut at the last column and row.
    COstData cut;
    RectMask(3, 2, 7, 7, 8, 8);
    ASSERT_EQ(qv::roiModel().Crop2dRoi(cut, s), 0);
    EXPECT_EQ(ShapeOf(cut), (Shape { 2, 2, 2, 1, 1, 1 }));
    EXPECT_EQ(Values(cut), (std::vector<double> { 13, 14, 18, 19, 33, 34, 38, 39 }));

    COstData empty;
    Put("roi_binary", qv::kTypeN1, { 5, 4, 1, 1, 1, 1 }, {});
    CMdiView::SetMouseMode(CMdiView::kKind2d, 8);
    qv::roiModel().GetMaskForKind(CMdiView::kKind2d, s);
    EXPECT_EQ(qv::roiModel().Crop2dRoi(empty, s), 1);
    EXPECT_EQ(eval_err_message, "invalid 2d roi");
    EXPECT_TRUE(host_->historyContains("error caught: CRoi::Crop2dRoi:"));
}

TEST_F(RoiEdit, ZeroInsideAndOutsideChangeOnlyTheViewsPlane)
{
    COstData a;
    Fill(a, qv::kTypeI4, { 3, 2, 4, 1, 1, 1 }, Iota(24, 1));
    FakeView view(CMdiView::kKind2d, &a);
    view.m_position[0] = 7; // plane 7 mod 4 = 3
    Corners("roi_rect", 0, 0, 1, 0);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    qv::roiModel().ZeroInside(a, view);
    std::vector<double> expected = Iota(24, 1);
    expected[18] = expected[19] = 0;
    EXPECT_EQ(Values(a), expected);
    EXPECT_STREQ(a.GetUndoText(), "undo zero");
    EXPECT_TRUE(a.IsModified());
    a.Undo();
    EXPECT_EQ(Values(a), Iota(24, 1));

    Put("roi_fill", qv::kTypeComplexR4, { 1, 1, 1, 1, 1, 1 }, { -5, 3 });
    const int updates = host_->viewUpdates;
    qv::roiModel().ZeroOutside(a, view);
    expected = Iota(24, 1);
    for (int i : { 20, 21, 22, 23 })
        expected[std::size_t(i)] = -5;
    EXPECT_EQ(Values(a), expected);
    EXPECT_EQ(host_->viewUpdates, updates + 1);

    // A view kind without a mask changes nothing.
    COstData before;
    ElementCopier::CopyArray(before, a);
    FakeView xy(CMdiView::kKindXy, &a);
    qv::roiModel().ZeroInside(a, xy);
    EXPECT_EQ(Values(a), Values(before));
}

TEST_F(RoiEdit, PasteTheCopyIntoTheMaskAlongTheScrollAxis)
{
    COstData a;
    Fill(a, qv::kTypeR4, { 4, 3, 3, 1, 1, 1 }, std::vector<double>(36, 0));
    FakeView view(CMdiView::kKind2d, &a);
    view.m_scrollAxis = CMdiView::kScrollZ;
    // Without "binary_copy" nothing happens.
    qv::roiModel().OnPaste(view);
    EXPECT_FALSE(a.HasUndo());

    // A 3 x 3 copy of 3 planes (value 100 n + 10 y + x) into an L-shaped mask:
    // the box is x 1..2, y 0..1, so the copy is cut to 2 x 2 and pixel (2, 0) stays out.
    std::vector<double> copy;
    for (int n = 0; n < 3; ++n)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                copy.push_back(100 * n + 10 * y + x);
    Put("binary_copy", qv::kTypeI2, { 3, 3, 3, 1, 1, 1 }, copy);
    Put("roi_binary", qv::kTypeN1, { 4, 3, 1, 1, 1, 1 }, { 0, 1, 0, 0, 0, 1, 1, 0 });
    CMdiView::SetMouseMode(CMdiView::kKind2d, 8);
    qv::roiModel().OnPaste(view);
    std::vector<double> expected(36, 0);
    for (int n = 0; n < 3; ++n) {
        expected[std::size_t(12 * n + 1)] = 100 * n; // (1, 0) <- copy (0, 0)
        expected[std::size_t(12 * n + 5)] = 100 * n + 10; // (1, 1) <- copy (0, 1)
        expected[std::size_t(12 * n + 6)] = 100 * n + 11; // (2, 1) <- copy (1, 1)
    }
    EXPECT_EQ(Values(a), expected);
    EXPECT_STREQ(a.GetUndoText(), "undo paste");
    EXPECT_EQ(view.redraws, 1);
    ASSERT_FALSE(host_->status.empty());
    EXPECT_EQ(host_->status.back(), "paste complete");

    // A one-plane copy goes into the view's current plane only.
    Put("binary_copy", qv::kTypeI2, { 1, 1, 1, 1, 1, 1 }, { 9 });
    view.m_position[0] = 2;
    qv::roiModel().OnPaste(view);
    expected[24 + 1] = 9;
    EXPECT_EQ(Values(a), expected);
}

// A paste into any target along either scroll axis: step n < min(copy planes, steps of the
// axis) of the target holds the copy's plane n at the mask pixels of the mask's box (cut to
// the copy's size); every other value stays. Random shapes, masks and positions.
TEST_F(RoiEdit, APasteStopsAtTheTargetsSteps)
{
    const unsigned seed = 1190;
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) {
        return std::uint64_t(std::uniform_int_distribution<int>(lo, hi)(random));
    };
    CMdiView::SetMouseMode(CMdiView::kKind2d, 8);
    for (int k = 0; k < 2000; ++k) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(k));
        const std::uint64_t nx = pick(1, 7), ny = pick(1, 6), nz = pick(1, 4), nt = pick(1, 3);
        const std::uint64_t bx = pick(1, 8), by = pick(1, 7), bz = pick(1, 5);
        COstData a;
        const std::uint64_t count = nx * ny * nz * nt;
        std::vector<double> before(count);
        for (std::uint64_t i = 0; i < count; ++i)
            before[i] = -1.0 - double(i);
        Fill(a, qv::kTypeR4, { nx, ny, nz, nt, 1, 1 }, before);
        FakeView view(CMdiView::kKind2d, &a);
        const bool alongT = pick(0, 1) == 1;
        view.m_scrollAxis = alongT ? CMdiView::kScrollT : CMdiView::kScrollZ;
        view.m_position[0] = pick(0, int(nz) - 1);
        view.m_position[1] = pick(0, int(nt) - 1);
        std::vector<double> copy(bx * by * bz), mask(nx * ny);
        for (std::uint64_t i = 0; i < copy.size(); ++i)
            copy[i] = 1000.0 + double(i);
        for (double& m : mask)
            m = double(pick(0, 3) != 0);
        mask[pick(0, int(mask.size()) - 1)] = 1; // one pixel inside at least
        Put("binary_copy", qv::kTypeR4, { bx, by, bz, 1, 1, 1 }, copy);
        Put("roi_binary", qv::kTypeN1, { nx, ny, 1, 1, 1, 1 }, mask);
        std::uint64_t x0 = nx, y0 = ny, x1 = 0, y1 = 0;
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                if (mask[y * nx + x] != 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        qv::roiModel().OnPaste(view);
        std::vector<double> want = before;
        const std::uint64_t steps = alongT ? nt : nz;
        for (std::uint64_t n = 0; n < (bz == 1 ? 1 : std::min(bz, steps)); ++n) {
            // The plane of step n (the current plane for a one-plane copy).
            const std::uint64_t z = bz == 1 || alongT ? view.m_position[0] : n;
            const std::uint64_t t = bz == 1 || !alongT ? view.m_position[1] : n;
            for (std::uint64_t y = y0; y <= y1 && y - y0 < by; ++y)
                for (std::uint64_t x = x0; x <= x1 && x - x0 < bx; ++x)
                    if (mask[y * nx + x] != 0)
                        want[((t * nz + z) * ny + y) * nx + x]
                            = copy[(n * by + (y - y0)) * bx + (x - x0)];
        }
        ASSERT_EQ(Values(a), want) << nx << "x" << ny << "x" << nz << "x" << nt << " along "
                                   << (alongT ? "t" : "z") << ", copy " << bx << "x" << by
                                   << "x" << bz;
    }
}

// An exception inside a status operation is reported as flaky and the operation fails: it
// never answers success for a result it did not finish.
TEST_F(RoiEdit, AnExceptionInsideAStatusOperationIsAFailure)
{
    struct ThrowingHost : RecordingHost {
        void historyText(std::string_view) override { throw "history failed"; }
    };
    COstData s, d;
    Fill(s, qv::kTypeR4, { 3, 2, 1, 1, 1, 1 }, Iota(6));
    Put("roi_binary", qv::kTypeN1, { 3, 2, 1, 1, 1, 1 }, {});
    CMdiView::SetMouseMode(CMdiView::kKind2d, 8);
    qv::roiModel().GetMaskForKind(CMdiView::kKind2d, s);
    ThrowingHost throwing;
    qv::ScopedHost scope(throwing);
    EXPECT_EQ(qv::roiModel().Crop2dRoi(d, s), 1); // the trace of "invalid 2d roi" throws
    EXPECT_EQ(eval_err_message, "CRoi::Crop2dRoi failed");
    EXPECT_STREQ(qv::LastLocation(), "Crop2dRoi");
}
