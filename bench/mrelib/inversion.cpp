// Benchmarks of the volume inversions on 128 x 128 x 32 voxels: direct_inversion_3d
// (Farid taps, window 7) and aide_3d (separable Savitzky-Golay sets, window 7, order 4).
//
// The peer of each case (NAME.peer) is a bound measured here: the same number of filter
// multiply-adds run as plain contiguous correlations (7 or 3 taps along one array, no edge
// handling, vectorisable) over arrays of the same size, i.e. the filter arithmetic at the
// multiply-add rate this machine reaches in the simplest possible loop. The per-voxel
// division and solve are not counted in the bound.

#include "mrelib/alloc.h"
#include "mrelib/direct_inversion_2d.h"
#include "mrelib/inversion_3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr int kNx = 128, kNy = 128, kNz = 32;
constexpr int64_t kN = int64_t(kNx) * kNy * kNz;
const float kSpacings[3] = { 0.003f, 0.002f, 0.002f };

// An oblique plane wave, real volume then imaginary volume.
std::vector<float> planeWave(double kx, double ky, double kz)
{
    std::vector<float> w(static_cast<size_t>(2 * kN));
    for (int z = 0; z < kNz; ++z)
        for (int y = 0; y < kNy; ++y)
            for (int x = 0; x < kNx; ++x) {
                const auto u = std::exp(std::complex<double>(
                    0, kx * x * kSpacings[2] + ky * y * kSpacings[1] + kz * z * kSpacings[0]));
                const size_t i = size_t((int64_t(z) * kNy + y) * kNx + x);
                w[i] = float(u.real());
                w[static_cast<size_t>(kN) + i] = float(u.imag());
            }
    return w;
}

void directInversion3d(benchmark::State& state)
{
    const auto w = planeWave(100, 60, 30);
    std::vector<float> out(static_cast<size_t>(4 * kN));
    const int sizes[3] = { kNz, kNy, kNx };
    for (auto _ : state) {
        int window[3] = { 7, 7, 7 };
        direct_inversion_3d(w.data(), w.data() + kN, out.data(), out.data() + kN,
            out.data() + 2 * kN, out.data() + 3 * kN, sizes, window, 0.0f, kSpacings, 60.0f,
            DI_FILTER_FARID, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void aide3d(benchmark::State& state)
{
    std::vector<float> b(static_cast<size_t>(6 * kN));
    const auto ux = planeWave(60, 0, 0), uy = planeWave(120, 0, 0), uz = planeWave(0, 120, 0);
    std::copy(ux.begin(), ux.end(), b.begin());
    std::copy(uy.begin(), uy.end(), b.begin() + 2 * kN);
    std::copy(uz.begin(), uz.end(), b.begin() + 4 * kN);
    std::vector<float> out(static_cast<size_t>(4 * kN));
    const int sizes[3] = { kNz, kNy, kNx };
    for (auto _ : state) {
        int window[3] = { 7, 7, 7 }, orders[3] = { 4, 4, 4 }, median[3] = { 1, 1, 1 };
        aide_3d(b.data(), b.data() + kN, out.data(), out.data() + kN, out.data() + 2 * kN,
            out.data() + 3 * kN, sizes, orders, window, 0.0f, kSpacings, 60.0f, median, 0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// `passes` contiguous correlations of `taps` taps over arrays of kN floats.
template <int Taps> void correlationPasses(const float* in, float* out, int passes)
{
    float t[Taps];
    for (int k = 0; k < Taps; ++k)
        t[k] = 0.1f * float(k + 1);
    const int64_t m = kN - Taps;
    for (int p = 0; p < passes; ++p) {
        for (int64_t i = 0; i < m; ++i) {
            float s = 0.0f;
            for (int k = 0; k < Taps; ++k)
                s += t[k] * in[i + k];
            out[i] = s;
        }
        benchmark::DoNotOptimize(out);
    }
}

// Farid: 2 volumes x 3 axes x 7 smoothing taps, then 2 volumes x 3 axes x 3 Laplacian taps.
void directInversion3dPeer(benchmark::State& state)
{
    std::vector<float> in(static_cast<size_t>(kN), 1.0f), out(static_cast<size_t>(kN));
    for (auto _ : state) {
        correlationPasses<7>(in.data(), out.data(), 6);
        correlationPasses<3>(in.data(), out.data(), 6);
        benchmark::ClobberMemory();
    }
}

// 7 derivative sets x 6 volumes (real and imaginary of three components) x 3 axes x 7 taps.
void aide3dPeer(benchmark::State& state)
{
    std::vector<float> in(static_cast<size_t>(kN), 1.0f), out(static_cast<size_t>(kN));
    for (auto _ : state) {
        correlationPasses<7>(in.data(), out.data(), 7 * 6 * 3);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(directInversion3d)
    ->Name("direct_inversion_3d")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(directInversion3dPeer)
    ->Name("direct_inversion_3d.peer")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(aide3d)->Name("aide_3d")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(aide3dPeer)->Name("aide_3d.peer")->UseRealTime()->Unit(benchmark::kMillisecond);
