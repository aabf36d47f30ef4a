/*
 * Turns a printf-style format from outside into text without handing that format to printf. parse
 * splits it into literal and conversion pieces and refuses the whole format at the first thing it
 * does not accept. The public functions share that parser: two only count conversions, and two
 * walk the pieces and take one value for each conversion. Each value is printed with a small spec
 * rebuilt from its piece, with a length modifier that fits the argument actually passed.
 */
#include "core/format_check.h"

#include <cstdio>
#include <vector>

namespace qv {

namespace {

// One piece of a parsed format: literal text (with "%%" already turned into "%"), or one
// conversion.
struct Piece {
    bool conversion = false;
    std::string literal;
    std::string flags;
    // -1 means absent, which differs from 0: specHead leaves out a negative field but writes a
    // precision of 0 as ".0".
    int width = -1;
    int precision = -1;
    char conv = 0;
};

// Reads a decimal field of at most kMaxFormatField at f[i...]; false when it is larger.
bool readField(std::string_view f, std::size_t& i, int& out)
{
    int v = 0;
    while (i < f.size() && IsDecimalDigit(f[i])) {
        v = v * 10 + (f[i] - '0');
        // Testing at every digit keeps v at 99 * 10 + 9 = 999 at most, so a long run of digits
        // cannot overflow the int.
        if (v > kMaxFormatField)
            return false;
        ++i;
    }
    out = v;
    return true;
}

// Skips a length modifier; they are accepted and ignored.
void skipLengthModifier(std::string_view f, std::size_t& i)
{
    // Longer modifiers go first: if "ll" lost just one letter, the other would be taken as the
    // conversion and refused.
    if (f.substr(i, 3) == "I64" || f.substr(i, 3) == "I32") {
        i += 3;
        return;
    }
    if (f.substr(i, 2) == "hh" || f.substr(i, 2) == "ll") {
        i += 2;
        return;
    }
    if (i < f.size() && std::string_view("hlLjztqI").find(f[i]) != std::string_view::npos)
        ++i;
}

bool isOfClass(char c, ConversionClass cls)
{
    const std::string_view allowed = cls == ConversionClass::Integer ? "diuxXo" : "fFeEgGaA";
    return allowed.find(c) != std::string_view::npos;
}

// Splits the format into pieces; false when anything is refused.
bool parse(std::string_view f, ConversionClass cls, std::vector<Piece>& pieces)
{
    Piece text;
    for (std::size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            text.literal += f[i++];
            continue;
        }
        ++i;
        if (i < f.size() && f[i] == '%') {
            text.literal += '%';
            ++i;
            continue;
        }
        Piece c;
        c.conversion = true;
        while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos) {
            if (c.flags.find(f[i]) == std::string::npos)
                c.flags += f[i];
            ++i;
        }
        // Zeros were taken as flags above, so "%05d" gives the flag 0 and width 5, while "%100d"
        // is refused.
        if (i < f.size() && IsDecimalDigit(f[i]) && !readField(f, i, c.width))
            return false;
        if (i < f.size() && f[i] == '.') {
            ++i;
            // A dot with no digits reads as precision 0, as in printf: "%.f" equals "%.0f".
            if (!readField(f, i, c.precision))
                return false;
        }
        skipLengthModifier(f, i);
        // This one test also refuses "*", "$", "n" and an unfinished conversion, since none of
        // them is a letter of the class.
        if (i >= f.size() || !isOfClass(f[i], cls))
            return false;
        c.conv = f[i++];
        if (!text.literal.empty())
            pieces.push_back(std::move(text));
        // A moved-from string has no guaranteed content, so text starts afresh for the next
        // literal.
        text = Piece {};
        pieces.push_back(std::move(c));
    }
    if (!text.literal.empty())
        pieces.push_back(std::move(text));
    return true;
}

int conversionCount(const std::vector<Piece>& pieces)
{
    int n = 0;
    for (const Piece& p : pieces)
        n += p.conversion ? 1 : 0;
    return n;
}

// "%" flags width .precision, without the length modifier and conversion.
std::string specHead(const Piece& p, bool dropAlternate)
{
    std::string s = "%";
    for (char f : p.flags)
        if (!(dropAlternate && f == '#'))
            s += f;
    if (p.width >= 0)
        s += std::to_string(p.width);
    if (p.precision >= 0)
        s += '.' + std::to_string(p.precision);
    return s;
}

template <class T> void append(std::string& out, const std::string& spec, T value)
{
    // The first call only measures. "%.0d" with 0 gives length 0 and a failure gives a negative
    // one; both add nothing.
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0)
        return;
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
    out.append(buffer.data(), static_cast<std::size_t>(n));
}

std::uint64_t lowBits(std::uint64_t v, int bits)
{
    return bits >= 64 || bits <= 0 ? v : v & ((std::uint64_t { 1 } << bits) - 1);
}

// Flipping the sign bit and then subtracting it copies it upwards: for 8 bits, 0xFF ^ 0x80 = 0x7F,
// and 0x7F - 0x80 = -1.
std::int64_t signExtend(std::uint64_t v, int bits)
{
    if (bits >= 64 || bits <= 0)
        return static_cast<std::int64_t>(v);
    const std::uint64_t m = std::uint64_t { 1 } << (bits - 1);
    const std::uint64_t low = lowBits(v, bits);
    return static_cast<std::int64_t>((low ^ m) - m);
}

// The "#" flag is dropped for d, i and u, where printf leaves its effect undefined; x, X and o
// keep it.
void appendInt(std::string& out, const Piece& p, const IntArg& a)
{
    const bool signedConv = p.conv == 'd' || p.conv == 'i';
    if (signedConv && a.isSigned) {
        append(
            out, specHead(p, true) + "lld", static_cast<long long>(signExtend(a.pattern, a.bits)));
    } else if (signedConv) {
        // An unsigned value shown by a signed conversion: its value, never a negative number.
        append(out, specHead(p, true) + "llu",
            static_cast<unsigned long long>(lowBits(a.pattern, a.bits)));
    } else {
        append(out, specHead(p, p.conv == 'u') + "ll" + p.conv,
            static_cast<unsigned long long>(lowBits(a.pattern, a.bits)));
    }
}

} // namespace

int CountConversions(std::string_view format, ConversionClass cls)
{
    std::vector<Piece> pieces;
    return parse(format, cls, pieces) ? conversionCount(pieces) : -1;
}

bool IsFormatAllowed(std::string_view format, ConversionClass cls, int count)
{
    return CountConversions(format, cls) == count;
}

std::optional<std::string> FormatCheckedInts(
    std::string_view format, std::initializer_list<IntArg> values)
{
    std::vector<Piece> pieces;
    // The counts must agree before anything is printed, because the loop advances next without
    // checking for the end.
    if (!parse(format, ConversionClass::Integer, pieces)
        || conversionCount(pieces) != static_cast<int>(values.size()))
        return std::nullopt;
    std::string out;
    const IntArg* next = values.begin();
    for (const Piece& p : pieces) {
        if (p.conversion)
            appendInt(out, p, *next++);
        else
            out += p.literal;
    }
    return out;
}

std::optional<std::string> FormatCheckedDoubles(
    std::string_view format, std::initializer_list<double> values)
{
    std::vector<Piece> pieces;
    if (!parse(format, ConversionClass::Floating, pieces)
        || conversionCount(pieces) != static_cast<int>(values.size()))
        return std::nullopt;
    std::string out;
    const double* next = values.begin();
    for (const Piece& p : pieces) {
        if (p.conversion)
            append(out, specHead(p, false) + p.conv, *next++);
        else
            out += p.literal;
    }
    return out;
}

} // namespace qv
