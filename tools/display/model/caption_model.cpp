#include "tools/display/model/caption_model.h"

namespace qv::display {

std::string CutAtCharacter(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

std::string CaptionTitle(std::string_view arrayName, std::string_view caption)
{
    std::string title(arrayName);
    title += ' ';
    title += caption;
    return title;
}

} // namespace qv::display
