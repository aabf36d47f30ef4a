#pragma once
// Numbers read from text, with a defined result at the edges of their type: the one parse of
// a decimal real that the lexer, the option and workspace readers and the dialogs' fields use.
//
// A real is an optional sign, digits with an optional point (at least one digit), and an
// optional exponent (e or E, optional sign, digits); "inf", "infinity" and "nan" (any case,
// optional sign) are read too. The value is the correctly rounded double, whatever the number
// of digits: beyond the double range it is +-inf, below half the smallest subnormal it is a
// zero of the number's sign (1e400 is inf, -1e309 -inf, 1e-400 0, -1e-400 -0). The decimal
// point is always "." whatever the locale.

#include <cstdint>
#include <string_view>

namespace qv {

struct RealRead {
    double value = 0.0;
    std::size_t length = 0; // characters read; 0 when the text does not start with a real
};

// The real at the very start of text (no blanks skipped).
RealRead ReadRealPrefix(std::string_view text);

// Whether text, blanks around it allowed, is exactly one real; its value into out (out is left
// alone when not).
bool ParseReal(std::string_view text, double& out);
// The same, rounded to single precision: beyond the float range +-inf, as the rounding gives.
bool ParseReal(std::string_view text, float& out);

// As a "%f" scan reads a field: blanks skipped, then the real at the start, the rest of the
// text ignored; false (out left alone) when no real starts there. used (when given) receives
// the characters read, blanks included.
bool ScanReal(std::string_view text, float& out, std::size_t* used = nullptr);
// As a "%d" scan, with a defined result at the edges: blanks skipped, an optional sign and
// decimal digits, the rest ignored; a value beyond the int range saturates at INT_MIN or
// INT_MAX. False (out left alone) when no digit starts there; used (when given) receives the
// characters read, blanks included.
bool ScanInt(std::string_view text, int& out, std::size_t* used = nullptr);

// As a "%u" scan of a count or a size, with a defined result at the edges: blanks skipped, an
// optional "+" and decimal digits, the rest ignored; a value beyond max saturates at max. A
// minus sign or no digit at the start gives false (out left alone).
bool ScanUnsigned(std::string_view text, std::uint64_t& out, std::uint64_t max);

// A double rounded to the nearest float, +-inf beyond the float range, without undefined
// behaviour.
float NarrowToFloat(double value);

} // namespace qv
