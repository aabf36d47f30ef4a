#include "shell/frame_layout.h"

#include <gtest/gtest.h>

#include <climits>

using qv::StoredRect;

TEST(FrameLayout, MainWindowPlacement)
{
    // Inside the screen: unchanged.
    auto r = qv::restoredMainRect({ 10, 20, 300, 400 }, 1280, 900);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->top, 10);
    EXPECT_EQ(r->left, 20);
    EXPECT_EQ(r->bottom, 300);
    EXPECT_EQ(r->right, 400);

    // Wider than the screen: pulled to the left edge, as wide as fits.
    r = qv::restoredMainRect({ 0, 100, 500, 3000 }, 1280, 900);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->right, 1280);

    // Beyond the screen: pulled back keeping its size.
    r = qv::restoredMainRect({ 800, 1200, 1000, 1500 }, 1280, 900);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->right - r->left, 300);
    EXPECT_EQ(r->bottom - r->top, 200);
    EXPECT_EQ(r->right, 1280);
    EXPECT_EQ(r->bottom, 900);

    // Any negative value: the system places the window.
    EXPECT_FALSE(qv::restoredMainRect({ -1, -1, -1, -1 }, 1280, 900));
    EXPECT_FALSE(qv::restoredMainRect({ 0, 0, 10, -5 }, 1280, 900));

    // Extreme values from an edited file do not overflow.
    r = qv::restoredMainRect({ 0, 0, INT_MAX, INT_MAX }, 1280, 900);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->top, 0);
}

TEST(FrameLayout, HistoryFrameFromItsStoredRectangle)
{
    const qv::PixelRect r = qv::historyFrameRect({ 10, 20, 210, 420 });
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, 200);
    // Without area or absurdly large: the default place.
    for (StoredRect bad : { StoredRect { 10, 10, 5, 500 }, StoredRect { 0, 0, 0, 0 },
             StoredRect { INT_MIN, INT_MIN, INT_MAX, INT_MAX } }) {
        const qv::PixelRect d = qv::historyFrameRect(bad);
        EXPECT_EQ(d.width, 400);
        EXPECT_EQ(d.height, 200);
    }
    const qv::PixelRect e = qv::historyEditRect(400, 200);
    EXPECT_EQ(e.x, 4);
    EXPECT_EQ(e.width, 388);
    EXPECT_EQ(e.height, 188);
    EXPECT_EQ(qv::historyEditRect(5, 5).width, 0);
}

TEST(FrameLayout, StatusPanesFollowTheirTexts)
{
    const qv::StatusPaneWidths a = qv::statusPaneWidths(40, 100, 8, 2);
    const qv::StatusPaneWidths b = qv::statusPaneWidths(40, 300, 8, 2);
    EXPECT_EQ(a.pane1, 40 + 8 + 4);
    EXPECT_EQ(a.pane2, 100 + 8 + 4 + 10);
    EXPECT_EQ(b.pane2 - a.pane2, 200);
}

TEST(FrameLayout, TileFillsTheAreaInAGridAndKeepsMinimumSizes)
{
    // Five windows in a 900 x 600 area: 3 columns, 2 rows; the last row's two share its width.
    std::vector<qv::ArrangedWindow> w(5, qv::ArrangedWindow { { 0, 0, 10, 10 }, 50, 40 });
    std::vector<qv::PixelRect> r = qv::tileRects(w, 900, 600);
    ASSERT_EQ(r.size(), 5u);
    const int expected[5][4] = { { 0, 0, 300, 300 }, { 300, 0, 300, 300 }, { 600, 0, 300, 300 },
        { 0, 300, 450, 300 }, { 450, 300, 450, 300 } };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i].x, expected[i][0]) << i;
        EXPECT_EQ(r[i].y, expected[i][1]) << i;
        EXPECT_EQ(r[i].width, expected[i][2]) << i;
        EXPECT_EQ(r[i].height, expected[i][3]) << i;
    }
    // Minimum sizes above the cells: each window keeps its minimum and stays inside the area.
    w.assign(4, qv::ArrangedWindow { { 0, 0, 10, 10 }, 500, 350 });
    r = qv::tileRects(w, 800, 600);
    for (const qv::PixelRect& p : r) {
        EXPECT_EQ(p.width, 500);
        EXPECT_EQ(p.height, 350);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x + p.width, 800);
        EXPECT_LE(p.y + p.height, 600);
    }
    EXPECT_TRUE(qv::tileRects({}, 800, 600).empty());
}

TEST(FrameLayout, CascadeKeepsSizesThatFitAndStartsAgainAtTheCorner)
{
    // A small window keeps its size (no shrinking to a size hint); a big one is limited to the
    // room right of and below its step; none is made smaller than its minimum.
    const std::vector<qv::ArrangedWindow> w = {
        { { 400, 300, 120, 200 }, 100, 60 },
        { { 0, 0, 2000, 1500 }, 100, 60 },
        { { 10, 10, 300, 200 }, 350, 250 },
    };
    const std::vector<qv::PixelRect> r = qv::cascadeRects(w, 1000, 700, 30);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].x, 0);
    EXPECT_EQ(r[0].width, 120);
    EXPECT_EQ(r[0].height, 200);
    EXPECT_EQ(r[1].x, 30);
    EXPECT_EQ(r[1].y, 30);
    EXPECT_EQ(r[1].width, 970);
    EXPECT_EQ(r[1].height, 670);
    EXPECT_EQ(r[2].x, 60);
    EXPECT_EQ(r[2].width, 350);
    EXPECT_EQ(r[2].height, 250);
    // Steps that would push the next window out of the area start again at the corner.
    const std::vector<qv::ArrangedWindow> many(12, qv::ArrangedWindow { { 0, 0, 300, 200 }, 100, 60 });
    const std::vector<qv::PixelRect> m = qv::cascadeRects(many, 400, 300, 30);
    for (const qv::PixelRect& p : m) {
        EXPECT_LE(p.x + p.width, 400);
        EXPECT_LE(p.y + p.height, 300);
    }
    EXPECT_EQ(m[6].x, 0); // 6 steps of 30 leave less than half of the 300 high area
}
