/*
 * Builds Savitzky-Golay smoothing and derivative kernels by least-squares fits of Legendre
 * polynomials and applies them to 2-D images; median filters and a routine that corrects the
 * settings complete the set. Settings go through sg_check_settings, sg_set_size_2d gives the
 * buffer size, a coefficient builder fills the buffer and sg_filter_2d applies it. The mode
 * selects separable or full kernels, centred or position-dependent, and thereby the layout of the
 * buffer, so builder and filter must be given the same mode and window. Window, size, order and
 * derivative arrays list the slowest axis first: (y, x) or (z, y, x).
 */
#include "mrelib/savgol_filters.h"

#include "mrelib/alloc.h"
#include "mrelib/deriv_taps.h"
#include "mrelib/host.h"
#include "mrelib/window_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Legendre basis on the offsets [lo, hi]. A one-point axis (lo == hi) has no extent to map
// onto [-1, 1]; it is taken as [lo - 1, hi + 1], which leaves its higher columns constant
// (the pseudo-inverse drops them) instead of dividing by zero.
double basisValue(int n, int x, int lo, int hi)
{
    if (lo == hi)
        return legendre_value(n, x, lo - 1.0, hi + 1.0);
    return legendre_value(n, x, lo, hi);
}

// The k-th derivative of basis column n at offset 0, the output sample. The axis has to be mapped
// exactly as in basisValue, or the derivative row would not belong to the design matrix.
double basisDerivative(int n, int k, int lo, int hi)
{
    if (lo == hi)
        return legendre_derivative(n, k, 0.0, lo - 1.0, hi + 1.0);
    return legendre_derivative(n, k, 0.0, lo, hi);
}

// The least-squares kernel from the design matrix (N x U) and the derivative row g (U):
// coefficient k = g . column k of the pseudo-inverse.
int solveKernel(const double* a, const double* g, int64_t N, int64_t U, float* coefficients)
{
    double* ap = nullptr;
    mem_allocate(&ap, N * U);
    if (pinv_svd(a, ap, int(N), int(U), 1e-10) != 0) {
        mem_free(&ap, 0);
        return 1;
    }
    // The pseudo-inverse is U x N, so its column k starts at ap + k and advances by N. The sum is
    // done in double and rounded to float once.
    for (int64_t k = 0; k < N; ++k)
        coefficients[k] = static_cast<float>(strided_dot_d(g, 1, ap + k, N, U));
    mem_free(&ap, 0);
    return 0;
}

// A history line "\n<name>: <text>".
void printError(const char* name, const char* text)
{
    host_print_line((std::string("\n") + name + ": " + text).c_str());
}

// The fit of a multi-dimensional kernel of N window points and U unknowns: refuses a bad
// window (bad, or fewer points than unknowns), else fill(a, g) writes the design matrix
// and the derivative row and the kernel is solved for. Errors are reported under name.
template <class Fill>
int fitKernel(const char* name, bool bad, int64_t N, int64_t U, Fill fill, float* coefficients)
{
    // The flag is needed beside the count: two axes with negative extents would multiply to a
    // positive N. N equal to U is accepted and leaves the fit no spare points.
    if (bad || N < U) {
        printError(name,
            "Number of unknowns in polynomial must be smaller than number of points in window.\n");
        return 1;
    }
    double* a = nullptr;
    double* g = nullptr;
    mem_allocate(&a, N * U);
    mem_allocate(&g, U);
    fill(a, g);
    const int r = solveKernel(a, g, N, U, coefficients);
    mem_free(&g, 0);
    mem_free(&a, 0);
    if (r != 0)
        printError(name, "Error finding matrix inverse while finding filter coefficients.\n");
    return r;
}

bool isVariant(int mode)
{
    return (mode & SG_VARIANT) != 0;
}

bool isNonSeparable(int mode)
{
    return (mode & SG_NONSEPARABLE) != 0;
}

// Centred (variant = false) or all W off-centre 1-D Savitzky-Golay filters of one axis.
int axisFilters(int d, int order, int W, bool variant, float* out, float scale)
{
    // Filter i has i samples before the output sample and W - 1 - i after it. For W = 5, filter 0
    // serves the first sample of an axis, filter 2 the interior and filter 4 the last sample.
    const int count = variant ? W : 1;
    for (int i = 0; i < count; ++i) {
        const int nl = variant ? i : W / 2;
        float* taps = out + int64_t(i) * W;
        if (SGcoeff(d, order, nl, W - 1 - nl, taps) != 0)
            return 1;
        if (scale != 1.0f)
            for (int t = 0; t < W; ++t)
                taps[t] *= scale;
    }
    return 0;
}

// Every kernel of a non-separable 2-D set for derivative (dy, dx), accumulated with the
// given weight into out (out is overwritten when accumulate is false).
int kernels2d(
    const int* d, int O, const int* window, bool variant, float* out, float weight, bool accumulate)
{
    const int Wy = window[0], Wx = window[1];
    const int64_t size = int64_t(Wy) * Wx;
    float* temp = nullptr;
    mem_allocate(&temp, size);
    const int ny = variant ? Wy : 1, nx = variant ? Wx : 1;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            const int nl[2] = { variant ? i : Wy / 2, variant ? j : Wx / 2 };
            const int nr[2] = { Wy - 1 - nl[0], Wx - 1 - nl[1] };
            // Kernels finished before a failed fit are already in out, so after a return of 1 its
            // contents must not be used.
            if (SGcoeff2d(d, O, nl, nr, temp) != 0) {
                mem_free(&temp, 0);
                return 1;
            }
            // The x position varies fastest, which is the order variant_filter_2d indexes. With Wy
            // = 3 and Wx = 5, kernel (1, 2) starts at (1 * 5 + 2) * 15 = 105.
            float* k = out + (int64_t(i) * nx + j) * size;
            for (int64_t e = 0; e < size; ++e)
                k[e] = accumulate ? k[e] + weight * temp[e] : weight * temp[e];
        }
    mem_free(&temp, 0);
    return 0;
}

// Index of the filter and first sample of position p on an axis of n samples with a window
// of W (h = W/2) kept inside the axis.
inline void variantIndex(int64_t p, int64_t n, int64_t W, int64_t& filter, int64_t& first)
{
    // In each branch first + filter equals p: the filter number is the place of p inside its
    // window. With n = 10 and W = 5, p = 1 takes filter 1 from sample 0, p = 5 filter 2 from
    // sample 3, and p = 8 filter 3 from sample 5. This needs n >= W, otherwise the window leaves
    // the axis.
    const int64_t h = W / 2;
    if (p < h) {
        filter = p;
        first = 0;
    } else if (p >= n - h) {
        filter = p - n + W;
        first = n - W;
    } else {
        filter = h;
        first = p - h;
    }
}

} // namespace

// Fits products of basis functions with total degree l + m <= O and takes derivative (d[0], d[1])
// at the output sample, which has nl samples before it and nr after it on each axis. Returns 0, or
// 1 once an error has been printed.
int SGcoeff2d(const int* d, int O, const int* nl, const int* nr, float* coefficients)
{
    if (O < d[0] || O < d[1]) {
        host_print_line(
            "\nSGcoeff2d: Order of derivative cannot be larger than order of polynomial\n");
        return 1;
    }
    const int64_t rows = int64_t(nl[0]) + nr[0] + 1, cols = int64_t(nl[1]) + nr[1] + 1;
    const int64_t N = rows * cols;
    // O = 2 gives 3 * 4 / 2 = 6 unknowns, which the 9 points of a 3 x 3 window can determine.
    const int64_t U = int64_t(O + 1) * (O + 2) / 2;
    const bool bad = nl[0] < 0 || nl[1] < 0 || nr[0] < 0 || nr[1] < 0 || d[0] < 0 || d[1] < 0;
    auto fill = [&](double* a, double* g) {
        // Rows visit the window in row-major order, so the coefficients come out in the layout
        // that window_dot_2d reads.
        int64_t row = 0;
        for (int i = -nl[0]; i <= nr[0]; ++i)
            for (int j = -nl[1]; j <= nr[1]; ++j, ++row) {
                int64_t col = 0;
                for (int l = 0; l <= O; ++l)
                    for (int m = 0; m <= O - l; ++m, ++col)
                        a[row * U + col]
                            = basisValue(l, i, -nl[0], nr[0]) * basisValue(m, j, -nl[1], nr[1]);
            }
        // g is paired with the matrix by column number alone, so l and m must run in the same
        // order as in the loops above.
        int64_t col = 0;
        for (int l = 0; l <= O; ++l)
            for (int m = 0; m <= O - l; ++m, ++col)
                g[col] = basisDerivative(l, d[0], -nl[0], nr[0])
                    * basisDerivative(m, d[1], -nl[1], nr[1]);
    };
    return fitKernel("SGcoeff2d", bad, N, U, fill, coefficients);
}

// The same fit with a third axis: products of total degree m + v + w <= O, with the last axis
// varying fastest in rows and columns alike.
int SGcoeff3d(const int* d, int O, const int* nl, const int* nr, float* coefficients)
{
    if (O < d[0] || O < d[1] || O < d[2]) {
        host_print_line(
            "\nSGcoeff3d: Order of derivative cannot be larger than order of polynomial\n");
        return 1;
    }
    int64_t N = 1;
    bool bad = false;
    for (int a = 0; a < 3; ++a) {
        N *= int64_t(nl[a]) + nr[a] + 1;
        bad = bad || nl[a] < 0 || nr[a] < 0 || d[a] < 0;
    }
    // O = 2 gives 3 * 4 * 5 / 6 = 10 unknowns, against 27 points in a 3 x 3 x 3 window.
    const int64_t U = int64_t(O + 1) * (O + 2) * (O + 3) / 6;
    auto fill = [&](double* a, double* g) {
        int64_t row = 0;
        for (int i = -nl[0]; i <= nr[0]; ++i)
            for (int j = -nl[1]; j <= nr[1]; ++j)
                for (int k = -nl[2]; k <= nr[2]; ++k, ++row) {
                    int64_t col = 0;
                    for (int m = 0; m <= O; ++m)
                        for (int v = 0; v <= O - m; ++v)
                            for (int w = 0; w <= O - m - v; ++w, ++col)
                                a[row * U + col] = basisValue(m, i, -nl[0], nr[0])
                                    * basisValue(v, j, -nl[1], nr[1])
                                    * basisValue(w, k, -nl[2], nr[2]);
                }
        int64_t col = 0;
        for (int m = 0; m <= O; ++m)
            for (int v = 0; v <= O - m; ++v)
                for (int w = 0; w <= O - m - v; ++w, ++col)
                    g[col] = basisDerivative(m, d[0], -nl[0], nr[0])
                        * basisDerivative(v, d[1], -nl[1], nr[1])
                        * basisDerivative(w, d[2], -nl[2], nr[2]);
    };
    return fitKernel("SGcoeff3d", bad, N, U, fill, coefficients);
}

// The number of floats the builders write. Wy = 5 and Wx = 7 need 5 + 7 = 12 for centred axis
// filters, 49 + 25 = 74 for position-dependent ones, 35 for one full kernel and 35 * 35 = 1225 for
// a full kernel per window position.
int64_t sg_set_size_2d(const int* window, int mode)
{
    const int64_t Wy = window[0], Wx = window[1];
    if (isNonSeparable(mode))
        return isVariant(mode) ? Wy * Wy * Wx * Wx : Wy * Wx;
    return isVariant(mode) ? Wx * Wx + Wy * Wy : Wx + Wy;
}

// A separable set stores the x filters first and the y filters behind them, so index 1 of d and
// orders is used before index 0. A full kernel has one total degree, and only orders[0] counts for
// it.
int sg_coeff_set_2d(const int* d, const int* orders, const int* window, float* out, int mode)
{
    if (isNonSeparable(mode))
        return kernels2d(d, orders[0], window, isVariant(mode), out, 1.0f, false);
    const bool variant = isVariant(mode);
    const int Wy = window[0], Wx = window[1];
    if (axisFilters(d[1], orders[1], Wx, variant, out, 1.0f) != 0)
        return 1;
    return axisFilters(d[0], orders[0], Wy, variant, out + (variant ? int64_t(Wx) * Wx : Wx), 1.0f);
}

int sg_smooth_coeffs_2d(const int* orders, const int* window, float* out, int mode)
{
    // Derivative order 0 on both axes evaluates the fitted polynomial itself, which is the
    // smoothed value.
    const int d[2] = { 0, 0 };
    return sg_coeff_set_2d(d, orders, window, out, mode);
}

int sg_laplace_coeffs_2d(
    const int* orders, const int* window, const float* spacings, float* out, int mode)
{
    // The fits count distance in samples; dividing by the squared spacing converts the second
    // derivative to physical length. A spacing of 2 gives a factor of 0.25.
    const float sy = 1.0f / (spacings[0] * spacings[0]);
    const float sx = 1.0f / (spacings[1] * spacings[1]);
    const int Wy = window[0], Wx = window[1];
    if (isNonSeparable(mode)) {
        const int dyy[2] = { 2, 0 }, dxx[2] = { 0, 2 };
        // This call has to come first because it overwrites out. The second one adds its kernels
        // to these, leaving a single kernel for the sum of both derivatives.
        if (kernels2d(dyy, orders[0], window, isVariant(mode), out, sy, false) != 0)
            return 1;
        return kernels2d(dxx, orders[0], window, isVariant(mode), out, sx, true);
    }
    const bool variant = isVariant(mode);
    // The set holds one second-derivative filter per axis, and the Laplacian is the sum of their
    // results, so sg_filter_2d must be called with sequential = 0. Chaining them would give a
    // mixed fourth derivative instead.
    if (axisFilters(2, orders[1], Wx, variant, out, sx) != 0)
        return 1;
    return axisFilters(2, orders[0], Wy, variant, out + (variant ? int64_t(Wx) * Wx : Wx), sy);
}

// With sequential set, y filters the result of x; otherwise both axes filter the original image
// and the two results are added. in and out must be separate buffers, because in is still read
// after parts of out have been written.
void sg_filter_2d(const float* in, float* out, const float* set, const int* window,
    const int* sizes, int mode, int sequential)
{
    const int ny = sizes[0], nx = sizes[1], Wy = window[0], Wx = window[1];
    const int64_t n = int64_t(nx) * ny;
    if (isNonSeparable(mode)) {
        (isVariant(mode) ? variant_filter_2d : kernel_filter_2d)(in, out, set, window, sizes);
        return;
    }
    float* temp = nullptr;
    mem_allocate(&temp, n);
    if (!isVariant(mode)) {
        const float* xf = set;
        const float* yf = set + Wx;
        if (sequential) {
            filter3d_zeropad(in, out, nx, ny, 1, xf, Wx, 1.0f, yf, Wy, 1.0f, nullptr, 0, 0.0f, 0);
        } else {
            filter3d_zeropad(
                in, out, nx, ny, 1, xf, Wx, 1.0f, nullptr, 0, 0.0f, nullptr, 0, 0.0f, 0);
            filter3d_zeropad(
                in, temp, nx, ny, 1, nullptr, 0, 0.0f, yf, Wy, 1.0f, nullptr, 0, 0.0f, 0);
            for (int64_t i = 0; i < n; ++i)
                out[i] += temp[i];
        }
    } else {
        // A position-dependent set has Wx filters of Wx taps for x, so the y filters begin at Wx *
        // Wx and not at Wx.
        const float* xf = set;
        const float* yf = set + int64_t(Wx) * Wx;
        variant_filter_x(in, temp, xf, Wx, nx, ny);
        if (sequential) {
            // The y pass reads rows on both sides of the one it writes, so the x result needs its
            // own buffer.
            variant_filter_y(temp, out, yf, Wy, nx, ny);
        } else {
            variant_filter_y(in, out, yf, Wy, nx, ny);
            for (int64_t i = 0; i < n; ++i)
                out[i] += temp[i];
        }
    }
    mem_free(&temp, 0);
}

// Needs nx >= W. Near the borders the window stops moving and the filter changes instead, so no
// padding is involved.
void variant_filter_x(const float* in, float* out, const float* filters, int W, int nx, int ny)
{
    for (int64_t y = 0; y < ny; ++y) {
        const float* row = in + y * nx;
        float* o = out + y * nx;
        for (int64_t x = 0; x < nx; ++x) {
            int64_t f, first;
            variantIndex(x, nx, W, f, first);
            o[x] = strided_dot(row + first, 1, filters + f * W, 1, W);
        }
    }
}

void variant_filter_y(const float* in, float* out, const float* filters, int W, int nx, int ny)
{
    for (int64_t y = 0; y < ny; ++y) {
        int64_t f, first;
        // Only y decides the filter and the first row, so one lookup serves the whole row.
        variantIndex(y, ny, W, f, first);
        const float* taps = filters + f * W;
        float* o = out + y * nx;
        // The same in-order dot product per column, run across the row.
        std::fill(o, o + nx, 0.0f);
        for (int64_t t = 0; t < W; ++t) {
            const float* a = in + (first + t) * nx;
            const float w = taps[t];
            for (int64_t x = 0; x < nx; ++x)
                o[x] += a[x] * w;
        }
    }
}

// The kernel is packed with columns values per row, while the window is walked inside a larger
// image through row_stride and column_step.
float window_dot_2d(const float* window, const float* kernel, int64_t row_stride,
    int64_t column_step, int rows, int columns)
{
    float s = 0.0f;
    for (int64_t r = 0; r < rows; ++r) {
        const float* w = window + r * row_stride;
        const float* k = kernel + r * columns;
        for (int64_t c = 0; c < columns; ++c)
            s += w[c * column_step] * k[c];
    }
    return s;
}

// Packs rows r0 to r1 - 1 and columns c0 to c1 - 1 into out without gaps. Positions count
// elements: row 1, column 2 with row_length 10 and 4-byte elements starts at byte 48.
void copy_sub_block(
    void* out, const void* matrix, int r0, int c0, int r1, int c1, int row_length, int element_size)
{
    auto* o = static_cast<unsigned char*>(out);
    const auto* m = static_cast<const unsigned char*>(matrix);
    // An inverted column range becomes width 0; without the max, the negative width would turn
    // into a huge unsigned size.
    const size_t rowBytes = size_t(std::max(c1 - c0, 0)) * size_t(element_size);
    for (int64_t r = r0; r < r1; ++r) {
        std::memcpy(o, m + (r * row_length + c0) * element_size, rowBytes);
        o += rowBytes;
    }
}

// A depth of 1 in both sizes and window lets the 3-D routine treat the image as a single slice.
void kernel_filter_2d(
    const float* in, float* out, const float* kernel, const int* window, const int* sizes)
{
    const int sizes3[3] = { 1, sizes[0], sizes[1] };
    const int window3[3] = { 1, window[0], window[1] };
    qv::kernel_rows_3d(in, out, kernel, window3, sizes3);
}

// Needs an image at least as large as the window on both axes. Interior pixels share the kernel at
// (Wy / 2, Wx / 2); pixels near a border pick an off-centre one.
void variant_filter_2d(
    const float* in, float* out, const float* kernels, const int* window, const int* sizes)
{
    const int ny = sizes[0], nx = sizes[1], Wy = window[0], Wx = window[1];
    const int64_t size = int64_t(Wy) * Wx;
    for (int64_t y = 0; y < ny; ++y) {
        int64_t ky, fy;
        variantIndex(y, ny, Wy, ky, fy);
        for (int64_t x = 0; x < nx; ++x) {
            int64_t kx, fx;
            variantIndex(x, nx, Wx, kx, fx);
            out[y * nx + x]
                = window_dot_2d(in + fy * nx + fx, kernels + (ky * Wx + kx) * size, nx, 1, Wy, Wx);
        }
    }
}

void median_filter_2d(const float* in, float* out, const int* median_window, const int* sizes)
{
    const int sizes3[3] = { 1, sizes[0], sizes[1] };
    const int window3[3] = { 1, median_window[0], median_window[1] };
    median_filter_3d(in, out, window3, sizes3);
}

void median_filter_3d(const float* in, float* out, const int* median_window, const int* sizes)
{
    const int64_t nz = sizes[0], ny = sizes[1], nx = sizes[2];
    // Widths below 1 count as 1. An even width grows by one, since both sides get half of it: 4
    // gives a half width of 2 and 5 samples.
    const int64_t hz = std::max(median_window[0], 1) / 2, hy = std::max(median_window[1], 1) / 2,
                  hx = std::max(median_window[2], 1) / 2;
    const int64_t count = (2 * hz + 1) * (2 * hy + 1) * (2 * hx + 1);
    float* work = nullptr;
    mem_allocate(&work, count);
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x) {
                int64_t k = 0;
                for (int64_t i = std::max<int64_t>(z - hz, 0); i <= std::min(z + hz, nz - 1); ++i)
                    for (int64_t j = std::max<int64_t>(y - hy, 0); j <= std::min(y + hy, ny - 1);
                         ++j) {
                        const float* row = in + (i * ny + j) * nx;
                        for (int64_t l = std::max<int64_t>(x - hx, 0);
                             l <= std::min(x + hx, nx - 1); ++l)
                            work[k++] = row[l];
                    }
                // Positions outside the volume count as zeros, so the median is taken over count
                // values everywhere. At an image corner a 3 x 3 window has 4 real values and 5
                // zeros, which draws border results towards 0. The fill also removes what the
                // previous position left behind.
                std::fill(work + k, work + count, 0.0f);
                out[(z * ny + y) * nx + x] = median_select(work, count);
            }
    mem_free(&work, 0);
}

namespace qv {

// Zero and negative widths become 1 and even ones grow by one, 4 to 5, so that the window has a
// middle sample.
void make_odd(int* window, int count)
{
    for (int i = 0; i < count; ++i) {
        if (window[i] < 1)
            window[i] = 1;
        if (window[i] % 2 == 0)
            ++window[i];
    }
}

// Corrects the three arrays in place and returns false only if a position-dependent filter still
// does not fit the image. The order of steps matters: rounding up to odd can push a window past
// the image, so it precedes the size checks, and the order limits depend on the final window.
bool sg_check_settings(const char* who, int dims, const int* sizes, int* orders, int* window,
    int* median_window, int mode, bool aide_texts)
{
    const std::string w(who);
    make_odd(median_window, dims);
    make_odd(window, dims);
    bool medianTooBig = false, windowTooBig = false;
    for (int j = 0; j < dims; ++j) {
        medianTooBig = medianTooBig || sizes[j] < median_window[j];
        windowTooBig = windowTooBig || sizes[j] < window[j];
    }
    if (medianTooBig) {
        host_print_line(
            ("\n" + w + ": Median filter window cannot be bigger than image, fixing to 3x3.\n")
                .c_str());
        std::fill(median_window, median_window + dims, 3);
    }
    if (windowTooBig) {
        host_print_line(
            ("\n" + w + ": Filter window cannot be bigger than image, fixing to 5x5.\n").c_str());
        // One axis that is too short resets the window on all axes. The new width is not compared
        // with the image here, which is why the position-dependent case is tested again at the
        // end.
        std::fill(window, window + dims, 5);
    }
    const std::string atLeast2 = aide_texts
        ? "\n" + w + ": Polynomial order must be at least 2:  fixing so Or[%d] = 2.\n"
        : "\n" + w + ": Polynomial order must be at least 2:\n     fixing so Or[%d] = 2.\n";
    for (int j = 0; j < dims; ++j)
        if (orders[j] < 2) {
            host_print_int(atLeast2.c_str(), j);
            orders[j] = 2;
        }
    if (isNonSeparable(mode)) {
        int64_t points = 1;
        for (int j = 0; j < dims; ++j)
            points *= window[j];
        const int64_t O = orders[0];
        const int64_t unknowns
            = dims == 2 ? (O + 2) * (O + 1) / 2 : (O + 1) * (O + 2) * (O + 3) / 6;
        if (unknowns >= points) {
            host_print_line(("\n" + w + ": Polynomial order must be smaller than available data "
                + "in window:" + (aide_texts ? " \n" : "\n"))
                                .c_str());
            // The largest order whose unknowns fit the window. In 2-D, (O + 1)(O + 2) / 2 <=
            // points is solved for O: 9 points give floor((8.54 - 3) / 2) = 2, with 6 unknowns. In
            // 3-D, the stricter (O + 3)^3 <= 6 * points is used: 27 points give floor(5.45 - 3) =
            // 2, with 10 unknowns.
            const int fixed = dims == 2
                ? int(std::floor((std::sqrt(8.0 * double(points) + 1.0) - 3.0) / 2.0))
                : int(std::floor(std::pow(6.0 * double(points), 0.3333333333333333) - 3.0));
            for (int j = 0; j < dims; ++j) {
                orders[j] = fixed;
                host_print_int2(
                    aide_texts ? "     fixing so Or[%d] = %d\n" : "     fixing so Or[%d] = %d \n",
                    j, orders[j]);
            }
        }
    } else {
        for (int j = 0; j < dims; ++j)
            if (orders[j] >= window[j]) {
                // W samples determine a polynomial of degree W - 1 at most, so order 4 with window
                // 3 becomes 2. This cap follows the lower limit of 2 and overrides it: a window of
                // 1 ends with order 0.
                orders[j] = window[j] - 1;
                host_print_line(
                    ("\n" + w + ": Polynomial order must be smaller than window size:\n").c_str());
                host_print_int2("     fixing so Or[%d] = %d\n", j, orders[j]);
            }
    }
    // The position-dependent filters keep their window inside the image; an image smaller
    // than even the corrected window has no such window.
    if (isVariant(mode))
        for (int j = 0; j < dims; ++j)
            if (window[j] > sizes[j]) {
                host_print_line(("\n" + w
                    + ": Position-dependent filters need an image at least as large as the "
                      "filter window.\n")
                                    .c_str());
                return false;
            }
    return true;
}

} // namespace qv
