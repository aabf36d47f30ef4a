#pragma once
// The steps of a pipeline pass that are neither estimators nor filters of their own:
// Global DC removal, the masked-mean images, the phase offset filtering that extracts one
// temporal harmonic from the offset images, the harmonic step (phase, amplitude, amplitude
// mask, displacement, amplitude division or suppression and their outputs) and the
// synthesis of time images from a harmonic pair.
//
// A harmonic pair is split complex: a real plane of n values followed by an imaginary
// plane of n values. N below is nx * ny * nz of the record. (a, b) are the driver's
// component index and component count: (0, 1) or (component, 3).

#include "mrelib/params.h"

#include <cstdint>

// Per image of n values (m images): the mean of the masked values is subtracted from
// them and every other value becomes 0. A null mask counts every value as masked.
void global_dc_removal(float* data, const unsigned char* mask, int64_t n, int m);

// A new kept block of n * m floats: the data where the mask (one image of n, repeated) is
// set, the mean of all masked values elsewhere; null (nothing allocated) when no value is
// masked. The caller frees it with mem_free(&block, 1).
float* masked_mean_fill(const float* data, const unsigned char* mask, int64_t n, int m);

// Images of a * b values, n of them (the offsets): images 1 and 2 receive the real and
// imaginary part of (2/n) sum_t x_t exp(-2 pi i h t / n), the harmonic h of every pixel.
// Nothing happens unless n >= 3 and h <= (n - 1) / 2; the other images keep their values.
void phase_offset_filter_2d(float* data, int a, int b, int n, int h);

// phase = atan2(im, re) (0 where both are 0), amplitude = |re, im| (computed in double).
void phase_amplitude(const float* re, const float* im, float* amplitude, float* phase, int64_t n);
// Clears every set mask byte whose amplitude is below (float)threshold; with smooth set,
// every slice then passes once through smooth_mask_slice.
void amplitude_mask(
    unsigned char* mask, const float* amplitude, int nx, int ny, int nz, int threshold, int smooth);
// The pair divided by the amplitude (0 where the amplitude is below 1e-6 of the largest
// finite amplitude, or 0).
void amplitude_division(const float* amplitude, float* pair, int64_t n);
// The pair scaled down to the limit where the amplitude exceeds it.
void amplitude_suppression(const float* amplitude, float* pair, int64_t n, float limit);
// out = in * 57.29578.
void radians_to_degrees(const float* in, float* out, int64_t n);

// The displacement per unit of amplitude (microns) from menc or the encoding gradient.
float displacement_scale(const inversion_params* p);

// The harmonic step on one component's pair: phase into phase_out (null when the caller
// does not keep it; it is then worked out only for the amplitude output), the amplitude mask
// applied to mask, displacement and amplitude/phase outputs, the amplitude copied into
// amplitude_copy (when given and an amplitude weighting is on) before the pair is divided
// by or suppressed to the amplitude.
void harmonic_step(inversion_params* p, float* pair, float* phase_out, float* amplitude_copy,
    unsigned char* mask, int a, int b);

// Image k of `steps` images over one cycle of harmonic h synthesised from the pair:
// re cos(phi) - im sin(phi) + offset, phi = 2 pi h k / steps (k = 0: the real plane plus
// offset). *out receives n floats; a null *out is allocated and owned here. A k >= steps
// (or negative) releases the cache and the owned output (*out becomes null) and returns
// null. Returns *out.
float* synth_image(
    const float* pair, float** out, int64_t n, int h, int k, int steps, float offset);

// The n_offsets time images of the pair to dirf_out (masked with dirf_mask).
void store_dirf_images(
    const float* pair, const unsigned char* mask, inversion_params* p, int a, int b);
// The ninterp interpolated images of the pair to interp_out (masked with interp_mask;
// raised by 128 for data kind 8).
void store_interp_images(
    const float* pair, const unsigned char* mask, inversion_params* p, int a, int b);
