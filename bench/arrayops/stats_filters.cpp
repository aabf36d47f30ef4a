// Benchmarks of the box median and the mean along z; peer_stats_filters.py does the same work
// with SciPy and NumPy on the same values.

#include "arrayops/filters/box_filters.h"
#include "arrayops/statistics/mean_sd_median.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// The values of peer_stats_filters.py: a smooth pattern, exactly representable in r4.
void fillPattern(COstData& a, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    a.SetTypeRes(8, nx, ny, nz, 1, 1, 1);
    a.AllocateOrThrow();
    float* p = static_cast<float*>(a.GetBuffer());
    for (std::uint64_t i = 0, n = nx * ny * nz; i < n; ++i)
        p[i] = float((i * 7919u) % 1000u) / 8.0f;
}

void boxMedian5x5x5(benchmark::State& state)
{
    COstData a;
    fillPattern(a, 128, 128, 32);
    for (auto _ : state) {
        COstData out;
        MedianFilterCircular(out, a, 5, 5, 5, 1, 1, 1, 0);
        benchmark::DoNotOptimize(out.GetBuffer());
    }
}

void meanZ(benchmark::State& state)
{
    COstData a;
    fillPattern(a, 256, 256, 64);
    for (auto _ : state) {
        COstData out;
        benchmark::DoNotOptimize(MeanZ(out, a));
    }
}

} // namespace

BENCHMARK(boxMedian5x5x5)
    ->Name("box_median_5x5x5_128x128x32")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(meanZ)->Name("mean_z_256x256x64")->UseRealTime()->Unit(benchmark::kMillisecond);
