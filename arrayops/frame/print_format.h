#pragma once
// The check of a user's text format for printing one text: exactly one "%s" conversion (with
// optional flags "-", width and precision of at most two digits each) and otherwise only
// literal text and "%%". Formatting rebuilds the conversion, so the user's text never reaches
// printf. The floating-point formats are checked by core/format_check.h.

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// True when the format holds a conversion ending in 's' (such a format is a text format,
// whether or not it passes the check).
bool HasTextConversion(std::string_view format);

// The format with text put in for its one "%s"; nullopt when the format is refused.
std::optional<std::string> FormatCheckedText(std::string_view format, std::string_view text);

} // namespace qv
