// Benchmarks of the processing library's FFT layer: a 3-D complex transform and the 2-D
// real filter application, against numpy.fft doing the same work (peer_fft.py).

#include "mrelib/fft.h"
#include "mrelib/alloc.h"
#include "mrelib/freq_filters.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The generator is seeded with a constant, so each call with the same n gives the same values and
// runs stay comparable.
std::vector<float> randomValues(size_t n)
{
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

void fft3dComplex(benchmark::State& state)
{
    const int nx = 256, ny = 256, nz = 64;
    // Each complex value takes two floats: 2 x 256 x 256 x 64 = 8388608 floats, or 32 MiB.
    const auto input = randomValues(size_t(2) * nx * ny * nz);
    std::vector<float> data = input;
    GENERAL_cvfft_3d(data.data(), nx, ny, nz, 1); // plans once, as a run does
    for (auto _ : state) {
        // The transform works in place, so the input is copied back before each pass, with the
        // clock stopped; otherwise a pass would start from the previous one's output.
        state.PauseTiming();
        std::memcpy(data.data(), input.data(), input.size() * sizeof(float));
        state.ResumeTiming();
        GENERAL_cvfft_3d(data.data(), nx, ny, nz, 1);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    cvfft_free_buffers();
}

void filter2dReal(benchmark::State& state)
{
    const int nx = 256, ny = 256;
    inversion_params rec;
    rec.nx = nx;
    rec.ny = ny;
    rec.nz = 1;
    filter_params f;
    f.type = 5;
    f.cut[0] = 20.0f;
    f.order = 4;
    float* h = make_filter_2d("real", &rec, &f);
    std::vector<float> image = randomValues(size_t(nx) * ny);
    // An untimed first call keeps one-time set-up out of the measurement.
    apply_filter_real_2d(image.data(), nx, ny, 1, h);
    for (auto _ : state) {
        // The image is not restored here, so each pass filters the result of the one before.
        apply_filter_real_2d(image.data(), nx, ny, 1, h);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    // The filter h is used by every pass, so it is released only after the loop.
    mem_free(&h, 0);
    rvfft_free_table();
}

} // namespace

BENCHMARK(fft3dComplex)
    ->Name("fft3d_complex_256x256x64")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(filter2dReal)
    ->Name("filter2d_real_256x256")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
