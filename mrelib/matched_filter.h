#pragma once
// Matched-filter inversion: at every pixel of a complex harmonic wave image U, the complex
// squared wavenumber k^2 is the ratio of the correlations of -laplacian(U) and of U with a
// smoothed local template of U itself,
//   T = conj(W conv G1) G2,   k^2 = sum(-lap U) T / sum U T,
// W the (2hy+1) x (2hx+1) window around the pixel (mirrored at the image borders), G1 and
// G2 the narrow (a = 3.2) and wide (a = 1.4) Gaussian tapers of the window. k^2 gives the
// complex shear modulus per unit density M = omega^2 conj(k^2) / (|k^2|^2 + B) (B the
// noise regularisation), the wave speed squared S = 2|M|^2/(Re M + |M|) (the stiffness
// output, m^2/s^2 = kPa at 1000 kg/m^3) and the attenuation
// A = Im M / (sqrt(2) sqrt(Re M + |M|) |M| / omega). 3-D data are processed slice by slice.
//
// Window lengths are full widths: h = w/2, so 16 and 17 give the same 17-sample window. A
// window length below 2 is a single sample along its axis (taper 1). Mirroring repeats
// the image as often as a window reaches, so images smaller than the window are covered.

#include "mrelib/params.h"

#include <cstdint>

// The (2hy+1) x (2hx+1) taper exp(-(a^2/2)(i^2/hy^2 + j^2/hx^2)), rows i = -hy..hy
// (a ratio with h = 0 counts 0).
void gaussian_window(float* out, int hy, int hx, float a);

// The per-pixel pieces (interleaved complex values): the padded (2hy+3) x (2hx+3)
// neighbourhood of pixel (row, column) mirrored at the borders and its inner
// (2hy+1) x (2hx+1) window; the template T = conj(W conv G1) G2 (samples outside the
// window count 0); the five-point Laplacian of T scaled by -dx^2 on the padded size (T 0
// outside the window); the sum of a[i] b[i] (no conjugate) into out[0], out[1].
void mf_extract_window(const float* image, int nx, int ny, int row, int column, int hy, int hx,
    float* padded, float* interior);
void mf_template(const float* interior, const float* g1, const float* g2, int hy, int hx, float* t);
void mf_laplacian(const float* t, int hy, int hx, float dx, float dy, float* l);
void complex_dot(const float* a, const float* b, int64_t n, float* out);

// k^2 of every pixel of an interleaved complex image into k2 (interleaved pairs); dx, dy
// the pixel sizes in metres. Band progress as estimator 3 with a progress count > 0.
void mf_wavenumber_map(const float* image, float* k2, int nx, int ny, int hy, int hx, float dx,
    float dy, int progress_index, int progress_count);

// One 2-D complex image (real and imaginary planes) to S, A, M_re, M_im. window: mf_win
// ([0] y, [1] x). noise_mask (else mask, else every pixel) selects the pixels whose
// median |k^2|^2 times mf_regular (when above 1e-7) is the regularisation B.
void mf_estimate(const float* re, const float* im, float* S, float* A, float* m_re, float* m_im,
    int nx, int ny, float fovx, float fovy, float mech_freq, const int* window, float mf_regular,
    const unsigned char* mask, const unsigned char* noise_mask, int progress_index,
    int progress_count);
// mf_estimate on every slice z (progress index z of nz).
void mf_estimate_slices(const float* re, const float* im, float* S, float* A, float* m_re,
    float* m_im, int nx, int ny, int nz, float fovx, float fovy, float mech_freq, const int* window,
    float mf_regular, const unsigned char* mask, const unsigned char* noise_mask);

// The pipeline steps. images: the harmonic pair (real block, imaginary block); XYZ: three
// pairs. Outputs: mf_aux_out (S, A, M_re, M_im), mf_stiff_out, mf_atten_out, mf_cmu_out.
// noise_mask null: the SNR step's weight mask of the record when present.
void mf_inversion_2d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, const unsigned char* noise_mask);
void mf_inversion_3d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, const unsigned char* noise_mask);
void mf_inversion_2d_xyz(inversion_params* p, const float* images, const unsigned char* mask);
void mf_inversion_3d_xyz(inversion_params* p, const float* images, const unsigned char* mask);
