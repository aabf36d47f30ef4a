// The controls' plain part: list-text shortening against a measure with unequal letter
// widths, the axis walk's ticks and pixels, the sifter's menus and picks, the channel
// buttons, and the names a data-name field offers.

#include "shell/controls/control_model.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::controls;

namespace {

// Letters of unequal widths so that a text measured as a character count fails: 'W' 11,
// 'i' 3, '.' 2, every other byte 7 (a two-byte UTF-8 letter counts 7 once).
int measure(std::string_view t)
{
    int w = 0;
    for (unsigned char c : t) {
        if ((c & 0xC0) == 0x80)
            continue;
        w += c == 'W' ? 11 : c == 'i' ? 3 : c == '.' ? 2 : 7;
    }
    return w;
}

TEST(ShortenText, CutsFromTheEndUntilTheDotsFit)
{
    struct Case {
        const char* text;
        int width;
        const char* shown;
    } cases[] = {
        { "abc", 21, "abc" }, // exactly the column's width: whole
        { "abc", 20, "ab..." }, // ab 14 + dots 6 = 20
        { "WWWW", 44, "WWWW" },
        { "WWWW", 43, "WWW..." }, // 33 + 6 = 39 fits, a count of letters would keep less
        { "iiiiiiii", 23, "iiiii..." }, // 15 + 6 = 21; six i (18) + 6 = 24 is too wide
        { "abcdef", 1, "a..." }, // never below one character
        { "\xC3\xA9\xC3\xA9\xC3\xA9x", 22, "\xC3\xA9\xC3\xA9..." }, // whole UTF-8 letters go
        { "", 0, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenText(c.text, c.width, measure), c.shown) << c.text << " in " << c.width;
}

TEST(WalkAxis, TicksAtTheirPixels)
{
    struct Case {
        int a0, a1;
        float min, max, step;
        std::vector<float> values;
        std::vector<int> pos;
    } cases[] = {
        // The 0.1-step allowance keeps the last tick.
        { 10, 210, 0.0f, 1.0f, 0.25f, { 0, 0.25f, 0.5f, 0.75f, 1 }, { 10, 60, 110, 160, 210 } },
        // A y axis runs upwards; an off-grid range keeps its last tick inside.
        { 200, 0, -1.0f, 2.0f, 1.0f, { -1, 0, 1, 2 }, { 200, 133, 66, 0 } },
        { 0, 100, 0.0f, 0.9f, 0.4f, { 0, 0.4f, 0.8f }, { 0, 44, 88 } },
        // A step of zero or below, and an empty range, give the first tick only.
        { 0, 100, 0.0f, 1.0f, 0.0f, { 0 }, { 0 } },
        { 0, 100, 0.0f, 1.0f, -0.5f, { 0 }, { 0 } },
        { 0, 100, 3.0f, 3.0f, 1.0f, { 3 }, { 0 } },
        // A step too small to change the value ends the walk.
        { 0, 100, 1.0e8f, 2.0e8f, 1.0f, { 1.0e8f }, { 0 } },
    };
    for (const auto& c : cases) {
        const auto ticks = WalkAxis(c.a0, c.a1, c.min, c.max, c.step);
        ASSERT_EQ(ticks.size(), c.values.size()) << c.min << ".." << c.max << " step " << c.step;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_FLOAT_EQ(ticks[i].value, c.values[i]);
            EXPECT_EQ(ticks[i].pos, c.pos[i]) << "tick " << i;
        }
    }
    // Ten steps of 0.1 drift in single precision; the allowance still keeps 1.
    EXPECT_EQ(WalkAxis(0, 100, 0.0f, 1.0f, 0.1f).size(), 11u);
}

TEST(Sift, MenusFollowTheFullMask)
{
    const auto ids = [](std::uint32_t full) {
        std::vector<int> v;
        for (const SiftItem& i : SiftMenu(full))
            v.push_back(i.id);
        return v;
    };
    EXPECT_EQ(ids(0x1FF), (std::vector<int> { 25139, 25136, 25137 }));
    EXPECT_EQ(ids(0x1F0000), (std::vector<int> { 25147, 25148 }));
    EXPECT_EQ(ids(0x4), (std::vector<int> { 25137 }));
    struct Case {
        std::uint32_t mask, bit;
        bool exclusive;
        std::uint32_t result;
    } picks[] = { { 0x1FF, 0x4, true, 0x4 }, { 0x1FF, 0x4, false, 0x1FB }, { 0x1FB, 0x4, false, 0x1FF },
        { 0x30000, 0x10000, false, 0x20000 }, { 0x30000, 0x20000, true, 0x20000 } };
    for (const Case& c : picks)
        EXPECT_EQ(SiftPick(c.mask, c.bit, c.exclusive), c.result) << std::hex << c.mask << " " << c.bit;
}

TEST(Channel, FourButtonBarsNeverAnswerFourOrFive)
{
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(ChannelOfButton(ChannelButton(c, false), false), c);
        EXPECT_EQ(ChannelOfButton(ChannelButton(c, true), true), c);
    }
    EXPECT_EQ(ChannelButton(4, false), 0);
    EXPECT_EQ(ChannelButton(5, true), 25051);
    EXPECT_EQ(ChannelOfButton(25044, false), 0);
    EXPECT_EQ(ChannelOfButton(25051, false), 0);
    EXPECT_EQ(ChannelOfButton(25044, true), 4);
    EXPECT_EQ(ChannelOfButton(25051, true), 5);
    EXPECT_EQ(ChannelButton(-1, true), 0);
    EXPECT_EQ(ChannelButton(6, true), 0);
}

class PickNamesTest : public ::testing::Test {
protected:
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace globalData { data };
    qv::ScopedGlobalWindowSpace globalWindows { windows };
    CMdiView view2d { CMdiView::kKind2d };
    CMdiView view1d { CMdiView::kKind1d };

    void SetUp() override
    {
        data.NewData(8, 4, 3, 1, 1, 1, 1, "shown2d");
        data.NewData(8, 5, 1, 1, 1, 1, 1, "shown1d");
        data.NewData(2, 2, 2, 1, 1, 1, 1, "hidden");
        data.NewData("typeless");
        attach(view2d, "shown2d", "win2d");
        attach(view1d, "shown1d", "win1d");
    }
    void TearDown() override
    {
        while (windows.GetCount() > 0)
            windows.DelData(0);
        SetScriptNames(nullptr);
    }
    void attach(CMdiView& v, const char* array, const char* window)
    {
        WindowItem* item = windows.NewData();
        qv::CopyName(item->name, window);
        v.m_data[0] = data.FindData(array);
        v.AttachItem(item);
    }
};

TEST_F(PickNamesTest, TheMaskChoosesWindowsArraysOrScripts)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(PickNames(0x1FF, false), (V { "shown2d", "shown1d", "hidden" })); // space order, bytes only
    EXPECT_EQ(PickNames(0x4, false), (V { "shown2d" }));
    EXPECT_EQ(PickNames(0x1, false), (V { "hidden" }));
    EXPECT_EQ(PickNames(0x10000, false), (V { "win1d" }));
    EXPECT_EQ(PickNames(0x301FF, false), (V { "win1d", "win2d" })); // windows first
    EXPECT_EQ(PickNames(0x11FF, true), V {}); // no script list installed
    SetScriptNames([] { return V { "s1", "s2" }; });
    EXPECT_EQ(PickNames(0x11FF, true), (V { "s1", "s2" }));
    // Shift lists scripts only when the mask admits them.
    EXPECT_TRUE(PicksScripts(0x11FF, true));
    EXPECT_FALSE(PicksScripts(0x1FF, true));
    EXPECT_FALSE(PicksScripts(0x11FF, false));
}

TEST(ApplyPick, ReplacesOrInsertsAtTheSelectionsEnd)
{
    struct Case {
        const char* text;
        int s, e;
        bool replace;
        const char* result;
        int caret;
    } cases[] = { { "a+b", 0, 1, true, "img", 3 }, { "a+b", 0, 1, false, "aimg+b", 4 },
        { "a+b", 2, 2, false, "a+imgb", 5 }, { "a+b", 3, 1, false, "a+bimg", 6 },
        { "ab", 9, 9, false, "abimg", 5 } };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(ApplyPick(t, c.s, c.e, "img", c.replace), c.caret);
        EXPECT_EQ(t, c.result);
    }
}

} // namespace
