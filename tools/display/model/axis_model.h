#pragma once
// The axis page's plain part: how one typed value or one spin step changes an axis record of
// a look, the connection of the four sides, and the reading of the page's texts.

#include <array>
#include <optional>
#include <string>
#include <string_view>

class CLook;
struct CLookAxis;

namespace qv::display {

// Axis sides, the index into a look's axis list.
enum AxisSide { kSideBottom = 0, kSideLeft = 1, kSideTop = 2, kSideRight = 3 };

// One field the page writes from its working record.
enum class AxisField {
    Show,
    Range, // min and max; the caller connects the other sides
    CrossAt,
    Offset, // moves the range with the offset
    Scale, // rescales range, ticks and offset
    Format,
    AxThick,
    ShowTick,
    Tick,
    TkThick,
    TickLenPlus,
    TickLenMinus,
    ShowMTick,
    MinorTick,
    MtkThick,
    MTickLenPlus,
    MTickLenMinus,
    Label,
    SkipInter,
    Grid,
    Clip,
    Font,
    Color,
};

// Writes one field of working into target by the page's change rules.
void ChangeAxis(CLookAxis& target, const CLookAxis& working, AxisField field);

// The spin steps of the page.
enum class AxisStep { MajorSkip, MinorSkip, TickLenPlus, TickLenMinus, MTickLenPlus, MTickLenMinus };

// One step up (more ticks, longer ticks) or down. A skip of 0 restarts from one interval.
void StepAxis(CLookAxis& target, AxisStep step, bool up);

// After side's range became min..max: the two crossing sides cross at min and max and the
// opposite side takes the range. Missing axes are skipped.
void ConnectAxes(CLook& look, int side, float min, float max);

// The look's axis of a side, or null.
CLookAxis* AxisOf(CLook& look, int side);

// Readers of the page's texts: a leading whole number; a leading finite decimal number; two
// finite numbers with exactly one character of any kind between them ("0, 10", "0 10").
std::optional<int> ScanAxisInt(std::string_view text);
std::optional<float> ScanAxisFloat(std::string_view text);
std::optional<std::array<float, 2>> ScanAxisRange(std::string_view text);

// The range as the page shows it: the two values joined by ", ".
std::string AxisRangeText(const CLookAxis& axis);

// A typed tick format: stored, refused silently, or refused with the "%s" warning.
enum class TickFormatVerdict { Store, Refuse, Warn };
TickFormatVerdict CheckTickFormat(std::string_view text);
inline constexpr const char* kTickFormatWarning = "%s is very very bad";

} // namespace qv::display
