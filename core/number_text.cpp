/*
 * Writes numbers as short display text, works out axis steps, expands name templates and reads
 * index lists. FormatFloat and formatInteger share one scheme: zero is answered first, a name
 * holding "default" or "long_default" picks a scaled form with a power-of-ten suffix, and another
 * name is tried as a printf format, with "default" as the fallback. The COstData methods at the
 * end feed these with the array's m_format. The name templates are split, checked and then
 * formatted; those taken by resource id depend on the lookup pointer set through
 * SetStringResourceLookup, the only state shared between calls.
 */
#include "core/number_text.h"

#include "core/format_check.h"
#include "core/ost_data.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Formats one value with one of this file's own fixed formats.
template <class T> std::string fixed(const char* format, T value)
{
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0)
        return std::string();
    // snprintf returns the length it would have needed, so n is held to the 511 characters that
    // are really in the buffer.
    return std::string(
        buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

bool contains(const char* name, const char* what)
{
    return std::strstr(name, what) != nullptr;
}

// Removes trailing "0" characters when the text holds a "."; the "." itself stays.
void stripZeros(std::string& s)
{
    // Without a point the zeros are digits: "100" stays, while "1.500" becomes "1.5" and "2.000"
    // becomes "2.".
    if (s.find('.') == std::string::npos)
        return;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
}

enum class Style { Default, Long, Format };

Style styleOf(const char* name)
{
    // "long_default" also holds "default", so it has to be looked for first.
    if (contains(name, "long_default"))
        return Style::Long;
    if (contains(name, "default"))
        return Style::Default;
    return Style::Format;
}

// One row of the scaling table: values of magnitude below `below` are divided by `divisor`
// and get `suffix`.
struct ScaleRow {
    float below;
    double divisor;
    const char* suffix;
};

} // namespace

// Goes from special cases to the general one. NaN, infinities, zero and the values written in
// units are answered before the name is looked at, so 5 with the format "%.2f" still gives "5".
void FormatFloat(std::string& text, const char* name, float x)
{
    if (std::isnan(x)) {
        text = std::string("nan");
        return;
    }
    if (std::isinf(x)) {
        text = std::string(x < 0 ? "-inf" : "+inf");
        return;
    }
    if (x == 0) {
        text = std::string("0");
        return;
    }
    const float m = std::fabs(x);
    // Whole values below 10000 have no decimals to show, and anything between 1000 and 10000 is
    // rounded to units: 1234.56 gives "1235".
    if ((x == std::trunc(x) && m < 10000) || (m > 1000 && m < 10000)) {
        text = fixed("%.0f", static_cast<double>(x));
        return;
    }
    if (!name)
        name = "default";
    const char* p = "%.3f";
    const char* q = "%.4f";
    switch (styleOf(name)) {
    case Style::Long:
        p = q = "%.6f";
        break;
    case Style::Default:
        break;
    case Style::Format:
        if (auto s = qv::FormatCheckedDouble(name, static_cast<double>(x))) {
            text = std::move(*s);
            return;
        }
        break; // an unusable format shows the value as "default"
    }

    static const ScaleRow rows[] = {
        { 1e-15f, 1e-18, "e-18" },
        { 1e-12f, 1e-15, "e-15" },
        { 1e-9f, 1e-12, "e-12" },
        { 1e-6f, 1e-9, "e-9" },
        { 0.001f, 1e-6, "e-6" },
        { 0.1f, 0.001, "e-3" },
        { 1.0f, 1.0, "" }, // Q
        { 1000.0f, 1.0, "" },
        { 1e6f, 1000.0, "e3" },
        { 1e9f, 1e6, "e6" },
        { 1e12f, 1e9, "e9" },
        { 1e15f, 1e12, "e12" },
        { 1e18f, 1e15, "e15" },
    };
    std::string number;
    const char* suffix = "";
    // Outside the table "%g" brings its own exponent; inside it some row always matches, because
    // the last bound is the same 1e18.
    if (m < 1e-18f || m >= 1e18f) {
        number = fixed("%g", static_cast<double>(x));
    } else {
        for (const ScaleRow& row : rows) {
            if (m < row.below) {
                // 0.25 falls in the row below 1 and is written with q as 0.2500; 12345.678 falls
                // in the row below 1e6 and gives 12345.678 / 1000 = "12.346" with "e3".
                const char* f = row.below == 1.0f ? q : p;
                number = fixed(f, static_cast<double>(x) / row.divisor);
                suffix = row.suffix;
                break;
            }
        }
    }
    // "%g" text is left whole: stripping "1.5e+20" would cut it to "1.5e+2".
    if (number.find('e') == std::string::npos)
        stripZeros(number);
    text = number + suffix;
}

void FormatFloatDefault(std::string& text, float value)
{
    FormatFloat(text, "default", value);
}

namespace {

// The scaled forms of FormatInt and FormatUInt64: the value divided by 1e3 ... 1e15 with the
// fixed format, or "%g" at 1e18 and above.
std::string scaled(double v, const char* format, double firstDivisor, std::string& suffix)
{
    static const struct {
        double divisor;
        const char* suffix;
    } steps[] = { { 1e3, "e3" }, { 1e6, "e6" }, { 1e9, "e9" }, { 1e12, "e12" }, { 1e15, "e15" } };
    for (const auto& s : steps) {
        if (s.divisor < firstDivisor)
            continue;
        // The callers pass only values at or above their plain limit, so v is positive. 1234567
        // under "long_default" is not below 1e6, passes over "e3" and gives "1.235" with "e6".
        if (v < s.divisor * 1000.0) {
            suffix = s.suffix;
            return fixed(format, v / s.divisor);
        }
    }
    suffix.clear();
    return fixed("%g", v);
}

} // namespace

namespace {

// FormatInt and FormatUInt64: plain below 10000 ("long_default") or 1e6 ("default"), else
// scaled; a format is used with the value as an integer of its own width.
template <class T> void formatInteger(std::string& text, const char* name, T value)
{
    if (value == 0) {
        text = std::string("0");
        return;
    }
    if (!name)
        name = "default";
    Style style = styleOf(name);
    std::string number;
    std::string suffix;
    if (style == Style::Format) {
        constexpr int bits = 8 * sizeof(T);
        auto s = std::is_signed_v<T> ? qv::FormatCheckedInt(name, value, bits)
                                     : qv::FormatCheckedUInt(name, value, bits);
        // On success style stays Format, so neither branch further down overwrites number; on
        // refusal the Default branch writes the value.
        if (s)
            number = std::move(*s);
        else
            style = Style::Default; // an unusable format shows the value as "default"
    }
    const char* plain = std::is_signed_v<T> ? "%" PRId64 : "%" PRIu64;
    using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
    const double v = static_cast<double>(value);
    // Negative values are below both limits and are written whole: -2000000 is not scaled, while
    // 2500000 under "default" gives "2.5e6".
    if (style == Style::Long)
        number = value < 10000 ? fixed(plain, Wide { value }) : scaled(v, "%.3f", 1e3, suffix);
    else if (style == Style::Default)
        number = value < 1000000 ? fixed(plain, Wide { value }) : scaled(v, "%.6f", 1e6, suffix);
    // "%g" of the largest values ends in its exponent, whose zeros are digits.
    if (number.find("e+") == std::string::npos)
        stripZeros(number);
    text = number + suffix;
}

} // namespace

void FormatInt(std::string& text, const char* name, std::int32_t value)
{
    formatInteger(text, name, value);
}

void FormatUInt64(std::string& text, const char* name, std::uint64_t value)
{
    formatInteger(text, name, value);
}

// Components 0 to 3 write one number; 4 and 5 write a pair, real and imaginary or magnitude and
// phase in radians. With re = 3 and im = 4, component 2 writes "5". Any other component leaves
// text as it was.
void FormatComplexValue(std::string& text, const char* name, int component, float re, float im)
{
    const auto magnitude = [&] { return std::sqrt(re * re + im * im); };
    const auto phase = [&] { return std::atan2(im, re); };
    std::string a;
    std::string b;
    switch (component) {
    case 0:
        FormatFloat(text, name, re);
        break;
    case 1:
        FormatFloat(text, name, im);
        break;
    case 2:
        FormatFloat(text, name, magnitude());
        break;
    case 3:
        FormatFloat(text, name, phase());
        break;
    case 4:
        FormatFloat(a, name, re);
        FormatFloat(b, name, im);
        text = a + ", " + b;
        break;
    case 5:
        FormatFloat(a, name, magnitude());
        FormatFloat(b, name, phase());
        text = a + ", " + b;
        break;
    default:
        break;
    }
}

// Scale, suffix and decimals come from magnitude and step instead of from value, so the labels of
// one axis agree when they are given the same two.
void FormatAxisValue(std::string& text, float value, float magnitude, float step, const char* name)
{
    if (name && std::strcmp(name, "default") != 0) {
        if (auto s = qv::FormatCheckedDouble(name, static_cast<double>(value))) {
            text = std::move(*s);
            return;
        }
        // an unusable format labels the axis as "default"
    }
    if (value == 0) {
        text = std::string("0");
        return;
    }
    const float am = std::fabs(magnitude);
    // These magnitudes cannot pick a row: zero is below the lower bound, infinity above the upper
    // one, and NaN needs its own test because it fails both comparisons.
    if (am < 1e-18f || am > 1e18f || std::isnan(am)) {
        text = fixed("%g", static_cast<double>(value));
        return;
    }
    if (magnitude == std::trunc(magnitude) && step == std::trunc(step) && am < 10000) {
        text = fixed("%.0f", static_cast<double>(value));
        return;
    }
    static const struct {
        float below;
        const char* format;
        float factor;
        const char* suffix;
    } rows[] = {
        { 1e-15f, "%.3f", 1e18f, "e-18" },
        { 1e-12f, "%.3f", 1e15f, "e-15" },
        { 1e-9f, "%.3f", 1e12f, "e-12" },
        { 1e-6f, "%.3f", 1e9f, "e-9" },
        { 0.001f, "%.3f", 1e6f, "e-6" },
        { 0.1f, "%.3f", 1.0f / 0.001f, "e-3" },
        { 1.0f, "%.4f", 1.0f, "" },
        { 1000.0f, "%.3f", 1.0f, "" },
        { 1e6f, "%.3f", 0.001f, "e3" },
        { 1e9f, "%.3f", 1e-6f, "e6" },
        { 1e12f, "%.3f", 1e-9f, "e9" },
        { 1e15f, "%.3f", 1e-12f, "e12" },
        { INFINITY, "%.3f", 1e-15f, "e15" },
    };
    for (const auto& row : rows) {
        if (!(am < row.below))
            continue;
        // Magnitude and step are written only to count the decimals left after stripping; value
        // then uses the larger count. Magnitude 2.5 with step 0.5 needs one, so value 1 is
        // labelled "1.0"; 25000 with step 5000 needs none, so 15000 becomes "15e3".
        std::string m = fixed(row.format, static_cast<double>(row.factor * magnitude));
        std::string s = fixed(row.format, static_cast<double>(row.factor * step));
        stripZeros(m);
        stripZeros(s);
        const auto decimals = [](const std::string& t) {
            const auto dot = t.find('.');
            return dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
        };
        const int n = std::max(decimals(m), decimals(s));
        const std::string format = "%." + std::to_string(n) + "f";
        text = fixed(format.c_str(), static_cast<double>(row.factor * value)) + row.suffix;
        return;
    }
}

// Doubles b until it meets or passes n: 8 is met at the third doubling, 6 is passed by 8, and zero
// or a negative n is passed at once. The fixed bound keeps b from being doubled out of the 32-bit
// range.
int IsPow2(std::int32_t n)
{
    std::int32_t b = 1;
    while (b != n) {
        b *= 2;
        if (b > n || b > 1073741822)
            return 0;
    }
    return 1;
}

namespace {

// IsPow2 of the integer part of x; 0 when that lies outside the 32-bit range.
int isPow2Of(float x)
{
    // The negated range test refuses NaN too; casting a value from outside the range would be
    // undefined.
    if (!(x >= 0.0f && x < 2147483648.0f))
        return 0;
    return IsPow2(static_cast<std::int32_t>(x));
}

// 1, 2 or 5 times a power of ten for an interval of length span. A span that is not a
// positive finite number (a flat or empty range) takes the size of the larger end instead,
// or 1.
float stepForSpan(float span, float lo, float hi)
{
    // The negated test also catches NaN. With lo = hi = 30 the span is 0, is replaced by 30, and
    // the step becomes 10.
    if (!(span > 0.0f) || !std::isfinite(span)) {
        span = std::max(std::fabs(lo), std::fabs(hi));
        if (!(span > 0.0f) || !std::isfinite(span))
            return 1.0f;
    }
    // d is the power of ten at or below span, up to rounding. A span of 15 gives d = 10, q = 1 and
    // step 5; a span of 30 gives step 10, and 70 gives 20.
    const float d = std::pow(10.0f, std::floor(std::log10(span)));
    if (!(d > 0.0f) || !std::isfinite(d))
        return 1.0f;
    const float ratio = span / d;
    // Capped before the cast, which would be undefined for a float too large for int; from 6 up, q
    // leads to the same step anyway.
    const int q = ratio < 100.0f ? static_cast<int>(ratio) : 100;
    if (q == 1)
        return d / 2;
    if (q < 6)
        return d;
    return 2 * d;
}

} // namespace

float NiceStepRange(float lo, float hi)
{
    // A range from 0 to one less than a power of two is cut in quarters: hi = 255 gives 256 / 4 =
    // 64, where the decimal rule would give 100.
    if (lo == 0.0f && hi > 1.0f && isPow2Of(hi + 1.0f))
        return (hi + 1.0f) / 4.0f;
    return stepForSpan(hi - lo, lo, hi);
}

float NiceStep(float span)
{
    // Here span itself is the power of two, so 256 gives 64.
    if (span > 1.0f && isPow2Of(span))
        return span / 4.0f;
    return stepForSpan(span, 0.0f, span);
}

// Widens the range outward to multiples of the step: 3 to 47 has span 44 and step 10, and becomes
// 0 to 50. Each output pointer may be null; the new upper end is also returned.
float NiceRange(float lo, float hi, float* outLo, float* outHi, float* outStep)
{
    const float step = NiceStepRange(lo, hi);
    const float newLo = std::floor(lo / step) * step;
    const float newHi = std::ceil(hi / step) * step;
    if (outLo)
        *outLo = newLo;
    if (outHi)
        *outHi = newHi;
    if (outStep)
        *outStep = step;
    return newHi;
}

// Name templates ------------------------------------------------------------------------------

namespace {

qv::StringResourceLookup g_stringLookup = nullptr;

struct Placeholder {
    char letter; // the character after "%"
    const char* name;
};

// isName marks text that came from a name. expand copies it as it is, so a "%" inside a name is
// never taken for a conversion.
struct Segment {
    bool isName;
    std::string text;
};

// Splits the template at its placeholders, left to right, each "%" + letter once.
std::vector<Segment> split(const std::string& templ, const std::vector<Placeholder>& keys)
{
    // "%s_%d" with the name "img" gives an empty literal, the name "img" and the literal "_%d".
    // Literals and names alternate, and a literal, possibly empty, comes last.
    std::vector<Segment> out;
    std::string literal;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const Placeholder* hit = nullptr;
        if (templ[i] == '%' && i + 1 < templ.size()) {
            for (const Placeholder& k : keys)
                if (templ[i + 1] == k.letter)
                    hit = &k;
        }
        if (!hit) {
            literal += templ[i];
            continue;
        }
        out.push_back({ false, std::move(literal) });
        literal.clear();
        out.push_back({ true, hit->name ? hit->name : "" });
        ++i;
    }
    out.push_back({ false, std::move(literal) });
    return out;
}

// The template with the names put in (what the Str forms leave in the caller's template).
std::string joined(const std::vector<Segment>& segments)
{
    std::string s;
    for (const Segment& seg : segments)
        s += seg.text;
    return s;
}

// The names put in and the template's own text formatted with the number; the template with
// only the names put in when its text holds anything but "%%" and at most one integer
// conversion.
std::string expand(const std::vector<Segment>& segments, int number)
{
    // Every literal is counted before one is formatted, since the limit of one number applies to
    // the template as a whole.
    int conversions = 0;
    for (const Segment& seg : segments) {
        if (seg.isName)
            continue;
        const int n = qv::CountConversions(seg.text, qv::ConversionClass::Integer);
        if (n < 0)
            return joined(segments);
        conversions += n;
    }
    if (conversions > 1)
        return joined(segments);
    std::string out;
    for (const Segment& seg : segments) {
        if (seg.isName) {
            out += seg.text;
            continue;
        }
        // The number goes only to the segment holding the conversion: "%s_%d" with "img" and 7
        // gives "img" + "_7". The other literals are formatted without an argument.
        const bool hasNumber = qv::CountConversions(seg.text, qv::ConversionClass::Integer) == 1;
        auto s = hasNumber ? qv::FormatCheckedInts(seg.text, { qv::IntArg::Signed(number, 32) })
                           : qv::FormatCheckedInts(seg.text, {});
        if (!s)
            return joined(segments);
        out += *s;
    }
    return out;
}

std::string resourceText(unsigned id)
{
    // Id 0, an id above 16 bits or an unset lookup gives an empty template, which expands to empty
    // text.
    if (id == 0 || id > 65535 || !g_stringLookup)
        return std::string();
    return g_stringLookup(id);
}

} // namespace

void qv::SetStringResourceLookup(StringResourceLookup lookup)
{
    g_stringLookup = lookup;
}

// Template and name are copied into segments before text is assigned, so either may point into
// text. A null template or name counts as empty.
void ExpandNameTemplate(std::string& text, const char* templ, const char* name, int number)
{
    const std::string t = templ ? templ : "";
    text = expand(split(t, { { 's', name } }), number);
}

void ExpandNameTemplate(std::string& text, unsigned resourceId, const char* name, int number)
{
    text = expand(split(resourceText(resourceId), { { 's', name } }), number);
}

// "%x" stands for the x name here, not for a hexadecimal conversion.
void ExpandNameTemplateXy(
    std::string& text, const char* templ, const char* xName, const char* yName, int number)
{
    const std::string t = templ ? templ : "";
    text = expand(split(t, { { 'x', xName }, { 'y', yName } }), number);
}

void ExpandNameTemplateXy(
    std::string& text, unsigned resourceId, const char* xName, const char* yName, int number)
{
    text = expand(split(resourceText(resourceId), { { 'x', xName }, { 'y', yName } }), number);
}

// templ is input and output: "%s_%d" with "img" is left as "img_%d" while text gets "img_7". text
// is built from the segments because in the new templ a "%" from the name could not be told from
// the template's own.
void ExpandNameTemplateStr(std::string& text, std::string& templ, const char* name, int number)
{
    const auto segments = split(templ, { { 's', name } });
    templ = joined(segments);
    text = expand(segments, number);
}

void ExpandNameTemplateXyStr(
    std::string& text, std::string& templ, const char* xName, const char* yName, int number)
{
    const auto segments = split(templ, { { 'x', xName }, { 'y', yName } });
    templ = joined(segments);
    text = expand(segments, number);
}

// "%g" is a name here, not a float conversion; templ is rewritten as in ExpandNameTemplateStr.
void ExpandNameTemplateRgb(std::string& text, std::string& templ, const char* rName,
    const char* gName, const char* bName, int number)
{
    const auto segments = split(templ, { { 'r', rName }, { 'g', gName }, { 'b', bName } });
    templ = joined(segments);
    text = expand(segments, number);
}

// Index lists ---------------------------------------------------------------------------------

namespace {

// Adds a digit to a number, saturating at the largest 32-bit value.
std::int64_t addDigit(std::int64_t n, char c)
{
    return std::min<std::int64_t>(n * 10 + (c - '0'), INT32_MAX);
}

// Closes one item at each separator and the last at the end: "3,5-8" counts 1 for 3, 1 for 5 and 8
// - 5 = 3 for the rest, 5 in all. The result 0 stands for an empty list as well as for a bad
// character or an index at or above limit.
std::int64_t countList(const char* list, std::int64_t limit, bool useLimit)
{
    if (!list || !*list)
        return 0;
    std::int64_t count = 0;
    std::int64_t number = 0;
    std::int64_t previous = 0;
    // The separator in front of number, which tells whether number ends a range begun at previous.
    char separator = 0;
    bool digits = false;
    // A range "a-b" adds the indices after a up to b, either way: |b - a| of them.
    const auto close = [&] {
        if (separator == '-')
            count += number > previous ? number - previous : previous - number;
        else
            count += 1;
    };
    for (const char* p = list; *p; ++p) {
        const char c = *p;
        if (IsDecimalDigit(c)) {
            number = addDigit(number, c);
            digits = true;
        } else if (c == ',' || c == '-') {
            if (useLimit && number >= limit)
                return 0;
            close();
            previous = number;
            number = 0;
            digits = false;
            separator = c;
        } else if (c != ' ') {
            return 0;
        }
    }
    if (digits) {
        if (useLimit && number >= limit)
            return 0;
        close();
    }
    return count;
}

} // namespace

std::int64_t CountIndexList(const char* list, std::int64_t limit)
{
    return countList(list, limit, true);
}

std::int64_t CountIndexListNoLimit(const char* list)
{
    return countList(list, 0, false);
}

// Keeps a pointer into list, not a copy, so the text has to outlive the reader; null reads as an
// empty list.
IndexListReader::IndexListReader(const char* list)
    : m_text(list ? list : "")
{
}

// Returns one index per call in list order: "8-5" gives 8, 7, 6, 5. The end of the list is not
// signalled, so the count from CountIndexList tells how many calls have an index behind them.
std::int32_t IndexListReader::Next()
{
    // A pending range steps from the current index toward its end, up or down.
    if (m_pendingEnd != m_current) {
        m_current += m_pendingEnd > m_current ? 1 : -1;
        return m_current;
    }
    std::int64_t number = 0;
    for (;;) {
        const char c = *m_text;
        if (c == 0 || c == ',' || c == '-') {
            const char previous = m_separator;
            if (c != 0) {
                ++m_text;
                m_separator = c;
            }
            if (previous != '-') {
                m_current = m_pendingEnd = static_cast<std::int32_t>(number);
                return m_current;
            }
            // The start of the range was already returned as a single index, so only the part
            // after it is left: for "5-8" this returns 6 and sets the pending end to 8.
            if (number != m_current) {
                m_pendingEnd = static_cast<std::int32_t>(number);
                m_current += m_pendingEnd > m_current ? 1 : -1;
                return m_current;
            }
            if (c == 0)
                return m_current;
            // A range that ends where it began adds nothing, in step with the count, so reading
            // goes on: "5-5,7" gives 5, then 7.
            number = 0;
            continue;
        }
        if (IsDecimalDigit(c))
            number = addDigit(number, c);
        ++m_text;
    }
}

// The number texts of an array ------------------------------------------------------------------

void COstData::FormatValue(std::string& text, float value) const
{
    FormatFloat(text, m_format.c_str(), value);
}

// FormatInt takes the count as a signed 32-bit integer; larger counts go through FormatUInt64
// so that they are not cut to their low 32 bits.
void COstData::FormatCount(std::string& text, std::int64_t count) const
{
    // Cut to 32 bits, 3000000000 would show as -1294967296. A count below INT32_MIN goes through
    // float, as the unsigned form cannot hold it, and keeps about 7 digits.
    if (count >= INT32_MIN && count <= INT32_MAX)
        FormatInt(text, m_format.c_str(), static_cast<std::int32_t>(count));
    else if (count > 0)
        FormatUInt64(text, m_format.c_str(), static_cast<std::uint64_t>(count));
    else
        FormatFloat(text, m_format.c_str(), static_cast<float>(count));
}

void COstData::FormatComplex(std::string& text, int component, float re, float im) const
{
    FormatComplexValue(text, m_format.c_str(), component, re, im);
}
