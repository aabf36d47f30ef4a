// The FFT engine along x, z and v of a complex r4 array; peer_fft.py runs numpy.fft along
// the same axis of the same shape. The v case uses 256 x 256 x 1 x 1 x 1 x 64 so that v has
// length 64, like z in the 256 x 256 x 64 case.

#include "arrayops/fourier/ft_engine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void transform(benchmark::State& state, int axis, std::uint64_t nz, std::uint64_t nv)
{
    COstData a;
    a.SetTypeRes(qv::kTypeComplexR4, 256, 256, nz, 1, 1, nv);
    a.AllocateOrThrow();
    auto* p = static_cast<float*>(a.GetBuffer());
    const std::uint64_t floats = 2 * a.GetCount();
    std::vector<float> start(floats);
    for (std::uint64_t i = 0; i < floats; ++i)
        start[i] = float((i * 2654435761u) % 1000) / 500.0f - 1.0f;
    CFt ft;
    CFtOptions o;
    o.InitForward();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(p, start.data(), floats * sizeof(float));
        state.ResumeTiming();
        int status = 1;
        switch (axis) {
        case 0:
            status = ft.FtX(a, o);
            break;
        case 2:
            status = ft.FtZ(a, o);
            break;
        default:
            status = ft.FtV(a, o);
            break;
        }
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
}

void ftX(benchmark::State& state)
{
    transform(state, 0, 64, 1);
}
void ftZ(benchmark::State& state)
{
    transform(state, 2, 64, 1);
}
void ftV(benchmark::State& state)
{
    transform(state, 5, 1, 64);
}

} // namespace

BENCHMARK(ftX)->Name("fft_x_256x256x64")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ftZ)->Name("fft_z_256x256x64")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ftV)->Name("fft_v_256x256x1x1x1x64")->UseRealTime()->Unit(benchmark::kMillisecond);
