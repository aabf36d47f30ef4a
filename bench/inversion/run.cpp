// inversion_run_3d_xyz: one weighted three-component run with LFE (6 bands) on a
// 128 x 80 x 25 volume with 8 phase offsets: the run driver over a data space (reading the
// "r4" arrays, storing into arrays, the temporary r1i1 array, the weighted averages and the
// clean-up). The peer (inversion_run_3d_xyz.peer) makes the same three library passes
// through the processing library's in-memory test host, with no averaging.

#include "core/data_space.h"
#include "inversion/model/run_inversion.h"
#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/pipeline_drivers.h"
#include "tests/mrelib/memory_host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kNx = 128, kNy = 80, kNz = 25, kOffsets = 8;
constexpr int64_t kN = int64_t(kNx) * kNy * kNz;
constexpr float kFov[3] = { 0.24f, 0.15f, 0.075f };

// An oblique plane wave of 20 pixels' wavelength over the offsets; the components differ
// in amplitude.
std::vector<float> wave(double amplitude)
{
    std::vector<float> w(static_cast<size_t>(kN * kOffsets));
    const double k = 2 * std::numbers::pi / 20.0;
    for (int t = 0; t < kOffsets; ++t)
        for (int z = 0; z < kNz; ++z)
            for (int y = 0; y < kNy; ++y)
                for (int x = 0; x < kNx; ++x) {
                    const double ph
                        = k * (0.8 * x + 0.5 * y + 0.33 * z) + 2 * std::numbers::pi * t / kOffsets;
                    w[static_cast<size_t>(((int64_t(t) * kNz + z) * kNy + y) * kNx + x)]
                        = float(amplitude * std::cos(ph));
                }
    return w;
}

const char* const kNames[3] = { "wave", "wave_y", "wave_z" };
const double kAmplitude[3] = { 1.0, 0.6, 0.8 };

// The record as the pages leave it for this run.
void fillRecord(inversion_params& rec)
{
    rec.nx = kNx;
    rec.ny = kNy;
    rec.nz = kNz;
    rec.n_offsets = kOffsets;
    rec.n_mag = kOffsets;
    rec.mag_name = "mag";
    for (int i = 0; i < 3; ++i)
        rec.fov[i] = kFov[i];
    rec.wsum = 1;
    rec.lfe_nd = 0;
    rec.lfe_2d_slices = 0;
    rec.lfe_nbands = 6;
    rec.lfe_base_freq = 1.0f;
    rec.lfe_octave = 2.0f;
    rec.lfe_on = 1;
}

class Pages : public qv::InversionPages {
public:
    Pages(inversion_params& rec, qv::OutputPreparation& outputs)
        : rec_(rec)
        , outputs_(outputs)
    {
    }
    int ValidatePages() override
    {
        qv::OutputPreparation::ClearRunState(rec_);
        fillRecord(rec_);
        return 0;
    }
    int CheckOutputs() override
    {
        rec_.lfe_stiff_out = outputs_.InitOutputTarget(&stiff_, "lfe_stiff%02d", "aaasmo", 1);
        return rec_.lfe_stiff_out ? 0 : 1;
    }

private:
    inversion_params& rec_;
    qv::OutputPreparation& outputs_;
    output_target stiff_;
};

void inversion_run_3d_xyz(benchmark::State& state)
{
    CDataSpace space;
    qv::ScopedGlobalDataSpace use(space);
    for (int c = 0; c < 3; ++c) {
        const auto w = wave(kAmplitude[c]);
        COstData* a = space.NewData(qv::kTypeR4, kNx, kNy, kNz, kOffsets, 1, 1, kNames[c]);
        std::copy(w.begin(), w.end(), static_cast<float*>(a->GetBuffer()));
    }
    COstData* mag = space.NewData(qv::kTypeR4, kNx, kNy, kNz, kOffsets, 1, 1, "mag");
    std::fill_n(static_cast<float*>(mag->GetBuffer()), kN * kOffsets, 100.0f);

    MuParamSet set;
    CMuOptions::SetDefaults(set);
    set.xyz = 1;
    set.dimension = 3;
    set.phase_name_x = kNames[0];
    set.phase_name_y = kNames[1];
    set.phase_name_z = kNames[2];
    inversion_params rec;
    qv::OutputPreparation outputs(&space);
    Pages pages(rec, outputs);
    // One untimed run first: the transform planner and the allocator warm up for either side.
    {
        qv::RunInversion warm(rec, set, outputs, pages, &space);
        warm.Run();
    }
    for (auto _ : state) {
        qv::RunInversion run(rec, set, outputs, pages, &space);
        benchmark::DoNotOptimize(run.Run());
    }
}

void inversion_run_3d_xyz_peer(benchmark::State& state)
{
    qv::test::MemoryHostScope host;
    for (int c = 0; c < 3; ++c)
        host->inputs[kNames[c]].re = wave(kAmplitude[c]);
    host->inputs["mag"].re.assign(static_cast<size_t>(kN * kOffsets), 100.0f);
    output_target stiff;
    stiff.name = "lfe_stiff01";
    stiff.n_steps = 1;
    stiff.window_kind = 0x20000;
    stiff.mask = 1;
    output_target r1i1;
    r1i1.name = "r1i1";
    r1i1.n_steps = 1;
    auto passes = [&] {
        inversion_params rec;
        ResetInversionParams(&rec);
        fillRecord(rec);
        rec.lfe_base_freq = 1.0f / kFov[0];
        rec.n_components = 3;
        rec.n_steps = 1;
        stiff.written = 0;
        r1i1.written = 0;
        rec.lfe_stiff_out = &stiff;
        rec.r1i1_out = &r1i1;
        for (int c = 0; c < 3; ++c) {
            rec.component = c;
            rec.wave_name = kNames[c];
            mu_pipeline_3d(&rec);
        }
        fft_reset();
        cvfft_free_buffers();
        rvfft_free_table();
        mem_free_all(1);
        benchmark::DoNotOptimize(host->outputs.size());
    };
    passes(); // untimed, as for ours
    for (auto _ : state)
        passes();
}

} // namespace

BENCHMARK(inversion_run_3d_xyz)
    ->Name("inversion_run_3d_xyz")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(inversion_run_3d_xyz_peer)
    ->Name("inversion_run_3d_xyz.peer")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
