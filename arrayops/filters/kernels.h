#pragma once
// Filter kernels, written into storage the caller has made; none allocates or throws.
//
// SincLowPass / SincHighPass: separable ideal low- or high-pass FIR kernels (sampled sincs,
// neither windowed nor normalised), one cut-off per axis as a fraction of the Nyquist
// frequency; the kernel centre is (n - 1) / 2, so an even kernel has no centre sample.
// KernelMean: every element 1/N. KernelGaussian: exp(-d^2 / w^2) per axis, normalised to sum 1.
// RadialBandpass2d: the magnitude of a Butterworth band-pass of the radius from the plane's
// centre (floor(nx/2), floor(ny/2)). DirectionalFilter2d: a one-sided wedge of directions
// around the angle (degrees) weighted by cos^2. Planes are nx * ny floats, x fastest.

#include "core/ost_data.h"

#include <cstdint>

void SincLowPass(COstData& array, float fx, float fy, float fz, float ft, float fu, float fv);
void SincHighPass(COstData& array, float fx, float fy, float fz, float ft, float fu, float fv);
void KernelMean(COstData& array);
void KernelGaussian(COstData& array, float wx, float wy, float wz, float wt, float wu, float wv);
void RadialBandpass2d(float* plane, std::uint64_t nx, std::uint64_t ny, float sx, float sy,
    float rLow, float rHigh, std::int32_t order);
void DirectionalFilter2d(float* plane, std::uint64_t nx, std::uint64_t ny, float sx, float sy,
    float angle, float sharpness);
