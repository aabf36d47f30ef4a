// The 3-D Savitzky-Golay sets and their application (savgol_filters.h).

#include "mrelib/alloc.h"
#include "mrelib/deriv_taps.h"
#include "mrelib/host.h"
#include "mrelib/savgol_filters.h"
#include "mrelib/window_filters.h"

#include <algorithm>
#include <cstring>

namespace {

// Centred 1-D filters of derivative d for x, y and z (in that order in the set), each tap
// multiplied by its axis scale.
int separableSet(const int* d, const int* orders, const int* window, float* out, const float* scale)
{
    // The set holds the x taps, then y, then z, while the arrays run z, y, x, hence the downward
    // loop. Windows (5, 7, 9) put x at 0..8, y at 9..15 and z at 16..20, the offsets sg_filter_3d
    // counts on.
    float* f = out;
    for (int axis = 2; axis >= 0; --axis) { // x, y, z
        const int W = window[axis];
        // W / 2 taps lie left of the centre and the rest right of it. A failing axis ends the set
        // at once, with the earlier axes already written.
        if (SGcoeff(d[axis], orders[axis], W / 2, W - 1 - W / 2, f) != 0)
            return 1;
        if (scale[axis] != 1.0f)
            for (int t = 0; t < W; ++t)
                f[t] *= scale[axis];
        f += W;
    }
    return 0;
}

} // namespace

int64_t sg_set_size_3d(const int* window, int mode)
{
    // One weight per voxel of the window against the taps of three axes: 125 or 15 floats for 5 x
    // 5 x 5.
    if (mode & SG_NONSEPARABLE)
        return int64_t(window[0]) * window[1] * window[2];
    return int64_t(window[0]) + window[1] + window[2];
}

int sg_coeff_set_3d(const int* d, const int* orders, const int* window, float* out, int mode)
{
    // One fit over the whole box has a single total degree, so orders[1] and orders[2] are ignored
    // here.
    if (mode & SG_NONSEPARABLE) {
        int nl[3], nr[3];
        for (int a = 0; a < 3; ++a) {
            nl[a] = window[a] / 2;
            nr[a] = window[a] - 1 - nl[a];
        }
        return SGcoeff3d(d, orders[0], nl, nr, out);
    }
    const float one[3] = { 1.0f, 1.0f, 1.0f };
    return separableSet(d, orders, window, out, one);
}

int sg_smooth_coeffs_3d(const int* orders, const int* window, float* out, int mode)
{
    const int d[3] = { 0, 0, 0 };
    return sg_coeff_set_3d(d, orders, window, out, mode);
}

int sg_laplace_coeffs_3d(
    const int* orders, const int* window, const float* spacings, float* out, int mode)
{
    float scale[3];
    // A second derivative carries the inverse square of the spacing, so 0.5 gives a factor of 4.
    // Spacings must not be 0.
    for (int a = 0; a < 3; ++a)
        scale[a] = 1.0f / (spacings[a] * spacings[a]);
    if (mode & SG_NONSEPARABLE) {
        const int64_t size = sg_set_size_3d(window, mode);
        float* temp = nullptr;
        mem_allocate(&temp, size);
        // The three second-derivative kernels are added into one, so a single kernel pass yields
        // the whole Laplacian. The loop accumulates, so out has to start at zero.
        std::fill(out, out + size, 0.0f);
        for (int a = 0; a < 3; ++a) {
            int d[3] = { 0, 0, 0 };
            d[a] = 2;
            if (sg_coeff_set_3d(d, orders, window, temp, mode) != 0) {
                mem_free(&temp, 0);
                return 1;
            }
            for (int64_t e = 0; e < size; ++e)
                out[e] += scale[a] * temp[e];
        }
        mem_free(&temp, 0);
        return 0;
    }
    // Each axis gets its own second-derivative taps and the summing is left to the filter. Apply
    // this set with sequential = 0: in sequence the passes would multiply the three derivatives
    // instead of adding them.
    const int d[3] = { 2, 2, 2 };
    return separableSet(d, orders, window, out, scale);
}

void sg_filter_3d(const float* in, float* out, const float* set, const int* window,
    const int* sizes, int mode, int sequential)
{
    if (mode & SG_NONSEPARABLE) {
        kernel_filter_3d(in, out, set, window, sizes);
        return;
    }
    const int nz = sizes[0], ny = sizes[1], nx = sizes[2];
    const int Wz = window[0], Wy = window[1], Wx = window[2];
    const float* xf = set;
    const float* yf = set + Wx;
    const float* zf = set + Wx + Wy;
    if (sequential) {
        filter3d_zeropad(in, out, nx, ny, nz, xf, Wx, 1.0f, yf, Wy, 1.0f, zf, Wz, 1.0f, 0);
        return;
    }
    // Each of the three passes reads the original input, with null taps for the axes it leaves
    // out. The x result goes straight to out, y and z come in through temp, so in must stay
    // intact.
    filter3d_zeropad(in, out, nx, ny, nz, xf, Wx, 1.0f, nullptr, 0, 0.0f, nullptr, 0, 0.0f, 0);
    const int64_t n = int64_t(nx) * ny * nz;
    float* temp = nullptr;
    mem_allocate(&temp, n);
    filter3d_zeropad(in, temp, nx, ny, nz, nullptr, 0, 0.0f, yf, Wy, 1.0f, nullptr, 0, 0.0f, 0);
    for (int64_t i = 0; i < n; ++i)
        out[i] += temp[i];
    filter3d_zeropad(in, temp, nx, ny, nz, nullptr, 0, 0.0f, nullptr, 0, 0.0f, zf, Wz, 1.0f, 0);
    for (int64_t i = 0; i < n; ++i)
        out[i] += temp[i];
    mem_free(&temp, 0);
}

float window_dot_3d(const float* window, const float* kernel, int64_t slice_stride,
    int64_t row_stride, int slices, int rows, int columns)
{
    // window points at the first sample of the box, not its centre, and keeps the strides of the
    // volume, while the kernel is packed. No bounds are checked, so the caller has to crop the
    // box.
    float s = 0.0f;
    for (int64_t i = 0; i < slices; ++i)
        for (int64_t j = 0; j < rows; ++j) {
            const float* w = window + i * slice_stride + j * row_stride;
            const float* k = kernel + (i * rows + j) * columns;
            for (int64_t c = 0; c < columns; ++c)
                s += w[c] * k[c];
        }
    return s;
}

void kernel_filter_3d(
    const float* in, float* out, const float* kernel, const int* window, const int* sizes)
{
    qv::kernel_rows_3d(in, out, kernel, window, sizes);
}

namespace qv {

void kernel_rows_3d(
    const float* in, float* out, const float* kernel, const int* window, const int* sizes)
{
    const int64_t nz = sizes[0], ny = sizes[1], nx = sizes[2];
    const int64_t Wz = window[0], Wy = window[1], Wx = window[2];
    const int64_t hz = Wz / 2, hy = Wy / 2, hx = Wx / 2;
    // Per output row, the kernel elements in (slice, row, column) order, each added across
    // the row's outputs whose sample lies inside: every output receives its in-range terms
    // in the order of a window dot product over the cropped kernel, vectorised over x.
    for (int64_t z = 0; z < nz; ++z) {
        // Kernel slices that would read outside the volume are cut, which amounts to zero padding.
        // With nz = 10 and Wz = 5, z = 0 keeps slices 2 to 4 and z = 9 keeps 0 to 2. Rows are cut
        // likewise.
        const int64_t s0 = std::max<int64_t>(0, hz - z), s1 = std::min(Wz, nz - z + hz);
        for (int64_t y = 0; y < ny; ++y) {
            const int64_t r0 = std::max<int64_t>(0, hy - y), r1 = std::min(Wy, ny - y + hy);
            float* o = out + (z * ny + y) * nx;
            std::fill(o, o + nx, 0.0f);
            for (int64_t s = s0; s < s1; ++s)
                for (int64_t r = r0; r < r1; ++r) {
                    const float* row = in + ((z + s - hz) * ny + (y + r - hy)) * nx;
                    const float* k = kernel + (s * Wy + r) * Wx;
                    for (int64_t c = 0; c < Wx; ++c) {
                        const int64_t off = c - hx;
                        // Outputs whose sample x + off lies in the row. For Wx = 5, c = 0 has off
                        // = -2 and starts at x = 2, while c = 4 has off = 2 and stops before nx -
                        // 2. A shift longer than the row leaves the range empty.
                        const int64_t x0 = std::max<int64_t>(0, -off);
                        const int64_t x1 = std::min(nx, nx - off);
                        const float w = k[c];
                        const float* src = row + off;
                        for (int64_t x = x0; x < x1; ++x)
                            o[x] += w * src[x];
                    }
                }
        }
    }
}

} // namespace qv

void laplace_3point_3d(
    const float* in, float* out, const int* sizes, const int* window, const float* spacings)
{
    const int nz = sizes[0], ny = sizes[1], nx = sizes[2];
    const int64_t n = int64_t(nx) * ny * nz;
    const float d2[3] = { 1.0f, -2.0f, 1.0f };
    // False for the first pass, which overwrites out; later passes add to it.
    bool any = false;
    for (int axis = 2; axis >= 0; --axis) { // x, y, z
        if (window[axis] <= 1)
            continue;
        const float s = 1.0f / (spacings[axis] * spacings[axis]);
        const float* taps[3] = { nullptr, nullptr, nullptr };
        // Slots run x, y, z against the z, y, x order of the axes, so axis 2 lands in slot 0. The
        // window size only switches an axis on; the taps number three regardless.
        taps[2 - axis] = d2;
        filter3d_zeropad(in, out, nx, ny, nz, taps[0], taps[0] ? 3 : 0, taps[0] ? s : 0.0f, taps[1],
            taps[1] ? 3 : 0, taps[1] ? s : 0.0f, taps[2], taps[2] ? 3 : 0, taps[2] ? s : 0.0f,
            any ? 1 : 0);
        any = true;
    }
    // No axis with a window of more than one sample: no second difference, no Laplacian.
    if (!any)
        std::fill(out, out + n, 0.0f);
}

namespace qv {

void SgLaplacian::release()
{
    mem_free(&L_im, 0);
    mem_free(&L_re, 0);
    mem_free(&u_im, 0);
    mem_free(&u_re, 0);
}

int sg_smoothed_laplacian(int dims, const float* wave_re, const float* wave_im, const int* sizes,
    const int* orders, const int* window, const float* spacings, int sg_mode, SgLaplacian& out)
{
    const bool d3 = dims == 3;
    const int64_t n = d3 ? int64_t(sizes[0]) * sizes[1] * sizes[2] : int64_t(sizes[0]) * sizes[1];
    mem_allocate(&out.u_re, n);
    mem_allocate(&out.u_im, n);
    mem_allocate(&out.L_re, n);
    mem_allocate(&out.L_im, n);
    float* set = nullptr;
    // One buffer serves both sets, as its size depends on window and mode alone. The smoothing
    // must therefore be applied before the Laplacian coefficients overwrite it.
    mem_allocate(&set, d3 ? sg_set_size_3d(window, sg_mode) : sg_set_size_2d(window, sg_mode));
    const auto filter = [&](const float* in, float* o, int sequential) {
        if (d3)
            sg_filter_3d(in, o, set, window, sizes, sg_mode, sequential);
        else
            sg_filter_2d(in, o, set, window, sizes, sg_mode, sequential);
    };
    host_status_text(".phase");
    int r = d3 ? sg_smooth_coeffs_3d(orders, window, set, sg_mode)
               : sg_smooth_coeffs_2d(orders, window, set, sg_mode);
    if (r == 0) {
        filter(wave_re, out.u_re, 1);
        filter(wave_im, out.u_im, 1);
        host_status_text(".derivatives");
        r = d3 ? sg_laplace_coeffs_3d(orders, window, spacings, set, sg_mode)
               : sg_laplace_coeffs_2d(orders, window, spacings, set, sg_mode);
    }
    if (r == 0) {
        // The input is the smoothed field, not the raw wave, and sequential = 0 makes the
        // separable passes add up to a Laplacian.
        filter(out.u_re, out.L_re, 0);
        filter(out.u_im, out.L_im, 0);
    }
    mem_free(&set, 0);
    if (r != 0)
        out.release();
    return r;
}

} // namespace qv
