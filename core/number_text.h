#pragma once
// Number and label texts: values, counts and complex values in the compact engineering
// style ("50.e-3", "12.346e3"), axis labels and tick steps of the plots, name templates of new
// arrays and index lists such as "1,3-5".
//
// A number format name is "default", "long_default" (tested as substrings in the value
// formatters, "long_default" first) or a printf-style format for one value. Formats come from
// users, workspace files and preferences: a format is used only when it holds exactly one
// conversion of the value's class (core/format_check.h); any other format is formatted as
// "default". Name templates put the names in as literal text.
//
// Every function writes its result into text, replacing what was there (FormatComplexValue
// with an unknown selector leaves it alone).

#include <cstdint>
#include <string>

// A float: NaN "nan", infinities "-inf" and "+inf", zero "0", whole numbers below 10000 and
// values from 1000 to 10000 with no decimals; otherwise scaled into 0.1 .. 1000 with a
// power-of-ten suffix and trailing zeros removed.
void FormatFloat(std::string& text, const char* name, float value);
void FormatFloatDefault(std::string& text, float value);
// A signed 32-bit integer; negative values are never scaled.
void FormatInt(std::string& text, const char* name, std::int32_t value);
// An unsigned 64-bit integer.
void FormatUInt64(std::string& text, const char* name, std::uint64_t value);
// A complex value by component: 0 real part, 1 imaginary part, 2 magnitude, 3 phase (radians),
// 4 "re, im", 5 "magnitude, phase"; other selectors leave text unchanged.
void FormatComplexValue(std::string& text, const char* name, int component, float re, float im);

// One tick label of an axis whose larger absolute end is magnitude and whose tick step is
// step, so that every label of the axis shares one suffix and one number of decimals. name is
// "default" (exactly) or a format for the value.
void FormatAxisValue(std::string& text, float value, float magnitude, float step, const char* name);

// Tick steps (single precision): a step of 1, 2 or 5 times a power of ten, or a quarter of a
// power-of-two range starting at 0 (0..255 gets 64).
float NiceStepRange(float lo, float hi);
float NiceStep(float span);
// The interval widened outward to whole steps; answers *outHi.
float NiceRange(float lo, float hi, float* outLo, float* outHi, float* outStep);

// 1 for 1, 2, 4, ..., 2^29; 0 for everything else (2^30, 0 and negative numbers included).
int IsPow2(std::int32_t n);

// Name templates: every "%s" (or "%x" and "%y", or "%r", "%g" and "%b") becomes the given
// name as literal text, then the template's own text is formatted with the number, which it
// may show with one integer conversion ("%s_p%02d" with img and 3 gives "img_p03"). A template
// that holds anything else keeps its text as it is, with the names put in. A null template
// gives the empty text.
void ExpandNameTemplate(std::string& text, const char* templ, const char* name, int number);
void ExpandNameTemplateXy(
    std::string& text, const char* templ, const char* xName, const char* yName, int number);
// The same with the template taken from the program's string table by number (1..65535).
void ExpandNameTemplate(std::string& text, unsigned resourceId, const char* name, int number);
void ExpandNameTemplateXy(
    std::string& text, unsigned resourceId, const char* xName, const char* yName, int number);
// These make the name replacements in the caller's template itself, so it changes.
void ExpandNameTemplateStr(std::string& text, std::string& templ, const char* name, int number);
void ExpandNameTemplateXyStr(
    std::string& text, std::string& templ, const char* xName, const char* yName, int number);
void ExpandNameTemplateRgb(std::string& text, std::string& templ, const char* rName,
    const char* gName, const char* bName, int number);

namespace qv {
// Where ExpandNameTemplate finds the string-table texts; the resources install it at start-up.
// Without one (or for an unknown number) the template is empty.
using StringResourceLookup = std::string (*)(unsigned id);
void SetStringResourceLookup(StringResourceLookup lookup);
} // namespace qv

// Index lists: decimal numbers separated by "," and "-" ("a-b" is a to b inclusive, counting
// down when b is below a: "5-3" is 5, 4, 3), blanks anywhere. The number of indices; 0 when
// the list is empty, holds another character, or (CountIndexList) holds a number that is not
// below limit. Numbers larger than 2147483647 count as 2147483647.
std::int64_t CountIndexList(const char* list, std::int64_t limit);
std::int64_t CountIndexListNoLimit(const char* list);

// Reads the indices of a list in order; call Next exactly as many times as CountIndexList
// counted. The list must outlive the reader.
class IndexListReader {
public:
    explicit IndexListReader(const char* list);
    std::int32_t Next();

private:
    const char* m_text;
    char m_separator = 0;
    std::int32_t m_pendingEnd = 0;
    std::int32_t m_current = 0;
};
