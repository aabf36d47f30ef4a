// Benchmarks of the phase unwrappers on smooth synthetic phases; peer_unwrap.py unwraps the
// same phases with scikit-image.

#include "arrayops/unwrap/graph_cut_3d.h"
#include "arrayops/unwrap/quality_guided.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The phases of peer_unwrap.py, in cycles wrapped into [0, 1).
float wrapped(double radians)
{
    const double c = radians / 6.283185307179586;
    return static_cast<float>(c - std::floor(c));
}

double planePhase(int x, int y)
{
    const double r2 = (x - 256.0) * (x - 256.0) + (y - 256.0) * (y - 256.0);
    return 40.0 * std::exp(-r2 / (2 * 100.0 * 100.0)) + 0.02 * x + 0.01 * y;
}

double volumePhase(int x, int y, int z)
{
    const double r2 = (x - 64.0) * (x - 64.0) + (y - 64.0) * (y - 64.0);
    return 20.0 * std::exp(-r2 / (2 * 30.0 * 30.0)) * (1.0 - 0.3 * z / 32.0) + 0.05 * x + 0.1 * z;
}

void qualityGuided512(benchmark::State& state)
{
    const int n = 512;
    std::vector<float> phase(n * n), quality(n * n), out(n * n);
    std::vector<std::uint8_t> mask(n * n, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            phase[y * n + x] = wrapped(planePhase(x, y));
            const double r2 = (x - 256.0) * (x - 256.0) + (y - 256.0) * (y - 256.0);
            quality[y * n + x] = static_cast<float>(std::exp(-r2 / (2 * 200.0 * 200.0)));
        }
    for (auto _ : state) {
        UnwrapQualityGuided q;
        q.Init(n, n);
        benchmark::DoNotOptimize(q.Run(phase.data(), quality.data(), mask.data(), out.data()));
        q.Free();
        benchmark::ClobberMemory();
    }
}

void graphCut128x128x32(benchmark::State& state)
{
    const int nx = 128, ny = 128, nz = 32;
    std::vector<float> phase(nx * ny * nz), out(phase.size());
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                phase[(z * ny + y) * nx + x] = wrapped(volumePhase(x, y, z));
    for (auto _ : state) {
        UnwrapGraphCut3d gc;
        gc.Init(nx, ny, nz, 1.0f);
        gc.Run(phase.data(), out.data());
        gc.Free();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(qualityGuided512)
    ->Name("unwrap_quality_512x512")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(graphCut128x128x32)
    ->Name("unwrap_graphcut_128x128x32")
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
