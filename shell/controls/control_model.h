#pragma once
// The plain part of the shell's controls: list-text shortening, the axis walks of the plot
// control, the kind sifter's menu and picks, the channel buttons, and the names a data-name
// field offers on a right click. The Qt controls (controls.h, plot_controls.h) show these.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::controls {

// ---- list text shortening

// Width of a text in pixels, measured in the control's font.
using MeasureText = std::function<int(std::string_view)>;

// The text as drawn in a column of the given width: unchanged when it fits; otherwise
// characters (whole UTF-8 sequences) are removed from the end until the rest plus "..."
// fits, keeping at least one character, and "..." is appended.
std::string ShortenText(std::string_view text, int width, const MeasureText& measure);

// ---- axis walks

struct AxisTick {
    float value;
    int pos; // pixel position along the axis, truncated
};

// The values min, min + step, ... while v <= max + 0.1 step, each at
// a0 + (v - min) (a1 - a0) / (max - min). A step of 0 or below, or max equal to min, gives the
// first tick only; the walk also stops when adding the step no longer changes v.
std::vector<AxisTick> WalkAxis(int a0, int a1, float min, float max, float step);

// ---- the channel bar (i, q, mag, phase; the save dialog adds two)

// ORDER: buttons of channels 0..5.
inline constexpr int kChannelButtons[6] = { 25040, 25061, 25047, 25053, 25044, 25051 };
inline constexpr int kChannelClicked = 25045;
// The button of a channel (0..3, and 4, 5 on a six-button bar); 0 for none.
int ChannelButton(int channel, bool sixButtons);
// The channel of the checked button (0 when none or when it is not on this bar).
int ChannelOfButton(int checkedButton, bool sixButtons);

// ---- the kind sifter

inline constexpr int kSiftAll = 25135;
inline constexpr int kSiftOne = 25145;
inline constexpr int kSiftToggle = 25144;

struct SiftItem {
    const char* text;
    int id;
    std::uint32_t bit;
};
// ORDER: the items of the sifter's menu.
inline constexpr SiftItem kSiftItems[5] = { { "binary", 25139, 0x1 }, { "1d", 25136, 0x2 },
    { "2d", 25137, 0x4 }, { "1d", 25147, 0x10000 }, { "2d", 25148, 0x20000 } };
// The items the full mask offers, in menu order.
std::vector<SiftItem> SiftMenu(std::uint32_t fullMask);
// The mask after an item with bit was chosen: that bit alone when exclusive, else toggled.
std::uint32_t SiftPick(std::uint32_t mask, std::uint32_t bit, bool exclusive);

// ---- the data-name field

// The scripts a name field can offer (installed by the script list; empty: no scripts).
using ScriptNames = std::function<std::vector<std::string>()>;
void SetScriptNames(ScriptNames names);

// The names offered on a right click: scripts when scriptPick, else windows whose view-kind
// bits meet the mask (any of 0xF0000), else arrays of the global data space shown as the
// mask asks and holding bytes (any of 0x1FF). Item k has command id 1024 + k.
std::vector<std::string> PickNames(std::uint32_t kindMask, bool scriptPick);
// Whether a right click lists scripts.
inline bool PicksScripts(std::uint32_t kindMask, bool shift) { return shift && (kindMask & 0x1000); }
inline constexpr int kFirstPickId = 1024;
inline constexpr int kLastPickId = 19000;

// A picked name put into the field's text: with replace the whole text, else inserted at the
// end of the selection [selStart, selEnd) (byte offsets, clamped). Answers the caret.
int ApplyPick(std::string& text, int selStart, int selEnd, const std::string& name, bool replace);

} // namespace qv::controls
