#pragma once
// The window walk of the phase-gradient estimators, shared by the 2-D and the 3-D passes:
// the least-squares line fit of one window line with the phase unwrapped along the walk.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qv::phgrad {

constexpr float kTwoPi = static_cast<float>(2.0 * std::numbers::pi);

inline bool inside(const unsigned char* mask, int64_t i)
{
    return !mask || mask[i] != 0;
}

// The walk unwraps turn by turn only values (and differences) below kUnwrapLimit radians:
// beyond it a turn may vanish in the rounding of a float and the turns would never end. A
// larger or non-finite value is taken as it is.
constexpr double kUnwrapLimit = 65536.0;

inline bool unwrappable(double v)
{
    return std::abs(v) < kUnwrapLimit;
}

// Least-squares sums of one window line, with the walk's unwrapping: once a sample was
// accepted, every later one is unwrapped against the previous sample of the walk (accepted
// or not). A sample that cannot be unwrapped (non-finite or huge) is no previous sample:
// the next one is unwrapped against the last sample before it, so that such a sample
// outside the mask leaves the fit alone.
struct LineFit {
    double c = 0, su = 0, sp = 0, suu = 0, sup = 0;
    bool started = false;
    bool hasPrev = false;
    float prev = 0.0f;

    void add(float phi, float u, bool accept)
    {
        if (started && hasPrev && unwrappable(phi)) {
            while (double(phi) - double(prev) < -std::numbers::pi)
                phi += kTwoPi;
            while (double(phi) - double(prev) > std::numbers::pi)
                phi -= kTwoPi;
        }
        if (unwrappable(phi)) {
            prev = phi;
            hasPrev = true;
        }
        if (!accept)
            return;
        c += 1;
        su += u;
        sp += phi;
        suu += double(u) * u;
        sup += double(u) * phi;
        started = true;
    }
    double slope() const { return (c * sup - su * sp) / (c * suu - su * su); }
};

// The progress position of row r of t rows (t - 1 = 0 counts as one row).
inline int rowPosition(int64_t t, int64_t r)
{
    return t > 1 ? int(float(t) * float(r) / float(t - 1)) : int(r);
}

} // namespace qv::phgrad
