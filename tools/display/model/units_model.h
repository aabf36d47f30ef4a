#pragma once
// The units tool's plain part: reading and showing the six sample spacings of an array.

#include <array>
#include <string>
#include <string_view>

class COstData;

namespace qv::display {

// The edits' axes in the order x, y, z, t, u, v.
inline constexpr int kSpacingCount = 6;

// A typed spacing: the decimal number the text starts with (leading blanks skipped), 0 when it
// does not start with a number.
float ReadSpacing(std::string_view text);

// The spacing as the edits show it (the "default" number format: 1.0 reads "1").
std::string SpacingText(float value);

// Sets all six spacings of an array from six texts.
void ApplySpacingTexts(COstData& array, const std::array<std::string, kSpacingCount>& texts);

} // namespace qv::display
