/*
 * Turns the text of form fields into numbers and records the first refusal. Whole and Number pass
 * a matching reader to field(), which keeps the position, the failure and the message. The readers
 * write their output only on success, so a refused text leaves the member untouched. After a
 * refusal, later calls on the same exchange only count their field.
 */
#include "shell/model/field_exchange.h"

#include "core/number_read.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace qv {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Sign and digits of a whole number; the magnitude, false when it passes limit.
bool wholeDigits(std::string_view text, bool& negative, std::uint64_t& magnitude, std::uint64_t limit)
{
    text = trimmed(text);
    negative = false;
    // One sign at most: "--5" and "- 5" fail at the digit test, a lone "+" at the empty test.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto d = std::uint64_t(c - '0');
        // Tested before multiplying, so v cannot wrap. With limit 2147483648 and v 214748364, a
        // digit 8 passes but a 9 is refused, since (limit - 9) / 10 is 214748363.
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    magnitude = v;
    return true;
}

} // namespace

bool ReadWholeField(std::string_view text, int& out)
{
    bool negative = false;
    std::uint64_t m = 0;
    // The limit is one above INT_MAX so that "-2147483648" gets through; the next test refuses
    // that magnitude without a minus.
    if (!wholeDigits(text, negative, m, std::uint64_t(INT_MAX) + 1))
        return false;
    if (!negative && m > std::uint64_t(INT_MAX))
        return false;
    out = negative ? int(-std::int64_t(m)) : int(m);
    return true;
}

bool ReadWholeField(std::string_view text, unsigned& out)
{
    bool negative = false;
    std::uint64_t m = 0;
    // "-0" reads as 0, while "-5" is refused instead of wrapping to a large value.
    if (!wholeDigits(text, negative, m, UINT_MAX) || (negative && m != 0))
        return false;
    out = unsigned(m);
    return true;
}

bool ReadWholeField(std::string_view text, std::uint64_t& out)
{
    bool negative = false;
    std::uint64_t m = 0;
    if (!wholeDigits(text, negative, m, UINT64_MAX) || (negative && m != 0))
        return false;
    out = m;
    return true;
}

bool ReadNumberField(std::string_view text, float& out)
{
    double v = 0.0;
    if (!ParseReal(text, v) || !std::isfinite(v))
        return false;
    const float f = NarrowToFloat(v);
    // A finite double such as 1e39 still lies beyond the float range, hence the second test after
    // narrowing.
    if (!std::isfinite(f))
        return false;
    out = f;
    return true;
}

std::string WholeFieldMessage(std::string_view label)
{
    return std::string(label) + ": enter a whole number";
}

std::string NumberFieldMessage(std::string_view label)
{
    return std::string(label) + ": enter a number";
}

template <class T, class Read>
bool FieldExchange::field(std::string_view label, std::string_view text, T& member, Read read, bool whole)
{
    // Counted before the failure test, so passed-over fields count too: when the second of three
    // is refused, failedAt_ is 1 and fields_ ends at 3.
    const int at = fields_++;
    if (failed_)
        return false;
    if (read(text, member))
        return true;
    // In quiet mode failed_ stays false, so the fields after this one are still read.
    if (!quiet_) {
        failed_ = true;
        failedAt_ = at;
        message_ = whole ? WholeFieldMessage(label) : NumberFieldMessage(label);
    }
    return false;
}

bool FieldExchange::Whole(std::string_view label, std::string_view text, int& member)
{
    return field(label, text, member, [](std::string_view t, int& m) { return ReadWholeField(t, m); }, true);
}

bool FieldExchange::Whole(std::string_view label, std::string_view text, unsigned& member)
{
    return field(label, text, member, [](std::string_view t, unsigned& m) { return ReadWholeField(t, m); }, true);
}

bool FieldExchange::Whole(std::string_view label, std::string_view text, std::uint64_t& member)
{
    return field(
        label, text, member, [](std::string_view t, std::uint64_t& m) { return ReadWholeField(t, m); }, true);
}

bool FieldExchange::Number(std::string_view label, std::string_view text, float& member)
{
    return field(
        label, text, member, [](std::string_view t, float& m) { return ReadNumberField(t, m); }, false);
}

std::string PositiveFieldCheck(std::string_view field, double value)
{
    if (std::isfinite(value) && value > 0)
        return "";
    return "set: " + std::string(field) + " > 0";
}

} // namespace qv
