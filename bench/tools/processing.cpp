// Benchmarks of the processing tools' costly steps; peer_tools.py does the same with SciPy
// and NumPy: a spin of 36 angles, a Fourier resampling on both axes and a wave-direction
// analysis of 36 angles.

#include "tools/processing/model/res_model.h"
#include "tools/processing/model/spin_model.h"
#include "tools/processing/model/wavedir_model.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// Writes every component as a 32-bit float, so it suits only r4 and complex r4 types. The type and
// sizes must be set before the allocation, and the buffer is fetched after it.
void Fill(COstData& a, ElementType type, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    a.SetTypeRes(type, nx, ny, nz, 1, 1, 1);
    a.AllocateOrThrow();
    a.SetSpacing(1, 1, 1, 1, 1, 1);
    float* p = static_cast<float*>(a.GetBuffer());
    // Complex elements hold two floats: 256 x 256 of them give 131072 values to write.
    const std::uint64_t n = a.GetCount() * std::uint64_t(a.GetComponents());
    // A slow sine offset by 1.5 keeps the values between 0.5 and 2.5, the same on every run.
    for (std::uint64_t i = 0; i < n; ++i)
        p[i] = float(std::sin(0.001 * double(i)) + 1.5);
}

void Spin(benchmark::State& state)
{
    COstData in;
    Fill(in, qv::kTypeR4, 128, 128, 64);
    qv::proc::SpinParams params;
    params.axis = 1;
    params.steps = 36;
    for (auto _ : state) {
        // A fresh output each pass, so its allocation and release are timed too.
        COstData out;
        benchmark::DoNotOptimize(qv::proc::SpinVolume(in, params, out, nullptr, nullptr));
    }
}

void Resample(benchmark::State& state)
{
    COstData in;
    Fill(in, qv::kTypeR4, 256, 256, 1);
    CFt engine;
    const qv::proc::ResSizes sizes { 512, 512, 1, 1, 1, 1 };
    for (auto _ : state) {
        // FftScale is given no separate output, so the array is set up again from the input and
        // every pass starts at 256 x 256; this setup is timed.
        COstData a;
        a.SetTypeRes(qv::kTypeR4, 256, 256, 1, 1, 1, 1);
        a.SetTypeResBuffer(qv::kTypeR4, 256, 256, 1, 1, 1, 1, in.GetBuffer());
        benchmark::DoNotOptimize(qv::proc::FftScale(a, sizes, true, engine));
    }
}

void WaveDir(benchmark::State& state)
{
    COstData in;
    Fill(in, qv::kTypeComplexR4, 256, 256, 1);
    // Left at its defaults, which therefore decide the number of angles named in the case.
    qv::proc::WaveDirOptions o;
    for (auto _ : state) {
        COstData out;
        std::string status;
        benchmark::DoNotOptimize(qv::proc::ComputeWaveDirections(in, 1, 0, o, out, status));
    }
}

} // namespace

// Wall time also covers work done on other threads, which the main thread's CPU time would miss.
BENCHMARK(Spin)->Name("spin_128x128x64_36")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Resample)->Name("resample_fft_256_to_512")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WaveDir)->Name("wave_dir_256x256_36")->UseRealTime()->Unit(benchmark::kMillisecond);
