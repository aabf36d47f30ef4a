#pragma once
// Spatial (non-Fourier) filtering of float volumes (x fastest, then y, then z):
// separable tap sets with zero padding, box sums, second differences, masked mean and
// median windows, and the padding, border-fill and crop helpers.
//
// A tap set of n floats is a correlation: out[p] = sum over t of tap[t] * in[p + t - n/2],
// in = 0 outside the axis; for even n the window reaches one sample further left than
// right. Window sizes are full widths w; a routine uses h = w/2, so an even size acts as
// the next odd one. Every buffer is a registered block (alloc.h); the functions that
// return a new buffer hand it to the caller, who frees it with mem_free once it holds it
// in a variable.

#include "mrelib/params.h"

#include <cstdint>

// Applies the x, y and z tap sets in that order (a null set skips its axis), each axis
// reading the previous one's result; an axis result is multiplied by its scale unless the
// scale is 0 or 1. With the accumulate flag the output becomes its previous content (the
// input when output == input) plus the axis result. A null output allocates one. Returns
// the output; null (with a note on standard output) when the input is null.
float* filter3d_zeropad(const float* input, float* output, int nx, int ny, int nz,
    const float* x_taps, int x_count, float x_scale, const float* y_taps, int y_count,
    float y_scale, const float* z_taps, int z_count, float z_scale, int accumulate);

// Zero-padded box sums of n taps along x or y (the taps are all 1; only n matters).
void fast_3d_x_mean(const float* in, float* out, int nx, int ny, int nz, const float* taps, int n);
void fast_3d_y_mean(const float* in, float* out, int nx, int ny, int nz, const float* taps, int n);
// Zero-padded second differences (1, -2, 1) along x or y.
void second_diff_x(const float* in, float* out, int nx, int ny, int nz);
void second_diff_y(const float* in, float* out, int nx, int ny, int nz);
// Zero-padded correlation with n taps along x or y.
void correlate_x_zeropad(
    const float* in, float* out, int nx, int ny, int nz, const float* taps, int n);
void correlate_y_zeropad(
    const float* in, float* out, int nx, int ny, int nz, const float* taps, int n);
// v[0] + v[s] + ... (count terms) in index order, single precision.
float strided_sum(const float* v, int64_t stride, int64_t count);

// Mean (type 0) or median (type 1) of each sample's window (res[0] x res[1] (x res[2])),
// restricted by the mask (null = everything inside), in place over count images
// (volumes); minimum count 3. Other types leave the images unchanged.
void window_filter_2d(
    float* images, const unsigned char* mask, int nx, int ny, int count, const filter_params* f);
void window_filter_3d(float* volumes, const unsigned char* mask, int nx, int ny, int nz, int count,
    const filter_params* f);

// destination = mean (median) of the window positions inside the mask when the sample is
// inside, of the positions inside the image when it is outside; a sample whose count is
// below the minimum keeps its source value. Mask bytes: 0 outside, anything else inside.
void masked_mean_filter(const float* source, const unsigned char* mask, float* destination, int nx,
    int ny, int nz, int wx, int wy, int wz, int minimum);
void masked_median_filter(const float* source, const unsigned char* mask, float* destination,
    int nx, int ny, int nz, int wx, int wy, int wz, int minimum);

// Fills the border of a padded buffer of padded sizes Nx x Ny x Nz with pads px, py, pz;
// the interior is not touched.
void fill_border_3d(
    uint32_t* padded, int Nx, int Ny, int Nz, int px, int py, int pz, uint32_t fill);
void fill_border_bytes_3d(
    unsigned char* padded, int Nx, int Ny, int Nz, int px, int py, int pz, unsigned char fill);
// New nx x ny x nz buffers holding the interior of a padded one.
float* crop_volume_3d(const float* padded, int nx, int ny, int nz, int px, int py, int pz);
unsigned char* crop_mask_3d(
    const unsigned char* padded, int nx, int ny, int nz, int px, int py, int pz);

// The element of rank (m - 1)/2 of the m values that are not NaN (the median, the lower
// one for even m; NaN when every value is); reorders values, the NaNs to the end.
float median_select(float* values, int64_t n);
// New padded buffers: the border filled, the interior the source (0, respectively 1,
// without a source). The fill word of pad_image_3d is a raw 32-bit value.
float* pad_image_3d(
    const float* source, int nx, int ny, int nz, int px, int py, int pz, uint32_t fill);
unsigned char* pad_mask_3d(const unsigned char* source, int nx, int ny, int nz, int px, int py,
    int pz, unsigned char fill);
