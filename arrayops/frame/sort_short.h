#pragma once
// Short lines of r4 values sorted inside the vector registers (built for AVX-512 only; callers
// check that the processor has it).

#include <cstdint>

namespace qv {

// The longest line SortShortR4 takes.
inline constexpr std::uint32_t kShortSortMax = 256;

// Writes in[0, n) sorted ascending to out[0, n) (out may be in) and answers true; answers
// false, out unchanged, when n is 0 or above kShortSortMax or the line holds a NaN or both +0
// and -0 (lines whose order of ties is the comparison sort's to decide).
bool SortShortR4(float* out, const float* in, std::uint32_t n);

} // namespace qv
