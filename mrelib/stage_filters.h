#pragma once
// The three filter stages of a run: the pre-filter of the phase images (one per offset)
// before DC removal, the mid-filter of the split complex harmonic, the post-filter of one
// estimator result. A stage dispatches on its record's type: 0 mean and 1 median (window
// filters, restricted by the mask), 2..7 the Gaussian and Butterworth frequency filters;
// any other type leaves the data unchanged. Sizes come from the driver record (nx, ny,
// nz, n_offsets).

#include "mrelib/params.h"

// The n_offsets phase images (volumes), with "PRE-FILTER" and one "." per image on the
// status line.
void pre_filter_2d(
    float* images, const unsigned char* mask, inversion_params* p, const filter_params* f);
void pre_filter_3d(
    float* volumes, const unsigned char* mask, inversion_params* p, const filter_params* f);
// The harmonic image: a real image (volume) followed by an imaginary one; the window
// filters treat the two parts independently, the frequency filters as one complex image
// through the full spectrum. "MID-FILTER" on the status line.
void mid_filter_2d(
    float* harmonic, const unsigned char* mask, inversion_params* p, const filter_params* f);
void mid_filter_3d(
    float* harmonic, const unsigned char* mask, inversion_params* p, const filter_params* f);
// One result image (volume); no status output.
void post_filter_2d(
    float* image, const unsigned char* mask, inversion_params* p, const filter_params* f);
void post_filter_3d(
    float* volume, const unsigned char* mask, inversion_params* p, const filter_params* f);

// phase_offset_filter_2d over slices: nx * ny samples per row of the block walk, nz rows.
void phase_offset_filter_3d(float* data, int nx, int ny, int nz, int n_offsets, int harmonic);
