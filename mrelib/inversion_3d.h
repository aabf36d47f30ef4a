#pragma once
// Direct inversion and AIDE in volumes (nz slices of ny rows of nx floats, x fastest).
// Per-axis triples run (z, y, x): sizes, orders, filter window, median window, spacings in
// metres; they are corrected in place. Outputs as in 2-D (direct_inversion_2d.h, aide_2d.h):
// stiffness c^2, attenuation, Re and Im of mu/rho for the direct inversions, outputs 1 to 4
// for AIDE. Each returns 0, or 1 when a tap maker fails or the settings are refused (with a
// history line).
//
// Only the invariant Savitzky-Golay layouts exist in 3-D: a mode word with SG_VARIANT set
// runs the non-separable invariant layout.

int direct_division3(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* orders,
    int* window, float epsilon, const float* spacings, float frequency, int* median_window,
    int sg_mode, int type, const unsigned char* mask, const unsigned char* weight_mask);

// Farid (type 1) and Romano (type 2) smoothing with the 3-point Laplacian; no median.
int direct_inversion_3d(const float* wave_re, const float* wave_im, float* stiffness,
    float* attenuation, float* modulus_re, float* modulus_im, const int* sizes, int* window,
    float epsilon, const float* spacings, float frequency, int type, const unsigned char* mask,
    const unsigned char* weight_mask);

// Components x, y, z: real volume at buffer + 2 c n, imaginary at imag_x + 2 c n.
int aide_3d(const float* buffer, const float* imag_x, float* out1, float* out2, float* out3,
    float* out4, const int* sizes, int* orders, int* window, float epsilon, const float* spacings,
    float frequency, int* median_window, int sg_mode);
