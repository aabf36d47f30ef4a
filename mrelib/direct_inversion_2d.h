#pragma once
// Direct inversion of the Helmholtz equation mu lap(u) + rho omega^2 u = 0 in a plane: one
// complex wave (real and imaginary planes of nx * ny floats, x fastest) divided by its
// Laplacian pixel by pixel gives the squared shear wave speed, the attenuation and the
// complex modulus per unit density.
//
// Per-axis pairs run (y, x): sizes (ny, nx), orders, filter window, median window,
// spacings in metres. The window, order and median pairs are corrected in place. Outputs:
// stiffness c^2 (m^2/s^2), attenuation (1/m), Re and Im of mu/rho (m^2/s^2). Both cores
// return 0, or 1 when a tap maker fails or the settings are refused (outputs then
// undefined); every refusal writes a history line.

#include <cstdint>

// Derivative filter types (`di_type`).
constexpr int DI_FILTER_OLD_SG = 0;
constexpr int DI_FILTER_FARID = 1;
constexpr int DI_FILTER_ROMANO = 2;
constexpr int DI_FILTER_SG = 3;

// Type 0 with the Savitzky-Golay window filters of the SG mode word; types 1 to 3 go to
// direct_inversion_2d. The progress pair is used by direct_inversion_2d only.
int direct_division2(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* orders,
    int* window, float epsilon, const float* spacings, float frequency, int* median_window,
    int sg_mode, int type, const unsigned char* mask, const unsigned char* weight_mask,
    int progress_index, int progress_count);

// Types 1 (Farid), 2 (Romano) and 3 (1-D Savitzky-Golay) with tap sets along the axes.
// Progress: index c of count d (d = 0 reports nothing).
int direct_inversion_2d(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* orders,
    int* window, float epsilon, const float* spacings, float frequency, int* median_window,
    int type, const unsigned char* mask, const unsigned char* weight_mask, int progress_index,
    int progress_count);

// Order-0 filtering with the type's taps: x pass, then y pass, zero padding. 0 or 1.
int smooth_deriv_filter_2d(
    const float* in, float* out, const int* sizes, int type, const int* window, const int* orders);
// Laplacian S_y(D_x u)/dx^2 + S_x(D_y u)/dy^2 with the type's taps (types 1 and 3). 0 or 1.
int laplace_deriv_filter_2d(const float* in, float* out, const int* sizes, int type,
    const int* window, const int* orders, const float* spacings);
// Laplacian from (1, -2, 1): x scaled by 1/dx^2 when Wx > 1, y by 1/dy^2 when Wy > 1,
// summed; 0 when neither pass runs.
void laplace_3point_2d(
    const float* in, float* out, const int* sizes, const int* window, const float* spacings);

namespace qv {

// The per-pixel division of the type-0 cores: u smoothed wave, L its Laplacian, v the
// regularisation; writes speed c (not squared), attenuation and mu/rho. Re G is clamped at
// 0; D = v + |L|^2 below 1e-7 gives zeros.
void di_divide_clamped(const float* u_re, const float* u_im, const float* L_re, const float* L_im,
    float v, float frequency, float* speed, float* attenuation, float* modulus_re,
    float* modulus_im, int64_t begin, int64_t end);
// The per-pixel division of the tap-set cores: no clamp, D <= 1e-7 gives zeros, stiffness
// c^2. L may alias the stiffness and attenuation outputs.
void di_divide_unclamped(const float* u_re, const float* u_im, const float* L_re, const float* L_im,
    float v, float frequency, float* stiffness, float* attenuation, float* modulus_re,
    float* modulus_im, int64_t begin, int64_t end);
// The same without aliasing: no input shares memory with an output. Faster, as every pixel
// goes straight from its inputs to the outputs.
void di_divide_unclamped_apart(const float* u_re, const float* u_im, const float* L_re,
    const float* L_im, float v, float frequency, float* stiffness, float* attenuation,
    float* modulus_re, float* modulus_im, int64_t begin, int64_t end);
// Median filter of a plane through a temporary, back into place.
void median_in_place_2d(float* plane, const int* median_window, const int* sizes);

} // namespace qv
