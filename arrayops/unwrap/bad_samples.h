#pragma once
// Which phase samples the unwrappers can work with, and in what form they take them. Phase is
// in cycles (one wrap = 1.0). Every unwrapper (quality guided, minimum discontinuity, graph
// cut in 2-D and 3-D) and the whole-cycle shift of their callers ask here, so that a sample
// counts as bad, or as good, for all of them alike.

#include <cmath>
#include <cstdint>
#include <limits>

namespace qv::unwrap {

// Samples of 2^16 cycles or more from zero cannot be unwrapped: a float keeps there at most
// seven bits of the position within the cycle (at 2^23 none at all), and such a sample is a
// value left from elsewhere (an unwrapped or scaled value, a hot pixel), not a wrapped phase.
// The phase-gradient estimators draw their line at the same 2^16 (in radians there).
inline constexpr float kUnwrapLimit = 65536.0f;

// False for a sample that is not finite or lies 2^16 cycles or more from zero. Such a sample
// takes no part in an unwrapping and has no effect on any other sample.
inline bool CanUnwrap(float v)
{
    return std::fabs(v) < kUnwrapLimit;
}

// A sample that can be unwrapped, brought by whole cycles into [0, 1] (a sample already
// there is kept as it is). An unwrapper sees only where a sample lies within its cycle; a
// sample many cycles out would otherwise be many cycles away from its neighbours and, in
// single precision, take them off by a fraction of a cycle. For a sample a cycle or more
// out the subtraction is exact.
inline float WrappedSample(float v)
{
    if (v >= 0.0f && v <= 1.0f)
        return v;
    const float r = v - std::floor(v);
    return r < 1.0f ? r : 0.0f;
}

// Copies n samples into out (which may be in): each one that can be unwrapped as its
// WrappedSample, each other one as NaN. Returns how many could not be unwrapped.
inline std::uint64_t PrepareSamples(const float* in, std::uint64_t n, float* out)
{
    std::uint64_t bad = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (CanUnwrap(in[i])) {
            out[i] = WrappedSample(in[i]);
        } else {
            out[i] = std::numeric_limits<float>::quiet_NaN();
            ++bad;
        }
    }
    return bad;
}

} // namespace qv::unwrap
