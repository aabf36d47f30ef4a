#pragma once
// Frequency-domain filters: real transfer functions (Gaussian and Butterworth low, high
// and band pass, 2-D and 3-D) and their application to real images, interleaved complex
// images and split complex images (a real plane followed by an imaginary plane).
//
// Spectrum kind: a text; exactly "real" (first four characters) selects the half spectrum
// of a real image, W = nx/2 + 1 columns per row; anything else ("complex") the full
// spectrum, W = nx columns. Transfer functions are W x ny (x nz) floats in FFT order:
// column j stands for frequency j (j - nx above nx/2 in a full spectrum), row i for i
// (i - ny above ny/2), plane m likewise. Cut-offs are in cycles per field of view along x;
// a non-square field of view gets the same physical cut-off on every axis.
//
// Every transfer function is a registered block (alloc.h) owned by the caller, who frees
// it with mem_free once it holds it in a variable.

#include "mrelib/params.h"

#include <cstdint>

// A new W x ny (x nz) transfer function for filter types 2..7 (null for other types).
float* make_filter_2d(const char* kind, const inversion_params* rec, const filter_params* f);
float* make_filter_3d(const char* kind, const inversion_params* rec, const filter_params* f);

// Filtering in place: count consecutive real images (volumes) through the half-spectrum
// transfer function; count consecutive interleaved complex images through the full one;
// one split complex image (volume) through the full one.
void apply_filter_real_2d(float* images, int nx, int ny, int count, const float* h);
void apply_filter_real_3d(float* volumes, int nx, int ny, int nz, int count, const float* h);
void apply_filter_complex_2d(float* images, int nx, int ny, int count, const float* h);
void apply_filter_complex_3d(float* volumes, int nx, int ny, int nz, int count, const float* h);
void apply_filter_split_2d(float* image, int nx, int ny, const float* h);
void apply_filter_split_3d(float* volume, int nx, int ny, int nz, const float* h);

// Both parts of complex sample k multiplied by h[k], count samples.
void multiply_spectrum_by_filter(float* complex, const float* h, int64_t count);
// Planes first..last (inclusive) of a complex stack, n samples each, multiplied sample by
// sample by the same transfer plane; nothing when last < first.
void multiply_planes_by_filter(float* stack, const float* plane, int64_t n, int first, int last);

// Butterworth kernels into a caller's array of row_length x rows (x planes); the steps
// are the frequency spacings of columns, rows and planes in the units of the cut-offs.
// row_length is nx for a full spectrum and W for a half spectrum.
void butterworth_lp_2d(float* out, const char* kind, int row_length, int rows, float x_step,
    float y_step, float cut, int order);
void butterworth_hp_2d(float* out, const char* kind, int row_length, int rows, float x_step,
    float y_step, float cut, int order);
void butterworth_bp_2d(float* out, const char* kind, int row_length, int rows, float x_step,
    float y_step, float lower, float upper, int order);
void butterworth_lp_3d(float* out, const char* kind, int row_length, int rows, int planes,
    float x_step, float y_step, float z_step, float cut, int order);
void butterworth_hp_3d(float* out, const char* kind, int row_length, int rows, int planes,
    float x_step, float y_step, float z_step, float cut, int order);
void butterworth_bp_3d(float* out, const char* kind, int row_length, int rows, int planes,
    float x_step, float y_step, float z_step, float lower, float upper, int order);

// Gaussian kernels (sigmas in index units per axis, centres 0 in this program). They
// write into *holder when it holds an array, else allocate a kept block (stored into
// *holder when a holder is given) and return it; such a block is freed with the forced
// mem_free.
float* gaussian_lp_2d(
    const char* kind, double sx, double sy, double cx, double cy, int w, int rows, float** holder);
float* gaussian_hp_2d(
    const char* kind, double sx, double sy, double cx, double cy, int w, int rows, float** holder);
float* gaussian_lp_3d(const char* kind, double sx, double sy, double sz, double cx, double cy,
    double cz, int w, int rows, int planes, float** holder);
float* gaussian_hp_3d(const char* kind, double sx, double sy, double sz, double cx, double cy,
    double cz, int w, int rows, int planes, float** holder);
// exp(-(k - c)^2 / (2 sigma^2)) for k = 0..count-1 (indices above count/2 at k - c - count
// with wrap), exactly 0 where the exponent is below -20. Same holder rule (doubles).
double* gaussian_1d(double sigma, double centre, int wrap, int count, double** holder);

// Fills the uncomputed part of a transfer function from the computed part (j <= nx/2,
// i <= ny/2, m <= nz/2): columns (full spectrum only), rows, planes.
void mirror_filter_2d(float* h, const char* kind, int row_length, int rows);
void mirror_filter_3d(float* h, const char* kind, int row_length, int rows, int planes);

namespace qv {
// True for the half spectrum of a real image.
bool is_real_spectrum(const char* kind);
} // namespace qv
