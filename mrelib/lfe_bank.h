#pragma once
// Local frequency estimation (LFE) filter banks: lognormal band-pass filters applied in
// the frequency domain at centre frequencies spaced by a fixed ratio, the magnitudes of
// the filtered images (one band image per centre frequency), and the estimator that turns
// neighbouring band images into a local frequency (waves per metre when the fields of view
// are in metres) and a certainty between 0 and 1.
//
// Frequency grid: sample j of an n-point axis of extent L stands for j/L (j <= n/2) and
// (j - n)/L above. A filter is a real float array of the image size multiplied into the
// complex spectrum. Lognormal radial function, for rho^2 > 0:
//   L(rho) = exp(-c (ln(rho^2 / fc^2))^2), c = 1/(8 ln r) (makers taking the ratio r)
//   or 1/(4 ln 4) (the others); 0 at the zero-frequency sample.
// One-sided filters are 0 on the negative half of their axis (indices above n/2; index n/2
// of an even axis counts as positive): they are quadrature filters whose inverse-transformed
// magnitude is the local amplitude of the component travelling along that axis.
//
// Complex images are interleaved pairs. A bank overwrites the complex image it gets with
// its spectrum; everything else it allocates is freed before it returns.
//
// A band setup without a band pair (nb < 2), with a base frequency <= 0 or a ratio <= 1
// has no estimate: the banks then write 0 into both outputs.

#include <cstdint>
#include <vector>

// Filter makers: out receives nx x ny (x nz) floats for the centre frequency fc.
// Direction weight kx^2/rho^2 (ky^2/rho^2), one-sided along x (y); c = 1/(8 ln r).
void lfe_lognormal_x_2d(float* out, float fc, int nx, int ny, float fovx, float fovy, float r);
void lfe_lognormal_y_2d(float* out, float fc, int nx, int ny, float fovx, float fovy, float r);
// Weight 1 over the whole plane; c = 1/(8 ln r).
void lfe_lognormal_iso_2d(float* out, float fc, int nx, int ny, float fovx, float fovy, float r);
// Weight kx^2/rho^2, one-sided along x; c = 1/(4 ln 4).
void lfe_lognormal_soft_x(float* out, float fc, int nx, int ny, float fovx, float fovy);
// Every row the same 1-D filter of rho^2 = kx^2, one-sided along x; c = 1/(4 ln 4).
void lfe_lognormal_1d(float* out, float fc, int nx, int ny, float fovx, float fovy);
// 3-D: weight kx^2/rho^2 (ky^2, kz^2), one-sided along x (y, z); c = 1/(4 ln 4).
void lfe_lognormal_x_3d(
    float* out, float fc, int nx, int ny, int nz, float fovx, float fovy, float fovz);
void lfe_lognormal_y_3d(
    float* out, float fc, int nx, int ny, int nz, float fovx, float fovy, float fovz);
void lfe_lognormal_z_3d(
    float* out, float fc, int nx, int ny, int nz, float fovx, float fovy, float fovz);

// Turns n real floats at the start of a buffer of 2n floats into n complex samples
// (value, 0) in place.
void real_to_complex(float* buffer, int64_t n);

// The estimator over nb band images of n samples: with g_i = f0 s r^i (r = s^2) the
// geometric mean of the centre frequencies of bands i and i + 1,
//   F = sum g_i B_i B_(i+1) / sum B_i^2,  V = sum (g_i B_(i+1) - F B_i)^2 / sum B_i^2,
//   K = 1 - min(1, sqrt(V)/F).
// Where every band is 0 (or F <= 0) both outputs are 0.
void lfe_band_estimate(
    float* const* bands, float* frequency, float* certainty, int64_t n, int nb, float f0, float s);

// Banks. `complex_image` holds the interleaved image on entry and its spectrum on return.
// Band spacing r (the directional and complex 2-D banks) or 2 (the others). With a
// progress count > 0 the 2-D directional, complex and 3-D banks report band progress as
// estimator 1 (LFE): position progress_index * nb + i nb/(nb - 1) of progress_count * nb.
void lfe_bank_2d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0, float r, int progress_index, int progress_count);
void lfe_bank_complex_2d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0, float r, int progress_index, int progress_count);
void lfe_bank_pure_1d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0);
void lfe_bank_soft_1d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0);
void lfe_bank_3d(float* complex_image, float* frequency, float* certainty, int nx, int ny, int nz,
    float fovx, float fovy, float fovz, int nb, float f0, int progress_index, int progress_count);

// One 2-D image: with complex_flag the image is a real plane followed by an imaginary
// plane estimated as one complex image (lfe_bank_complex_2d); otherwise one real image
// (lfe_bank_2d).
void lfe_image_2d(const float* image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0, int complex_flag, float r, int progress_index,
    int progress_count);

namespace qv {
// The 3-D bank over volumes of one size and band setup: its filters are evaluated on the
// first volume and kept for the others (lfe_bank_3d evaluates them on every call).
class LfeBank3d {
public:
    LfeBank3d(int nx, int ny, int nz, float fovx, float fovy, float fovz, int nb, float f0);
    // lfe_bank_3d on one volume.
    void estimate(float* complex_image, float* frequency, float* certainty, int progress_index,
        int progress_count);
    // The same on a real volume: `work` (2 * nx * ny * nz floats) takes it as complex
    // samples (value, 0) and is left as scratch. The values are those of estimate on the
    // widened volume.
    void estimate_real(const float* image, float* work, float* frequency, float* certainty,
        int progress_index, int progress_count);

private:
    int n_[3];
    float fov_[3];
    int nb_;
    float f0_;
    std::vector<float> filters_;
};

// True when the band setup gives an estimate: nb >= 2, f0 > 0 and, for the banks with a
// ratio, r > 1 (all finite).
bool lfe_setup_valid(int nb, float f0, float r);
} // namespace qv
