// The error table of the help pages: each stiffness estimator of the processing library run
// through its pipeline driver on the analytic two-region shear-wave phantom of the driver
// tests (wavelengths of 16 and 24 pixels at 60 Hz, 8 phase offsets, 2-D and 3-D), without
// noise and with Gaussian noise at SNR 10 (noise standard deviation a tenth of the wave
// amplitude in every offset image). Prints one HTML table row per estimator and grid: the
// median and the 90th percentile of |estimate - truth| / truth inside each region, one and a
// half wavelengths away from its edges. Run by make_estimator_table.sh.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/pipeline_drivers.h"
#include "mrelib/progress.h"
#include "mrelib/run_reset.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::test::PhantomGrid;
using qv::test::WaveField;

struct Estimator {
    const char* label;
    const char* output;
};
const Estimator kEstimators[] = { { "LFE", "lfe_stiff" }, { "phase gradient", "pg_stiff" },
    { "matched filter", "mf_stiff" }, { "direct inversion", "di_stiff" } };

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    const auto k = static_cast<std::ptrdiff_t>(q * double(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[std::size_t(k)];
}

void run(bool d3, double snr)
{
    const PhantomGrid g = qv::test::driverGrid(d3);
    const int n = 8;
    const int split = g.nx / 2;
    const double px = g.pixel(0), l1 = 16 * px, l2 = 24 * px;
    const WaveField w = qv::test::twoRegions(g, l1, l2, split);

    qv::test::MemoryHostScope host;
    const int64_t N = g.size();
    std::vector<float> series(std::size_t(N * n));
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, snr > 0 ? 1.0 / snr : 0.0);
    for (int t = 0; t < n; ++t) {
        const double ph = 2 * std::numbers::pi * t / n;
        for (int64_t i = 0; i < N; ++i)
            series[std::size_t(t * N + i)] = float(w.re[std::size_t(i)] * std::cos(ph)
                - w.im[std::size_t(i)] * std::sin(ph) + (snr > 0 ? noise(random) : 0.0));
    }
    host->inputs["wave"].re = series;
    host->inputs["mag"].re.assign(std::size_t(N * n), 100.0f);

    qv::test::OutputTargets targets;
    inversion_params p = qv::test::gridRecord(g);
    p.n_offsets = n;
    p.n_mag = 1;
    p.n_components = 1;
    p.n_steps = 1;
    p.wave_name = "wave";
    p.mag_name = "mag";
    p.mech_freq = 60.0f;
    p.mask_threshold = 40;
    p.lfe_on = 1;
    p.lfe_nbands = 6;
    p.lfe_base_freq = 1.0f;
    p.lfe_octave = 2.0f;
    p.lfe_stiff_out = targets.add("lfe_stiff");
    p.pg_on = 1;
    p.pg_win[0] = p.pg_win[1] = 7;
    p.pg_win[2] = 3;
    p.pg_stiff_out = targets.add("pg_stiff");
    p.mf_on = 1;
    p.mf_win[0] = p.mf_win[1] = 16;
    p.mf_win[2] = 1;
    p.mf_stiff_out = targets.add("mf_stiff");
    p.di_on = 1;
    p.di_win[0] = 5;
    p.di_win[1] = p.di_win[2] = 7;
    p.di_order[0] = p.di_order[1] = p.di_order[2] = 4;
    p.di_stiff_out = targets.add("di_stiff");
    if (d3)
        mu_pipeline_3d(&p);
    else
        mu_pipeline_2d(&p);

    for (const Estimator& e : kEstimators) {
        const std::vector<float> v = qv::test::outputPlane(*host, e.output, 0);
        std::printf("<tr><td>%s</td><td>%s</td><td>%s</td>", e.label, d3 ? "3-D" : "2-D",
            snr > 0 ? "10" : "none");
        for (int region = 0; region < 2; ++region) {
            const double truth = std::pow(60.0 * (region ? l2 : l1), 2);
            const int margin = 28;
            const int x0 = region ? split + margin : margin;
            const int x1 = region ? g.nx - margin : split - margin;
            std::vector<double> err;
            for (int z = 0; z < g.nz; ++z)
                for (int y = 8; y < g.ny - 8; ++y)
                    for (int x = x0; x < x1; ++x)
                        if ((g.nz == 1 || (z >= 2 && z < g.nz - 2)) && !v.empty())
                            err.push_back(
                                std::abs(v[std::size_t((z * g.ny + y) * g.nx + x)] - truth)
                                / truth);
            std::printf("<td class=\"num\">%.1f %%</td><td class=\"num\">%.1f %%</td>",
                100 * percentile(err, 0.5), 100 * percentile(err, 0.9));
        }
        std::printf("</tr>\n");
    }
    mem_free_all(1);
    cvfft_free_buffers();
    rvfft_free_table();
    fft_reset();
    qv::reset_run_state();
    qv::progress_reset();
}

} // namespace

int main()
{
    for (const bool d3 : { false, true })
        for (const double snr : { 0.0, 10.0 })
            run(d3, snr);
    return 0;
}
