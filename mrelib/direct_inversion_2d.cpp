/*
 * Turns a complex 2-D wave image into stiffness, attenuation and complex modulus by dividing the
 * smoothed wave by its Laplacian. direct_division2 sends DI_FILTER_OLD_SG through the shared SG
 * helpers and other types to direct_inversion_2d, which corrects the settings, filters, derives a
 * regularisation value from the median of L^2 and divides row by row. The output images double as
 * scratch between these steps, so their order is fixed. Settings run (y, x), and corrections are
 * written back into the caller's arrays.
 */
#include "mrelib/direct_inversion_2d.h"

#include "mrelib/alloc.h"
#include "mrelib/deriv_taps.h"
#include "mrelib/host.h"
#include "mrelib/progress.h"
#include "mrelib/savgol_filters.h"
#include "mrelib/window_filters.h"

#include <cmath>
#include <cstring>

namespace {

// The type's taps of derivative order 0 or 2 for one axis of window W (odd for types 1 and
// 2, checked by the caller). 0, or 1 with a history line when the maker refuses.
int axisTaps(int type, int derivative, int W, int order, float* taps)
{
    // The makers take the half width: a window of 5 gives h = 2 and taps at offsets -2 to 2.
    const int h = W / 2;
    switch (type) {
    case DI_FILTER_FARID:
        if (Farid_coeff(derivative, h, taps) == 0)
            return 0;
        host_print_line(
            "\ndirect_inversion_2d: Farid filter windows must be 3 to 13 pixels wide.\n");
        return 1;
    case DI_FILTER_ROMANO:
        return Romano_coeff(derivative, h, taps);
    case DI_FILTER_SG:
        return SGcoeff(derivative, order, h, h, taps);
    // direct_inversion_2d refuses unknown types itself, but the two filter functions below can be
    // called directly and rely on this case.
    default:
        return 1;
    }
}

// The L^2 values of the pixels marked in the weight mask, else in the mask, else of all
// pixels, gathered into scratch; their count.
int64_t gatherRegularisation(const float* L2, const unsigned char* mask,
    const unsigned char* weight_mask, int64_t n, float* scratch)
{
    // The weight mask replaces the ordinary mask rather than being combined with it. The scratch
    // must hold n floats, since without a mask every pixel is gathered.
    const unsigned char* m = weight_mask ? weight_mask : mask;
    int64_t k = 0;
    for (int64_t i = 0; i < n; ++i)
        if (!m || m[i])
            scratch[k++] = L2[i];
    return k;
}

} // namespace

namespace qv {

void median_in_place_2d(float* plane, const int* median_window, const int* sizes)
{
    const int64_t n = int64_t(sizes[0]) * sizes[1];
    float* temp = nullptr;
    mem_allocate(&temp, n);
    // The median of a pixel needs its neighbours' unfiltered values, so the filter reads from a
    // copy while it overwrites the plane.
    std::memcpy(temp, plane, sizeof(float) * size_t(n));
    median_filter_2d(temp, plane, median_window, sizes);
    mem_free(&temp, 0);
}

} // namespace qv

// Smooths with separable taps, x and y each having its own window and order. If either tap set is
// refused, out is left unwritten and the maker's code is returned.
int smooth_deriv_filter_2d(
    const float* in, float* out, const int* sizes, int type, const int* window, const int* orders)
{
    const int Wy = window[0], Wx = window[1];
    float* tx = nullptr;
    float* ty = nullptr;
    mem_allocate(&tx, Wx);
    mem_allocate(&ty, Wy);
    int r = axisTaps(type, 0, Wx, orders[1], tx);
    if (r == 0)
        r = axisTaps(type, 0, Wy, orders[0], ty);
    // The image is passed as a volume of one slice, x first, with null z taps.
    if (r == 0)
        filter3d_zeropad(
            in, out, sizes[1], sizes[0], 1, tx, Wx, 1.0f, ty, Wy, 1.0f, nullptr, 0, 0.0f, 0);
    mem_free(&ty, 0);
    mem_free(&tx, 0);
    return r;
}

// Sums two separable passes: the second derivative along x smoothed along y, and the second
// derivative along y smoothed along x. Both passes read in, the second after out has been written,
// so in and out must not overlap.
int laplace_deriv_filter_2d(const float* in, float* out, const int* sizes, int type,
    const int* window, const int* orders, const float* spacings)
{
    const int Wy = window[0], Wx = window[1];
    float* sx = nullptr;
    float* sy = nullptr;
    float* dx = nullptr;
    float* dy = nullptr;
    mem_allocate(&sx, Wx);
    mem_allocate(&dx, Wx);
    mem_allocate(&sy, Wy);
    mem_allocate(&dy, Wy);
    int r = axisTaps(type, 0, Wx, orders[1], sx);
    // Keeps the first failure code and skips the remaining tap sets.
    r = r ? r : axisTaps(type, 2, Wx, orders[1], dx);
    r = r ? r : axisTaps(type, 0, Wy, orders[0], sy);
    r = r ? r : axisTaps(type, 2, Wy, orders[0], dy);
    if (r == 0) {
        // Brings each second derivative to units of 1/length^2 before the two are added: a spacing
        // of 0.5 multiplies the taps by 4.
        const float ky = 1.0f / (spacings[0] * spacings[0]);
        const float kx = 1.0f / (spacings[1] * spacings[1]);
        for (int t = 0; t < Wx; ++t)
            dx[t] *= kx;
        for (int t = 0; t < Wy; ++t)
            dy[t] *= ky;
        const int nx = sizes[1], ny = sizes[0];
        const int64_t n = int64_t(nx) * ny;
        float* temp = nullptr;
        mem_allocate(&temp, n);
        filter3d_zeropad(in, out, nx, ny, 1, dx, Wx, 1.0f, sy, Wy, 1.0f, nullptr, 0, 0.0f, 0);
        filter3d_zeropad(in, temp, nx, ny, 1, sx, Wx, 1.0f, dy, Wy, 1.0f, nullptr, 0, 0.0f, 0);
        for (int64_t i = 0; i < n; ++i)
            out[i] += temp[i];
        mem_free(&temp, 0);
    }
    mem_free(&dy, 0);
    mem_free(&sy, 0);
    mem_free(&dx, 0);
    mem_free(&sx, 0);
    return r;
}

void laplace_3point_2d(
    const float* in, float* out, const int* sizes, const int* window, const float* spacings)
{
    const int sizes3[3] = { 1, sizes[0], sizes[1] };
    // The window of 1 leaves the added z axis out of the Laplacian.
    const int window3[3] = { 1, window[0], window[1] };
    const float spacings3[3] = { 1.0f, spacings[0], spacings[1] };
    laplace_3point_3d(in, out, sizes3, window3, spacings3);
}

int direct_inversion_2d(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* orders,
    int* window, float epsilon, const float* spacings, float frequency, int* median_window,
    int type, const unsigned char* mask, const unsigned char* weight_mask, int progress_index,
    int progress_count)
{
    // An unknown type has no taps: refuse it before touching the settings.
    if (type != DI_FILTER_FARID && type != DI_FILTER_ROMANO && type != DI_FILTER_SG) {
        host_print_int("\ndirect_inversion_2d: Unknown derivative filter type %d.\n", type);
        return 1;
    }
    const int ny = sizes[0], nx = sizes[1];
    if (nx < 1 || ny < 1)
        return 1;
    if (nx < window[1] || ny < window[0]) {
        host_print_line(
            "\ndirect_inversion_2d: Filter window cannot be bigger than image, fixing to 5x5.\n");
        // The reset comes before the parity checks, which 5x5 passes for every filter type.
        window[0] = window[1] = 5;
    }
    if (type == DI_FILTER_SG) {
        // The windows are adjusted first because the size and order checks below compare against
        // them.
        qv::make_odd(median_window, 2);
        qv::make_odd(window, 2);
        if (ny < median_window[0] || nx < median_window[1]) {
            host_print_line("\ndirect_inversion_2d: Median filter window cannot be bigger than "
                            "image, fixing to 3x3.\n");
            median_window[0] = median_window[1] = 3;
        }
        // A polynomial of order below 2 has no second derivative, hence the lower limit.
        if (orders[1] < 2) {
            host_print_line("\ndirect_inversion_2d: Polynomial order must be at least 2:\n     "
                            "fixing so SG_order[X] = 2.\n");
            orders[1] = 2;
        }
        if (orders[0] < 2) {
            host_print_line("\ndirect_inversion_2d: Polynomial order must be at least 2:\n     "
                            "fixing so SG_order[Y] = 2.\n");
            orders[0] = 2;
        }
        // A fit of order k needs at least k + 1 samples. With a window of 5, a requested order of
        // 6 becomes 4. This cap follows the lower limit and so has the last word.
        if (orders[1] >= window[1]) {
            orders[1] = window[1] - 1;
            host_print_line(
                "\ndirect_inversion_2d: Polynomial order must be smaller than window size:\n");
            host_print_int("     fixing so SG_order[X] = %d\n", orders[1]);
        }
        if (orders[0] >= window[0]) {
            orders[0] = window[0] - 1;
            host_print_line(
                "\ndirect_inversion_2d: Polynomial order must be smaller than window size:\n");
            host_print_int("     fixing so SG_order[Y] = %d\n", orders[0]);
        }
    } else if (window[0] < 1 || window[1] < 1 || window[0] % 2 == 0 || window[1] % 2 == 0) {
        // The Farid and Romano sets are symmetric, 2h + 1 taps: an even window has no centre.
        host_print_line("\ndirect_inversion_2d: Farid and Romano filter windows must be odd.\n");
        return 1;
    }

    const int64_t n = int64_t(nx) * ny;
    float* u_re = nullptr;
    float* u_im = nullptr;
    mem_allocate(&u_re, n);
    mem_allocate(&u_im, n);
    int r = smooth_deriv_filter_2d(wave_re, u_re, sizes, type, window, orders);
    r = r ? r : smooth_deriv_filter_2d(wave_im, u_im, sizes, type, window, orders);
    if (r == 0) {
        // From here until the division, stiffness and attenuation hold the real and imaginary
        // Laplacian. Romano differentiates the already smoothed wave with 3-point differences; the
        // other types filter the raw wave with taps that smooth and differentiate together.
        if (type == DI_FILTER_ROMANO) {
            laplace_3point_2d(u_re, stiffness, sizes, window, spacings);
            laplace_3point_2d(u_im, attenuation, sizes, window, spacings);
        } else {
            r = laplace_deriv_filter_2d(wave_re, stiffness, sizes, type, window, orders, spacings);
            r = r ? r
                  : laplace_deriv_filter_2d(
                      wave_im, attenuation, sizes, type, window, orders, spacings);
        }
    }
    if (r != 0) {
        mem_free(&u_im, 0);
        mem_free(&u_re, 0);
        return 1;
    }
    // Squared magnitude of the Laplacian: parts 3 and 4 give 25.
    for (int64_t i = 0; i < n; ++i)
        modulus_re[i] = stiffness[i] * stiffness[i] + attenuation[i] * attenuation[i];
    float v = 0.0f;
    // A tiny epsilon means no regularisation and v stays 0, as it does when the mask marks no
    // pixel. Otherwise an epsilon of 0.01 and a median of 200 give v = 2. The values are gathered
    // into modulus_im because the division still needs modulus_re in pixel order.
    if (double(epsilon) > 1e-7) {
        const int64_t k = gatherRegularisation(modulus_re, mask, weight_mask, n, modulus_im);
        if (k > 0)
            v = epsilon * median_select(modulus_im, k);
    }
    for (int row = 0; row < ny; ++row) {
        if (progress_count > 0) {
            // Stretches rows 0 to ny - 1 onto 0 to ny, so the last row reports a finished slice:
            // for ny = 5 the parts are 0, 1, 2, 3, 5. With index 2 of 4, that slice ends at 15 of
            // 20. A single row would divide by zero, hence the test.
            const int part = ny > 1 ? int(int64_t(row) * ny / (ny - 1)) : 0;
            show_progress(4, progress_index * ny + part, progress_count * ny, 0, 0, 0, 0);
        }
        const int64_t begin = int64_t(row) * nx, end = begin + nx;
        // D = v + L^2 from the scratch L^2 (modulus_re) equals v + L_re^2 + L_im^2.
        qv::di_divide_unclamped(u_re, u_im, stiffness, attenuation, v, frequency, stiffness,
            attenuation, modulus_re, modulus_im, begin, end);
    }
    mem_free(&u_im, 0);
    mem_free(&u_re, 0);
    // Farid and Romano results get no median here, and a 1x1 window skips it for SG.
    if (type == DI_FILTER_SG && int64_t(median_window[0]) * median_window[1] > 1) {
        host_status_text(".Median");
        qv::median_in_place_2d(modulus_re, median_window, sizes);
        qv::median_in_place_2d(modulus_im, median_window, sizes);
        qv::median_in_place_2d(stiffness, median_window, sizes);
        qv::median_in_place_2d(attenuation, median_window, sizes);
    }
    return 0;
}

int direct_division2(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* orders,
    int* window, float epsilon, const float* spacings, float frequency, int* median_window,
    int sg_mode, int type, const unsigned char* mask, const unsigned char* weight_mask,
    int progress_index, int progress_count)
{
    if (type != DI_FILTER_OLD_SG)
        return direct_inversion_2d(wave_re, wave_im, stiffness, attenuation, modulus_re, modulus_im,
            sizes, orders, window, epsilon, spacings, frequency, median_window, type, mask,
            weight_mask, progress_index, progress_count);
    if (sizes[0] < 1 || sizes[1] < 1)
        return 1;
    if (!qv::sg_check_settings(
            "direct_division2", 2, sizes, orders, window, median_window, sg_mode, false))
        return 1;
    const int64_t n = int64_t(sizes[0]) * sizes[1];
    qv::SgLaplacian s;
    if (qv::sg_smoothed_laplacian(2, wave_re, wave_im, sizes, orders, window, spacings, sg_mode, s)
        != 0)
        return 1;
    for (int64_t i = 0; i < n; ++i)
        modulus_re[i] = s.L_re[i] * s.L_re[i] + s.L_im[i] * s.L_im[i];
    float v = 0.0f;
    // In this branch the median runs over all n pixels; neither mask is used. modulus_re may serve
    // as scratch because the division takes the Laplacian from s.
    if (double(epsilon) > 1e-7)
        v = epsilon * median_select(modulus_re, n);
    qv::di_divide_clamped(s.u_re, s.u_im, s.L_re, s.L_im, v, frequency, stiffness, attenuation,
        modulus_re, modulus_im, 0, n);
    if (int64_t(median_window[0]) * median_window[1] > 1) {
        host_status_text(".Median");
        qv::median_in_place_2d(modulus_re, median_window, sizes);
        qv::median_in_place_2d(modulus_im, median_window, sizes);
        qv::median_in_place_2d(stiffness, median_window, sizes);
        qv::median_in_place_2d(attenuation, median_window, sizes);
    }
    // Squared only after the median, which therefore works on the unsquared values.
    for (int64_t i = 0; i < n; ++i)
        stiffness[i] *= stiffness[i];
    s.release();
    return 0;
}
