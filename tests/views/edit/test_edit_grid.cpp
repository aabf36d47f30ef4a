// The edit grid's plain part: the cursor's order on Enter and Ctrl+Enter in both
// directions, arrow moves at the edges, cell texts and reading typed text back per mode,
// the commit's skips, the labels and the grid pen.

#include "views/edit/edit_grid.h"

#include "core/data_space.h"
#include "core/ost_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace qv::views;

namespace {

using Cells = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The cells the cursor visits from the first cell, stopping when a step moves nothing.
template <class Step> Cells walk(EditGrid g, Step step, std::size_t limit = 1000)
{
    Cells cells { { g.CellX(), g.CellY() } };
    while (cells.size() < limit && step(g))
        cells.emplace_back(g.CellX(), g.CellY());
    return cells;
}

TEST(EditGridMoves, EnterVisitsEveryCellOnceInItsDirection)
{
    EditGrid g;
    g.SetSize(3, 2);
    g.enterRight = 1;
    EXPECT_EQ(g.VisibleCols(), 3u);
    EXPECT_EQ(g.VisibleRows(), 2u);
    EXPECT_FALSE(g.ColSlider());
    EXPECT_FALSE(g.RowSlider());
    EXPECT_EQ(walk(g, [](EditGrid& e) { return e.Enter(); }),
        (Cells { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 } }));
    g.enterRight = 0;
    EXPECT_EQ(walk(g, [](EditGrid& e) { return e.Enter(); }),
        (Cells { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 1 } }));
    // Over a plane larger than the grid, both keys visit every cell once, in row order
    // (right) or column order (down).
    for (int right = 0; right < 2; ++right)
        for (int ctrl = 0; ctrl < 2; ++ctrl) {
            EditGrid big;
            big.SetSize(6, 19);
            big.enterRight = right;
            const Cells cells = walk(big, [&](EditGrid& e) { return ctrl ? e.CtrlEnter() : e.Enter(); });
            ASSERT_EQ(cells.size(), 6u * 19u) << right << ctrl;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const auto expect = right ? std::pair<std::uint64_t, std::uint64_t>(i % 6, i / 6)
                                          : std::pair<std::uint64_t, std::uint64_t>(i / 19, i % 19);
                ASSERT_EQ(cells[i], expect) << "step " << i << " right " << right << " ctrl " << ctrl;
            }
        }
}

TEST(EditGridMoves, CtrlEnterScrollsBeforeTheCursorMoves)
{
    EditGrid g;
    g.SetSize(10, 40);
    g.enterRight = 1;
    EXPECT_TRUE(g.ColSlider());
    EXPECT_TRUE(g.RowSlider());
    EXPECT_EQ(g.ColSliderMax(), 6u);
    EXPECT_EQ(g.RowSliderMax(), 24u);
    for (std::uint64_t x = 1; x <= 6; ++x) {
        ASSERT_TRUE(g.CtrlEnter());
        EXPECT_EQ(g.colOffset, x);
        EXPECT_EQ(g.curCol, 0u);
    }
    for (std::uint64_t x = 7; x <= 9; ++x) {
        ASSERT_TRUE(g.CtrlEnter());
        EXPECT_EQ(g.CellX(), x);
        EXPECT_EQ(g.colOffset, 6u);
    }
    ASSERT_TRUE(g.CtrlEnter());
    EXPECT_EQ(g.CellX(), 0u);
    EXPECT_EQ(g.CellY(), 1u);
    EXPECT_EQ(g.rowOffset, 1u); // the grid scrolled down, the cursor stayed in the first row
    EXPECT_EQ(g.curRow, 0u);
}

TEST(EditGridMoves, ArrowsScrollAtTheGridsEdgeAndStopAtThePlanes)
{
    EditGrid g;
    g.SetSize(10, 40);
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(g.Down());
    EXPECT_EQ(g.curRow, 15u);
    EXPECT_EQ(g.rowOffset, 0u);
    ASSERT_TRUE(g.Down());
    EXPECT_EQ(g.curRow, 15u);
    EXPECT_EQ(g.rowOffset, 1u);
    while (g.Down()) { }
    EXPECT_EQ(g.CellY(), 39u);
    EXPECT_EQ(g.rowOffset, 24u);
    EXPECT_FALSE(g.Down());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(g.Right());
    ASSERT_TRUE(g.Right());
    EXPECT_EQ(g.colOffset, 1u);
    EXPECT_EQ(g.curCol, 3u);
    while (g.Left()) { }
    EXPECT_EQ(g.CellX(), 0u);
    EXPECT_EQ(g.colOffset, 0u);
    while (g.Up()) { }
    EXPECT_EQ(g.CellY(), 0u);
    EXPECT_FALSE(g.Up());
    EXPECT_FALSE(g.Left());
    // Clicks inside the visible grid only.
    EditGrid small;
    small.SetSize(3, 2);
    EXPECT_TRUE(small.Click(2, 1));
    EXPECT_FALSE(small.Click(3, 0));
    EXPECT_FALSE(small.Click(0, 2));
    EXPECT_EQ(small.CellX(), 2u);
    EXPECT_EQ(small.CellY(), 1u);
}

TEST(EditGridLabels, LettersFollowTheOrientation)
{
    struct Case {
        int mode;
        char c, r;
    } cases[] = { { 0, 'x', 'y' }, { 1, 'x', 'z' }, { 2, 'x', 't' }, { 5, 'y', 'z' }, { 6, 'y', 't' },
        { 9, 'z', 't' } };
    for (const Case& k : cases) {
        char c = '?', r = '?';
        EXPECT_TRUE(AxisLetters(k.mode, c, r));
        EXPECT_EQ(c, k.c);
        EXPECT_EQ(r, k.r);
    }
    char c = 'q', r = 'w';
    EXPECT_FALSE(AxisLetters(3, c, r));
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(CellLabel('x', 12), "x12");
    EXPECT_STREQ(CellModeLabel(5), " mag/phase:");
    EXPECT_STREQ(CellModeLabel(7), "");
    // Red and blue stay in their places in the mixed pen.
    EXPECT_EQ(MixColors(0x00C08040u, 0x00204080u), 0x00706060u);
    EXPECT_EQ(MixColors(0x000000FEu, 0u), 0x0000007Fu);
}

TEST(EditGridParse, EachModeReadsItsComponents)
{
    const float pi = std::acos(-1.0f);
    struct Case {
        int mode;
        const char* text;
        float re0, im0;
        float re, im;
    } cases[] = {
        { 0, "2.5", 1, 7, 2.5f, 7 },
        { 0, "  -1e2xyz", 1, 7, -100, 7 },
        { 0, "+4", 1, 7, 4, 7 },
        { 0, "abc", 1, 7, 1, 7 }, // unreadable: kept
        { 0, "+-4", 1, 7, 1, 7 },
        { 1, "3", 1, 7, 1, 3 },
        { 2, "3", -1, 0, -3, 3 * std::sin(pi) }, // the phase pi stays
        { 2, "2", 3, 4, 1.2f, 1.6f },
        { 2, "", 3, 4, 3, 4 },
        { 3, "0", 3, 4, 5, 0 },
        { 3, "x", 3, 4, 3, 4 },
        { 4, "2, 0", 5, 6, 2, 0 },
        { 4, "2;-3", 5, 6, 2, -3 },
        { 4, "2", 5, 6, 2, 6 },
        { 5, "2, 0", 5, 6, 2, 0 },
        { 5, "2", 0, -3, 2 * std::cos(-pi / 2), -2 }, // only the magnitude: phase kept
        { 5, "?", 5, 6, 5, 6 },
        { 4, "1,5e60", 0, 0, 1, INFINITY },
    };
    for (const Case& k : cases) {
        float re = k.re0, im = k.im0;
        ParseCell(k.text, k.mode, re, im);
        EXPECT_NEAR(re, k.re, 1e-5f) << "mode " << k.mode << " '" << k.text << "'";
        if (std::isinf(k.im))
            EXPECT_EQ(im, k.im);
        else
            EXPECT_NEAR(im, k.im, 1e-5f) << "mode " << k.mode << " '" << k.text << "'";
    }
}

class EditGridCommit : public ::testing::Test {
protected:
    CDataSpace data;
    // A complex 3 x 2 plane at z = 1 of 3 x 2 x 2 (strides 1, 3; base 6).
    COstData* cplx = nullptr;
    CellAddress at { 6, 1, 3, 3, 2 };
    void SetUp() override
    {
        cplx = data.NewData(18, 3, 2, 2, 1, 1, 1, "c");
        auto* p = static_cast<float*>(cplx->GetBuffer());
        for (int i = 0; i < 24; ++i)
            p[i] = float(i);
    }
    std::pair<float, float> at2(std::uint64_t c, std::uint64_t r)
    {
        float re = 0, im = 0;
        EXPECT_TRUE(ReadCell(*cplx, at, c, r, re, im));
        return { re, im };
    }
};

TEST_F(EditGridCommit, TextsAndWritesGoToTheRightElement)
{
    // Element (2, 1) of plane 1: index 6 + 2 + 3 = 11, floats 22, 23.
    EXPECT_EQ(at2(2, 1), (std::pair<float, float>(22, 23)));
    EXPECT_EQ(CellText(*cplx, at, 2, 1, 0), "22");
    EXPECT_EQ(CellText(*cplx, at, 2, 1, 1), "23");
    EXPECT_EQ(CellText(*cplx, at, 2, 1, 4), "22, 23");
    EXPECT_EQ(CellText(*cplx, at, 3, 1, 0), ""); // outside the plane
    std::string why;
    EXPECT_EQ(CommitCellText(*cplx, at, 2, 1, 4, "22, 23", why), CommitResult::Unchanged);
    EXPECT_FALSE(cplx->IsModified());
    EXPECT_EQ(CommitCellText(*cplx, at, 1, 0, 5, "2, 0", why), CommitResult::Written);
    EXPECT_EQ(at2(1, 0), (std::pair<float, float>(2, 0)));
    EXPECT_TRUE(cplx->IsModified());
    EXPECT_FALSE(cplx->HasUndo());
    // While the refresh is pending the array may have changed under the grid: the next text
    // is not written, and no reason is given (the next drawing shows the stored value).
    EXPECT_EQ(CommitCellText(*cplx, at, 0, 1, 0, "-8", why), CommitResult::Skipped);
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(at2(0, 1), (std::pair<float, float>(18, 19)));
    // Once the views are redrawn (the mark cleared) it is written.
    cplx->SetModified(0);
    EXPECT_EQ(CommitCellText(*cplx, at, 0, 1, 0, "-8", why), CommitResult::Written);
    EXPECT_EQ(at2(0, 1), (std::pair<float, float>(-8, 19)));
    // Neighbours untouched.
    EXPECT_EQ(at2(2, 0), (std::pair<float, float>(16, 17)));
    EXPECT_EQ(at2(1, 1), (std::pair<float, float>(20, 21)));
}

TEST_F(EditGridCommit, RealTypesKeepTheRealPartAndSkipsSayWhy)
{
    COstData* ints = data.NewData(2, 2, 2, 1, 1, 1, 1, "n"); // i4
    static_cast<std::int32_t*>(ints->GetBuffer())[3] = -1;
    const CellAddress plane { 0, 1, 2, 2, 2 };
    std::string why;
    EXPECT_EQ(CellText(*ints, plane, 1, 1, 2), "1");
    EXPECT_EQ(CommitCellText(*ints, plane, 1, 1, 2, "3", why), CommitResult::Written);
    EXPECT_EQ(static_cast<std::int32_t*>(ints->GetBuffer())[3], -3);
    ints->SetModified(0); // the views' refresh
    EXPECT_EQ(CommitCellText(*ints, plane, 0, 0, 0, "7.6", why), CommitResult::Written);
    EXPECT_EQ(static_cast<std::int32_t*>(ints->GetBuffer())[0], 7); // core converts toward zero
    // A cell the array no longer holds, and an array without type.
    ints->SetModified(0);
    EXPECT_EQ(CommitCellText(*ints, CellAddress { 0, 1, 2, 3, 2 }, 2, 1, 0, "1", why), CommitResult::Skipped);
    EXPECT_NE(why.find("outside"), std::string::npos);
    COstData* none = data.NewData("none");
    EXPECT_EQ(CommitCellText(*none, plane, 0, 0, 0, "1", why), CommitResult::Skipped);
    EXPECT_NE(why.find("no element type"), std::string::npos);
}

TEST_F(EditGridCommit, CellWidthTakesTheWidestVisibleText)
{
    EditGrid g;
    g.SetSize(3, 2);
    const auto measure = [](std::string_view t) { return int(t.size()) * 5; };
    // Widest: "20, 21" etc. (6 characters) over labels "x2" and cells of mode 4.
    EXPECT_EQ(CellWidth(*cplx, at, g, 'x', 'y', 4, measure), 6 * 5 + 12);
    EXPECT_EQ(CellWidth(*cplx, at, g, 'x', 'y', 0, measure), 2 * 5 + 12);
}

} // namespace
