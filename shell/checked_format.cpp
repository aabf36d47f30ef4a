#include "shell/checked_format.h"

#include "core/format_check.h"

namespace qv {

std::string formatInts(std::string_view format, int a, int b, int c, int count)
{
    std::optional<std::string> text;
    switch (count) {
    case 1:
        text = FormatCheckedInts(format, { IntArg::Signed(a, 32) });
        break;
    case 2:
        text = FormatCheckedInts(format, { IntArg::Signed(a, 32), IntArg::Signed(b, 32) });
        break;
    case 3:
        text = FormatCheckedInts(
            format, { IntArg::Signed(a, 32), IntArg::Signed(b, 32), IntArg::Signed(c, 32) });
        break;
    default:
        break;
    }
    return text.value_or(std::string(format));
}

std::string formatDoubles(std::string_view format, double a, double b, int count)
{
    std::optional<std::string> text;
    if (count == 1)
        text = FormatCheckedDoubles(format, { a });
    else if (count == 2)
        text = FormatCheckedDoubles(format, { a, b });
    return text.value_or(std::string(format));
}

// Texts go in as they stand: each plain "%s" takes the next text, "%%" is a percent sign, and
// a format with any other conversion, or with another number of "%s", is shown as plain text.
std::string formatTexts(std::string_view format, const char* a, const char* b, int count)
{
    const char* texts[] = { a ? a : "", b ? b : "" };
    if (count < 1 || count > 2)
        return std::string(format);
    std::string out;
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (i + 1 < format.size() && format[i + 1] == 's' && used < count) {
            out += texts[used++];
            ++i;
        } else {
            return std::string(format);
        }
    }
    return used == count ? out : std::string(format);
}

} // namespace qv
