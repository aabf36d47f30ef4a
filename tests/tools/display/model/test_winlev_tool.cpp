// The window/level tool's steps on plain windows: drags, ramps and their companion arrays,
// RGB plane masks and the choice of the current window among the selected ones.

#include "tools/display/model/winlev_tool.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "shell/model/mfi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace qv::display;

namespace {

// A stand-alone CMfi for the tool: showing it just sets the displayed flag, so no real form is
// needed.
class TestTool : public CMfi {
public:
    TestTool()
        : CMfi(0xa0000, "window/level")
    {
    }
    void DisplayMfi() override { SetDisplayed(1); }
};

// Connects a WinLevTool to plain data and window spaces. The tool reaches looks, redraws, the
// active window and the mouse mode through host callbacks, which read this fixture's fields when
// called; a test steers the tool by changing those fields. Members are built in declaration order:
// the spaces must exist before the scoped globals that refer to them, and mfi before the tool.
// They are destroyed in reverse.
class WinLevToolTest : public ::testing::Test {
protected:
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace globalData { data };
    qv::ScopedGlobalWindowSpace globalWindows { windows };
    TestTool mfi;
    WinLevTool tool { mfi };
    std::vector<std::unique_ptr<CMdiView>> views;
    std::map<WindowItem*, std::unique_ptr<CLook>> looks;
    std::vector<WindowItem*> redrawn;
    WindowItem* active = nullptr;
    int mouseMode = 1;

    void SetUp() override
    {
        data.InitReservedData();
        data.SetUniqueNames();
        // Gives nullptr for an item without a look. Using find here avoids the empty entry that
        // operator[] would add to the map.
        tool.host.look = [this](WindowItem* item) {
            auto it = looks.find(item);
            return it == looks.end() ? nullptr : it->second.get();
        };
        // Draws nothing; the items are recorded in order so that a test can check which one was
        // redrawn last.
        tool.host.redraw = [this](WindowItem* item) { redrawn.push_back(item); };
        tool.host.isActive = [this](WindowItem* item) { return item == active; };
        tool.host.mouseMode = [this] { return mouseMode; };
        mfi.DisplayMfi();
        mfi.SetSource(CMfi::kSourceWindows, 1);
    }

    // Makes a float array of the given size without filling it: these tests depend on sizes and
    // names, not on image contents.
    COstData* array(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz = 1)
    {
        return data.NewData(qv::kTypeR4, nx, ny, nz, 1, 1, 1, name);
    }

    // Builds a view on up to three arrays, a window item attached to it and a look of the same
    // kind. The fixture owns the view and the look; the item comes from the window space. A null
    // array leaves its slot unused, as the RGB loading test needs.
    WindowItem* window(const char* name, int kind, COstData* a, COstData* b = nullptr,
        COstData* c = nullptr, bool selected = true)
    {
        views.push_back(std::make_unique<CMdiView>(kind));
        CMdiView* view = views.back().get();
        view->m_data[0] = a;
        view->m_data[1] = b;
        view->m_data[2] = c;
        WindowItem* item = windows.NewData();
        // For a shorter name strncpy fills the rest of the copied length with zeros, so the name
        // ends properly.
        std::strncpy(item->name, name, sizeof item->name - 1);
        view->AttachItem(item);
        // 2 marks the item as selected and 0 as not.
        item->selection = selected ? 2 : 0;
        looks[item] = std::make_unique<CLook>(kind);
        return item;
    }

    // Requires an item made by window(); for another one the map would give an empty pointer.
    CLook& look(WindowItem* item) { return *looks[item]; }
};

WindowLevel makeWl(float window, float level, float datamax, float datamin)
{
    WindowLevel wl;
    wl.window = window;
    wl.level = level;
    wl.datamax = datamax;
    wl.datamin = datamin;
    return wl;
}

} // namespace

// With percent on, the step is 0.01 x 1000 = 10, so a drag of (3, -2) takes 100 and 500 to 130 and
// 480. With it off the step is 1, giving 103 and 498. The tool's ramp ends are checked along with
// the look.
TEST_F(WinLevToolTest, DragMovesWindowAndLevelOfTheCurrentWindowOnly)
{
    struct Case {
        int percent;
        float mouse, window, level;
    };
    const Case cases[] = { { 1, 0.01f, 130.0f, 480.0f }, { 0, 1.0f, 103.0f, 498.0f } };
    WindowItem* w = window("img", CMdiView::kKind2d, array("a", 6, 4));
    WindowItem* other = window("other", CMdiView::kKind2d, array("b", 6, 4), nullptr, nullptr,
        false);
    for (const Case& c : cases) {
        // Restored in each pass, since the drag of the pass before has changed the look.
        look(w).PalPlane().wl = makeWl(100.0f, 500.0f, 1000.0f, 0.0f);
        tool.options.doMouseAsPercent = c.percent;
        tool.options.mouse = c.mouse;
        // Has to come before the drag: it makes w the current window, and drags of other windows
        // are ignored.
        tool.UpdateSelection();
        ASSERT_EQ(tool.Current(), w);
        tool.MouseWindowLevel(w, 3.0f, -2.0f);
        EXPECT_FLOAT_EQ(look(w).PalPlane().wl.window, c.window);
        EXPECT_FLOAT_EQ(look(w).PalPlane().wl.level, c.level);
        EXPECT_FLOAT_EQ(tool.startWindow, c.window);
        EXPECT_FLOAT_EQ(tool.endLevel, c.level);
        // Another window's drag changes nothing.
        tool.MouseWindowLevel(other, 50.0f, 50.0f);
        EXPECT_FLOAT_EQ(look(w).PalPlane().wl.window, c.window);
        EXPECT_FLOAT_EQ(tool.wl.level, c.level);
    }
}

// A drag in ramp mode 1 adds (4, 2) to the start alone, so the window runs from 14 to 10 and the
// level from 22 to 20. The companion arrays get one point per row: 14, 12, 10 and 22, 21, 20.
TEST_F(WinLevToolTest, RampModeOneMovesTheStartAndTheArraysRampToTheEnd)
{
    // 5 x 3 image, ramp along y: the companion arrays are 1 x 3.
    WindowItem* w = window("img", CMdiView::kKind2d, array("a", 5, 3));
    look(w).PalPlane().wl = makeWl(10.0f, 20.0f, 100.0f, 0.0f);
    // A stale N".window" of the wrong size is recreated with the ramp sizes.
    array("img.window", 5, 1);
    tool.rampAxis = 1;
    // Mode 0 is in force while the window is loaded and the ends are set to equal values.
    // Switching to mode 1 afterwards means any difference between the ends comes from the drag.
    tool.options.rampMode = 0;
    tool.UpdateSelection();
    tool.startWindow = tool.endWindow = 10.0f;
    tool.startLevel = tool.endLevel = 20.0f;
    tool.options.rampMode = 1;
    tool.options.doMouseAsPercent = 0;
    tool.options.mouse = 1.0f;
    tool.MouseWindowLevel(w, 4.0f, 2.0f);
    EXPECT_FLOAT_EQ(tool.startWindow, 14.0f);
    EXPECT_FLOAT_EQ(tool.endWindow, 10.0f);
    EXPECT_FLOAT_EQ(tool.startLevel, 22.0f);
    EXPECT_FLOAT_EQ(tool.endLevel, 20.0f);
    // Looked up after the drag, because the array of the wrong size is replaced and a pointer
    // taken earlier would not be the new one.
    COstData* wa = data.FindData("img.window");
    COstData* la = data.FindData("img.level");
    ASSERT_TRUE(wa && la);
    for (COstData* a : { wa, la }) {
        EXPECT_EQ(a->GetRes(0), 1u);
        EXPECT_EQ(a->GetRes(1), 3u);
        EXPECT_EQ(a->GetRes(2), 1u);
    }
    // The arrays hold 32-bit reals, so the untyped buffer is read as float.
    const auto* pw = static_cast<const float*>(wa->GetBuffer());
    const auto* pl = static_cast<const float*>(la->GetBuffer());
    EXPECT_FLOAT_EQ(pw[0], 14.0f);
    EXPECT_FLOAT_EQ(pw[1], 12.0f);
    EXPECT_FLOAT_EQ(pw[2], 10.0f);
    EXPECT_FLOAT_EQ(pl[0], 22.0f);
    EXPECT_FLOAT_EQ(pl[1], 21.0f);
    EXPECT_FLOAT_EQ(pl[2], 20.0f);
    // Loading reads the ramp ends back; mode 2 takes the end values.
    tool.options.rampMode = 2;
    tool.LoadFromWindow(w);
    // The window's ramp ends at 10 although it starts at 14; loading in mode 2 puts the last point
    // in wl and keeps the first in startWindow.
    EXPECT_FLOAT_EQ(tool.wl.window, 10.0f);
    EXPECT_FLOAT_EQ(tool.startWindow, 14.0f);
    EXPECT_FLOAT_EQ(tool.wl.level, 20.0f);
}

// The image has one plane, so a ramp along axis 2 has a single point. It must hold the start value
// 7, not the end value 9.
TEST_F(WinLevToolTest, RampOfOnePointHoldsTheStart)
{
    WindowItem* w = window("img", CMdiView::kKind2d, array("a", 5, 3));
    tool.rampAxis = 2; // one plane
    // The sizes are set before publishing, which creates the array that is then looked up by name.
    tool.SetRampSizes(w);
    tool.startWindow = 7.0f;
    tool.endWindow = 9.0f;
    tool.PublishWindowLevel(w);
    COstData* wa = data.FindData("img.window");
    ASSERT_TRUE(wa);
    tool.FillRamp(wa, tool.startWindow, tool.endWindow);
    EXPECT_EQ(static_cast<const float*>(wa->GetBuffer())[0], 7.0f);
}

// The mask is a set of bits: 1 for red, 2 for green and 4 for blue, so 5 means red and blue. The
// palette plane takes the values whatever the mask.
TEST_F(WinLevToolTest, RgbPlaneMaskChoosesThePlanes)
{
    struct Case {
        int mask;
        bool red, green, blue;
    };
    const Case cases[] = { { 2, false, true, false }, { 5, true, false, true }, { 7, true, true, true } };
    for (const Case& c : cases) {
        // A new window in each pass has a fresh look, so values written under an earlier mask
        // cannot satisfy the checks.
        WindowItem* w = window("rgb", CMdiView::kKindRgb, array("r", 4, 2), array("g", 4, 2),
            array("b", 4, 2));
        tool.planeMask = c.mask;
        tool.wl = makeWl(42.0f, 7.0f, 90.0f, -10.0f);
        tool.ApplyToWindow(w);
        CLook& l = look(w);
        EXPECT_EQ(l.PalPlane().wl.window, 42.0f);
        EXPECT_EQ(l.planes[1].wl.window == 42.0f, c.red) << c.mask;
        EXPECT_EQ(l.planes[2].wl.window == 42.0f, c.green) << c.mask;
        EXPECT_EQ(l.planes[3].wl.window == 42.0f, c.blue) << c.mask;
        EXPECT_EQ(redrawn.back(), w);
        // No companion arrays for RGB windows.
        EXPECT_EQ(data.FindData("rgb.window"), nullptr);
    }
}

// The red slot is empty, so red is passed over although mask 7 enables it, and green is loaded.
// Mask 5 takes green out as well, which leaves blue.
TEST_F(WinLevToolTest, RgbLoadTakesTheFirstEnabledPlaneInUse)
{
    WindowItem* w = window("rgb", CMdiView::kKindRgb, nullptr, array("g", 4, 2), array("b", 4, 2));
    // The window values 1, 2 and 3 label the planes, so the loaded value tells which one was read.
    look(w).planes[1].wl = makeWl(1.0f, 0.0f, 0.0f, 0.0f);
    look(w).planes[2].wl = makeWl(2.0f, 0.0f, 0.0f, 0.0f);
    look(w).planes[3].wl = makeWl(3.0f, 0.0f, 0.0f, 0.0f);
    tool.planeMask = 7;
    tool.LoadFromWindow(w);
    EXPECT_EQ(tool.wl.window, 2.0f);
    tool.planeMask = 5;
    tool.LoadFromWindow(w);
    EXPECT_EQ(tool.wl.window, 3.0f);
}

// The active window becomes the current one although it was added second. In mouse mode 1 its
// window and level are also copied to the other selected window; in modes 0 and 3 that window
// keeps 10 and 5.
TEST_F(WinLevToolTest, ActiveSecondWindowReachesTheFirstInWindowLevelModeOnly)
{
    for (int mode : { 1, 0, 3 }) {
        SCOPED_TRACE(mode);
        // Deleting the first item until none is left avoids indexes that shift. The looks are
        // keyed by item address, so they are emptied along with the items.
        while (windows.GetCount() > 0)
            windows.DelData(windows.GetData(0));
        looks.clear();
        views.clear();
        WindowItem* first = window("first", CMdiView::kKind2d, array("a", 6, 4));
        WindowItem* second = window("second", CMdiView::kKind2d, array("b", 3, 8));
        look(first).PalPlane().wl = makeWl(10.0f, 5.0f, 50.0f, 0.0f);
        look(second).PalPlane().wl = makeWl(300.0f, -40.0f, 900.0f, -100.0f);
        // Both fields are set before UpdateSelection, because the host callbacks read them during
        // that call.
        active = second;
        mouseMode = mode;
        tool.UpdateSelection();
        EXPECT_EQ(tool.Current(), second);
        float expected = mode == 1 ? 300.0f : 10.0f;
        EXPECT_EQ(look(first).PalPlane().wl.window, expected);
        EXPECT_EQ(look(first).PalPlane().wl.level, mode == 1 ? -40.0f : 5.0f);
        // The companion arrays are not published by a selection change.
        EXPECT_EQ(data.FindData("second.window"), nullptr);
    }
}
