/*
 * Turns 32-bit Mersenne Twister draws into uniform or Gaussian floats and writes them into arrays
 * in memory order. The uniform entry points share one fill and differ in the seed alone, while the
 * Gaussian ones pass each draw through the inverse normal function and scale it by a standard
 * deviation. Each fill builds its own generator, so no state survives a call. One draw is spent
 * per float, so a complex element takes two, and changing the order of the loops would change the
 * numbers every caller gets.
 */
#include "arrayops/random/random.h"

#include "arrayops/frame/axes.h"
#include "arrayops/frame/worker_frame.h"
#include "core/type_convert.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace qv {

double InverseNormal(double p)
{
    // A rational first guess (relative error about 1e-9), then one Halley step on erfc.
    static const double a[]
        = { -3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
              1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00 };
    static const double b[] = { -5.447609879822406e+01, 1.615858368580409e+02,
        -1.556989798598866e+02, 6.680131188771972e+01, -1.328068155288572e+01 };
    static const double c[]
        = { -7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
              -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00 };
    static const double d[] = { 7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
        3.754408661907416e+00 };
    // Written as a negated comparison so that NaN also leaves here, as minus infinity, instead of
    // reaching the logarithms.
    if (!(p > 0.0))
        return -HUGE_VAL;
    if (!(p < 1.0))
        return HUGE_VAL;
    // Below this p, and above 1 minus it, the guess is a ratio in q = sqrt(-2 ln(tail
    // probability)); between them it is a ratio in p - 0.5. For p = 0.01, q is about 3.035 and x
    // about -2.326; for p = 0.5, q is 0 and the result is exactly 0.
    const double low = 0.02425;
    double x;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5])
            / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q
            / (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        // The upper tail mirrors the lower one: same coefficients, with 1 - p in place of p and
        // the sign turned.
        const double q = std::sqrt(-2 * std::log1p(-p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5])
            / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    // Refine on the nearer tail so that small probabilities keep their precision.
    const double e = x < 0 ? 0.5 * std::erfc(-x / std::sqrt(2.0)) - p
                           : (1 - p) - 0.5 * std::erfc(x / std::sqrt(2.0));
    // The error in probability divided by the normal density at x, which is the Newton step that
    // the return line corrects for curvature.
    const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

} // namespace qv

namespace {

inline float uniformOf(std::uint32_t draw)
{
    // A float holds 24 bits exactly, so the largest result is 16777215 / 16777216. Converting all
    // 32 bits would round the highest draws up to 1.0.
    return float(draw >> 8) * (1.0f / 16777216.0f);
}

inline double normalOf(std::uint32_t draw)
{
    // The half offset keeps p off 0 and 1: draw 0 gives about 1.16e-10, so results stay finite,
    // within about 6.4 of zero.
    return qv::InverseNormal((double(draw) + 0.5) * (1.0 / 4294967296.0));
}

void checkFloatType(const COstData& array)
{
    if (array.GetType() != qv::kTypeR4 && array.GetType() != qv::kTypeComplexR4)
        throw "invalid data type";
}

// Values of an allocated "r4" or "complex r4" array (components included); throws for other
// types.
std::uint64_t floatValues(const COstData& array)
{
    checkFloatType(array);
    const std::uint64_t values = array.GetCount() * std::uint64_t(array.GetComponents());
    // An array without elements passes even without a buffer, since the fill then writes nothing.
    if (values > 0 && !array.GetBuffer())
        throw "no data";
    return values;
}

void uniformFill(COstData& array, std::uint32_t seed)
{
    const std::uint64_t values = floatValues(array);
    float* p = static_cast<float*>(array.GetBuffer());
    std::mt19937 stream(seed);
    for (std::uint64_t i = 0; i < values; ++i)
        p[i] = uniformOf(std::uint32_t(stream()));
}

// The standard deviations of sigma's elements (real parts) as floats, in memory order.
std::vector<float> sigmaValues(const COstData& sigma)
{
    if (sigma.GetType() < 0 || !sigma.GetBuffer() || sigma.GetCount() == 0)
        throw "no standard deviation";
    std::vector<float> s(sigma.GetCount());
    const ConvertRun run = qv::ConvertRunFor(sigma.GetBaseType(), qv::kTypeR4);
    if (!run)
        throw "invalid data type";
    // The source step is the whole element while the conversion is from the base type, so
    // imaginary parts are skipped.
    run(s.data(), sigma.GetBuffer(), sizeof(float), sigma.GetElementSize(), s.size());
    return s;
}

void noise(COstData& d, const char* distribution, const COstData& sigma)
{
    if (!distribution
        || (!std::strstr(distribution, "gauss") && !std::strstr(distribution, "normal")))
        throw "unknown distribution: use gauss or normal";
    // Sigma is read and checked before the destination is allocated, so a bad sigma leaves the
    // destination without a buffer.
    const std::vector<float> s = sigmaValues(sigma);
    checkFloatType(d); // before the allocation
    d.AllocateOrThrow();
    const std::uint64_t parts = std::uint64_t(d.GetComponents());
    float* p = static_cast<float*>(d.GetBuffer());
    // A single deviation needs no indexing; both branches give the same numbers as the general
    // loop below would.
    if (s.size() == 1) {
        if (parts == 2) {
            NoiseGaussianFill(p, s[0], d.GetCount());
        } else {
            std::mt19937 stream(qv::kDefaultSeed);
            for (std::uint64_t i = 0; i < d.GetCount(); ++i)
                p[i] = float(double(s[0]) * normalOf(std::uint32_t(stream())));
        }
        return;
    }
    // One standard deviation per element, sigma repeated along every axis.
    const qv::Sizes n = qv::SizesOf(d), m = qv::SizesOf(sigma);
    const qv::Sizes ms = qv::StridesOf(m);
    std::mt19937 stream(qv::kDefaultSeed);
    for (std::uint64_t v = 0; v < n[5]; ++v)
        for (std::uint64_t u = 0; u < n[4]; ++u)
            for (std::uint64_t t = 0; t < n[3]; ++t)
                for (std::uint64_t z = 0; z < n[2]; ++z)
                    for (std::uint64_t y = 0; y < n[1]; ++y) {
                        // Offset in s of the sigma line for this destination line. With a 2 x 3
                        // sigma and ms[1] = 2, y = 4 wraps to 1 and row is 2.
                        const std::uint64_t row = (y % m[1]) * ms[1] + (z % m[2]) * ms[2]
                            + (t % m[3]) * ms[3] + (u % m[4]) * ms[4] + (v % m[5]) * ms[5];
                        // Runs as x modulo m[0] without a division per element.
                        std::uint64_t sx = 0;
                        for (std::uint64_t x = 0; x < n[0]; ++x) {
                            const double sd = s[row + sx];
                            // Both parts of a complex element share one deviation but take
                            // separate draws.
                            for (std::uint64_t c = 0; c < parts; ++c)
                                *p++ = float(sd * normalOf(std::uint32_t(stream())));
                            if (++sx == m[0])
                                sx = 0;
                        }
                    }
}

} // namespace

void NoiseGaussianFill(float* buffer, float sigma, std::uint64_t n)
{
    std::mt19937 stream(qv::kDefaultSeed);
    const std::uint64_t values = 2 * n;
    for (std::uint64_t i = 0; i < values; ++i)
        buffer[i] = float(double(sigma) * normalOf(std::uint32_t(stream())));
}

void NoiseNormal(COstData& destination, const char* distribution, const COstData& sigma)
{
    qv::CatchThrowingTraced("NoiseNormal", 207, [&] { noise(destination, distribution, sigma); });
}

void Rand(COstData& array)
{
    uniformFill(array, qv::kDefaultSeed);
}

void SRand(COstData& array, std::int32_t seed)
{
    // A negative seed wraps modulo 2^32, so -1 seeds with 4294967295; seed 777 repeats Rand.
    uniformFill(array, std::uint32_t(seed));
}
