/*
 * Recognises and fills the text conversion of a printf-style format by hand. HasTextConversion and
 * FormatCheckedText walk the format the same way: both step over a doubled percent sign, then let
 * parse split the piece into flags, width, precision and letter, and continue after it.
 */
#include "arrayops/frame/print_format.h"

#include <cstdio>
#include <string>

namespace qv {

namespace {

// One parsed "%..." piece starting at format[i] (format[i] == '%'): its spec without the
// conversion letter, its letter and the index after it. letter 0: malformed.
struct Piece {
    std::string flags;
    int width = -1;
    int precision = -1;
    char letter = 0;
    std::size_t end = 0;
};

Piece parse(std::string_view f, std::size_t i)
{
    Piece p;
    std::size_t k = i + 1;
    while (k < f.size() && std::string_view("-+ #0").find(f[k]) != std::string_view::npos)
        p.flags += f[k++];
    // Reads up to two digits, giving -1 when there are none. A third digit fails, which leaves
    // letter and end at 0, so "%100s" counts as malformed.
    auto number = [&](int& out) {
        int digits = 0;
        out = 0;
        while (k < f.size() && f[k] >= '0' && f[k] <= '9') {
            if (++digits > 2)
                return false;
            out = out * 10 + (f[k++] - '0');
        }
        if (digits == 0)
            out = -1;
        return true;
    };
    if (!number(p.width))
        return p;
    if (k < f.size() && f[k] == '.') {
        ++k;
        if (!number(p.precision))
            return p;
        // A dot without digits means precision 0, as in printf: "%.s" yields no text.
        if (p.precision < 0)
            p.precision = 0;
    }
    if (k < f.size()) {
        p.letter = f[k];
        p.end = k + 1;
    }
    return p;
}

} // namespace

bool HasTextConversion(std::string_view f)
{
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        const Piece p = parse(f, i);
        if (p.letter == 's')
            return true;
        // The loop's ++i then lands just after the piece. A malformed piece has end 0, and the
        // scan goes on with the next character.
        if (p.end)
            i = p.end - 1;
    }
    return false;
}

std::optional<std::string> FormatCheckedText(std::string_view f, std::string_view text)
{
    std::string out;
    int conversions = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const Piece p = parse(f, i);
        // Also refuses malformed pieces, whose letter is 0.
        if (p.letter != 's' || ++conversions > 1)
            return std::nullopt;
        for (char c : p.flags)
            if (c != '-')
                return std::nullopt;
        std::string piece(text);
        // Precision cuts before width pads: "%5.2s" with "abc" gives three spaces and "ab".
        if (p.precision >= 0 && std::size_t(p.precision) < piece.size())
            piece.resize(std::size_t(p.precision));
        if (p.width >= 0 && std::size_t(p.width) > piece.size()) {
            const std::string pad(std::size_t(p.width) - piece.size(), ' ');
            // Only '-' can be left in flags here, so any flag means left alignment.
            piece = p.flags.empty() ? pad + piece : piece + pad;
        }
        out += piece;
        i = p.end - 1;
    }
    if (conversions != 1)
        return std::nullopt;
    return out;
}

} // namespace qv
