// Window weights and edge tapers.

#include "arrayops/filters/windows.h"

#include "arrayops/filters/separable.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// Window factors for i = 0 .. n-1 of an axis of length n >= 2.
float bartlett(std::uint64_t i, std::uint64_t n)
{
    // The peak position may fall between samples: n = 5 gives 0, 0.5, 1, 0.5, 0, but n = 4 has h =
    // 1.5 and gives 0, 0.667, 0.667, 0. With n = 2 both factors are 0.
    const float h = float(n - 1) / 2.0f;
    const float p = float(i);
    if (p < h)
        return p / h;
    if (p == h)
        return 1.0f;
    return 2.0f - p / h;
}
float blackman(std::uint64_t i, std::uint64_t n)
{
    // The divisor n - 1 puts a full period between the end samples and needs n >= 2, which the
    // factor builder ensures by not calling this for shorter axes. The ends come to about 0, the
    // middle to 1.
    const double a = 2.0 * kPi * double(i) / double(n - 1);
    return float((0.42 - 0.5 * std::cos(a)) + 0.08 * std::cos(2.0 * a));
}
// Unlike the other three windows this one does not reach 0: the end samples keep 0.54 - 0.46 =
// 0.08.
float hamming(std::uint64_t i, std::uint64_t n)
{
    return float(0.54 - 0.46 * std::cos(2.0 * kPi * double(i) / double(n - 1)));
}
float hanning(std::uint64_t i, std::uint64_t n)
{
    return float(0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n - 1)));
}

// The shapes of the edges around the cut-off c with width w.
enum Shape { kBartlett, kBlackman, kHamming, kHanning, kGaussian, kFermi };

// One edge shape with its parameters, called as the factor of an axis. Positions are sample
// indices from the start of the axis, and the axis length is ignored, so the same cut-off applies
// to each axis longer than 1.
struct Edge {
    Shape shape;
    std::int32_t side;
    float c, w, transition;

    float operator()(std::uint64_t i, std::uint64_t) const
    {
        const float p = float(i);
        // The flat side of a one-sided edge. Any other value of side skips this and gets the
        // roll-off on both sides of the cut-off.
        if ((side == 0 && p < c) || (side == 1 && p > c))
            return 1.0f;
        const float d = std::fabs(p - c);
        switch (shape) {
        case kBartlett: {
            // The ramp already ends at distance w; this test matters for a negative width, which
            // gives 0 here instead of a slope above 1. With c = 10 and w = 4, position 12 gives
            // 0.5 and position 14 gives 0.
            if (d > 2.0f * w)
                return 0.0f;
            const float s = 1.0f - d / w;
            if (!(s < 1.0f)) // not below 1, or 0/0 at the cut-off with width 0
                return 1.0f;
            return s < 0.0f ? 0.0f : s;
        }
        case kGaussian: {
            const float s = std::exp(-(d * d) / (w * w));
            return s == s ? s : 1.0f; // 0/0: the cut-off itself with width 0
        }
        case kFermi: {
            // Here w is the distance of the half value, not the end of the roll-off. With w = 4
            // and transition 1 the cut-off itself gets 1 / (1 + exp(-4)) = 0.982, a small step
            // down from the flat side.
            const float s = 1.0f / (1.0f + std::exp((d - w) / transition));
            return s == s ? s : 0.5f; // 0/0: distance w with transition 0
        }
        default:
            break;
        }
        // The cosine shapes are whole windows of length 2w centred on the cut-off, and e is the
        // position inside that window. With c = 10 and w = 4, position 12 has e = 6 and a = 1.5
        // pi, so the Hanning shape gives 0.5.
        const float e = p + w - c;
        if (e > 2.0f * w || e < 0.0f)
            return 0.0f;
        if (w == 0.0f)
            return 1.0f; // e = 0 = w: the cut-off itself with width 0, a hard step
        const double a = kPi * double(e) / double(w);
        if (shape == kBlackman)
            return float(0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a));
        // At the rim, e = 0 or 2w, this shape still has 0.08 and drops to 0 beyond it.
        if (shape == kHamming)
            return float(0.54 - 0.46 * std::cos(a));
        return float(0.5 - 0.5 * std::cos(a));
    }
};

void edge(COstData& array, Edge e)
{
    // Overwrites the elements, so earlier contents do not matter, whereas window() below scales
    // what is there.
    qv::WriteWeights(array,
        qv::FactorsOf(array, [&](int, std::uint64_t i, std::uint64_t n) { return e(i, n); }));
}

template <class F> void window(COstData& array, F f)
{
    qv::MultiplyWeights(array,
        qv::FactorsOf(array, [&](int, std::uint64_t i, std::uint64_t n) { return f(i, n); }));
}

} // namespace

void WindowBartlett(COstData& array)
{
    window(array, &bartlett);
}
void WindowBlackman(COstData& array)
{
    window(array, &blackman);
}
void WindowHamming(COstData& array)
{
    window(array, &hamming);
}
void WindowHanning(COstData& array)
{
    window(array, &hanning);
}

void EdgeBartlett(COstData& array, std::int32_t side, float cutoff, float width)
{
    // The last member is the transition, which the Fermi shape alone reads; the other workers pass
    // 0.
    edge(array, { kBartlett, side, cutoff, width, 0.0f });
}
void EdgeBlackman(COstData& array, std::int32_t side, float cutoff, float width)
{
    edge(array, { kBlackman, side, cutoff, width, 0.0f });
}
void EdgeHamming(COstData& array, std::int32_t side, float cutoff, float width)
{
    edge(array, { kHamming, side, cutoff, width, 0.0f });
}
void EdgeHanning(COstData& array, std::int32_t side, float cutoff, float width)
{
    edge(array, { kHanning, side, cutoff, width, 0.0f });
}
void EdgeGaussian(COstData& array, std::int32_t side, float cutoff, float width)
{
    edge(array, { kGaussian, side, cutoff, width, 0.0f });
}
void EdgeFermi(COstData& array, std::int32_t side, float cutoff, float width, float transition)
{
    edge(array, { kFermi, side, cutoff, width, transition });
}

namespace qv {

// Takes a kind, not a number: an index of either numbering must first go through its own
// conversion, since 2 means Hanning in one and Blackman in the other.
void ApplyWindow(COstData& array, WindowKind kind)
{
    switch (kind) {
    case WindowKind::Bartlett:
        WindowBartlett(array);
        break;
    case WindowKind::Blackman:
        WindowBlackman(array);
        break;
    case WindowKind::Hamming:
        WindowHamming(array);
        break;
    case WindowKind::Hanning:
        WindowHanning(array);
        break;
    case WindowKind::None:
        break;
    }
}

} // namespace qv
