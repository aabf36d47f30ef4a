// The scroll, units and caption tools' plain rules: typed rates, position steps, button table,
// spacings, caption cuts.

#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "tools/display/model/caption_model.h"
#include "tools/display/model/scroll_model.h"
#include "tools/display/model/units_model.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::display;

TEST(ScrollModel, RateIsOneWholeNumberOfAtLeastOneMillisecond)
{
    struct Case {
        const char* text;
        int rate; // 0: nothing starts
    };
    // Leading blanks are accepted, while zero, negative numbers, words and empty text give no
    // rate. The last text exceeds the range of a 32-bit int and must be refused, not wrapped.
    const Case cases[] = { { "200", 200 }, { " 50", 50 }, { "10000", 10000 }, { "1", 1 },
        { "0", 0 }, { "-5", 0 }, { "abc", 0 }, { "", 0 }, { "99999999999", 0 } };
    for (const Case& c : cases) {
        const auto rate = ReadScrollRate(c.text);
        EXPECT_EQ(rate.value_or(0), c.rate) << c.text;
    }
}

TEST(ScrollModel, UpDownStepsStopAtZeroAndButtonsMapToViewAxes)
{
    // A positive step lowers the position, so 7 with +1 gives 6. At 0 it stays put, because the
    // unsigned position could not go below zero.
    EXPECT_EQ(StepPosition(0, 1), 0u);
    EXPECT_EQ(StepPosition(0, -1), 1u);
    EXPECT_EQ(StepPosition(7, 1), 6u);
    struct Case {
        int id;
        int axis;
        int direction;
    };
    const Case cases[] = { { 20995, CMdiView::kScrollZ, 1 }, { 20991, CMdiView::kScrollT, -1 },
        { 20996, CMdiView::kScrollU, 1 }, { 20999, CMdiView::kScrollV, -1 },
        { 20984, CMdiView::kScrollAll, 1 }, { 20983, CMdiView::kScrollAll, -1 } };
    for (const Case& c : cases) {
        const ScrollButton* b = FindScrollButton(c.id);
        ASSERT_TRUE(b) << c.id;
        EXPECT_EQ(ViewScrollAxis(b->axis), c.axis) << c.id;
        EXPECT_EQ(b->direction, c.direction) << c.id;
    }
    // An id inside the range of the button ids but without a button gives null, so callers must
    // test the pointer before using it.
    EXPECT_EQ(FindScrollButton(20989), nullptr);
    EXPECT_EQ(ViewScrollAxis(7), CMdiView::kScrollNone);
    EXPECT_STREQ(ScrollPresetText(7), "10000");
}

TEST(UnitsModel, SpacingTextsAreReadWithZeroForNoNumber)
{
    struct Case {
        const char* text;
        float value;
    };
    // Reading stops at the first character that is not part of the number, so "1.5mm" gives 1.5. A
    // negative spacing is passed through unchanged.
    const Case cases[] = { { "0.5", 0.5f }, { " 2.25", 2.25f }, { "3e-3", 0.003f },
        { "1.5mm", 1.5f }, { "", 0.0f }, { "abc", 0.0f }, { "-", 0.0f }, { "-0.25", -0.25f } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ReadSpacing(c.text), c.value) << c.text;
    EXPECT_EQ(SpacingText(1.0f), "1");

    COstData a;
    // The six texts go to spacings 0 to 5 by position. An empty or unreadable one gives 0 and
    // still takes its place, so "2" lands at index 2.
    ApplySpacingTexts(a, { "0.5", "", "2", "x", "0.125", "7" });
    // These values are exact in binary floating point, so plain equality is enough.
    const float want[6] = { 0.5f, 0.0f, 2.0f, 0.0f, 0.125f, 7.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.GetSpacingOf(i), want[i]) << i;
}

TEST(CaptionModel, LongCaptionsAreCutAtACharacterBoundary)
{
    EXPECT_EQ(qv::display::CutAtCharacter("run2"), "run2");
    const std::string ascii(130, 'a');
    EXPECT_EQ(qv::display::CutAtCharacter(ascii).size(), 127u);
    // 126 ASCII bytes and a two-byte character: the character does not fit whole.
    const std::string mixed = std::string(126, 'a') + "\xC3\xA9" + "b";
    EXPECT_EQ(qv::display::CutAtCharacter(mixed), std::string(126, 'a'));
    // Here 125 + 2 bytes fill the limit of 127 exactly, so the two-byte character stays and only
    // the "b" is dropped.
    EXPECT_EQ(qv::display::CutAtCharacter(std::string(125, 'a') + "\xC3\xA9" + "b"),
        std::string(125, 'a') + "\xC3\xA9");
}
