// The axis page's change rules, spin steps, side connections and text readers.

#include "core/mdi_view.h"
#include "tools/display/model/axis_model.h"
#include "views/model/look.h"

#include <gtest/gtest.h>

using namespace qv::display;

namespace {

// Only the range and the two tick spacings are set. Tick lengths, offset and scale keep the
// defaults of CLookAxis, so a test that depends on other values assigns them itself.
CLookAxis axisWith(float lo, float hi, float tick, float minor)
{
    CLookAxis a;
    a.range[0] = lo;
    a.range[1] = hi;
    a.tick = tick;
    a.minortick = minor;
    return a;
}

} // namespace

TEST(AxisModel, ConnectingASideSetsCrossingsAndTheOppositeRange)
{
    // crossMin is the side whose crossing must take the lower end of the connected range, crossMax
    // the one that takes the upper end, and opposite the side that must copy the range.
    struct Case {
        int side;
        int crossMin, crossMax, opposite;
    };
    // A horizontal side pins left at its lower end and right at its upper end; a vertical side
    // does the same with bottom and top. Bottom connected over -3 to 7 puts the left crossing at
    // -3 and the right one at 7.
    const Case cases[] = { { kSideBottom, kSideLeft, kSideRight, kSideTop },
        { kSideLeft, kSideBottom, kSideTop, kSideRight },
        { kSideTop, kSideLeft, kSideRight, kSideBottom },
        { kSideRight, kSideBottom, kSideTop, kSideLeft } };
    for (const Case& c : cases) {
        CLook look(CMdiView::kKindXy);
        look.DefaultAxes();
        // The values 99 and -50 to 50 differ from the -3 and 7 used below, so a field that was
        // written can be told from one that was left alone.
        for (int s = 0; s < 4; ++s) {
            AxisOf(look, s)->crossat = 99.0f;
            AxisOf(look, s)->range[0] = -50.0f;
            AxisOf(look, s)->range[1] = 50.0f;
        }
        ConnectAxes(look, c.side, -3.0f, 7.0f);
        EXPECT_EQ(AxisOf(look, c.crossMin)->crossat, -3.0f) << c.side;
        EXPECT_EQ(AxisOf(look, c.crossMax)->crossat, 7.0f) << c.side;
        EXPECT_EQ(AxisOf(look, c.opposite)->range[0], -3.0f) << c.side;
        EXPECT_EQ(AxisOf(look, c.opposite)->range[1], 7.0f) << c.side;
        // The side itself and the ranges of the crossing sides are left alone.
        EXPECT_EQ(AxisOf(look, c.side)->crossat, 99.0f) << c.side;
        EXPECT_EQ(AxisOf(look, c.crossMin)->range[0], -50.0f) << c.side;
        // The opposite side gets the range but not a crossing; its crossing moves only when one of
        // the two sides perpendicular to it is connected.
        EXPECT_EQ(AxisOf(look, c.opposite)->crossat, 99.0f) << c.side;
    }
    CLook bare(CMdiView::kKind1d); // no axes: nothing to connect, no crash
    ConnectAxes(bare, kSideBottom, 0.0f, 1.0f);
}

TEST(AxisModel, OffsetMovesAndScaleRescalesTheRangeAndTicks)
{
    CLookAxis t = axisWith(0.0f, 10.0f, 2.0f, 0.5f);
    // This axis plays the edited values, and the field argument picks which one is applied. It is
    // reused below with its offset still at 100, yet the scaled axis ends with 3000, so a Scale
    // change must not take the offset along.
    CLookAxis w;
    w.tickoff = 100.0f;
    ChangeAxis(t, w, AxisField::Offset);
    EXPECT_EQ(t.range[0], 100.0f);
    EXPECT_EQ(t.range[1], 110.0f);
    EXPECT_EQ(t.tickoff, 100.0f);

    CLookAxis s = axisWith(0.0f, 10.0f, 2.0f, 0.5f);
    s.tickoff = 3.0f;
    // The ratio is the new scale over the old one, here 1000 to 1, and it multiplies both range
    // ends, both spacings and the offset: the major spacing 2 becomes 2000 and the offset 3
    // becomes 3000.
    w.tickscale = 1000.0f;
    ChangeAxis(s, w, AxisField::Scale);
    EXPECT_EQ(s.range[0], 0.0f);
    EXPECT_EQ(s.range[1], 10000.0f);
    EXPECT_EQ(s.tick, 2000.0f);
    EXPECT_EQ(s.minortick, 500.0f);
    EXPECT_EQ(s.tickoff, 3000.0f);
    EXPECT_EQ(s.tickscale, 1000.0f);
    // A scale of 0 is refused; an old scale of 0 gives no ratio.
    w.tickscale = 0.0f;
    ChangeAxis(s, w, AxisField::Scale);
    EXPECT_EQ(s.tickscale, 1000.0f);
    // With nothing to divide by, the range must stay at 10000 while the new scale of 2 is still
    // stored, so that the next change has a ratio again.
    s.tickscale = 0.0f;
    w.tickscale = 2.0f;
    ChangeAxis(s, w, AxisField::Scale);
    EXPECT_EQ(s.range[1], 10000.0f);
    EXPECT_EQ(s.tickscale, 2.0f);
}

TEST(AxisModel, SkipAndLengthSteps)
{
    struct Case {
        AxisStep step;
        bool up;
        float tick, minor;
        int len;
        float wantTick, wantMinor;
        int wantLen;
    };
    // Skip steps change the number of intervals, not the spacing itself. A span of 10 with spacing
    // 2 has 5 intervals: up makes 6 and gives 10/6, down makes 4 and gives 2.5.
    const float sixth = 10.0f / 6.0f;
    // The minor spacing divides the major one, not the range: 2 over 0.5 is 4 parts, so up gives
    // 2/5 = 0.4 and down 2/3. Lengths move by one and stop at 0.
    const Case cases[] = {
        { AxisStep::MajorSkip, true, 2.0f, 0.5f, 0, sixth, 0.5f, 0 },
        { AxisStep::MajorSkip, false, 2.0f, 0.5f, 0, 2.5f, 0.5f, 0 },
        { AxisStep::MajorSkip, false, 10.0f, 0.5f, 0, 10.0f, 0.5f, 0 }, // one interval stays
        { AxisStep::MajorSkip, true, 0.0f, 0.5f, 0, 5.0f, 0.5f, 0 }, // 0 restarts from one
        { AxisStep::MajorSkip, false, 0.0f, 0.5f, 0, 10.0f, 0.5f, 0 },
        { AxisStep::MinorSkip, true, 2.0f, 0.5f, 0, 2.0f, 0.4f, 0 },
        { AxisStep::MinorSkip, false, 2.0f, 0.5f, 0, 2.0f, 2.0f / 3.0f, 0 },
        { AxisStep::MinorSkip, true, 2.0f, 0.0f, 0, 2.0f, 1.0f, 0 },
        { AxisStep::TickLenPlus, false, 2.0f, 0.5f, 0, 2.0f, 0.5f, 0 },
        { AxisStep::TickLenMinus, true, 2.0f, 0.5f, 3, 2.0f, 0.5f, 4 },
        { AxisStep::MTickLenPlus, false, 2.0f, 0.5f, 3, 2.0f, 0.5f, 2 },
        { AxisStep::MTickLenMinus, false, 2.0f, 0.5f, 0, 2.0f, 0.5f, 0 },
    };
    int i = 0;
    for (const Case& c : cases) {
        CLookAxis a = axisWith(0.0f, 10.0f, c.tick, c.minor);
        // The four lengths start equal, so one table column serves whichever length the step
        // names.
        a.ticklen[0] = a.ticklen[1] = a.mticklen[0] = a.mticklen[1] = c.len;
        StepAxis(a, c.step, c.up);
        EXPECT_FLOAT_EQ(a.tick, c.wantTick) << i;
        EXPECT_FLOAT_EQ(a.minortick, c.wantMinor) << i;
        // Index 0 holds the plus side and index 1 the minus side. The skip steps fall through to
        // the last branch, where the expected length is the unchanged starting value.
        const int len = c.step == AxisStep::TickLenPlus ? a.ticklen[0]
            : c.step == AxisStep::TickLenMinus          ? a.ticklen[1]
            : c.step == AxisStep::MTickLenPlus          ? a.mticklen[0]
                                                        : a.mticklen[1];
        EXPECT_EQ(len, c.wantLen) << i;
        ++i;
    }
}

TEST(AxisModel, TextReadersAndTickFormats)
{
    struct RangeCase {
        const char* text;
        bool ok;
        float lo, hi;
    };
    // Comma, semicolon and blank each separate the two numbers, but a doubled comma does not. Text
    // such as "nan" is refused although the C number parsers accept it, because a range end has to
    // be a number that can be drawn. The bounds of refused rows are never compared.
    const RangeCase ranges[] = { { "0, 10", true, 0.0f, 10.0f }, { "-2.5;4", true, -2.5f, 4.0f },
        { "1 2", true, 1.0f, 2.0f }, { "5", false, 0, 0 }, { "5,", false, 0, 0 },
        { "a, 1", false, 0, 0 }, { "1,,2", false, 0, 0 }, { "nan, 1", false, 0, 0 } };
    for (const RangeCase& c : ranges) {
        const auto r = ScanAxisRange(c.text);
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        if (r) {
            EXPECT_EQ((*r)[0], c.lo) << c.text;
            EXPECT_EQ((*r)[1], c.hi) << c.text;
        }
    }
    // The integer reader skips leading blanks and ignores what follows the digits, but the text
    // must begin with a number. The fallback of -1 cannot be mistaken for the expected 3.
    EXPECT_EQ(ScanAxisInt(" 3px").value_or(-1), 3);
    EXPECT_FALSE(ScanAxisInt("x3"));
    EXPECT_EQ(ScanAxisFloat("2.5e1").value_or(0), 25.0f);
    EXPECT_FALSE(ScanAxisFloat(""));

    struct FormatCase {
        const char* text;
        TickFormatVerdict verdict;
    };
    // One floating-point conversion, with or without text around it, is stored, and so is the word
    // "default". A string conversion only warns, even beside a %f. In printf terms %n writes
    // through a pointer and %d takes an int, so neither fits a float value.
    const FormatCase formats[] = { { "%.2f", TickFormatVerdict::Store },
        { "%g s", TickFormatVerdict::Store }, { "default", TickFormatVerdict::Store },
        { "", TickFormatVerdict::Refuse }, { "%n", TickFormatVerdict::Refuse },
        { "%d", TickFormatVerdict::Refuse }, { "%f %f", TickFormatVerdict::Refuse },
        { "plain", TickFormatVerdict::Refuse }, { "%s", TickFormatVerdict::Warn },
        { "x%sy%f", TickFormatVerdict::Warn } };
    for (const FormatCase& c : formats)
        EXPECT_EQ(CheckTickFormat(c.text), c.verdict) << c.text;
    EXPECT_EQ(CheckTickFormat(std::string(128, 'f')), TickFormatVerdict::Refuse);
    // The text has the same form as the first entry of the range table, so what is shown for a
    // range can be read back by ScanAxisRange.
    EXPECT_EQ(AxisRangeText(axisWith(0.0f, 10.0f, 1.0f, 1.0f)), "0, 10");
}
