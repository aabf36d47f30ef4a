#pragma once
// The fixture of the pipeline-driver tests: the in-memory host, the output targets of a
// pass, the inputs of one or three components as time series of wave fields, the record
// of a pass with every estimator and output switched on, and the stored planes.

#include "mrelib/alloc.h"
#include "mrelib/params.h"
#include "mrelib/pipeline_drivers.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

class PipelineDrivers : public ::testing::Test {
protected:
    ~PipelineDrivers() override
    {
        qv::test::endOfRunCleanUp();
        qv::progress_reset();
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }

    output_target* target(const std::string& name)
    {
        output_target& t = targets[name];
        t = output_target {};
        t.name = targets.find(name)->first.c_str();
        t.n_steps = 1;
        return &t;
    }

    // Offset images t = 0 .. n-1 of Re(U exp(i 2 pi t / n)) for each wave field, the
    // components scaled; the magnitude constant above the mask threshold.
    void setInputs(const PhantomGrid& g, const std::vector<WaveField>& fields, int n)
    {
        const int64_t N = g.size();
        const char* names[3] = { "wave", "wave_y", "wave_z" };
        const double scale[3] = { 1.0, 0.6, 0.8 };
        for (size_t c = 0; c < 3; ++c) {
            std::vector<float> series(size_t(N * n), 0.0f);
            for (const WaveField& w : fields)
                for (int t = 0; t < n; ++t) {
                    const double ph = 2 * kPi * t / n;
                    const double cs = std::cos(ph), sn = std::sin(ph);
                    for (int64_t i = 0; i < N; ++i)
                        series[size_t(t * N + i)]
                            += float(scale[c] * (w.re[size_t(i)] * cs - w.im[size_t(i)] * sn));
                }
            host->inputs[names[c]].re = series;
        }
        host->inputs["mag"].re.assign(size_t(N * n), 100.0f);
    }

    // Offset images t = 0 .. n-1 of Re(U_c exp(i 2 pi h t / n)), one field per component
    // (wave, wave_y, wave_z); the magnitude constant above the mask threshold.
    void setComponentInputs(
        const PhantomGrid& g, const std::vector<WaveField>& components, int n, int h)
    {
        const char* names[3] = { "wave", "wave_y", "wave_z" };
        for (size_t c = 0; c < components.size(); ++c)
            host->inputs[names[c]].re = qv::test::offsetSeries(components[c], n, h);
        host->inputs["mag"].re.assign(size_t(g.size() * n), 100.0f);
    }

    inversion_params baseRecord(const PhantomGrid& g, int n, bool xyz)
    {
        inversion_params p = qv::test::driverRecord(g, n);
        p.xyz = xyz;
        p.wave_name_y = "wave_y";
        p.wave_name_z = "wave_z";
        return p;
    }

    // Every estimator and every output of the pass.
    // A Butterworth low pass far above the waves as the pre-filter, its output wanted.
    void prefilterWithOutput(inversion_params& p)
    {
        p.prefilter_on = 1;
        p.prefilter.type = 5;
        p.prefilter.cut[0] = 60.0f;
        p.prefilter.order = 2;
        p.pre_out = target("pre");
    }

    // The outputs of the harmonic step (displacement, amplitude mask, amplitude and phase)
    // and the harmonic itself.
    void harmonicOutputs(inversion_params& p)
    {
        p.disp_on = 1;
        p.menc = 1.0f;
        p.disp_out = target("disp");
        p.mask_out = target("mask");
        p.amp_out = target("amp");
        p.harmonic_out = target("harmonic");
        p.r1i1_out = target("r1i1");
    }

    void switchEverythingOn(inversion_params& p, bool xyz)
    {
        prefilterWithOutput(p);
        p.midfilter_on = 1;
        p.midfilter = p.prefilter;
        p.ninterp = 4;
        p.interp_out = target("interp");
        p.magmask_out = target("magmask");
        harmonicOutputs(p);
        p.lfe_on = 1;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 4.0f;
        p.lfe_octave = 2.0f;
        p.lfe_out = target("lfe");
        p.lfe_est_out = target("lfe_est");
        p.lfe_cert_out = target("lfe_cert");
        p.lfe_stiff_out = target("lfe_stiff");
        p.pg_on = 1;
        p.pg_win[0] = p.pg_win[1] = 7;
        p.pg_win[2] = 3;
        p.pg_est_out = target("pg_est");
        p.pg_stiff_out = target("pg_stiff");
        p.pg_dir_out = target("pg_dir");
        p.mf_on = 1;
        p.mf_win[0] = p.mf_win[1] = 16;
        p.mf_win[2] = 1;
        p.mf_aux_out = target("mf_aux");
        p.mf_stiff_out = target("mf_stiff");
        p.mf_atten_out = target("mf_atten");
        p.mf_cmu_out = target("mf_cmu");
        p.di_on = 1;
        p.di_win[0] = 5; // z: the volumes are 6 slices deep
        p.di_win[1] = p.di_win[2] = 7;
        p.di_order[0] = p.di_order[1] = p.di_order[2] = 4;
        p.di_aux_out = target("di_aux");
        p.di_stiff_out = target("di_stiff");
        p.di_atten_out = target("di_atten");
        p.di_cmu_out = target("di_cmu");
        if (!xyz) {
            p.mean_out = target("mean");
            snrWithOutputs(p);
        }
    }

    // The SNR step (single component) over 5 x 5 windows, every output of it wanted.
    void snrWithOutputs(inversion_params& p)
    {
        p.snr_on = 1;
        p.snr_bg_sd = 1.0f;
        p.snr_amp_scale = 1.0f;
        p.snr_threshold = 0.0f;
        p.snr_win[0] = p.snr_win[1] = 5;
        p.snr_win[2] = 1;
        p.snr_aux_out = target("snr_aux");
        p.snr_magout = target("snr_mag");
        p.snr_pdout = target("snr_pd");
        p.snr_maskout = target("snr_mask");
    }

    const qv::test::MemArray& out(const std::string& name)
    {
        return qv::test::outputOf(*host, name);
    }

    std::vector<float> plane(const std::string& name, int64_t k)
    {
        return qv::test::outputPlane(*host, name, k);
    }

    qv::test::MemoryHostScope host;
    std::map<std::string, output_target> targets;
};

// One pass of the driver for the dimension and the number of components.
inline void runDriver(inversion_params* p, bool d3, bool xyz)
{
    if (d3 && xyz)
        mu_pipeline_3d_xyz(p);
    else if (d3)
        mu_pipeline_3d(p);
    else if (xyz)
        mu_pipeline_2d_xyz(p);
    else
        mu_pipeline_2d(p);
}

} // namespace qv::test
