#pragma once
// Small helpers shared by the processing-library tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace qv::test {

inline constexpr double kPi = std::numbers::pi;

// The estimator tests' grid: 128 x 128 pixels over 0.2 m.
inline constexpr int kN = 128;
inline constexpr double kPixel = 0.2 / kN;

// The largest absolute difference between a and b, element by element over a.
inline double maxDiff(const std::vector<float>& a, const std::vector<float>& b)
{
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        m = std::max(m, double(std::fabs(a[i] - b[i])));
    return m;
}

// A byte mask as floats, one for one.
inline std::vector<float> asFloats(const std::vector<unsigned char>& b)
{
    return std::vector<float>(b.begin(), b.end());
}

// n floats drawn uniformly from [lo, hi) by a Mersenne twister seeded with seed: the same
// values for the same arguments on every run.
inline std::vector<float> randomValues(
    std::size_t n, unsigned seed, float lo = -1.0f, float hi = 1.0f)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

// The certainty-weighted mean as its definition walks it: for every sample (0 outside the
// mask in modes 1 and 2) the sums of c v and c over the window, clipped at the borders,
// in mode 2 over the window samples inside the mask only.
inline std::vector<double> windowedMean(const std::vector<float>& v, const std::vector<float>& c,
    const std::vector<unsigned char>& m, int nx, int ny, int nz, const int* win, int mode)
{
    const int h[3] = { win[0] / 2, win[1] / 2, win[2] / 2 };
    std::vector<double> out(v.size(), 0.0);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int p = (z * ny + y) * nx + x;
                if (mode > 0 && !m[size_t(p)])
                    continue;
                double s = 0, w = 0;
                for (int qz = std::max(0, z - h[2]); qz <= std::min(nz - 1, z + h[2]); ++qz)
                    for (int qy = std::max(0, y - h[1]); qy <= std::min(ny - 1, y + h[1]); ++qy)
                        for (int qx = std::max(0, x - h[0]); qx <= std::min(nx - 1, x + h[0]);
                             ++qx) {
                            const int q = (qz * ny + qy) * nx + qx;
                            if (mode == 2 && !m[size_t(q)])
                                continue;
                            s += double(c[size_t(q)]) * v[size_t(q)];
                            w += c[size_t(q)];
                        }
                out[size_t(p)] = w > 0 ? s / w : 0;
            }
    return out;
}

} // namespace qv::test
