#pragma once
// Complex builders and printing an array into the history.
//
// The builders make "complex r8" when the (result) type is "r8" or "complex r8", else
// "complex r4", and use only the real part of every operand element. MakeIq and PolarToIq
// broadcast both operands to the larger size on every axis. All throw.
// CExp: (cos x, sin x); MakeIq: (i(a), i(b)); PolarToIq: m x (cos p, sin p).
//
// PrintF prints every element with a checked format: empty for the default notation, one
// "%s" (the array's bytes up to the first zero byte, never past the array), or up to two
// floating conversions (real part, then imaginary part). Any other format is refused with
// "invalid print format"; a formatted text is cut to 126 characters.

#include "core/ost_data.h"

void CExp(COstData& destination, const COstData& source);
void MakeIq(COstData& destination, const COstData& inPhase, const COstData& quadrature);
void PolarToIq(COstData& destination, const COstData& magnitude, const COstData& phase);
void PrintF(const char* format, const COstData& array);
