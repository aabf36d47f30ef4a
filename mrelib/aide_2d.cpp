/*
 * Turns the complex wave planes of two motion components into four maps, pixel by pixel. aide_2d
 * smooths the waves, filters the smoothed planes again for second derivatives, and combines these,
 * scaled by the pixel spacings, into a Laplacian and a gradient of the divergence. aide_solve fits
 * two complex coefficients to them by damped least squares, and aide_outputs converts the result
 * into the stored values. The optional median and the squaring of the first map need whole images,
 * so they run last.
 */
#include "mrelib/aide_2d.h"

#include "mrelib/alloc.h"
#include "mrelib/direct_inversion_2d.h"
#include "mrelib/host.h"
#include "mrelib/savgol_filters.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace qv {

// Accumulates the 2 by 2 normal equations row by row, then solves them in closed form. count may
// be at most 3, the size of the local arrays.
AideSolution aide_solve(int count, const double* lap_re, const double* lap_im, const double* g_re,
    const double* g_im, const double* u_re, const double* u_im, double epsilon, int sg_mode,
    bool strict_zero)
{
    double lr[3], li[3], gr[3], gi[3];
    const bool laplaceOnly = (sg_mode & AIDE_LAPLACE_ONLY) != 0;
    const bool combined = (sg_mode & AIDE_COMBINED_OPERATOR) != 0;
    const bool single = laplaceOnly || combined;
    for (int i = 0; i < count; ++i) {
        lr[i] = lap_re[i];
        li[i] = lap_im[i];
        // With AIDE_LAPLACE_ONLY the g arrays are not read. This bit wins when both are set,
        // because the combined step then adds zeros.
        gr[i] = laplaceOnly ? 0.0 : g_re[i];
        gi[i] = laplaceOnly ? 0.0 : g_im[i];
        if (combined) {
            lr[i] += gr[i];
            li[i] += gi[i];
            gr[i] = gi[i] = 0.0;
        }
    }
    // M^H M = [[p, q], [conj q, s]], M^H r = (y1, y2) with r = -u.
    double p = 0, s = 0, qr = 0, qi = 0, y1r = 0, y1i = 0, y2r = 0, y2i = 0;
    for (int i = 0; i < count; ++i) {
        p += lr[i] * lr[i] + li[i] * li[i];
        s += gr[i] * gr[i] + gi[i] * gi[i];
        qr += lr[i] * gr[i] + li[i] * gi[i]; // conj(lap) g
        qi += lr[i] * gi[i] - li[i] * gr[i];
        y1r -= lr[i] * u_re[i] + li[i] * u_im[i]; // -conj(lap) u
        y1i -= lr[i] * u_im[i] - li[i] * u_re[i];
        y2r -= gr[i] * u_re[i] + gi[i] * u_im[i];
        y2i -= gr[i] * u_im[i] - gi[i] * u_re[i];
    }
    // For one unknown s, q and det are 0, so weight 1 leaves delta = p + epsilon. Otherwise delta
    // equals (p + epsilon)(s + epsilon) - |q|^2: p = 3, s = 2, |q|^2 = 1, epsilon = 0.5 give 5 +
    // 0.5 * 5.5 = 7.75 = 3.5 * 2.5 - 1.
    const double w = single ? 1.0 : epsilon;
    const double det = p * s - (qr * qr + qi * qi);
    const double delta = det + w * (p + s + epsilon);
    AideSolution r { 0, 0, 0, 0 };
    // The 1e-7 limit is absolute, so rescaling the waves changes which pixels come out as zeros.
    if (strict_zero ? delta == 0.0 : delta < 1e-7)
        return r;
    if (single) {
        r.a_re = y1r / delta;
        r.a_im = y1i / delta;
    } else {
        // Cramer's rule on (M^H M + eps I) (a, b) = M^H r.
        const double pe = p + epsilon, se = s + epsilon;
        r.a_re = (se * y1r - (qr * y2r - qi * y2i)) / delta;
        r.a_im = (se * y1i - (qr * y2i + qi * y2r)) / delta;
        const double b_re = (pe * y2r - (qr * y1r + qi * y1i)) / delta;
        const double b_im = (pe * y2i - (qr * y1i - qi * y1r)) / delta;
        r.ab_re = r.a_re + b_re;
        r.ab_im = r.a_im + b_im;
    }
    // The sum a + b was formed before this clamp, so it still contains the unclamped a. Imaginary
    // parts keep their sign.
    if (r.a_re < 0.0)
        r.a_re = 0.0;
    if (r.ab_re < 0.0)
        r.ab_re = 0.0;
    return r;
}

void aide_outputs(const AideSolution& s, double frequency, int sg_mode, float& o1, float& o2,
    float& o3, float& o4)
{
    const double omega = 2.0 * std::numbers::pi * frequency;
    if (sg_mode & AIDE_SPEED_OUTPUT) {
        // With z = re + i im, c is omega / Re(1/sqrt(z)) and alpha is -Im(1/sqrt(z)). For z = 3 +
        // 4i, g = 5 and t = sqrt(8), so c = 2.5 omega and alpha = 0.2.
        auto speed = [&](double re, double im, float& c, float& alpha) {
            const double g = std::sqrt(re * re + im * im);
            const double t = std::sqrt(g + re);
            // A zero solution has g = t = 0 and would otherwise divide 0 by 0.
            if (t != 0.0 && g != 0.0) {
                c = float(std::sqrt(2.0) * omega * g / t);
                alpha = float(im / (std::sqrt(2.0) * g * t));
            } else {
                c = alpha = 0.0f;
            }
        };
        speed(s.a_re, s.a_im, o1, o2);
        speed(s.ab_re, s.ab_im, o3, o4);
        return;
    }
    const double omega2 = omega * omega;
    o1 = float(omega2 * s.a_re);
    o2 = float(omega2 * s.a_im);
    o3 = float(omega2 * s.ab_re);
    o4 = float(omega2 * s.ab_im);
}

} // namespace qv

int aide_2d(const float* buffer, const float* imag_x, float* out1, float* out2, float* out3,
    float* out4, const int* sizes, int* orders, int* window, float epsilon, const float* spacings,
    float frequency, int* median_window, int sg_mode)
{
    if (sizes[0] < 1 || sizes[1] < 1)
        return 1;
    // Must precede the allocations and the median test, which use the corrected windows.
    if (!qv::sg_check_settings("aide_2d", 2, sizes, orders, window, median_window, sg_mode, true))
        return 1;
    const int64_t n = int64_t(sizes[0]) * sizes[1];
    // [0] smoothed, [1] xx, [2] yy, [3] xy; each real and imaginary, x component then y.
    float* re[4] = {};
    float* im[4] = {};
    float* set = nullptr;
    for (int k = 0; k < 4; ++k) {
        mem_allocate(&re[k], 2 * n);
        mem_allocate(&im[k], 2 * n);
    }
    mem_allocate(&set, sg_set_size_2d(window, sg_mode));
    // The table holds the addresses of these local pointers, so their entries must be gone before
    // the function returns. Freeing in reverse order matches the newest-first search.
    auto release = [&] {
        mem_free(&set, 0);
        for (int k = 3; k >= 0; --k) {
            mem_free(&im[k], 0);
            mem_free(&re[k], 0);
        }
    };
    struct Pass {
        const char* status;
        int d[2]; // (dy, dx)
    };
    const Pass passes[4] = { { ".phase", { 0, 0 } }, { ".derivatives.11.", { 0, 2 } },
        { "22.", { 2, 0 } }, { "12.", { 1, 1 } } };
    // Pass 0 must run first, since the others read its output. Each pass overwrites set. A failure
    // here leaves the output maps untouched.
    for (int k = 0; k < 4; ++k) {
        host_status_text(passes[k].status);
        if (sg_coeff_set_2d(passes[k].d, orders, window, set, sg_mode) != 0) {
            release();
            return 1;
        }
        for (int c = 0; c < 2; ++c) {
            // Input components lie 2 n apart, work components n apart.
            const float* src_re = k == 0 ? buffer + 2 * c * n : re[0] + c * n;
            const float* src_im = k == 0 ? imag_x + 2 * c * n : im[0] + c * n;
            sg_filter_2d(src_re, re[k] + c * n, set, window, sizes, sg_mode, 1);
            sg_filter_2d(src_im, im[k] + c * n, set, window, sizes, sg_mode, 1);
        }
    }
    host_status_text("wave speeds.");
    // Spacings run (y, x), so K scales xx, M yy and L xy: spacings {2, 4} give K = 1/16, M = 1/4,
    // L = 1/8.
    const double K = 1.0 / (double(spacings[1]) * spacings[1]);
    const double M = 1.0 / (double(spacings[0]) * spacings[0]);
    const double L = 1.0 / (double(spacings[1]) * spacings[0]);
    for (int64_t i = 0; i < n; ++i) {
        double lap_re[2], lap_im[2], g_re[2], g_im[2], u_re[2], u_im[2];
        const int64_t x = i, y = n + i;
        u_re[0] = re[0][x];
        u_im[0] = im[0][x];
        u_re[1] = re[0][y];
        u_im[1] = im[0][y];
        lap_re[0] = K * re[1][x] + M * re[2][x];
        lap_im[0] = K * im[1][x] + M * im[2][x];
        lap_re[1] = K * re[1][y] + M * re[2][y];
        lap_im[1] = K * im[1][y] + M * im[2][y];
        // The xy derivative crosses over: the x row takes it from the y component, and the y row
        // from the x component.
        g_re[0] = K * re[1][x] + L * re[3][y];
        g_im[0] = K * im[1][x] + L * im[3][y];
        g_re[1] = L * re[3][x] + M * re[2][y];
        g_im[1] = L * im[3][x] + M * im[2][y];
        const auto s
            = qv::aide_solve(2, lap_re, lap_im, g_re, g_im, u_re, u_im, epsilon, sg_mode, false);
        qv::aide_outputs(s, frequency, sg_mode, out1[i], out2[i], out3[i], out4[i]);
    }
    release();
    if (int64_t(median_window[0]) * median_window[1] > 1) {
        host_status_text("Median.");
        for (float* o : { out1, out2, out3, out4 })
            qv::median_in_place_2d(o, median_window, sizes);
    }
    for (int64_t i = 0; i < n; ++i)
        out1[i] *= out1[i];
    return 0;
}
