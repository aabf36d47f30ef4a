/*
 * Finds the binary exponent of the largest finite magnitude in the data, multiplies the data by
 * the matching power of two, and stops a run whose wave is constant. The exponent is measured
 * before anything is scaled, and a caller that keeps it can reverse the scaling by passing its
 * negative. Measuring and scaling are split over the host's threads, while the spread test is
 * serial and ends at the first difference.
 */
#include "mrelib/wave_scale.h"

#include "mrelib/host.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace qv {

// Values per piece of the passes below on the host's threads.
constexpr int64_t kScaleGrain = int64_t(1) << 16;

int unit_exponent(const float* v, int64_t n)
{
    if (!v)
        return 0;
    // The largest finite magnitude of each piece, then of the pieces: the same whatever the
    // split.
    std::atomic<uint32_t> largest { 0 };
    mre_host().spread(n, kScaleGrain, [&](int64_t from, int64_t to) {
        float top = 0.0f;
        for (int64_t i = from; i < to; ++i) {
            const float a = std::fabs(v[i]);
            // A NaN already fails the comparison, so isfinite is there to reject infinities.
            if (a > top && std::isfinite(a))
                top = a;
        }
        // Non-negative floats order as their bits do.
        const uint32_t bits = std::bit_cast<uint32_t>(top);
        // A failed exchange reloads seen, so the loop ends once another piece has stored an equal
        // or larger maximum; a plain store could replace it with a smaller one.
        uint32_t seen = largest.load();
        while (bits > seen && !largest.compare_exchange_weak(seen, bits)) { }
    });
    const float top = std::bit_cast<float>(largest.load());
    if (!(top > 0.0f))
        return 0;
    int e = 0;
    // For top = 6, frexp gives 0.75 * 2^3, so e is 3 and scaling by 2^-3 yields 0.75.
    std::frexp(top, &e);
    return e;
}

void scale_by_exponent(float* v, int64_t n, int e)
{
    if (!v || e == 0)
        return;
    // The smallest subnormal float, 2^-149, has e = -148, and its factor 2^148 fits a double but
    // not a float.
    const double f = std::ldexp(1.0, -e);
    mre_host().spread(n, kScaleGrain, [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i)
            v[i] = static_cast<float>(double(v[i]) * f);
    });
}

int scale_to_unit(float* v, int64_t n)
{
    const int e = unit_exponent(v, n);
    scale_by_exponent(v, n, e);
    return e;
}

bool has_spread(const float* v, int64_t n)
{
    if (!v)
        return false;
    int64_t i = 0;
    while (i < n && !std::isfinite(v[i]))
        ++i;
    // Empty data and data without a finite value count as having no spread.
    if (i == n)
        return false;
    const float first = v[i];
    // Comparing with the first finite value is enough: if two values differ, at least one of them
    // differs from it.
    for (; i < n; ++i)
        if (std::isfinite(v[i]) && v[i] != first)
            return true;
    return false;
}

void refuse_wave_without_spread(const inversion_params* p, const float* wave, const char* name)
{
    // A pass that estimates nothing (only the masks, say) needs no wave.
    if (!p || !wave || !(p->lfe_on || p->pg_on || p->mf_on || p->di_on))
        return;
    const int64_t N = int64_t(p->nx) * p->ny * p->nz;
    const bool harmonic = p->harmonic_input != 0;
    const float* data = harmonic ? wave + N : wave;
    // An offset count of zero or less still checks one image.
    const int64_t count = harmonic ? 2 * N : N * std::max(p->n_offsets, 1);
    if (has_spread(data, count))
        return;
    const std::string reason = std::string("the wave ") + (name && *name ? name : "data")
        + " has no spread (every value is the same): there is no wave to estimate";
    host_print_line(reason.c_str());
    host_abandon_run(reason.c_str());
}

} // namespace qv
