#pragma once
// Savitzky-Golay window filters of direct inversion and AIDE in two and three dimensions:
// least-squares polynomial derivative kernels, coefficient sets in the layout chosen by the
// SG mode word, their application to planes and volumes, and the median filters of the
// results.
//
// Per-axis arrays run slowest axis first: (y, x) in 2-D, (z, y, x) in 3-D. Windows are
// full widths; the callers make them odd, h = W/2. A kernel element (r, c) with nl points
// left of its centre weighs the sample at row offset r - nl_y, column offset c - nl_x
// (correlation). Every temporary is a tracked block (alloc.h) freed before return.

#include <cstdint>

// Bits of the SG mode word (`di_sg_mode`).
constexpr int SG_VARIANT = 0x40; // position-dependent filters near the edges
constexpr int SG_NONSEPARABLE = 0x80; // one 2-D (3-D) fit of total degree O
constexpr int AIDE_COMBINED_OPERATOR = 0x100;
constexpr int AIDE_LAPLACE_ONLY = 0x200;
constexpr int AIDE_SPEED_OUTPUT = 0x400;

// Least-squares derivative kernel of orders (dy, dx) of the total-degree-O polynomial over
// the window nl (y, x) left and nr (y, x) right of the centre: (nl_y + nr_y + 1) rows of
// (nl_x + nr_x + 1) floats. 0, or 1 with a history line.
int SGcoeff2d(const int* d, int O, const int* nl, const int* nr, float* coefficients);
// The same in three dimensions, (dz, dy, dx), z slowest.
int SGcoeff3d(const int* d, int O, const int* nl, const int* nr, float* coefficients);

// Floats of a 2-D coefficient set of the mode for the window (y, x).
int64_t sg_set_size_2d(const int* window, int mode);
// Floats of a 3-D coefficient set (separable or non-separable invariant).
int64_t sg_set_size_3d(const int* window, int mode);

// 2-D coefficient sets: derivative order 0; the Laplacian d2/dy2/dy^2 + d2/dx2/dx^2; the
// derivative of orders (dy, dx) without spacing. 0, or 1 when a maker fails (set partly
// filled).
int sg_smooth_coeffs_2d(const int* orders, const int* window, float* out, int mode);
int sg_laplace_coeffs_2d(
    const int* orders, const int* window, const float* spacings, float* out, int mode);
int sg_coeff_set_2d(const int* d, const int* orders, const int* window, float* out, int mode);

// Applies a 2-D set: sequential = 1 filters x then y, 0 sums the x pass and the y pass;
// non-separable modes apply their kernel(s) and ignore the flag. Input and output differ.
void sg_filter_2d(const float* in, float* out, const float* set, const int* window,
    const int* sizes, int mode, int sequential);
// Position-dependent 1-D passes with W filters of W taps (window <= axis length).
void variant_filter_x(const float* in, float* out, const float* filters, int W, int nx, int ny);
void variant_filter_y(const float* in, float* out, const float* filters, int W, int nx, int ny);
// One kernel of window (y, x) centred at every pixel, cropped at the edges (zeros outside).
void kernel_filter_2d(
    const float* in, float* out, const float* kernel, const int* window, const int* sizes);
// Wy * Wx kernels chosen by position, each window kept inside the image.
void variant_filter_2d(
    const float* in, float* out, const float* kernels, const int* window, const int* sizes);
// Sum of products of an image window (row stride, column step) and a packed kernel.
float window_dot_2d(const float* window, const float* kernel, int64_t row_stride,
    int64_t column_step, int rows, int columns);
// Packed copy of rows [r0, r1) and columns [c0, c1) of a matrix of row length `row_length`
// with elements of element_size bytes.
void copy_sub_block(void* out, const void* matrix, int r0, int c0, int r1, int c1, int row_length,
    int element_size);
// Median of the My x Mx window of every pixel; samples outside the image count as 0.
void median_filter_2d(const float* in, float* out, const int* median_window, const int* sizes);

// 3-D coefficient sets (separable invariant, or non-separable invariant with SG_NONSEPARABLE).
int sg_smooth_coeffs_3d(const int* orders, const int* window, float* out, int mode);
int sg_laplace_coeffs_3d(
    const int* orders, const int* window, const float* spacings, float* out, int mode);
int sg_coeff_set_3d(const int* d, const int* orders, const int* window, float* out, int mode);
// Applies a 3-D set (every separable pass zero-padded). Input and output differ.
void sg_filter_3d(const float* in, float* out, const float* set, const int* window,
    const int* sizes, int mode, int sequential);
void kernel_filter_3d(
    const float* in, float* out, const float* kernel, const int* window, const int* sizes);
float window_dot_3d(const float* window, const float* kernel, int64_t slice_stride,
    int64_t row_stride, int slices, int rows, int columns);
void median_filter_3d(const float* in, float* out, const int* median_window, const int* sizes);
// Second differences (1, -2, 1): x scaled by 1/dx^2 when Wx > 1, y by 1/dy^2 when Wy > 1,
// z by 1/dz^2 when Wz > 1, the passes summed. With no pass the output is 0.
void laplace_3point_3d(
    const float* in, float* out, const int* sizes, const int* window, const float* spacings);

namespace qv {

// kernel_filter_3d's work (a 2-D plane is one slice with a one-slice kernel): the same sums
// as a window dot product over the cropped kernel at every voxel, accumulated row by row.
void kernel_rows_3d(
    const float* in, float* out, const float* kernel, const int* window, const int* sizes);

// Makes every window size odd (even + 1).
void make_odd(int* window, int count);
// The odd-window, window-size, order and median-window corrections shared by the SG cores,
// with the cores' own history lines (prefix "direct_division2", "aide_2d", ...). dims is 2
// or 3. Returns false (with a history line) when a position-dependent mode still needs a
// window larger than the image.
bool sg_check_settings(const char* who, int dims, const int* sizes, int* orders, int* window,
    int* median_window, int mode, bool aide_texts);

// The smoothed wave and its Savitzky-Golay Laplacian, real and imaginary, as the SG direct
// inversions start: four tracked buffers of the image size, the caller's until release().
struct SgLaplacian {
    float* u_re = nullptr;
    float* u_im = nullptr;
    float* L_re = nullptr;
    float* L_im = nullptr;
    void release();
};
// Fills out (not copied once filled: the allocation table holds its fields' addresses) for
// a plane (dims 2, sizes y, x) or a volume (dims 3, sizes z, y, x): the smoothing set
// applied in sequence (".phase" on the status line), then the Laplacian set to the smoothed
// wave as summed passes (".derivatives"). 1, with nothing left allocated, when a set cannot
// be made.
int sg_smoothed_laplacian(int dims, const float* wave_re, const float* wave_im, const int* sizes,
    const int* orders, const int* window, const float* spacings, int sg_mode, SgLaplacian& out);

} // namespace qv
