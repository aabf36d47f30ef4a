#pragma once
// SNR estimation: the signal-to-noise ratio of the magnitude images and of the wave's
// phase difference (the first temporal harmonic) inside the mask, and the SNR mask the
// stiffness estimators apply to their results.
//
// The statistics here count a sample as inside only when its mask byte equals 1 (a null
// mask counts every sample); snr_pattern_mask counts any non-zero byte. Window sizes are
// full widths w; a window spans 2 (w / 2) + 1 samples per axis. Every volume returned is
// a new registered block (alloc.h) for the caller, who frees it with mem_free once it
// holds it in a variable.

#include "mrelib/params.h"

// The SNR step of the single-component drivers: reads the magnitude stack, makes the
// magnitude and phase-difference SNR images and stores them (snr_aux_out, snr_magout,
// snr_pdout), sets snr_weight_mask (threshold mask) and returns the pattern mask (or null
// when there is no phase-difference SNR or neither snr_mask nor snr_maskout is set).
unsigned char* snr_step(const float* harmonic, const unsigned char* mask, inversion_params* p);

// 0 outside the mask; inside, 1 where the SNR reaches the threshold (or is NaN), else a
// checkerboard of block-sized cells whose cell at the origin is 0 (block >= 1) or 0.
unsigned char* snr_pattern_mask(const float* snr, const unsigned char* mask, int nx, int ny, int nz,
    float threshold, int block);

// Windowed mean magnitude over the n volumes divided by 1.662 sigma, sigma being snr_bg_sd
// when positive, else the estimated background noise (snr_bg_erode); *noise_sd receives
// sigma. Null when sigma <= 0.
float* magnitude_snr(const float* magnitudes, const unsigned char* mask, const inversion_params* p,
    int nx, int ny, int nz, int n, int wx, int wy, int wz, float* noise_sd);

// Windowed mean amplitude / scale / (asin(1 / magnitude SNR) / sqrt 2) inside the mask,
// 0 where the magnitude SNR is below 1. Null when the scale is not positive or there is
// no mask.
float* pd_snr(const float* magnitude_snr, const float* amplitude, float scale,
    const unsigned char* mask, int nx, int ny, int nz, int wx, int wy, int wz);

// 1 at the samples farther from the mask than the erosion counts (x, y and, for nz > 1,
// z), else 0.
unsigned char* background_mask(
    const unsigned char* mask, int nx, int ny, int nz, int ex, int ey, int ez);

// The median over the background of the windowed temporal standard deviation (n >= 2) or
// of the spatial window deviation (n = 1); 0 without background samples or volumes.
float noise_sd_estimate(const float* magnitudes, const unsigned char* background, int nx, int ny,
    int nz, int n, int wx, int wy, int wz);

// Window sums over the n volumes, restricted to the mask: *sum, *sum_sq (when squares is
// set) and *count receive new volumes. The centre sample counts whenever it is inside; a
// neighbour only when it is inside and its sum over the volumes is positive; every
// counted sample adds n to the count.
void window_stats_3d(const float* volumes, const unsigned char* mask, int nx, int ny, int nz, int n,
    int wx, int wy, int wz, float** sum, float** sum_sq, float** count, int squares);
// sum / count of window_stats_3d (0 where the count is 0).
float* window_mean_3d(const float* volumes, const unsigned char* mask, int nx, int ny, int nz,
    int n, int wx, int wy, int wz);
