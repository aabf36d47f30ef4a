// One whole pass of mu_pipeline_3d_xyz with LFE on a 128 x 80 x 25 volume with 8 phase
// offsets: three components read, masked, phase-offset filtered, harmonic steps, and the
// three-component LFE (6 bands). The host keeps its inputs in memory and drops the
// outputs.
//
// The peer (mu_pipeline_3d_xyz.peer) is a bound measured here: the FFTs the pass cannot
// do without, at FFTW's own speed. The LFE of three harmonic pairs estimates six real
// volumes; each costs one forward transform and three inverse ones per band (the x, y
// and z quadrature filters), so 6 x (1 + 3 x 6) = 114 complex 128 x 80 x 25 transforms,
// here run by one FFTW plan made with FFTW_MEASURE on one volume, in place.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "core/parallel.h"
#include "mrelib/host.h"
#include "mrelib/pipeline_drivers.h"
#include "mrelib/progress.h"
#include "mrelib/run_reset.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kNx = 128, kNy = 80, kNz = 25, kOffsets = 8, kBands = 6;
constexpr int64_t kN = int64_t(kNx) * kNy * kNz;
constexpr int kTransforms = 6 * (1 + 3 * kBands);

// Inputs from memory; every store is dropped.
class BenchHost : public qv::MreHost {
public:
    BenchHost()
        : wave_(static_cast<size_t>(kN * kOffsets))
    {
        // An oblique plane wave of 20 pixels' wavelength over the offsets.
        const double k = 2 * std::numbers::pi / 20.0;
        for (int t = 0; t < kOffsets; ++t)
            for (int z = 0; z < kNz; ++z)
                for (int y = 0; y < kNy; ++y)
                    for (int x = 0; x < kNx; ++x) {
                        const double ph = k * (0.8 * x + 0.5 * y + 0.33 * z)
                            + 2 * std::numbers::pi * t / kOffsets;
                        wave_[static_cast<size_t>(((int64_t(t) * kNz + z) * kNy + y) * kNx + x)]
                            = float(std::cos(ph));
                    }
    }
    void read_wave_xyz(inversion_params*, int, float* buffer) override
    {
        std::copy(wave_.begin(), wave_.end(), buffer);
    }
    void read_magnitude(inversion_params*, float* buffer) override
    {
        std::fill(buffer, buffer + kN, 100.0f);
    }
    // The program's pool of threads, as the inversion window's host gives it.
    void spread(int64_t count, int64_t grain,
        const std::function<void(int64_t, int64_t)>& body) override
    {
        if (count > 0)
            qv::ParallelFor(uint64_t(count), uint64_t(std::max<int64_t>(grain, 1)),
                [&](uint64_t begin, uint64_t end) { body(int64_t(begin), int64_t(end)); });
    }

private:
    std::vector<float> wave_;
};

inversion_params record(output_target* lfe)
{
    inversion_params p;
    p.nx = kNx;
    p.ny = kNy;
    p.nz = kNz;
    p.n_offsets = kOffsets;
    p.n_mag = 1;
    p.xyz = 1;
    p.di_aide = 1;
    p.n_components = p.n_steps = 1;
    p.fov[0] = 0.2f;
    p.fov[1] = 0.125f;
    p.fov[2] = 0.039f;
    p.mask_threshold = 40;
    p.lfe_on = 1;
    p.lfe_nbands = kBands;
    p.lfe_base_freq = 4.0f;
    p.lfe_octave = 2.0f;
    p.lfe_out = lfe;
    return p;
}

void endOfRun()
{
    mem_free_all(1);
    cvfft_free_buffers();
    rvfft_free_table();
    fft_reset();
    qv::reset_run_state();
}

void pipeline3dXyz(benchmark::State& state)
{
    BenchHost host;
    qv::ScopedMreHost scope(host);
    output_target lfe;
    lfe.name = "lfe";
    lfe.n_steps = 1;
    for (auto _ : state) {
        lfe.written = 0;
        inversion_params p = record(&lfe);
        mu_pipeline_3d_xyz(&p);
        state.PauseTiming();
        endOfRun();
        qv::progress_reset();
        state.ResumeTiming();
    }
}

void pipeline3dXyzPeer(benchmark::State& state)
{
    auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(kN)));
    fftwf_plan plan = fftwf_plan_dft_3d(kNz, kNy, kNx, data, data, FFTW_FORWARD, FFTW_MEASURE);
    // Zeros: repeated forward transforms neither grow nor change the work.
    for (int64_t i = 0; i < kN; ++i)
        data[i][0] = data[i][1] = 0.0f;
    for (auto _ : state) {
        for (int k = 0; k < kTransforms; ++k)
            fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

} // namespace

BENCHMARK(pipeline3dXyz)->Name("mu_pipeline_3d_xyz")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pipeline3dXyzPeer)
    ->Name("mu_pipeline_3d_xyz.peer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
