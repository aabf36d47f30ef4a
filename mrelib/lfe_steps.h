#pragma once
// The LFE steps of the pipeline drivers: local frequency of the step's wave images,
// averaged over images or motion components, turned into stiffness (mech_freq /
// frequency)^2 (m^2/s^2, the shear stiffness in kPa at 1000 kg/m^3), optionally smoothed
// by certainty, masked and handed to the host through the store callbacks. Certainty is
// stored multiplied by 1000. And the small helpers of these steps.
//
// Outputs (null targets are not wanted): lfe_out six planes (0 frequency, 1 certainty x
// 1000, 2 stiffness); lfe_est_out, lfe_cert_out, lfe_stiff_out one plane each;
// lfe_aux_out 2*count planes (stiffness of image i in plane i, its certainty x 1000 in
// plane count + i) and lfe_imu_out, lfe_icert_out count planes, with lfe_indiv.

#include "mrelib/params.h"

#include <cstdint>

// Offset images are single real images: "complex" (lfe_complex) with lfe_noft cannot be
// run. Writes the reason to the history log and abandons the run (host_abandon_run);
// returns when the two are not set together.
void lfe_refuse_complex_offsets(const inversion_params* p);

// images: count images of nx*ny floats (the phase offsets with lfe_noft, else the harmonic
// pair as two images, count 2; with lfe_complex count pairs of 2*nx*ny floats, normally
// one); mask: the working mask; snr_mask may be null. lfe_noft with lfe_complex is refused
// (lfe_refuse_complex_offsets).
void lfe_offsets_2d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, int count);
// As lfe_offsets_2d over volumes; with lfe_complex and lfe_2d_slices an image is a volume
// pair (real volume, then imaginary volume); lfe_noft with lfe_complex is refused.
void lfe_offsets_3d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, int count);
// images: the three components' harmonic pairs (6 images); amp2: their three
// squared-amplitude images (may be null: weights from the pairs); component_masks: three
// masks one after another (may be null).
void lfe_xyz_2d(inversion_params* p, const float* images, float* amp2,
    const unsigned char* result_mask, const unsigned char* component_masks);
void lfe_xyz_3d(inversion_params* p, const float* images, float* amp2,
    const unsigned char* result_mask, const unsigned char* component_masks);

// In place: v <- f^2 / v^2, and 0 where v^2 < 1e-20.
void wavenumber_to_stiffness(float* buffer, int64_t n, float f);
// Rows 0..9 (those of the ny the image has): column i gets i/16 + 1 (integer division).
void lfe_test_bar(float* image, int nx, int ny = 10);
void vector_add(float* a, const float* b, int64_t n);
void vector_scale(float* a, float s, int64_t n);

// Replaces values by the certainty-weighted mean over the window lfe_cert_win with the
// mask mode lfe_cert_mask; ".weighting" on the status line.
void lfe_certainty_weighting_2d(
    float* values, const float* certainty, const unsigned char* mask, inversion_params* p);
void lfe_certainty_weighting_3d(
    float* values, const float* certainty, const unsigned char* mask, inversion_params* p);
// out = sum c v / sum c over the window (half widths w/2, clipped at the borders), 0 where
// sum c = 0. Mask modes: 0 the mask is not used; 1 samples outside the mask get 0; 2 as 1,
// and only window samples inside the mask count.
void certainty_weighted_mean(const float* source, const float* weights, const unsigned char* mask,
    float* out, int nx, int ny, int nz, int wx, int wy, int wz, int mask_mode);
