#pragma once
// Pseudo-random numbers: uniform on [0, 1) and Gaussian, from the Mersenne Twister MT19937
// (std::mt19937). Every call starts a fresh stream from its seed, so equal calls give equal
// numbers. Uniform values take the top 24 bits of a draw (k / 2^24); Gaussian values are the
// inverse normal distribution function of (draw + 0.5) / 2^32, times the standard deviation.

#include "core/ost_data.h"

#include <cstdint>

namespace qv {

// The seed of `rand` and `noise`.
inline constexpr std::uint32_t kDefaultSeed = 777;

// The standard normal quantile of p in (0, 1) (full double precision).
double InverseNormal(double p);

} // namespace qv

// Fills 2n values with Gaussian numbers of mean 0 and standard deviation sigma from a stream
// seeded 777 (n complex elements; counts are 64-bit).
void NoiseGaussianFill(float* buffer, float sigma, std::uint64_t n);

// Allocates the destination (an "r4" or "complex r4" array with sizes, no buffer) and fills
// every value with Gaussian noise. distribution must contain "gauss" or "normal", else the
// call fails with "unknown distribution: use gauss or normal" before anything is allocated.
// sigma: one standard deviation, or an array of them repeated along every axis (modulo
// indexing), the real part of each element. Throwing-traced ("error caught: NoiseNormal:").
void NoiseNormal(COstData& destination, const char* distribution, const COstData& sigma);

// Fills an allocated "r4" or "complex r4" array with uniform values on [0, 1), real part
// first; seed 777. Any other type is refused with "invalid data type".
void Rand(COstData& array);
// The same from the caller's seed.
void SRand(COstData& array, std::int32_t seed);
