#pragma once
// The scale of the wave data. The estimators measure how a wave changes from place to
// place, never how large it is, so the float type's whole range must give one map: a square
// of an amplitude of 1e20 overflows a float and one of 1e-22 underflows it. The sums of
// squares are therefore taken on data brought to unit size by a power of two (exact for
// every normal value) or in double, and only physical amplitudes (the amplitude map, the
// displacement, the filtered images) are handed on in the user's units.
//
// Data with no spread at all (every value the same, zero included) hold no wave: a run that
// estimates from them is refused where the data enter, before any step.

#include "mrelib/params.h"

#include <cmath>
#include <cstdint>

namespace qv {

// The power of two e for which the largest finite |v[i]| times 2^-e lies in [0.5, 1); 0 when
// no value is finite and non-zero.
int unit_exponent(const float* v, int64_t n);

// v[i] *= 2^-e, through double, so that exponents beyond the float type's are fine.
void scale_by_exponent(float* v, int64_t n, int e);

// Brings v to unit size (scale_by_exponent by unit_exponent); returns the exponent.
int scale_to_unit(float* v, int64_t n);

// |re + i im| computed in double, so that neither square overflows or underflows.
inline float complex_magnitude(float re, float im)
{
    return static_cast<float>(std::sqrt(double(re) * double(re) + double(im) * double(im)));
}

// Whether the finite values of v differ (v[i] != v[j] for some finite i, j).
bool has_spread(const float* v, int64_t n);

// Refuses the run (a history line and qv::mre_run_error) when it runs an estimator and the
// wave data of one component, as read, have no spread: the offset images, or the harmonic
// pair of harmonic input (the second and third images of the wave buffer).
void refuse_wave_without_spread(const inversion_params* p, const float* wave, const char* name);

} // namespace qv
