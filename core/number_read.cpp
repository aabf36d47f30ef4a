/*
 * Turns text into reals and integers. ReadRealPrefix is the one real parser: it wraps
 * std::from_chars and adds the sign handling and the out-of-range results. ParseReal trims blanks
 * and demands the whole text, while ScanReal takes a prefix; the float results pass through
 * NarrowToFloat. The integer scans run digit loops of their own that clamp as they go. Outputs are
 * written only on success, and no state is kept between calls.
 */
#include "core/number_read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace qv {

namespace {

bool isDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// For a number the parse found outside the double range: whether it lies above it (its first
// non-zero digit at or beyond the units place once the exponent is applied) rather than below.
bool aboveRange(std::string_view number)
{
    std::size_t i = 0;
    std::int64_t lead = 0; // decimal exponent of the first non-zero digit
    bool seen = false, point = false;
    for (; i < number.size() && (isDigitChar(number[i]) || number[i] == '.'); ++i) {
        const char c = number[i];
        if (c == '.') {
            point = true;
        } else if (!seen) {
            // Zeros after the point lower the exponent until another digit is met: 0.001 ends with
            // lead = -3, while 123 gets 2 from the two digits after its first.
            if (point)
                --lead;
            if (c != '0') {
                seen = true;
                if (!point)
                    lead = 0;
            }
        } else if (!point) {
            ++lead;
        }
    }
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negative = number[i++] == '-';
        // Past 10^12 further digits are consumed but no longer added, so a very long exponent
        // cannot overflow.
        for (; i < number.size() && isDigitChar(number[i]); ++i)
            if (exponent < 1000000000000LL)
                exponent = exponent * 10 + (number[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    // 1e400 gives 0 + 400, above; 1e-400 gives -400, below. The units place is border enough,
    // since the number is already known to lie outside the double range.
    return lead + exponent >= 0;
}

} // namespace

RealRead ReadRealPrefix(std::string_view text)
{
    RealRead out;
    std::size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    const std::string_view body = text.substr(start);
    // A sign of its own is not handed on: from_chars would take a second one.
    if (body.empty() || body[0] == '+' || body[0] == '-')
        return out;
    double value = 0.0;
    const auto [end, ec]
        = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (end == body.data())
        return out;
    const std::size_t length = std::size_t(end - body.data());
    // On a range error from_chars leaves value unchanged but still moves end past the number, so
    // the length stands and only the value is chosen here.
    if (ec == std::errc::result_out_of_range)
        value = aboveRange(body.substr(0, length)) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc {})
        return out;
    // The sign is put back last, so it also reaches infinities and zeros.
    out.value = negative ? -value : value;
    out.length = start + length;
    return out;
}

bool ParseReal(std::string_view text, double& out)
{
    std::size_t a = 0, b = text.size();
    while (a < b && isBlank(text[a]))
        ++a;
    while (b > a && isBlank(text[b - 1]))
        --b;
    const RealRead r = ReadRealPrefix(text.substr(a, b - a));
    // A blank text has length 0 and fails; "1.5x" fails as 3 characters read out of 4.
    if (r.length == 0 || r.length != b - a)
        return false;
    out = r.value;
    return true;
}

bool ParseReal(std::string_view text, float& out)
{
    double value = 0.0;
    if (!ParseReal(text, value))
        return false;
    out = NarrowToFloat(value);
    return true;
}

namespace {

std::string_view afterBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

} // namespace

bool ScanReal(std::string_view text, float& out, std::size_t* used)
{
    const std::string_view t = afterBlanks(text);
    const RealRead r = ReadRealPrefix(t);
    if (r.length == 0)
        return false;
    out = NarrowToFloat(r.value);
    if (used)
        *used = text.size() - t.size() + r.length;
    return true;
}

bool ScanInt(std::string_view text, int& out, std::size_t* used)
{
    const std::string_view t = afterBlanks(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i >= t.size() || !isDigitChar(t[i]))
        return false;
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    std::int64_t value = 0;
    // Clamped after each digit at 2147483648, one above INT_MAX: the product stays far inside 64
    // bits, and the extra unit lets a negative number reach INT_MIN. A positive one is cut back to
    // INT_MAX below.
    for (; i < t.size() && isDigitChar(t[i]); ++i)
        value = std::min<std::int64_t>(value * 10 + (t[i] - '0'), kMax + 1);
    value = negative ? -value : std::min(value, kMax);
    out = int(value);
    if (used)
        *used = text.size() - t.size() + i;
    return true;
}

bool ScanUnsigned(std::string_view text, std::uint64_t& out, std::uint64_t max)
{
    const std::string_view t = afterBlanks(text);
    std::size_t i = 0;
    if (i < t.size() && t[i] == '+')
        ++i;
    // Only "+" was stepped over, so "-1" fails here instead of wrapping to a huge count.
    if (i >= t.size() || !isDigitChar(t[i]))
        return false;
    std::uint64_t value = 0;
    for (; i < t.size() && isDigitChar(t[i]); ++i) {
        const auto digit = std::uint64_t(t[i] - '0');
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    out = value;
    return true;
}

float NarrowToFloat(double value)
{
    // Half a unit in the last place above the largest float: from there on the rounding
    // gives infinity.
    constexpr double limit = 340282356779733661637539395458142568448.0; // (2 - 2^-24) 2^127
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    // The halfway value itself ties to the even neighbour, 2^128, hence >=. Casting a double
    // beyond the float range is undefined, so these cases are answered before the cast.
    if (value >= limit)
        return std::numeric_limits<float>::infinity();
    if (value <= -limit)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace qv
