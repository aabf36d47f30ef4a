// Structural workers over 64 MiB of "r4": flip along x, transpose over xy and concatenation
// along z (two 32 MiB halves). Peer: bench/arrayops/peer_structural.py (NumPy).

#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/flip_fill_strip.h"
#include "arrayops/frame/transpose_diag.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Fills a with a sawtooth of 0 to 999, whole numbers that r4 holds exactly. The sizes must be set
// before the allocation, and the buffer is fetched only after it.
void filled(COstData& a, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    a.SetTypeRes(8 /* r4 */, nx, ny, nz, 1, 1, 1);
    a.AllocateOrThrow();
    float* p = static_cast<float*>(a.GetBuffer());
    for (std::uint64_t i = 0; i < a.GetCount(); ++i)
        p[i] = float(i % 1000);
}

void flipX64MB(benchmark::State& state)
{
    COstData s;
    // 4096 x 4096 elements of 4 bytes make the 64 MiB.
    filled(s, 4096, 4096, 1);
    for (auto _ : state) {
        // The destination is new in each pass, so its set-up inside FlipX is part of the measured
        // time.
        COstData d;
        if (FlipX(d, s) != 0)
            state.SkipWithError("flip failed");
        benchmark::DoNotOptimize(d.GetBuffer());
    }
}

void transposeXy64MB(benchmark::State& state)
{
    COstData s;
    // The plane is square, so the transposed result has the same sizes as the source.
    filled(s, 4096, 4096, 1);
    for (auto _ : state) {
        COstData d;
        if (TransposeXy(d, s, 0) != 0)
            state.SkipWithError("transpose failed");
        benchmark::DoNotOptimize(d.GetBuffer());
    }
}

void catZ64MB(benchmark::State& state)
{
    COstData a, b;
    // Each half is 2048 x 2048 x 2 x 4 bytes = 32 MiB, so d receives 64 MiB.
    filled(a, 2048, 2048, 2);
    filled(b, 2048, 2048, 2);
    for (auto _ : state) {
        COstData d;
        if (CatZ(d, a, b) != 0)
            state.SkipWithError("cat failed");
        benchmark::DoNotOptimize(d.GetBuffer());
    }
}

} // namespace

BENCHMARK(flipX64MB)->Name("flip_x_64MB")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transposeXy64MB)->Name("transpose_xy_64MB")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(catZ64MB)->Name("cat_z_64MB")->UseRealTime()->Unit(benchmark::kMillisecond);
