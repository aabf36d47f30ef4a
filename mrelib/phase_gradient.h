#pragma once
// Phase-gradient frequency estimation: after the harmonic step the phase of the first
// temporal harmonic advances by 2 pi per wavelength, so |grad phi| / 2 pi is the local
// number of waves per metre. The gradient is a least-squares line fit of the (unwrapped)
// phase along each line of a window around every sample.
//
// Image set: n images of len = nx*ny (nx*ny*nz) floats; single images hold phase in
// radians (wrapped values are fine); with pairs_flag each image is a real image followed
// by an imaginary one. amp2: n weight images. mask: n byte images (0 outside) or null
// (every sample counts). Outputs by the address of the caller's pointer; a null pointer
// gets a new registered block of len*m floats (m = 1 when averaging, else n).
// average_flag: 0 none, 1 root-mean-square over the images, 2 squared-amplitude weighted
// root-mean-square. Window: full widths (x, y, z); half widths h = w/2.
// The functions return the number of result images (1 or n), or 0 after an argument
// error (a history line, outputs untouched).

#include "mrelib/params.h"

#include <cstdint>

// Called before each single image with its estimate (and direction) position.
using phgrad_tick_fn = void (*)(float* estimate, float* direction);

// direction (may be null): degrees in [0, 360), measured with y negated; with averaging
// it holds the map of the first image. dir_on: the estimate is the gradient projected on
// the fixed direction dir_angle (degrees) and the direction is that of the smoothed unit
// gradient.
int phgrad_2d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny,
    int n, int pairs_flag, int average_flag, float fovx, float fovy, const int* window,
    phgrad_tick_fn tick, float** estimate, float** direction, int dir_on, float dir_angle);
int phgrad_3d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny,
    int nz, int n, int pairs_flag, int average_flag, float fovx, float fovy, float fovz,
    const int* window, phgrad_tick_fn tick, float** estimate);

// One image. mask may be null (every sample counts); direction may be null. Band progress
// as estimator 2 (phase gradient) with a progress count > 0.
void phgrad_image_2d(const float* phase, const unsigned char* mask, float* estimate,
    float* direction, int nx, int ny, float fovx, float fovy, int wx, int wy, int progress_index,
    int progress_count, int dir_on, float dir_angle);
// One volume; the outer hx, hy, hz layers are 0. A non-finite sample, or one of 65536 rad
// or more, reaches only the estimates whose window holds it (the walk's value there: a
// spoilt estimate inside the mask, nothing from outside it).
void phgrad_image_3d(const float* phase, float* estimate, const unsigned char* mask, int nx, int ny,
    int nz, float fovx, float fovy, float fovz, const int* window, int progress_index,
    int progress_count);

// The Gaussian weight table of (2hy + 1) x (2hx + 1) cells, sigma = (2h + 1)/4 per axis.
void gaussian_window_2d(float* table, int hx, int hy);

// The x (y) phase derivative in radians per metre of every masked sample: the
// weight-averaged least-squares slopes of the window rows (columns), the window truncated
// at the image edges; 0 where fewer than three samples contribute.
void phgrad_dx_2d(const float* phase, const unsigned char* mask, float* out, int nx, int ny,
    float fov, const float* weights, int hx, int hy, int progress_index, int progress_count);
void phgrad_dy_2d(const float* phase, const unsigned char* mask, float* out, int nx, int ny,
    float fov, const float* weights, int hx, int hy, int progress_index, int progress_count);

// Replaces the unit vectors (ux, uy) by their weighted mean over each masked sample's
// window (weights: table weight times |g| of the window sample), renormalised.
void phgrad_smooth_direction(float* ux, float* uy, const float* magnitude,
    const unsigned char* mask, int nx, int ny, const float* weights, int hx, int hy);

// The pipeline steps. Outputs: the estimate (waves per metre) as plane 3 of lfe_out and
// pg_est_out, the stiffness (mech_freq / estimate)^2 as plane 4 of lfe_out and
// pg_stiff_out, the direction to pg_dir_out (2-D processing only).

// phase: the harmonic phase image (volume); snr_mask may be null.
void pg_inversion_2d(inversion_params* p, const float* phase, const unsigned char* mask,
    const unsigned char* snr_mask);
void pg_inversion_3d(inversion_params* p, const float* phase, const unsigned char* mask,
    const unsigned char* snr_mask);
// pairs: the three components' harmonic pairs; amp2 (may be null) their squared
// amplitudes; component_masks (may be null) three masks one after another.
void pg_inversion_2d_xyz(inversion_params* p, const float* pairs, float* amp2,
    const unsigned char* mask, const unsigned char* component_masks);
void pg_inversion_3d_xyz(inversion_params* p, const float* pairs, float* amp2,
    const unsigned char* mask, const unsigned char* component_masks);
