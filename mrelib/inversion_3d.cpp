/*
 * Computes stiffness-type maps from a complex 3-D wave volume by algebraic inversion of the wave
 * equation, voxel by voxel. Each entry point smooths the wave, takes its second derivatives with
 * separable or non-separable taps, and then solves for the modulus. direct_division3 and
 * direct_inversion_3d divide a single component by its Laplacian, the first handing Farid and
 * Romano filters to the second, while aide_3d solves a small least-squares problem over three
 * components. Sizes, windows and spacings are ordered z, y, x, whereas the volumes run fastest
 * along x. The entry points return 0 on success and 1 when an argument or filter is refused.
 */
#include "mrelib/inversion_3d.h"

#include "mrelib/aide_2d.h"
#include "mrelib/alloc.h"
#include "mrelib/clones.h"
#include "mrelib/deriv_taps.h"
#include "mrelib/di_volume_3d.h"
#include "mrelib/direct_inversion_2d.h"
#include "mrelib/host.h"
#include "mrelib/progress.h"
#include "mrelib/savgol_filters.h"
#include "mrelib/window_filters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numbers>

namespace {

bool validSizes(const int* sizes)
{
    return sizes[0] >= 1 && sizes[1] >= 1 && sizes[2] >= 1;
}

int64_t volumeOf(const int* sizes)
{
    return int64_t(sizes[0]) * sizes[1] * sizes[2];
}

// Filters from a copy, because each output voxel needs the unfiltered values of its neighbours.
void medianInPlace3d(float* volume, const int* median_window, const int* sizes)
{
    const int64_t n = volumeOf(sizes);
    float* temp = nullptr;
    mem_allocate(&temp, n);
    std::memcpy(temp, volume, sizeof(float) * size_t(n));
    median_filter_3d(temp, volume, median_window, sizes);
    mem_free(&temp, 0);
}

// The derivative sets 1 to 6 of aide_3d from the smoothed volumes (set 0), separable taps
// (x, then y, then z; set k at set + k * setSize, its x derivative order xOrder[k]). A
// separable filter takes its x pass first and the x taps depend only on the x order, so the
// three x passes (orders 0, 1, 2) of each volume serve all six sets, which then take their y
// and z passes: the same passes in the same order per set as filtering each set on its own.
void aideSeparableDerivatives(float* const* re, float* const* im, const float* set, int64_t setSize,
    const int* xOrder, const int* window, const int* sizes)
{
    const int nz = sizes[0], ny = sizes[1], nx = sizes[2];
    const int Wz = window[0], Wy = window[1], Wx = window[2];
    const int64_t n = volumeOf(sizes);
    float* xs[3] = {};
    for (float*& x : xs)
        mem_allocate(&x, n);
    // Six volumes: even v is the real part and odd v the imaginary part of component v / 2, so v =
    // 3 is the imaginary part of y.
    for (int v = 0; v < 6; ++v) {
        float* const* b = v % 2 == 0 ? re : im;
        const int64_t c = v / 2;
        // Reset for each volume, since the three xs buffers are reused and still hold the x passes
        // of the volume before.
        bool done[3] = { false, false, false };
        for (int k = 1; k < 7; ++k) {
            const int dx = xOrder[k];
            const float* taps = set + k * setSize;
            // With the x orders 2, 1, 1, 0, 0, 0 that aide_3d passes, only sets 1, 2 and 4 run an
            // x pass, so a volume needs three instead of six. The x taps come first in a set,
            // followed by Wy taps for y and Wz for z.
            if (!done[dx])
                filter3d_zeropad(b[0] + c * n, xs[dx], nx, ny, nz, taps, Wx, 1.0f, nullptr, 0, 0.0f,
                    nullptr, 0, 0.0f, 0);
            done[dx] = true;
            // Writes to the set's own volume and leaves xs[dx] untouched for later sets of the
            // same x order.
            filter3d_zeropad(xs[dx], b[k] + c * n, nx, ny, nz, nullptr, 0, 0.0f, taps + Wx, Wy,
                1.0f, taps + Wx + Wy, Wz, 1.0f, 0);
        }
    }
    for (int a = 2; a >= 0; --a)
        mem_free(&xs[a], 0);
}

// The sets of aide_3d ([0] smoothed, then xx, xy, xz, yy, yz, zz; each 3n floats, x, y, z
// components) and the scales of the second derivatives.
struct AideTerms {
    const float* re[7];
    const float* im[7];
    double sxx, syy, szz, sxy, sxz, syz;
};

// The upper limit for m in aideBlock, whose local arrays have this length. It keeps the working
// set small: the three term arrays take 3 * 2 * 3 * 256 doubles, or 36 KB, of stack.
constexpr int64_t kAideBlock = 256;

// The voxels [i0, i0 + m) of aide_3d: their Laplacian, gradient and wave terms gathered from
// the sets, then the solve of qv::aide_solve (three components, strict zero) and the outputs
// of qv::aide_outputs, voxel by voxel in vector lanes: every voxel takes the same operations
// in the same order as those functions do, so the results are the same bit for bit.
QV_MRE_CLONES void aideBlock(const AideTerms& t, int64_t n, int64_t i0, int64_t m, double epsilon,
    double frequency, int sg_mode, float* const* out)
{
    // The numbering must match the order of the passes table in aide_3d, which fills the sets.
    enum { U, XX, XY, XZ, YY, YZ, ZZ };
    // [pass][component][voxel]: pass 0 real, 1 imaginary.
    double lap[2][3][kAideBlock], g[2][3][kAideBlock], u[2][3][kAideBlock];
    for (int pass = 0; pass < 2; ++pass) {
        const float* const* b = pass == 0 ? t.re : t.im;
        const auto at = [&](int set, int c) { return b[set] + c * n + i0; };
        for (int c = 0; c < 3; ++c) {
            const float *bu = at(U, c), *xx = at(XX, c), *yy = at(YY, c), *zz = at(ZZ, c);
            for (int64_t k = 0; k < m; ++k) {
                u[pass][c][k] = bu[k];
                lap[pass][c][k] = t.sxx * xx[k] + t.syy * yy[k] + t.szz * zz[k];
            }
        }
        const float *xx0 = at(XX, 0), *xy1 = at(XY, 1), *xz2 = at(XZ, 2);
        const float *xy0 = at(XY, 0), *yy1 = at(YY, 1), *yz2 = at(YZ, 2);
        const float *xz0 = at(XZ, 0), *yz1 = at(YZ, 1), *zz2 = at(ZZ, 2);
        // The gradient of the divergence: its x part is the xx derivative of the x component plus
        // the xy derivative of y plus the xz derivative of z, and the other rows follow the same
        // pattern.
        for (int64_t k = 0; k < m; ++k) {
            g[pass][0][k] = t.sxx * xx0[k] + t.sxy * xy1[k] + t.sxz * xz2[k];
            g[pass][1][k] = t.sxy * xy0[k] + t.syy * yy1[k] + t.syz * yz2[k];
            g[pass][2][k] = t.sxz * xz0[k] + t.syz * yz1[k] + t.szz * zz2[k];
        }
    }
    const bool laplaceOnly = (sg_mode & AIDE_LAPLACE_ONLY) != 0;
    const bool combined = (sg_mode & AIDE_COMBINED_OPERATOR) != 0;
    // Either flag reduces the fit to one unknown. Laplace-only drops the gradient term, and the
    // combined operator adds it to the Laplacian. With both flags set the gradient is zeroed
    // before it is added, so Laplace-only wins.
    const bool single = laplaceOnly || combined;
    if (single)
        for (int pass = 0; pass < 2; ++pass)
            for (int c = 0; c < 3; ++c)
                for (int64_t k = 0; k < m; ++k) {
                    if (laplaceOnly)
                        g[pass][c][k] = 0.0;
                    if (combined) {
                        lap[pass][c][k] += g[pass][c][k];
                        g[pass][c][k] = 0.0;
                    }
                }
    // In the single case the gradient is zero, so s, q and det are zero too, and a weight of 1
    // turns delta into p + epsilon, the regularised divisor for one unknown.
    const double w = single ? 1.0 : epsilon;
    double a_re[kAideBlock], a_im[kAideBlock], ab_re[kAideBlock], ab_im[kAideBlock];
    bool zero[kAideBlock];
    // The case is a template parameter, so the choice is made at compile time and the voxel loop
    // carries no branch for it.
    const auto solve = [&]<bool Single>() {
        for (int64_t k = 0; k < m; ++k) {
            // M^H M = [[p, q], [conj q, s]], M^H r = (y1, y2) with r = -u.
            double p = 0, s = 0, qr = 0, qi = 0, y1r = 0, y1i = 0, y2r = 0, y2i = 0;
            // Sums the normal equations over the three components, p and s being the squared
            // lengths of the Laplacian and gradient columns. For one component with a real
            // Laplacian of 2 and a wave value of -6, p = 4 and y1 = 12, so the single solve gives
            // 12 / 4 = 3 when epsilon is 0.
            for (int c = 0; c < 3; ++c) {
                const double lr = lap[0][c][k], li = lap[1][c][k];
                const double gr = g[0][c][k], gi = g[1][c][k];
                const double ur = u[0][c][k], ui = u[1][c][k];
                p += lr * lr + li * li;
                s += gr * gr + gi * gi;
                qr += lr * gr + li * gi;
                qi += lr * gi - li * gr;
                y1r -= lr * ur + li * ui;
                y1i -= lr * ui - li * ur;
                y2r -= gr * ur + gi * ui;
                y2i -= gr * ui - gi * ur;
            }
            const double det = p * s - (qr * qr + qi * qi);
            // For two unknowns this equals (p + epsilon)(s + epsilon) - |q|^2, the determinant
            // after epsilon is added to the diagonal. With p = 4, s = 9, q = 0 and epsilon = 1 it
            // is 36 + 14 = 50 = 5 * 10.
            const double delta = det + w * (p + s + epsilon);
            double ar, ai, abr = 0.0, abi = 0.0;
            if constexpr (Single) {
                ar = y1r / delta;
                ai = y1i / delta;
            } else {
                const double pe = p + epsilon, se = s + epsilon;
                // Cramer's rule on the regularised 2 x 2 system. a belongs to the Laplacian and b
                // to the gradient; what is kept beside a is the sum a + b.
                ar = (se * y1r - (qr * y2r - qi * y2i)) / delta;
                ai = (se * y1i - (qr * y2i + qi * y2r)) / delta;
                const double br = (pe * y2r - (qr * y1r + qi * y1i)) / delta;
                const double bi = (pe * y2i - (qr * y1i - qi * y1r)) / delta;
                abr = ar + br;
                abi = ai + bi;
            }
            a_re[k] = ar;
            a_im[k] = ai;
            ab_re[k] = abr;
            ab_im[k] = abi;
            // The divisions above run even when delta is 0, which keeps the loop free of branches;
            // this flag lets the next loop replace the infinities or NaNs they leave.
            zero[k] = delta == 0.0;
        }
    };
    if (single)
        solve.template operator()<true>();
    else
        solve.template operator()<false>();
    // A zero delta gives zeros; negative real parts are clipped to zero.
    for (int64_t k = 0; k < m; ++k) {
        // The flag is tested as well as the sign because a NaN compares false with 0.0 and would
        // get past the sign test alone.
        a_re[k] = zero[k] || a_re[k] < 0.0 ? 0.0 : a_re[k];
        a_im[k] = zero[k] ? 0.0 : a_im[k];
        ab_re[k] = zero[k] || ab_re[k] < 0.0 ? 0.0 : ab_re[k];
        ab_im[k] = zero[k] ? 0.0 : ab_im[k];
    }
    float *o1 = out[0] + i0, *o2 = out[1] + i0, *o3 = out[2] + i0, *o4 = out[3] + i0;
    if (sg_mode & AIDE_SPEED_OUTPUT) {
        for (int64_t k = 0; k < m; ++k)
            qv::aide_outputs({ a_re[k], a_im[k], ab_re[k], ab_im[k] }, frequency, sg_mode, o1[k],
                o2[k], o3[k], o4[k]);
        return;
    }
    // The solve yields modulus over omega squared, so the results are scaled back here. At a
    // frequency of 60 omega is about 377 and its square about 142122, which turns 0.01 into about
    // 1421. In the single case the third and fourth outputs are zero.
    const double omega = 2.0 * std::numbers::pi * frequency;
    const double omega2 = omega * omega;
    for (int64_t k = 0; k < m; ++k) {
        o1[k] = float(omega2 * a_re[k]);
        o2[k] = float(omega2 * a_im[k]);
        o3[k] = float(omega2 * ab_re[k]);
        o4[k] = float(omega2 * ab_im[k]);
    }
}

} // namespace

// Runs smoothing and Laplacian, threshold, division, optional median and squaring in that order
// for the two Savitzky-Golay types. The masks matter only to the Farid and Romano types; this path
// never reads them.
int direct_division3(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* orders,
    int* window, float epsilon, const float* spacings, float frequency, int* median_window,
    int sg_mode, int type, const unsigned char* mask, const unsigned char* weight_mask)
{
    // The polynomial orders, median window and mode flags are not handed on, so these filter types
    // get no median here.
    if (type == DI_FILTER_FARID || type == DI_FILTER_ROMANO)
        return direct_inversion_3d(wave_re, wave_im, stiffness, attenuation, modulus_re, modulus_im,
            sizes, window, epsilon, spacings, frequency, type, mask, weight_mask);
    if (type != DI_FILTER_OLD_SG && type != DI_FILTER_SG) {
        host_print_int("\ndirect_division3: Unknown derivative filter type %d.\n", type);
        return 1;
    }
    if (!validSizes(sizes))
        return 1;
    // Position-dependent layouts do not exist in 3-D: the non-separable invariant one
    // stands in, and the settings are checked for it.
    if (sg_mode & SG_VARIANT)
        sg_mode = SG_NONSEPARABLE;
    if (!qv::sg_check_settings(
            "direct_division3", 3, sizes, orders, window, median_window, sg_mode, false))
        return 1;
    const int64_t n = volumeOf(sizes);
    qv::SgLaplacian s;
    if (qv::sg_smoothed_laplacian(3, wave_re, wave_im, sizes, orders, window, spacings, sg_mode, s)
        != 0)
        return 1;
    host_status_text(".wave-speed");
    // modulus_re serves as scratch for the squared magnitude of the Laplacian, from which the
    // threshold is taken before the division receives the array as an output.
    for (int64_t i = 0; i < n; ++i)
        modulus_re[i] = s.L_re[i] * s.L_re[i] + s.L_im[i] * s.L_im[i];
    float v = 0.0f;
    if (double(epsilon) > 1e-7) {
        const int64_t plane = int64_t(sizes[1]) * sizes[2];
        // Epsilon is relative: the threshold is that fraction of the median over the middle z
        // plane. With 5 planes it is plane 2, and a median of 4 with epsilon 0.1 gives v = 0.4. An
        // epsilon of 1e-7 or less leaves v at 0.
        v = epsilon * median_select(modulus_re + (sizes[0] / 2) * plane, plane);
    }
    qv::di_divide_clamped(s.u_re, s.u_im, s.L_re, s.L_im, v, frequency, stiffness, attenuation,
        modulus_re, modulus_im, 0, n);
    s.release();
    // A 1x1x1 window would change nothing, so the filter and its temporary volume are skipped.
    if (int64_t(median_window[0]) * median_window[1] * median_window[2] > 1) {
        host_status_text(".Median");
        for (float* o : { modulus_re, modulus_im, stiffness, attenuation })
            medianInPlace3d(o, median_window, sizes);
    }
    // Squared last, so that the median above works on the values as the division left them.
    for (int64_t i = 0; i < n; ++i)
        stiffness[i] *= stiffness[i];
    return 0;
}

// Takes one of two routes. Without regularisation each plane is divided as soon as its Laplacian
// is ready; otherwise the whole Laplacian must exist first, because the threshold depends on its
// median. The output arrays then double as work space, which saves two volumes. No median filter
// is applied and stiffness is not squared afterwards.
int direct_inversion_3d(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* window,
    float epsilon, const float* spacings, float frequency, int type, const unsigned char* mask,
    const unsigned char* weight_mask)
{
    if (type != DI_FILTER_FARID && type != DI_FILTER_ROMANO) {
        host_print_int(
            "\ndirect_inversion_3d: Farid (1) or Romano (2) filters only, not type %d.\n", type);
        return 1;
    }
    if (!validSizes(sizes))
        return 1;
    const int nz = sizes[0], ny = sizes[1], nx = sizes[2];
    if (nx < window[2] || ny < window[1] || nz < window[0]) {
        host_print_line("\ndirect_inversion_3d: Filter window cannot be bigger than image, "
                        "fixing to 5x5x5.\n");
        // Writes to the caller's array, so the caller sees the replaced window after the call.
        window[0] = window[1] = window[2] = 5;
    }
    for (int a = 0; a < 3; ++a)
        if (window[a] < 1 || window[a] % 2 == 0) {
            host_print_line(
                "\ndirect_inversion_3d: Farid and Romano filter windows must be odd.\n");
            return 1;
        }
    const int64_t n = volumeOf(sizes);
    float* set = nullptr;
    mem_allocate(&set, sg_set_size_3d(window, 0));
    // Separable layout: x taps, then y, then z.
    float* taps = set;
    // Counts down because windows are stored z, y, x while the taps are laid out x first. The half
    // width h suits odd windows only: 7 gives h = 3, and 2h + 1 = 7 taps.
    for (int a = 2; a >= 0; --a) {
        const int h = window[a] / 2;
        const int r = type == DI_FILTER_FARID ? Farid_coeff(0, h, taps) : Romano_coeff(0, h, taps);
        if (r != 0) {
            host_print_line(
                "\ndirect_inversion_3d: Farid filter windows must be 3 to 13 pixels wide.\n");
            mem_free(&set, 0);
            return 1;
        }
        taps += window[a];
    }
    float* u_re = nullptr;
    float* u_im = nullptr;
    mem_allocate(&u_re, n);
    mem_allocate(&u_im, n);
    if (double(epsilon) <= 1e-7) {
        // No regularisation: each plane is divided as soon as its Laplacian is done, while
        // its values are in the cache.
        float* L_re = nullptr;
        float* L_im = nullptr;
        mem_allocate(&L_re, n);
        mem_allocate(&L_im, n);
        // The callback is a plain function with a void pointer, so its lambda can capture nothing
        // and everything it needs travels in this struct. The struct lives on the stack until
        // di_smooth_laplace_3d returns.
        struct Divide {
            const float *u_re, *u_im, *L_re, *L_im;
            float *stiffness, *attenuation, *modulus_re, *modulus_im;
            float frequency;
            int64_t plane;
            int nz;
        } d { u_re, u_im, L_re, L_im, stiffness, attenuation, modulus_re, modulus_im, frequency,
            int64_t(nx) * ny, nz };
        qv::di_smooth_laplace_3d(wave_re, wave_im, set, window, sizes, spacings, u_re, u_im,
            L_re, L_im,
            [](void* context, int z) {
                const auto& c = *static_cast<const Divide*>(context);
                show_progress(4, z, c.nz - 1, 0, 0, 0, 0);
                // Handles exactly the voxels of plane z: with 64 x 64 planes, z = 2 covers 8192 up
                // to but not including 12288.
                qv::di_divide_unclamped_apart(c.u_re, c.u_im, c.L_re, c.L_im, 0.0f, c.frequency,
                    c.stiffness, c.attenuation, c.modulus_re, c.modulus_im, z * c.plane,
                    (z + 1) * c.plane);
            },
            &d);
        mem_free(&L_im, 0);
        mem_free(&L_re, 0);
        mem_free(&set, 0);
        mem_free(&u_im, 0);
        mem_free(&u_re, 0);
        return 0;
    }
    // Stiffness and attenuation hold the real and imaginary Laplacian from here until the division
    // replaces them. No callback is given, since no plane can be divided before the threshold is
    // known.
    qv::di_smooth_laplace_3d(wave_re, wave_im, set, window, sizes, spacings, u_re, u_im,
        stiffness, attenuation, nullptr, nullptr);
    mem_free(&set, 0);
    for (int64_t i = 0; i < n; ++i)
        modulus_re[i] = stiffness[i] * stiffness[i] + attenuation[i] * attenuation[i];
    float v = 0.0f;
    {
        // The weight mask takes precedence over the ordinary mask, and with neither every voxel
        // counts. The masks only choose the voxels behind the threshold; the division still covers
        // the whole volume.
        const unsigned char* m = weight_mask ? weight_mask : mask;
        int64_t k = 0;
        // Packs the chosen values at the front of modulus_im, which is still free; k never passes
        // i, so they fit. Chosen values 1, 4 and 9 with epsilon 0.5 give v = 2. If nothing is
        // chosen, v stays 0.
        for (int64_t i = 0; i < n; ++i)
            if (!m || m[i])
                modulus_im[k++] = modulus_re[i];
        if (k > 0)
            v = epsilon * median_select(modulus_im, k);
    }
    // These are ny equal runs of consecutive voxels, not image planes. Together they cover nx * ny
    // * nz, and cutting the work up lets progress be shown between runs.
    const int64_t chunk = int64_t(nx) * nz;
    for (int j = 0; j < ny; ++j) {
        show_progress(4, j, ny - 1, 0, 0, 0, 0);
        // The Laplacian arrays are also the outputs, so a voxel's input is gone once its result is
        // written and the division cannot be repeated.
        qv::di_divide_unclamped(u_re, u_im, stiffness, attenuation, v, frequency, stiffness,
            attenuation, modulus_re, modulus_im, j * chunk, (j + 1) * chunk);
    }
    mem_free(&u_im, 0);
    mem_free(&u_re, 0);
    return 0;
}

// Filters the three complex wave components into seven sets (smoothed, then six second
// derivatives), solves them block by block with aideBlock, and finishes with a median on the first
// two outputs. Every derivative is taken from the smoothed wave, not from the input.
int aide_3d(const float* buffer, const float* imag_x, float* out1, float* out2, float* out3,
    float* out4, const int* sizes, int* orders, int* window, float epsilon, const float* spacings,
    float frequency, int* median_window, int sg_mode)
{
    if (!validSizes(sizes))
        return 1;
    if (sg_mode & SG_VARIANT) {
        std::fputs("aide_3d: Unknown flag entered to aide_3d routine.\n", stderr);
        std::fputs("         Assuming non-separable invariant filter.\n", stderr);
        // Swaps only the layout flag and keeps the output and operator flags for aideBlock.
        sg_mode = (sg_mode & ~SG_VARIANT) | SG_NONSEPARABLE;
    }
    if (!qv::sg_check_settings("aide_3d", 3, sizes, orders, window, median_window, sg_mode, true))
        return 1;
    const int64_t n = volumeOf(sizes);
    // [0] smoothed, then xx, xy, xz, yy, yz, zz; each 3n floats (x, y, z components).
    constexpr int kSets = 7;
    float* re[kSets] = {};
    float* im[kSets] = {};
    for (int k = 0; k < kSets; ++k) {
        mem_allocate(&re[k], 3 * n);
        mem_allocate(&im[k], 3 * n);
    }
    // The coefficient sets one after the other, in the order of the passes.
    const int64_t setSize = sg_set_size_3d(window, sg_mode);
    float* set = nullptr;
    mem_allocate(&set, kSets * setSize);
    // Shared by the failure exit in the loop and the normal path, so both free the same blocks.
    auto release = [&] {
        mem_free(&set, 0);
        for (int k = kSets - 1; k >= 0; --k) {
            mem_free(&im[k], 0);
            mem_free(&re[k], 0);
        }
    };
    struct Pass {
        const char* status;
        int d[3]; // (dz, dy, dx)
    };
    const Pass passes[kSets] = { { ".phase", { 0, 0, 0 } }, { ".derivatives.11.", { 0, 0, 2 } },
        { ".12", { 0, 1, 1 } }, { ".13", { 1, 0, 1 } }, { ".22", { 0, 2, 0 } },
        { ".23", { 1, 1, 0 } }, { ".33", { 2, 0, 0 } } };
    const bool separable = (sg_mode & SG_NONSEPARABLE) == 0;
    // Set 0 has to come first because the later sets filter its result. In the separable layout
    // the loop still computes all the taps, which aideSeparableDerivatives uses afterwards.
    for (int k = 0; k < kSets; ++k) {
        host_status_text(passes[k].status);
        float* const taps = set + k * setSize;
        if (sg_coeff_set_3d(passes[k].d, orders, window, taps, sg_mode) != 0) {
            release();
            return 1;
        }
        if (separable && k > 0)
            continue; // below, sharing their x passes
        for (int c = 0; c < 3; ++c) {
            // Component c starts 2 * c * n floats after each input pointer, so with n = 1000 the
            // real parts lie at 0, 2000 and 4000. The smoothed sets are packed without that gap,
            // hence c * n for the others.
            const float* src_re = k == 0 ? buffer + 2 * c * n : re[0] + c * n;
            const float* src_im = k == 0 ? imag_x + 2 * c * n : im[0] + c * n;
            sg_filter_3d(src_re, re[k] + c * n, taps, window, sizes, sg_mode, 1);
            sg_filter_3d(src_im, im[k] + c * n, taps, window, sizes, sg_mode, 1);
        }
    }
    if (separable) {
        int xOrder[kSets];
        for (int k = 0; k < kSets; ++k)
            xOrder[k] = passes[k].d[2];
        aideSeparableDerivatives(re, im, set, setSize, xOrder, window, sizes);
    }
    host_status_text(".wave speed");
    AideTerms t;
    for (int k = 0; k < kSets; ++k) {
        t.re[k] = re[k];
        t.im[k] = im[k];
    }
    // The taps differentiate per voxel, so a second derivative is divided by the spacings of its
    // two axes: dx = 2 and dy = 4 give sxx = 0.25 and sxy = 0.125.
    const double dz = spacings[0], dy = spacings[1], dx = spacings[2];
    t.sxx = 1 / (dx * dx);
    t.syy = 1 / (dy * dy);
    t.szz = 1 / (dz * dz);
    t.sxy = 1 / (dx * dy);
    t.sxz = 1 / (dx * dz);
    t.syz = 1 / (dy * dz);
    float* const out[4] = { out1, out2, out3, out4 };
    // The last block may be short: for n = 1000 the blocks hold 256, 256, 256 and 232 voxels.
    for (int64_t i0 = 0; i0 < n; i0 += kAideBlock)
        aideBlock(t, n, i0, std::min(kAideBlock, n - i0), epsilon, frequency, sg_mode, out);
    // The outputs no longer depend on the sets, so these are freed before the median allocates its
    // own copy of a volume.
    release();
    if (int64_t(median_window[0]) * median_window[1] * median_window[2] > 1) {
        host_status_text(".Median");
        // Only the first two outputs are smoothed; out3 and out4 stay as the solve left them.
        medianInPlace3d(out1, median_window, sizes);
        medianInPlace3d(out2, median_window, sizes);
    }
    for (int64_t i = 0; i < n; ++i)
        out1[i] *= out1[i];
    return 0;
}
