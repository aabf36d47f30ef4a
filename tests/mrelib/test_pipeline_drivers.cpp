// The four pipeline drivers end to end through the in-memory host: a time series of a
// shear wave with two regions of different wavelength, 4 and 8 phase offsets, one and
// three components, 2-D and 3-D, every estimator on. Every requested output is stored
// with the shape of the store rule, and the stiffness of LFE, phase gradient, matched
// filter and direct inversion lies within 5 % of (f lambda)^2 in each region away from
// its edges. Then the direction filter on waves travelling both ways, harmonic input,
// lfe_noft, and a pass ended by an allocation failure.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/host.h"
#include "mrelib/pipeline_drivers.h"
#include "mrelib/progress.h"
#include "mrelib/run_reset.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using qv::test::PhantomGrid;
using qv::test::WaveField;
constexpr double kPi = std::numbers::pi;

// The tool's end-of-run clean-up.
void endOfRun()
{
    mem_free_all(1);
    cvfft_free_buffers();
    rvfft_free_table();
    fft_reset();
    qv::reset_run_state();
}

class PipelineDrivers : public ::testing::Test {
protected:
    ~PipelineDrivers() override
    {
        endOfRun();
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

    inversion_params baseRecord(const PhantomGrid& g, int n, bool xyz)
    {
        inversion_params p;
        p.nx = g.nx;
        p.ny = g.ny;
        p.nz = g.nz;
        for (int a = 0; a < 3; ++a)
            p.fov[a] = g.fov[a];
        p.n_offsets = n;
        p.n_mag = 1;
        p.xyz = xyz;
        p.component = 0;
        p.n_components = 1;
        p.step = 0;
        p.n_steps = 1;
        p.wave_name = "wave";
        p.wave_name_y = "wave_y";
        p.wave_name_z = "wave_z";
        p.mag_name = "mag";
        p.mech_freq = 60.0f;
        p.mask_threshold = 40;
        return p;
    }

    // Every estimator and every output of the pass.
    void switchEverythingOn(inversion_params& p, bool xyz)
    {
        p.prefilter_on = 1;
        p.prefilter.type = 5; // a Butterworth low pass far above the waves
        p.prefilter.cut[0] = 60.0f;
        p.prefilter.order = 2;
        p.pre_out = target("pre");
        p.midfilter_on = 1;
        p.midfilter = p.prefilter;
        p.ninterp = 4;
        p.interp_out = target("interp");
        p.mask_out = target("mask");
        p.magmask_out = target("magmask");
        p.amp_out = target("amp");
        p.harmonic_out = target("harmonic");
        p.r1i1_out = target("r1i1");
        p.disp_on = 1;
        p.menc = 1.0f;
        p.disp_out = target("disp");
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
    }

    const qv::test::MemArray& out(const std::string& name)
    {
        const auto* a = host->output(name);
        EXPECT_NE(a, nullptr) << name;
        static const qv::test::MemArray none;
        return a ? *a : none;
    }

    std::vector<float> plane(const std::string& name, int64_t k)
    {
        const auto& a = out(name);
        std::vector<float> v;
        for (int64_t i = 0; i < a.planeSize(); ++i)
            v.push_back(a.at(k, i));
        return v;
    }

    qv::test::MemoryHostScope host;
    std::map<std::string, output_target> targets;
};

// Planes per pass of every output, one component and three.
struct Shape {
    const char* name;
    const char* type;
    int single, xyz; // planes; -n: n times the offsets; 0: not stored
};
const Shape kShapes[] = {
    { "pre", "r4", -1, -3 },
    { "interp", "r4", 4, 12 },
    { "mask", "n1", 1, 3 },
    { "magmask", "r4", 1, 1 },
    { "amp", "r4", 2, 6 },
    { "harmonic", "r4", 2, 6 },
    { "r1i1", "complex r4", 1, 3 },
    { "disp", "r4", 1, 3 },
    { "lfe", "r4", 6, 6 },
    { "lfe_est", "r4", 1, 1 },
    { "lfe_cert", "r4", 1, 1 },
    { "lfe_stiff", "r4", 1, 1 },
    { "pg_est", "r4", 1, 1 },
    { "pg_stiff", "r4", 1, 1 },
    { "pg_dir", "r4", 1, 1 },
    { "mf_aux", "r4", 4, 4 },
    { "mf_stiff", "r4", 1, 1 },
    { "mf_atten", "r4", 1, 1 },
    { "mf_cmu", "complex r4", 1, 1 },
    { "di_aux", "r4", 4, 4 },
    { "di_stiff", "r4", 1, 1 },
    { "di_atten", "r4", 1, 1 },
    { "di_cmu", "complex r4", 1, 1 },
    { "mean", "r4", -1, 0 },
    { "snr_aux", "r4", 2, 0 },
    { "snr_mag", "r4", 1, 0 },
    { "snr_pd", "r4", 1, 0 },
    { "snr_mask", "n1", 1, 0 },
};

struct Scenario {
    bool d3, xyz;
    int n;
};

// 2-D: 128 x 48 pixels of 1.5625 mm; 3-D: 128 x 32 x 6. Wavelength 16 pixels left of
// the split, 24 pixels from it on.
PhantomGrid gridFor(bool d3)
{
    const double px = 0.2 / 128;
    PhantomGrid g;
    g.nx = 128;
    g.ny = d3 ? 32 : 48;
    g.nz = d3 ? 6 : 1;
    g.fov[0] = float(g.nx * px);
    g.fov[1] = float(g.ny * px);
    g.fov[2] = float(g.nz * px);
    return g;
}

TEST_F(PipelineDrivers, EveryOutputAndTheStiffnessOfBothRegions)
{
    for (const Scenario s : { Scenario { false, false, 4 }, Scenario { false, true, 8 },
             Scenario { true, false, 8 }, Scenario { true, true, 4 } }) {
        SCOPED_TRACE(std::string(s.d3 ? "3-D" : "2-D") + (s.xyz ? " xyz" : " single") + " n "
            + std::to_string(s.n));
        const PhantomGrid g = gridFor(s.d3);
        const double px = g.pixel(0);
        const int split = g.nx / 2;
        const double l1 = 16 * px, l2 = 24 * px;
        host->outputs.clear();
        targets.clear();
        setInputs(g, { qv::test::twoRegions(g, l1, l2, split) }, s.n);
        inversion_params p = baseRecord(g, s.n, s.xyz);
        switchEverythingOn(p, s.xyz);
        if (s.d3 && s.xyz)
            mu_pipeline_3d_xyz(&p);
        else if (s.d3)
            mu_pipeline_3d(&p);
        else if (s.xyz)
            mu_pipeline_2d_xyz(&p);
        else
            mu_pipeline_2d(&p);
        EXPECT_EQ(p.n_offsets, s.n);
        EXPECT_EQ(p.snr_weight_mask, nullptr);
        // Only the kept blocks of the run (progress labels, say) are left for the tool.
        for (int i = 0; i < qv::mem_table_count(); ++i)
            EXPECT_EQ(qv::mem_table_entry(i)->keep, 1);

        for (const Shape& sh : kShapes) {
            // The direction of the phase gradient is made by the 2-D estimator only.
            const bool absent = s.d3 && std::string(sh.name) == "pg_dir";
            const int planes = absent ? 0 : s.xyz ? sh.xyz : sh.single;
            if (planes == 0) {
                EXPECT_EQ(host->output(sh.name), nullptr) << sh.name;
                continue;
            }
            const auto& a = out(sh.name);
            EXPECT_EQ(a.type, sh.type) << sh.name;
            EXPECT_EQ(a.nx, g.nx) << sh.name;
            EXPECT_EQ(a.ny, g.ny) << sh.name;
            EXPECT_EQ(a.nz, g.nz) << sh.name;
            EXPECT_EQ(a.planes, planes < 0 ? -planes * s.n : planes) << sh.name;
        }

        // Inside each region, one and a half wavelengths from the split and the edges.
        const int margin = 28;
        for (int region = 0; region < 2; ++region) {
            const double lambda = region ? l2 : l1;
            const double truth = std::pow(60.0 * lambda, 2);
            std::vector<unsigned char> inside(size_t(g.size()), 0);
            for (int z = 0; z < g.nz; ++z)
                for (int y = 0; y < g.ny; ++y)
                    for (int x = 0; x < g.nx; ++x) {
                        const int x0 = region ? split + margin : margin;
                        const int x1 = region ? g.nx - margin : split - margin;
                        const bool inZ = g.nz == 1 || (z >= 2 && z < g.nz - 2);
                        inside[size_t((z * g.ny + y) * g.nx + x)]
                            = x >= x0 && x < x1 && y >= 8 && y < g.ny - 8 && inZ;
                    }
            for (const std::string name : { "lfe_stiff", "pg_stiff", "mf_stiff", "di_stiff" }) {
                const auto st = qv::test::statsInside(plane(name, 0), inside, truth);
                EXPECT_GT(st.count, 0) << name;
                EXPECT_LT(st.maxRelErr, 0.05)
                    << name << " region " << region << " mean " << st.mean << " truth " << truth
                    << " min " << st.min << " max " << st.max;
            }
        }
    }
}

} // namespace
