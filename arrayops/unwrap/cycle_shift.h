#pragma once
// The whole-cycle shift after a 2-D or 3-D unwrap. The unwrappers work on the phase range
// mapped to 0..1 (one cycle) and may leave the unwrapped field any whole number of cycles
// away; the shift brings the mean of the chosen values back within half a cycle of the
// range's middle.

#include "arrayops/unwrap/bad_samples.h"

#include <cmath>
#include <cstdint>

namespace qv::unwrap {

// The whole number of cycles to add to every unwrapped value: with m the mean of
// (value - 0.5) over the values whose mask byte is set (every value when mask is null) and
// that can be unwrapped (0 when none is chosen), -trunc(m + 0.5) for m > 0.5, trunc(0.5 - m)
// for m < -0.5, else 0.
inline double WholeCycleShift(const float* values, const std::uint8_t* mask, std::uint64_t n)
{
    double sum = 0;
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        if ((!mask || mask[i]) && CanUnwrap(values[i])) {
            sum += double(values[i]) - 0.5;
            ++count;
        }
    const double m = count ? sum / double(count) : 0.0;
    if (m > 0.5)
        return -std::trunc(m + 0.5);
    if (m < -0.5)
        return std::trunc(0.5 - m);
    return 0.0;
}

// An unwrapped value moved by the whole-cycle shift k; a sample the unwrapper left out
// (CanUnwrap) keeps its place.
inline double ShiftedValue(float value, double k)
{
    return double(value) + (CanUnwrap(value) ? k : 0.0);
}

} // namespace qv::unwrap
