// The per-pixel divisions of direct inversion (direct_inversion_2d.h). Compiled without
// errno and traps so that the divisions and square roots run side by side in vector
// registers.

#include "mrelib/clones.h"
#include "mrelib/direct_inversion_2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

void di_divide_clamped(const float* u_re, const float* u_im, const float* L_re, const float* L_im,
    float v, float frequency, float* speed, float* attenuation, float* modulus_re,
    float* modulus_im, int64_t begin, int64_t end)
{
    const double omega = 2.0 * std::numbers::pi * frequency;
    const double omega2 = omega * omega;
    for (int64_t i = begin; i < end; ++i) {
        const double lr = L_re[i], li = L_im[i], ur = u_re[i], ui = u_im[i];
        const double D = double(v) + (lr * lr + li * li);
        if (D < 1e-7) {
            speed[i] = attenuation[i] = modulus_re[i] = modulus_im[i] = 0.0f;
            continue;
        }
        double gr = -(ur * lr + ui * li) / D;
        const double gi = (ur * li - ui * lr) / D;
        if (gr < 0.0)
            gr = 0.0;
        const double g = std::sqrt(gr * gr + gi * gi);
        const double s = std::sqrt(g + gr);
        if (s != 0.0 && g != 0.0) {
            speed[i] = float(std::sqrt(2.0) * omega * g / s);
            attenuation[i] = float(gi / (std::sqrt(2.0) * g * s));
        } else {
            speed[i] = attenuation[i] = 0.0f;
        }
        modulus_re[i] = float(omega2 * gr);
        modulus_im[i] = float(omega2 * gi);
    }
}

namespace {

constexpr int kDivideBlock = 256;

// One voxel of di_divide_unclamped, without branches so that neighbouring voxels run side by
// side in vector lanes: every value is computed as a plain per-pixel loop computes it, and
// the cases it skips select 0. In two halves, the first ending at a square root, so that a loop
// may run the halves apart and keep more voxels' quotients and roots in flight.
struct DivideHalf {
    double D, gr, gi, g2, g;
};

[[gnu::always_inline]] inline DivideHalf divideFirst(
    double lr, double li, double ur, double ui, double v)
{
    const double D = v + (lr * lr + li * li);
    const double invD = 1.0 / D;
    const double gr = -(lr * ur + li * ui) * invD;
    const double gi = (li * ur - lr * ui) * invD;
    const double g2 = gr * gr + gi * gi;
    return { D, gr, gi, g2, std::sqrt(g2) };
}

[[gnu::always_inline]] inline void divideSecond(double D, double gr, double gi, double g2,
    double g, double omega2, float& stiffness, float& attenuation, float& modulus_re,
    float& modulus_im)
{
    const double t = g + gr;
    const double a = std::sqrt(2.0) * g * std::sqrt(t);
    // One reciprocal serves both quotients: stiffness 2 omega^2 g^2 / t and
    // attenuation gi / a.
    const double r = 1.0 / (t * a);
    const double at = gi * t * r;
    const double st = 2.0 * omega2 * g2 * a * r;
    const bool some = !(D <= 1e-7) & (g2 > 0.0);
    const bool speed = some & (t > 0.0);
    stiffness = float(speed ? st : 0.0);
    attenuation = float(speed ? at : 0.0);
    modulus_re = float(some ? omega2 * gr : 0.0);
    modulus_im = float(some ? omega2 * gi : 0.0);
}

[[gnu::always_inline]] inline void divideUnclamped(double lr, double li, double ur, double ui,
    double v, double omega2, float& stiffness, float& attenuation, float& modulus_re,
    float& modulus_im)
{
    const DivideHalf h = divideFirst(lr, li, ur, ui, v);
    divideSecond(h.D, h.gr, h.gi, h.g2, h.g, omega2, stiffness, attenuation, modulus_re,
        modulus_im);
}

// One block of di_divide_unclamped from its inputs gathered as doubles.
inline void divideUnclampedBlock(const double* __restrict lr, const double* __restrict li,
    const double* __restrict ur, const double* __restrict ui, double v, double omega,
    float* __restrict stiffness, float* __restrict attenuation, float* __restrict modulus_re,
    float* __restrict modulus_im)
{
    const double omega2 = omega * omega;
    for (int k = 0; k < kDivideBlock; ++k)
        divideUnclamped(lr[k], li[k], ur[k], ui[k], v, omega2, stiffness[k], attenuation[k],
            modulus_re[k], modulus_im[k]);
}

} // namespace

QV_MRE_CLONES void di_divide_unclamped(const float* u_re, const float* u_im, const float* L_re,
    const float* L_im, float v, float frequency, float* stiffness, float* attenuation,
    float* modulus_re, float* modulus_im, int64_t begin, int64_t end)
{
    const double omega = 2.0 * std::numbers::pi * frequency;
    // A short last block also computes lanes left from the block before (zeros at first);
    // only its own pixels are stored.
    double lr[kDivideBlock] = {}, li[kDivideBlock] = {}, ur[kDivideBlock] = {},
           ui[kDivideBlock] = {};
    float st[kDivideBlock], at[kDivideBlock], mr[kDivideBlock], mi[kDivideBlock];
    for (int64_t i0 = begin; i0 < end; i0 += kDivideBlock) {
        const int count = int(std::min<int64_t>(kDivideBlock, end - i0));
        // L may live in the stiffness and attenuation outputs: the block is read first.
        for (int k = 0; k < count; ++k) {
            lr[k] = L_re[i0 + k];
            li[k] = L_im[i0 + k];
            ur[k] = u_re[i0 + k];
            ui[k] = u_im[i0 + k];
        }
        divideUnclampedBlock(lr, li, ur, ui, double(v), omega, st, at, mr, mi);
        for (int k = 0; k < count; ++k) {
            stiffness[i0 + k] = st[k];
            attenuation[i0 + k] = at[k];
            modulus_re[i0 + k] = mr[k];
            modulus_im[i0 + k] = mi[k];
        }
    }
}

} // namespace qv

namespace qv {

QV_MRE_CLONES void di_divide_unclamped_apart(const float* __restrict u_re,
    const float* __restrict u_im, const float* __restrict L_re, const float* __restrict L_im,
    float v, float frequency, float* __restrict stiffness, float* __restrict attenuation,
    float* __restrict modulus_re, float* __restrict modulus_im, int64_t begin, int64_t end)
{
    const double omega = 2.0 * std::numbers::pi * frequency;
    const double omega2 = omega * omega;
    constexpr int64_t kHalfBlock = 128;
    double D[kHalfBlock], gr[kHalfBlock], gi[kHalfBlock], g2[kHalfBlock], g[kHalfBlock];
    for (int64_t i0 = begin; i0 < end; i0 += kHalfBlock) {
        const int64_t m = std::min(kHalfBlock, end - i0);
        for (int64_t k = 0; k < m; ++k) {
            const int64_t i = i0 + k;
            const DivideHalf h = divideFirst(L_re[i], L_im[i], u_re[i], u_im[i], double(v));
            D[k] = h.D;
            gr[k] = h.gr;
            gi[k] = h.gi;
            g2[k] = h.g2;
            g[k] = h.g;
        }
        for (int64_t k = 0; k < m; ++k) {
            const int64_t i = i0 + k;
            divideSecond(D[k], gr[k], gi[k], g2[k], g[k], omega2, stiffness[i], attenuation[i],
                modulus_re[i], modulus_im[i]);
        }
    }
}

} // namespace qv
