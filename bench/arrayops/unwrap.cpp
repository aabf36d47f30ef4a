// Benchmarks of the phase unwrappers on synthetic phases; peer_unwrap.py unwraps the same
// phases with scikit-image.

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
    // Subtracting the floor also brings negative phases into range: -0.25 cycles becomes 0.75.
    const double c = radians / 6.283185307179586;
    return static_cast<float>(c - std::floor(c));
}

// A Gaussian bump 40 radians high at the centre of the 512 x 512 plane, on a slight tilt. Its
// steepest slope is about 0.24 radians per pixel, far below pi, so the true phase never jumps by
// half a turn between neighbours.
double planePhase(int x, int y)
{
    const double r2 = (x - 256.0) * (x - 256.0) + (y - 256.0) * (y - 256.0);
    return 40.0 * std::exp(-r2 / (2 * 100.0 * 100.0)) + 0.02 * x + 0.01 * y;
}

// The bump flattens with z: its height is 20 radians at z = 0 and about 14.2 at z = 31.
double volumePhase(int x, int y, int z)
{
    const double r2 = (x - 64.0) * (x - 64.0) + (y - 64.0) * (y - 64.0);
    return 20.0 * std::exp(-r2 / (2 * 30.0 * 30.0)) * (1.0 - 0.3 * z / 32.0) + 0.05 * x + 0.1 * z;
}

// The other graph-cut volumes: a bowl with a tilt, two bumps with noise, a steep ramp.
double bowlPhase(int x, int y, int z)
{
    // The slope grows away from the bowl's lowest point, so the wraps crowd towards the edges; at
    // x = 127 it is about 0.38 radians per voxel along x.
    return ((x - 60.0) * (x - 60.0) + (y - 70.0) * (y - 70.0)) / 350.0 + 0.25 * z + 0.03 * y;
}

// Normal noise that the peer draws alike: splitmix64 uniforms, twelve summed less six.
struct Noise {
    // The fixed seed gives each new Noise the same sequence.
    std::uint64_t state = 12345;
    double uniform()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // Keeps the top 53 bits and divides by 2 to the 53rd, which a double holds exactly, so the
        // result lies in [0, 1).
        return double(z >> 11) / 9007199254740992.0;
    }
    double normal()
    {
        double sum = 0.0;
        for (int k = 0; k < 12; ++k)
            sum += uniform();
        // Twelve uniforms have mean 6 and variance 12 x 1/12 = 1, so this gives mean 0 and
        // standard deviation 1, with values bounded by -6 and 6.
        return sum - 6.0;
    }
};

// The z argument is unnamed because the bumps are the same in each slice; only the noise differs.
// Each call draws one normal value, so the result depends on the order of the calls.
double bumpsPhase(int x, int y, int, Noise& noise)
{
    const double a = (x - 45.0) * (x - 45.0) + (y - 50.0) * (y - 50.0);
    const double b = (x - 90.0) * (x - 90.0) + (y - 85.0) * (y - 85.0);
    return 25.0 * std::exp(-a / (2 * 18.0 * 18.0)) - 18.0 * std::exp(-b / (2 * 15.0 * 15.0))
        + 0.04 * x + 0.15 * noise.normal();
}

double rampPhase(int x, int y, int z)
{
    // The factors are in cycles per voxel. Along x, 0.21 wraps about every 4.8 voxels and stays
    // under the half cycle beyond which a step becomes ambiguous.
    return 6.283185307179586 * (0.21 * x + 0.13 * y + 0.07 * z);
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
            // Quality is 1 at the centre and falls to about 0.19 at the corner (0, 0).
            quality[y * n + x] = static_cast<float>(std::exp(-r2 / (2 * 200.0 * 200.0)));
        }
    for (auto _ : state) {
        // The object is made, initialised, run and freed in each pass, so the timing covers its
        // whole life and not just Run.
        UnwrapQualityGuided q;
        q.Init(n, n);
        benchmark::DoNotOptimize(q.Run(phase.data(), quality.data(), mask.data(), out.data()));
        q.Free();
        benchmark::ClobberMemory();
    }
}

// The graph cut of one wrapped 128 x 128 x 32 volume, phase(x, y, z) in radians made in
// x-fastest order.
template <class Phase> void graphCutVolume(benchmark::State& state, Phase phaseAt)
{
    const int nx = 128, ny = 128, nz = 32;
    std::vector<float> phase(nx * ny * nz), out(phase.size());
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                phase[(z * ny + y) * nx + x] = wrapped(phaseAt(x, y, z));
    int cuts = 0;
    for (auto _ : state) {
        UnwrapGraphCut3d gc;
        gc.Init(nx, ny, nz, 1.0f);
        gc.Run(phase.data(), out.data());
        // Read before Free, while the object still holds the result of the run.
        cuts = gc.iterations;
        gc.Free();
        benchmark::ClobberMemory();
    }
    state.counters["cuts"] = cuts;
}

void graphCut128x128x32(benchmark::State& state)
{
    graphCutVolume(state, volumePhase);
}

void graphCutBowl(benchmark::State& state)
{
    graphCutVolume(state, bowlPhase);
}

void graphCutBumps(benchmark::State& state)
{
    Noise noise;
    // Captured by reference so that one generator runs on through the whole volume; the x-fastest
    // fill fixes which voxel gets which draw.
    graphCutVolume(state, [&noise](int x, int y, int z) { return bumpsPhase(x, y, z, noise); });
}

void graphCutRamp(benchmark::State& state)
{
    graphCutVolume(state, rampPhase);
}

} // namespace

BENCHMARK(qualityGuided512)
    ->Name("unwrap_quality_512x512")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// One iteration per run, so the reported "cuts" counter belongs to the very pass that was timed.
BENCHMARK(graphCut128x128x32)
    ->Name("unwrap_graphcut_128x128x32")
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(graphCutBowl)
    ->Name("unwrap_graphcut_bowl_128x128x32")
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(graphCutBumps)
    ->Name("unwrap_graphcut_bumps_128x128x32")
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(graphCutRamp)
    ->Name("unwrap_graphcut_ramp_128x128x32")
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
