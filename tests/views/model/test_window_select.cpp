// Window selection on activation, renaming a view's arrays and frame placement arithmetic.

#include "tests/views/model/model_fixture.h"

#include "core/mdi_view.h"
#include "views/model/window_select.h"

namespace {

using namespace qv::views;

class WindowSelectTest : public qv::test::ViewsModelTest {
protected:
    WindowItem* item(const char* name)
    {
        WindowItem* w = windows.NewData();
        qv::CopyName(w->name, name);
        return w;
    }
    static bool on(const WindowItem* w) { return w->selection & kSelectedWindow; }
};

TEST_F(WindowSelectTest, ShiftAddsCtrlTogglesPlainSelectsAlone)
{
    WindowItem* a = item("a");
    WindowItem* b = item("b");
    WindowItem* c = item("c");
    a->selection = 1; // chosen in the desktop: kept by every step
    SelectWindow(a, false, false);
    SelectWindow(b, true, false);
    EXPECT_TRUE(on(a) && on(b) && !on(c));
    SelectWindow(b, false, true); // Ctrl on a selected window deselects only it
    EXPECT_TRUE(on(a) && !on(b));
    const auto cleared = SelectWindow(c, false, false);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], a);
    EXPECT_TRUE(!on(a) && !on(b) && on(c));
    EXPECT_EQ(a->selection, 1);
}

TEST_F(WindowSelectTest, RenamingByKind)
{
    COstData* x = data.NewData(8, 4, 1, 1, 1, 1, 1, "x0");
    COstData* y = data.NewData(8, 4, 1, 1, 1, 1, 1, "y0");
    data.NewData(8, 1, 1, 1, 1, 1, 1, "p.y"); // taken: the y array gets "p.y."
    CMdiView xy(CMdiView::kKindXy);
    xy.m_data[0] = x;
    xy.m_data[1] = y;
    RenameViewData(xy, "p");
    EXPECT_STREQ(x->GetName(), "p.x");
    EXPECT_STREQ(y->GetName(), "p.y.");
    EXPECT_EQ(data.FindData("p.x"), x);
    CMdiView two(CMdiView::kKind2d);
    two.m_data[0] = x;
    RenameViewData(two, "img");
    EXPECT_STREQ(x->GetName(), "img");
}

TEST_F(WindowSelectTest, PlacingFramesFromStoredValues)
{
    PlacedRect r;
    EXPECT_FALSE(PlaceFrameRect(40, 0, 40, 100, 800, 600, r));
    ASSERT_TRUE(PlaceFrameRect(10, 20, 210, 320, 800, 600, r));
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 210);
    // Past the area's bottom right: moved in, size kept.
    ASSERT_TRUE(PlaceFrameRect(700, 900, 900, 1100, 800, 600, r));
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(r.top, 400);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.left, 600);
}

} // namespace
