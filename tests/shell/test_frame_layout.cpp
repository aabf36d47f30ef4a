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
