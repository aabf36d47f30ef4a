#pragma once
// printf-style formats that come from outside (preferences, workspace files, typed fields,
// name templates, the number format of an array): they are checked before any value is
// formatted and are never handed to printf as they stand.
//
// A format is accepted when it holds exactly the expected number of conversions, every one
// of the expected class, each made of flags ("-+ #0"), an optional width and an optional
// precision (at most kMaxFormatField each) and an optional length modifier, which is
// accepted and ignored (the value is shown with the width of its own type: "%Iu", "%I64d",
// "%lld", "%hd" and "%d" all show the whole value). "%%" is a literal percent sign; any other
// text is copied as it stands. Refused: "%n", "%s", "%c", "%p", "*", positional "$" arguments,
// a lone "%" at the end, and conversions of the other class.
//
// Each conversion is formatted on its own with a format rebuilt from the parsed pieces, so
// the literal text between them never reaches printf.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class ConversionClass {
    Integer, // d i u x X o
    Floating // f F e E g G a A
};

inline constexpr int kMaxFormatField = 99; // largest accepted width or precision

// '0' ... '9', whatever the locale (std::isdigit asks the locale and takes no plain char).
inline constexpr bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// An integer argument: its value and the width in bits (8, 16, 32 or 64) of the type it came
// from. The signed conversions (d, i) show the value; the unsigned ones (u, x, X, o) show its
// two's-complement pattern in that many bits, as printf would for a value of that type.
struct IntArg {
    std::uint64_t pattern = 0; // the value's bits, sign-extended to 64 for a signed value
    bool isSigned = true;
    int bits = 64;

    static IntArg Signed(std::int64_t v, int bits = 64)
    {
        return { static_cast<std::uint64_t>(v), true, bits };
    }
    static IntArg Unsigned(std::uint64_t v, int bits = 64) { return { v, false, bits }; }
};

// True when format holds exactly count conversions, all of class cls.
bool IsFormatAllowed(std::string_view format, ConversionClass cls, int count = 1);

// Number of conversions of class cls in format, or -1 when the format holds anything refused
// (including a conversion of the other class).
int CountConversions(std::string_view format, ConversionClass cls);

// Formats the values with the format; nullopt when the format is refused or its number of
// conversions differs from the number of values.
std::optional<std::string> FormatCheckedInts(
    std::string_view format, std::initializer_list<IntArg> values);
std::optional<std::string> FormatCheckedDoubles(
    std::string_view format, std::initializer_list<double> values);

// One-value forms.
inline std::optional<std::string> FormatCheckedInt(
    std::string_view format, std::int64_t value, int bits = 64)
{
    return FormatCheckedInts(format, { IntArg::Signed(value, bits) });
}
inline std::optional<std::string> FormatCheckedUInt(
    std::string_view format, std::uint64_t value, int bits = 64)
{
    return FormatCheckedInts(format, { IntArg::Unsigned(value, bits) });
}
inline std::optional<std::string> FormatCheckedDouble(std::string_view format, double value)
{
    return FormatCheckedDoubles(format, { value });
}

} // namespace qv
