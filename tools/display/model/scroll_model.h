#pragma once
// The scroll tool's plain part: its buttons, the rate presets and the position steps.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::display {

// Scroll axis codes shared with the views: 2 z, 3 t, 4 u, 5 v, 6 all (as an odometer).
struct ScrollButton {
    int id;
    const char* text;
    int axis;
    int direction; // +1 forward, -1 backward
};

inline constexpr ScrollButton kScrollButtons[] = {
    { 20995, "z+", 2, 1 },
    { 20994, "z-", 2, -1 },
    { 20992, "t+", 3, 1 },
    { 20991, "t-", 3, -1 },
    { 20996, "u+", 4, 1 },
    { 20998, "u-", 4, -1 },
    { 20997, "v+", 5, 1 },
    { 20999, "v-", 5, -1 },
    { 20984, "all+", 6, 1 },
    { 20983, "all-", 6, -1 },
};

// The button with this id; null for any other id.
const ScrollButton* FindScrollButton(int id);

// The view's scroll axis (CMdiView::ScrollAxis) for an axis code 2..6; kScrollNone otherwise.
int ViewScrollAxis(int code);

// The rate presets (menu ids 1024 + index).
inline constexpr int kScrollPresetCount = 8;
const char* ScrollPresetText(int index);

// A typed rate in milliseconds: one whole number of at least 1; nothing otherwise.
std::optional<int> ReadScrollRate(std::string_view text);

// An up-down step of a position: delta -1 adds one, any other delta takes one away but never
// below 0.
std::uint64_t StepPosition(std::uint64_t position, int delta);

} // namespace qv::display
