/*
 * Edits the axis records of a plot's look and reads the text typed for them. One path copies a
 * single field from a working record into the target, or moves a spacing or length by one step;
 * the caller then links the other three sides to a changed range in a separate call. The other
 * path parses text into numbers and returns an empty optional when it can't, so a bad entry never
 * reaches a record. Nothing is kept between calls: the results live in the records passed in or in
 * the returned values.
 */
#include "tools/display/model/axis_model.h"
#include "core/number_read.h"

#include "core/format_check.h"
#include "core/number_text.h"
#include "views/model/look.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace qv::display {

namespace {

// Stops at end without reading it, so an empty view or one of blanks only yields end.
const char* skipBlanks(const char* p, const char* end)
{
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}

// A finite float at p (blanks first); end of the number in next.
bool readFloat(const char* p, const char* end, float& value, const char*& next)
{
    p = skipBlanks(p, end);
    const qv::RealRead r = qv::ReadRealPrefix(std::string_view(p, std::size_t(end - p)));
    // Finiteness is tested after narrowing to float, so a number that is finite only as a double
    // is refused too. On failure value and next stay untouched.
    const float single = qv::NarrowToFloat(r.value);
    if (r.length == 0 || !std::isfinite(single))
        return false;
    value = single;
    next = p + r.length;
    return true;
}

// Steps of count = round(whole / part): up one more part, down one fewer (at least one).
float stepCount(float whole, float part, bool up)
{
    // One interval is assumed when part is 0 or the quotient isn't finite. With whole 10 and part
    // 2 the count is 5: up gives 10 / 6 = 1.67, down gives 10 / 4 = 2.5. The floor of one interval
    // keeps the division away from zero.
    double n = 1.0;
    if (part != 0.0f) {
        const double q = std::round(static_cast<double>(whole) / static_cast<double>(part));
        if (std::isfinite(q))
            n = q;
    }
    const double parts = up ? n + 1.0 : std::max(n - 1.0, 1.0);
    return static_cast<float>(static_cast<double>(whole) / parts);
}

// Stays within 0 and INT32_MAX: a step past either end leaves the length at that end instead of
// overflowing or turning negative.
void setLength(std::int32_t& length, bool up)
{
    if (up)
        length = length < INT32_MAX ? length + 1 : length;
    else
        length = length > 0 ? length - 1 : 0;
}

} // namespace

// Reads from w only what the field needs. Offset and Scale work on the target's own range, so any
// range in w is ignored there.
void ChangeAxis(CLookAxis& t, const CLookAxis& w, AxisField field)
{
    switch (field) {
    case AxisField::Show:
        t.show = w.show;
        break;
    case AxisField::Range:
        t.range[0] = w.range[0];
        t.range[1] = w.range[1];
        break;
    case AxisField::CrossAt:
        t.crossat = w.crossat;
        break;
    case AxisField::Offset: {
        // The shift must be taken before tickoff is overwritten. Going from offset 2 to 5 turns a
        // range of 0..10 into 3..13.
        const float shift = w.tickoff - t.tickoff;
        t.range[0] += shift;
        t.range[1] += shift;
        t.tickoff = w.tickoff;
        break;
    }
    case AxisField::Scale: {
        // A new scale of 0 would collapse range and ticks to 0 with no way back, so the axis is
        // left as it was.
        if (w.tickscale == 0.0f)
            break;
        // An old scale of 0 (from a file) gives no ratio: the scale alone is set.
        const float r = t.tickscale != 0.0f ? w.tickscale / t.tickscale : 1.0f;
        // Everything measured in axis units grows by the same ratio, which keeps the number of
        // ticks. From scale 1 to 1000, range 0..10 becomes 0..10000 and tick 2 becomes 2000. The
        // old scale is replaced last because the ratio depends on it.
        t.range[0] *= r;
        t.range[1] *= r;
        t.tick *= r;
        t.minortick *= r;
        t.tickoff *= r;
        t.tickscale = w.tickscale;
        break;
    }
    case AxisField::Format:
        std::memcpy(t.tickformat, w.tickformat, sizeof t.tickformat);
        // Forces a terminator, so the stored format is a valid C string even if the working one
        // filled its whole array.
        t.tickformat[sizeof t.tickformat - 1] = '\0';
        break;
    case AxisField::AxThick:
        t.axThick = w.axThick;
        break;
    case AxisField::ShowTick:
        t.showtick = w.showtick;
        break;
    case AxisField::Tick:
        t.tick = w.tick;
        break;
    case AxisField::TkThick:
        t.tkThick = w.tkThick;
        break;
    case AxisField::TickLenPlus:
        t.ticklen[0] = w.ticklen[0];
        break;
    case AxisField::TickLenMinus:
        t.ticklen[1] = w.ticklen[1];
        break;
    case AxisField::ShowMTick:
        t.showmtick = w.showmtick;
        break;
    case AxisField::MinorTick:
        t.minortick = w.minortick;
        break;
    case AxisField::MtkThick:
        t.mtkThick = w.mtkThick;
        break;
    case AxisField::MTickLenPlus:
        t.mticklen[0] = w.mticklen[0];
        break;
    case AxisField::MTickLenMinus:
        t.mticklen[1] = w.mticklen[1];
        break;
    case AxisField::Label:
        t.label = w.label;
        break;
    case AxisField::SkipInter:
        t.skipinter = w.skipinter;
        break;
    case AxisField::Grid:
        t.grid = w.grid;
        break;
    case AxisField::Clip:
        t.clip = w.clip;
        break;
    case AxisField::Font:
        t.font = w.font;
        break;
    case AxisField::Color:
        t.color = w.color;
        break;
    }
}

void StepAxis(CLookAxis& t, AxisStep step, bool up)
{
    switch (step) {
    case AxisStep::MajorSkip:
        // Major ticks divide the range, while minor ticks below divide one major interval; a major
        // step leaves minortick as it is.
        t.tick = stepCount(t.range[1] - t.range[0], t.tick, up);
        break;
    case AxisStep::MinorSkip:
        t.minortick = stepCount(t.tick, t.minortick, up);
        break;
    case AxisStep::TickLenPlus:
        setLength(t.ticklen[0], up);
        break;
    case AxisStep::TickLenMinus:
        setLength(t.ticklen[1], up);
        break;
    case AxisStep::MTickLenPlus:
        setLength(t.mticklen[0], up);
        break;
    case AxisStep::MTickLenMinus:
        setLength(t.mticklen[1], up);
        break;
    }
}

// Null means either a side outside 0..3 or an empty slot, so callers have to test the result. The
// look keeps ownership.
CLookAxis* AxisOf(CLook& look, int side)
{
    if (side < 0 || side > 3)
        return nullptr;
    return look.axes[static_cast<std::size_t>(side)].get();
}

// Leaves the range of side itself alone; the caller sets that. For the bottom side with 0..10, the
// left axis crosses at 0, the right one at 10, and the top one gets range 0..10.
void ConnectAxes(CLook& look, int side, float min, float max)
{
    // ORDER: per side, the axis crossing at min, the one crossing at max, the opposite one.
    static const int kPlan[4][3] = {
        { kSideLeft, kSideRight, kSideTop },
        { kSideBottom, kSideTop, kSideRight },
        { kSideLeft, kSideRight, kSideBottom },
        { kSideBottom, kSideTop, kSideLeft },
    };
    if (side < 0 || side > 3)
        return;
    const int* plan = kPlan[side];
    if (CLookAxis* a = AxisOf(look, plan[0]))
        a->crossat = min;
    if (CLookAxis* a = AxisOf(look, plan[1]))
        a->crossat = max;
    if (CLookAxis* a = AxisOf(look, plan[2])) {
        a->range[0] = min;
        a->range[1] = max;
    }
}

std::optional<int> ScanAxisInt(std::string_view text)
{
    const char* end = text.data() + text.size();
    const char* p = skipBlanks(text.data(), end);
    // std::from_chars doesn't accept a leading plus, so it is skipped here. Text after the digits
    // is ignored ("12 px" gives 12), while a number too large for int gives no value.
    if (p != end && *p == '+')
        ++p;
    int value = 0;
    auto [stop, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || stop == p)
        return std::nullopt;
    return value;
}

std::optional<float> ScanAxisFloat(std::string_view text)
{
    float value = 0.0f;
    const char* next = nullptr;
    if (!readFloat(text.data(), text.data() + text.size(), value, next))
        return std::nullopt;
    return value;
}

std::optional<std::array<float, 2>> ScanAxisRange(std::string_view text)
{
    const char* end = text.data() + text.size();
    std::array<float, 2> v {};
    const char* next = nullptr;
    // The end test protects the step over the separator below, which would otherwise move past the
    // text when only one number was typed.
    if (!readFloat(text.data(), end, v[0], next) || next == end)
        return std::nullopt;
    ++next; // the one separating character, whatever it is
    // Blanks before the second number are skipped, so "0, 10" works although two characters lie
    // between. "0 , 10" fails: the blank counts as the separator and the comma isn't a number.
    if (!readFloat(next, end, v[1], next))
        return std::nullopt;
    return v;
}

// ScanAxisRange can read this form back: the comma is its separator and the blank is skipped.
std::string AxisRangeText(const CLookAxis& axis)
{
    std::string lo, hi;
    FormatFloat(lo, "default", axis.range[0]);
    FormatFloat(hi, "default", axis.range[1]);
    return lo + ", " + hi;
}

TickFormatVerdict CheckTickFormat(std::string_view text)
{
    // Tested before the length, so a text with "%s" gets the warning even when it is also too
    // long.
    if (text.find("%s") != std::string_view::npos)
        return TickFormatVerdict::Warn;
    if (text.empty() || text.size() > 127)
        return TickFormatVerdict::Refuse;
    // The named number formats, or one checked floating conversion.
    if (text == "default" || text == "long_default")
        return TickFormatVerdict::Store;
    // A trial run with 1.0 judges the output as well as the format: a wide field such as "%200f"
    // is refused although its text is short.
    const auto sample = qv::FormatCheckedDouble(text, 1.0);
    if (!sample || sample->empty() || sample->size() > 126)
        return TickFormatVerdict::Refuse;
    return TickFormatVerdict::Store;
}

} // namespace qv::display
