#pragma once
// The caption tool's plain part: window titles and names made from a typed caption.

#include <string>
#include <string_view>

namespace qv::display {

// At most maxBytes bytes of text, never ending inside a UTF-8 character.
std::string CutAtCharacter(std::string_view text, std::size_t maxBytes = 127);

// The title of a 1-D or 2-D window: the first array's name, a blank and the caption.
std::string CaptionTitle(std::string_view arrayName, std::string_view caption);

} // namespace qv::display
