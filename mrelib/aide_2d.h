#pragma once
// Algebraic inversion of the differential equation (AIDE): the time-harmonic Navier
// equations mu lap(u) + (lambda + mu) grad(div u) + rho omega^2 u = 0 solved pixel by pixel,
// by regularised least squares, for a = mu/(rho omega^2) and b = (lambda + mu)/(rho omega^2)
// from the smoothed waves of the in-plane motion components and their second derivatives
// (Savitzky-Golay window filters, savgol_filters.h).
//
// Input: consecutive complex planes of nx * ny floats, component c's real plane at
// buffer + 2 c n and its imaginary plane at imag_x + 2 c n (imag_x = buffer + n for the
// usual layout). Outputs 1, 2 come from a, outputs 3, 4 from a + b: with AIDE_SPEED_OUTPUT
// the speed and the attenuation of each, else omega^2 Re and omega^2 Im; output 1 ends
// squared (the squared shear speed, or (omega^2 Re a)^2). Pairs run (y, x) and are corrected in
// place. 0, or 1 when a coefficient maker fails or the settings are refused.

#include <cstdint>

int aide_2d(const float* buffer, const float* imag_x, float* out1, float* out2, float* out3,
    float* out4, const int* sizes, int* orders, int* window, float epsilon, const float* spacings,
    float frequency, int* median_window, int sg_mode);

namespace qv {

// One pixel's equations: rows i = 0 .. count - 1 of [lap(u_i), g_i] (a, b) = -u_i, where
// g_i = d/dx_i (div u). The combine bits of the SG mode word apply; a + b is 0 when either
// is set; negative real parts are clamped to 0. A determinant below `threshold` (2-D 1e-7;
// 3-D 0, where only an exact 0 gives zeros) gives a = a + b = 0.
struct AideSolution {
    double a_re, a_im, ab_re, ab_im;
};
AideSolution aide_solve(int count, const double* lap_re, const double* lap_im, const double* g_re,
    const double* g_im, const double* u_re, const double* u_im, double epsilon, int sg_mode,
    bool strict_zero);

// Writes outputs 1 to 4 of one pixel from a and a + b (speed form or omega^2 form; output
// 1 not yet squared).
void aide_outputs(const AideSolution& s, double frequency, int sg_mode, float& o1, float& o2,
    float& o3, float& o4);

} // namespace qv
