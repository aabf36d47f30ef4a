// The four pipeline drivers end to end through the in-memory host: a time series of a
// shear wave with two regions of different wavelength, 4 and 8 phase offsets, one and
// three components, 2-D and 3-D, every estimator on. Every requested output is stored
// with the shape of the store rule, and the stiffness of LFE, phase gradient, matched
// filter and direct inversion lies within 5 % of (f lambda)^2 in each region away from
// its edges. Then the direction filter on waves travelling both ways, harmonic input, a
// pass ended by an allocation failure, and the per-component blocks of the three-component
// passes against single-component passes (the LFE passes: test_pipeline_lfe.cpp).

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/pipeline_drivers.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"
#include "tests/mrelib/pipeline_fixture.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using qv::test::kPi;
using qv::test::PhantomGrid;
using qv::test::PipelineDrivers;
using qv::test::runDriver;
using qv::test::WaveField;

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
    return qv::test::driverGrid(d3);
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

// A harmonic e^{i s k x} of amplitude a over the whole grid (s = +1 or -1): the harmonic U
// of u(t) = Re(U exp(i omega t)), so the wave travels along -s x.
WaveField alongX(const PhantomGrid& g, double wavelength, int sense, double a)
{
    WaveField w;
    const int64_t N = g.size();
    w.re.resize(size_t(N));
    w.im.resize(size_t(N));
    for (int64_t i = 0; i < N; ++i) {
        const double x = double(i % g.nx) * g.pixel(0);
        const double ph = sense * 2 * kPi * x / wavelength;
        w.re[size_t(i)] = float(a * std::cos(ph));
        w.im[size_t(i)] = float(a * std::sin(ph));
    }
    return w;
}

TEST_F(PipelineDrivers, DirectionFilterKeepsOneSenseOfTravel)
{
    struct Case {
        bool d3, xyz;
        int n, all, travel; // the wave kept: +1 the one travelling along +x
    };
    for (const Case c : { Case { false, false, 4, 1, 1 }, Case { false, true, 8, 0, -1 },
             Case { true, false, 8, 1, -1 }, Case { true, true, 4, 0, 1 } }) {
        SCOPED_TRACE(std::string(c.d3 ? "3-D" : "2-D") + (c.xyz ? " xyz" : " single")
            + (c.all ? " offsets" : " harmonic"));
        PhantomGrid g = gridFor(c.d3);
        g.ny = 16;
        g.fov[1] = float(16 * g.pixel(0));
        const double lambda = 16 * g.pixel(0); // 8 whole waves along x
        host->outputs.clear();
        targets.clear();
        setInputs(g, { alongX(g, lambda, 1, 1.0), alongX(g, lambda, -1, 0.6) }, c.n);
        inversion_params p = baseRecord(g, c.n, c.xyz);
        p.dirf_on = 1;
        p.dirf_all = c.all;
        p.dirf_out = target("dirf");
        p.dirf_angle = c.travel > 0 ? 0.0f : 180.0f;
        p.direction[0] = float(c.travel);
        p.dirf_axes[0] = p.dirf_axes[1] = p.dirf_axes[2] = 1;
        p.dirf_cut[0] = 2.0f; // a gain of exactly 1 at 8 cycles per field of view
        p.dirf_cut[1] = 32.0f;
        p.dirf_order = 4;
        p.dirf_ntheta = 1.0f;
        p.harmonic_out = target("harmonic");
        runDriver(&p, c.d3, c.xyz);
        // A harmonic whose phase falls along +x travels along +x.
        const WaveField kept = alongX(g, lambda, -c.travel, c.travel > 0 ? 0.6 : 1.0);
        const auto& h = out("harmonic");
        const double scale[3] = { 1.0, 0.6, 0.8 };
        const int components = c.xyz ? 3 : 1;
        ASSERT_EQ(h.planes, 2 * components);
        for (int comp = 0; comp < components; ++comp)
            for (int64_t i = 0; i < g.size(); ++i) {
                ASSERT_NEAR(h.at(2 * comp, i), scale[comp] * kept.re[size_t(i)], 2e-3) << i;
                ASSERT_NEAR(h.at(2 * comp + 1, i), scale[comp] * kept.im[size_t(i)], 2e-3) << i;
            }
        EXPECT_EQ(out("dirf").planes, c.n * components);
    }
}

TEST_F(PipelineDrivers, HarmonicInputFillsOnlyTheHarmonic)
{
    // One offset image is enough room for no harmonic: the buffer still holds images 1 and
    // 2, and every image the reader leaves out is 0.
    for (const bool xyz : { false, true }) {
        for (const int n : { 1, 4 }) {
            SCOPED_TRACE(std::to_string(n) + (xyz ? " xyz" : " single"));
            const PhantomGrid g = gridFor(false);
            const WaveField w = qv::test::twoRegions(g, 16 * g.pixel(0), 24 * g.pixel(0), 64);
            host->outputs.clear();
            targets.clear();
            for (const char* name : { "wave", "wave_y", "wave_z" })
                host->inputs[name] = qv::test::MemInput { w.re, w.im };
            host->inputs["mag"].re.assign(size_t(g.size() * n), 100.0f);
            inversion_params p = baseRecord(g, n, xyz);
            p.harmonic_input = 1;
            p.wave_complex = 1;
            p.prefilter_on = 1; // type -1: no filter, only the output of the images
            p.pre_out = target("pre");
            if (!xyz)
                p.mean_out = target("mean");
            p.harmonic_out = target("harmonic");
            runDriver(&p, false, xyz);
            const auto& pre = out("pre");
            ASSERT_EQ(pre.planes, n * (xyz ? 3 : 1));
            for (int64_t i = 0; i < g.size(); ++i)
                ASSERT_EQ(pre.at(0, i), 0.0f);
            if (!xyz) {
                const auto& mean = out("mean");
                for (int64_t i = 0; i < g.size(); ++i)
                    ASSERT_EQ(mean.at(0, i), 0.0f);
            }
            const auto& h = out("harmonic");
            for (int64_t i = 0; i < g.size(); ++i) {
                ASSERT_EQ(h.at(0, i), w.re[size_t(i)]);
                ASSERT_EQ(h.at(1, i), w.im[size_t(i)]);
            }
        }
    }
}

TEST_F(PipelineDrivers, AllocationFailureEndsThePassAndLeavesNothingBehind)
{
    const PhantomGrid g2 = gridFor(false);
    PhantomGrid g3 = gridFor(true);
    g3.nx = 48;
    g3.fov[0] = float(48 * g3.pixel(0));
    for (const bool d3 : { false, true }) {
        for (const bool xyz : { false, true }) {
            const PhantomGrid& g = d3 ? g3 : g2;
            setInputs(g, { qv::test::planeWave(g, 16 * g.pixel(0), 1, 0, 0) }, 4);
            for (const int64_t failAt : { 1, 5, 20, 60, 200 }) {
                SCOPED_TRACE(std::to_string(failAt) + (d3 ? " 3-D" : " 2-D") + (xyz ? " xyz" : ""));
                host->outputs.clear();
                targets.clear();
                inversion_params p = baseRecord(g, 4, xyz);
                switchEverythingOn(p, xyz);
                qv::mem_fail_after(failAt);
                bool failed = false;
                try {
                    runDriver(&p, d3, xyz);
                } catch (const qv::mre_out_of_memory&) {
                    failed = true;
                }
                qv::mem_fail_after(0);
                EXPECT_TRUE(failed || failAt > 1);
                // Only the tool's kept blocks survive the error exit; its end-of-run
                // clean-up and reset take the rest.
                for (int i = 0; i < qv::mem_table_count(); ++i)
                    EXPECT_EQ(qv::mem_table_entry(i)->keep, 1);
                qv::test::endOfRunCleanUp();
                ResetInversionParams(&p);
                EXPECT_EQ(qv::mem_table_count(), 0);
                EXPECT_EQ(qv::sequence_count(), 0);
                if (!failed)
                    break; // the pass needs fewer allocations than this
            }
        }
    }
}

// One motion component of the three-component runs: a wave of whole cycles across the
// field (so that the banks of LFE see a single frequency), amplitude `amplitude` except in
// a box where it falls below the amplitude threshold, which the component's own mask
// leaves out.
struct Component {
    int cycles[3];
    double amplitude;
    int box[4]; // x0, x1, y0, y1 (all z)

    double k(const PhantomGrid& g, int a) const
    {
        return a < 2 || g.nz > 1 ? cycles[a] / double(g.fov[a]) : 0.0;
    }
    bool inBox(int x, int y) const
    {
        return x >= box[0] && x < box[1] && y >= box[2] && y < box[3];
    }
    // Distance in samples (the larger of the two axes) from the box.
    int distance(int x, int y) const
    {
        const int dx = x < box[0] ? box[0] - x : x >= box[1] ? x - box[1] + 1 : 0;
        const int dy = y < box[2] ? box[2] - y : y >= box[3] ? y - box[3] + 1 : 0;
        return std::max(dx, dy);
    }
    WaveField field(const PhantomGrid& g) const
    {
        WaveField w;
        w.re.resize(size_t(g.size()));
        w.im.resize(size_t(g.size()));
        size_t i = 0;
        for (int z = 0; z < g.nz; ++z)
            for (int y = 0; y < g.ny; ++y)
                for (int x = 0; x < g.nx; ++x, ++i) {
                    const double ph = 2 * kPi
                        * (k(g, 0) * x * g.pixel(0) + k(g, 1) * y * g.pixel(1)
                            + k(g, 2) * z * g.pixel(2));
                    const double a = inBox(x, y) ? 1.0 : amplitude;
                    w.re[i] = float(a * std::cos(ph + 0.3));
                    w.im[i] = float(a * std::sin(ph + 0.3));
                }
        return w;
    }
};

TEST_F(PipelineDrivers, ThreeComponentsKeepTheirOwnContents)
{
    // Components of different wavelengths, directions and amplitudes, each with a hole of
    // its own in its amplitude mask, on non-square pixels: every stored block holds its own
    // component, the pass goes on with the z component's mask, the phase gradient and LFE
    // average the squared frequencies weighted by squared amplitude (by amplitude after
    // amplitude division), the matched filter averages the inverse moduli weighted by the
    // energy of the pairs it is given.
    struct Case {
        bool d3;
        int n, h, division;
    };
    const Component comps2[3] = {
        { { 7, 3, 0 }, 30.0, { 4, 12, 4, 12 } },
        { { -2, 4, 0 }, 8.0, { 42, 50, 30, 38 } },
        { { 5, -2, 0 }, 16.0, { 24, 32, 4, 12 } },
    };
    const Component comps3[3] = {
        { { 4, 1, 1 }, 30.0, { 2, 8, 2, 8 } },
        { { -1, 2, 1 }, 8.0, { 24, 30, 16, 22 } },
        { { 3, -1, -1 }, 16.0, { 14, 20, 2, 8 } },
    };
    for (const Case c :
        { Case { false, 4, 1, 0 }, Case { false, 8, 2, 1 }, Case { true, 8, 3, 0 } }) {
        SCOPED_TRACE(testing::Message() << (c.d3 ? "3-D" : "2-D") << " n " << c.n << " harmonic "
                                        << c.h << " division " << c.division);
        const PhantomGrid g = c.d3 ? PhantomGrid { 32, 24, 8, { 0.04f, 0.048f, 0.02f } }
                                   : PhantomGrid { 56, 44, 1, { 0.07f, 0.088f, 1.0f } };
        const Component* comps = c.d3 ? comps3 : comps2;
        std::vector<WaveField> fields;
        for (int i = 0; i < 3; ++i)
            fields.push_back(comps[i].field(g));
        host->outputs.clear();
        targets.clear();
        setComponentInputs(g, fields, c.n, c.h);
        inversion_params p = baseRecord(g, c.n, true);
        p.harmonic_number = c.h;
        p.amplitude_threshold = 3;
        p.ampweight[0] = c.division;
        p.mask_out = target("mask");
        p.magmask_out = target("magmask");
        p.amp_out = target("amp");
        p.harmonic_out = target("harmonic");
        p.lfe_on = 1;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 8.0f;
        p.lfe_octave = 2.0f;
        p.lfe_est_out = target("lfe_est");
        p.pg_on = 1;
        p.pg_win[0] = p.pg_win[1] = 5;
        p.pg_win[2] = 3;
        p.pg_est_out = target("pg_est");
        p.mf_on = 1;
        p.mf_win[0] = 9; // y
        p.mf_win[1] = 7; // x
        p.mf_win[2] = 1;
        p.mf_stiff_out = target("mf_stiff");
        runDriver(&p, c.d3, true);

        const auto& mask = out("mask");
        const auto& amp = out("amp");
        const auto& harmonic = out("harmonic");
        ASSERT_EQ(mask.planes, 3);
        ASSERT_EQ(amp.planes, 6);
        ASSERT_EQ(harmonic.planes, 6);
        const auto magmask = plane("magmask", 0);
        const auto pg = plane("pg_est", 0);
        const auto lfe = plane("lfe_est", 0);
        const auto mf = plane("mf_stiff", 0);
        const double omega = 2 * kPi * 60.0;
        const double d[3] = { g.pixel(0), g.pixel(1), g.pixel(2) };
        int64_t checkedLfe = 0;
        size_t i = 0;
        for (int z = 0; z < g.nz; ++z)
            for (int y = 0; y < g.ny; ++y)
                for (int x = 0; x < g.nx; ++x, ++i) {
                    // Each component's block: its own mask, amplitude and harmonic.
                    double sw = 0, swf = 0, mw = 0, mwk = 0;
                    int far = 1 << 20;
                    for (int k = 0; k < 3; ++k) {
                        const Component& cp = comps[k];
                        const bool own = !cp.inBox(x, y);
                        const double a = own ? cp.amplitude : 1.0;
                        ASSERT_EQ(mask.bytes[size_t(mask.planeSize() * k) + i], own ? 1 : 0)
                            << k << " at " << x << "," << y << "," << z;
                        ASSERT_NEAR(amp.at(2 * k, int64_t(i)), own ? a : 0.0, 1e-3 * a)
                            << k << " at " << x << "," << y << "," << z;
                        const double unit = c.division ? 1.0 : a;
                        const WaveField& w = fields[size_t(k)];
                        ASSERT_NEAR(harmonic.at(2 * k, int64_t(i)), unit / a * w.re[i], 2e-3 * unit)
                            << k << " at " << x << "," << y << "," << z;
                        ASSERT_NEAR(
                            harmonic.at(2 * k + 1, int64_t(i)), unit / a * w.im[i], 2e-3 * unit)
                            << k << " at " << x << "," << y << "," << z;
                        double f2 = 0, k2 = 0;
                        for (int ax = 0; ax < 3; ++ax) {
                            const double kk = 2 * kPi * cp.k(g, ax);
                            f2 += cp.k(g, ax) * cp.k(g, ax);
                            if (ax < 2)
                                k2 += (2 - 2 * std::cos(kk * d[ax])) / (d[ax] * d[ax]);
                        }
                        const double wt = own ? (c.division ? a : a * a) : 0.0;
                        sw += wt;
                        swf += wt * f2;
                        const double e = unit * unit; // energy of the pair the filter sees
                        mw += e;
                        mwk += e * k2;
                        far = std::min(far, cp.distance(x, y));
                    }
                    // The mask of the pass is the z component's.
                    const bool zOwn = !comps[2].inBox(x, y);
                    ASSERT_EQ(magmask[i], zOwn ? 100.0f : 0.0f) << x << "," << y << "," << z;
                    // Phase gradient: exact for linear phases wherever its window lies
                    // inside the field (3-D: the outer window layers are 0).
                    const bool pgInside = !c.d3
                        || (x >= 2 && x < g.nx - 2 && y >= 2 && y < g.ny - 2 && z >= 1
                            && z < g.nz - 1);
                    const double pgTruth = std::sqrt(swf / sw);
                    if (pgInside) {
                        ASSERT_NEAR(pg[i], pgTruth, 2e-3 * pgTruth) << x << "," << y << "," << z;
                    }
                    // LFE: away from every hole, which disturbs the single frequency (more
                    // so in the small volume).
                    if (far >= 8) {
                        ++checkedLfe;
                        EXPECT_NEAR(lfe[i], pgTruth, (c.d3 ? 0.05 : 0.03) * pgTruth)
                            << x << "," << y << "," << z;
                    }
                    // Matched filter: where its padded window meets no hole and no border.
                    const bool mfInside
                        = far >= 6 && x >= 4 && x < g.nx - 4 && y >= 5 && y < g.ny - 5;
                    if (mfInside) {
                        const double m = omega * omega * mw / mwk;
                        ASSERT_NEAR(mf[i], m, 2e-3 * m) << x << "," << y << "," << z;
                    }
                }
        EXPECT_GT(checkedLfe, 0);
    }
}

// Values (bytes of a mask) of one plane of a stored output.
int64_t valuesPerPlane(const qv::test::MemArray& a)
{
    return a.type == "complex r4" ? 2 * a.planeSize() : a.planeSize();
}

TEST_F(PipelineDrivers, EveryPerComponentBlockHoldsItsOwnComponent)
{
    // Each intermediate output of a three-component pass (cleaned offset images, local DC
    // means and residues, directionally filtered images of either path, interpolated
    // images, displacement, amplitude mask, amplitude and phase, harmonic) holds one block
    // per component. Block i must equal, value by value, what a single-component pass
    // stores for component i alone. The components differ in wavelength, direction,
    // amplitude and the hole of their amplitude mask.
    struct Case {
        const char* name;
        bool d3;
        int dirf, zdir, all, meanx2;
    };
    const Component comps2[3] = {
        { { 7, 3, 0 }, 30.0, { 4, 12, 4, 12 } },
        { { 2, 4, 0 }, 8.0, { 42, 50, 30, 38 } },
        { { 5, -2, 0 }, 16.0, { 24, 32, 4, 12 } },
    };
    const Component comps3[3] = {
        { { 4, 1, -1 }, 30.0, { 2, 8, 2, 8 } },
        { { 1, 2, -2 }, 8.0, { 24, 30, 16, 22 } },
        { { 3, -1, -1 }, 16.0, { 14, 20, 2, 8 } },
    };
    const char* names[3] = { "wave", "wave_y", "wave_z" };
    for (const Case c : { Case { "2-D offsets", false, 1, 0, 1, 0 },
             Case { "2-D harmonic", false, 1, 0, 0, 1 }, Case { "3-D offsets", true, 1, 0, 1, 0 },
             Case { "3-D harmonic", true, 1, 0, 0, 1 }, Case { "3-D z offsets", true, 0, 1, 1, 0 },
             Case { "3-D z harmonic", true, 0, 1, 0, 1 } }) {
        SCOPED_TRACE(c.name);
        const PhantomGrid g = c.d3 ? PhantomGrid { 32, 24, 8, { 0.04f, 0.048f, 0.02f } }
                                   : PhantomGrid { 56, 44, 1, { 0.07f, 0.088f, 1.0f } };
        const Component* comps = c.d3 ? comps3 : comps2;
        const int n = c.d3 ? 8 : 4;
        std::vector<WaveField> fields;
        for (int i = 0; i < 3; ++i)
            fields.push_back(comps[i].field(g));
        setComponentInputs(g, fields, n, 1);
        auto pass = [&](bool xyz, int component) {
            host->outputs.clear();
            targets.clear();
            inversion_params p = baseRecord(g, n, xyz);
            p.wave_name = names[component];
            p.amplitude_threshold = 3;
            prefilterWithOutput(p);
            p.meanx2_flag = c.meanx2; // stores its result to pre_out as well
            p.ldc_flag = 1;
            p.ldc_win[0] = 9;
            p.ldc_win[1] = 5;
            p.ldc_out = target("ldc");
            p.ldcr_out = target("ldcr");
            p.dirf_on = c.dirf;
            p.dirf_all = c.all;
            p.direction[0] = 1.0f;
            p.direction[2] = 1.0f;
            p.dirf_axes[0] = p.dirf_axes[1] = p.dirf_axes[2] = 1;
            p.dirf_cut[0] = 1.0f;
            p.dirf_cut[1] = 40.0f;
            p.dirf_order = 4;
            p.dirf_ntheta = 0.5f; // the band pass only: every component keeps its wave
            p.dirf_out = target("dirf");
            p.zdir_on = c.zdir;
            p.zdir_cut[0] = 0.5f;
            p.zdir_cut[1] = 4.0f;
            p.zdir_order = 4;
            p.zdir_out = target("zdir");
            p.ninterp = 3;
            p.interp_out = target("interp");
            harmonicOutputs(p);
            runDriver(&p, c.d3, xyz);
            return host->outputs;
        };
        const auto three = pass(true, 0);
        std::vector<std::map<std::string, qv::test::MemArray>> single;
        for (int i = 0; i < 3; ++i)
            single.push_back(pass(false, i));
        ASSERT_EQ(three.size(), single[0].size());
        for (const auto& [name, one] : single[0]) {
            SCOPED_TRACE(name);
            ASSERT_EQ(three.count(name), 1u);
            const auto& a = three.at(name);
            ASSERT_EQ(a.planes, 3 * one.planes);
            const int64_t block = valuesPerPlane(one) * one.planes;
            bool componentsDiffer = false;
            for (int i = 0; i < 3; ++i) {
                const auto& s = single[size_t(i)].at(name);
                for (int64_t v = 0; v < block; ++v) {
                    const size_t at = size_t(i * block + v);
                    if (a.type == "n1") {
                        ASSERT_EQ(a.bytes[at], s.bytes[size_t(v)])
                            << "component " << i << " value " << v;
                        componentsDiffer |= i > 0 && a.bytes[at] != a.bytes[size_t(v)];
                        continue;
                    }
                    const float want = s.values[size_t(v)];
                    ASSERT_NEAR(a.values[at], want, 1e-5f * (1 + std::abs(want)))
                        << "component " << i << " value " << v;
                    componentsDiffer
                        |= i > 0 && std::abs(a.values[at] - a.values[size_t(v)]) > 1e-3f;
                }
            }
            // The fixture shows a block put in the wrong place.
            EXPECT_TRUE(componentsDiffer);
        }
    }
}

TEST_F(PipelineDrivers, RegionLimitConnectsSliceBySliceOnlyWithMask2d)
{
    // A column through every slice (8 x 8 per slice, 256 voxels) and, in slice 2 only, a
    // wider patch (9 x 12 = 108 voxels). Keeping one region: in 3-D the column wins
    // everywhere; slice by slice the patch wins its slice.
    PhantomGrid g { 24, 20, 4, { 0.03f, 0.04f, 0.01f } };
    const int64_t N = g.size();
    std::vector<float> magnitude(size_t(N), 0.0f);
    std::vector<unsigned char> column(size_t(N), 0), patch(size_t(N), 0);
    size_t i = 0;
    for (int z = 0; z < g.nz; ++z)
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x < g.nx; ++x, ++i) {
                column[i] = x >= 2 && x < 10 && y >= 2 && y < 10;
                patch[i] = z == 2 && x >= 13 && x < 22 && y >= 6 && y < 18;
                magnitude[i] = column[i] || patch[i] ? 100.0f : 0.0f;
            }
    for (const bool xyz : { false, true })
        for (const int perSlice : { 0, 1 }) {
            SCOPED_TRACE(testing::Message() << (xyz ? "xyz" : "single") << " mask_2d " << perSlice);
            host->outputs.clear();
            targets.clear();
            setInputs(g,
                { WaveField {
                    std::vector<float>(size_t(N), 0.0f), std::vector<float>(size_t(N), 0.0f) } },
                4);
            auto& mag = host->inputs["mag"].re;
            for (int t = 0; t < 4; ++t)
                std::copy(magnitude.begin(), magnitude.end(), mag.begin() + t * N);
            inversion_params p = baseRecord(g, 4, xyz);
            p.mask_nregions = 1;
            p.mask_nvoids = -1;
            p.mask_2d = perSlice;
            p.magmask_out = target("magmask");
            runDriver(&p, true, xyz);
            const auto m = plane("magmask", 0);
            for (int64_t v = 0; v < N; ++v) {
                const int z = int(v / (g.nx * g.ny));
                const bool kept = perSlice ? (z == 2 ? patch[size_t(v)] : column[size_t(v)])
                                           : column[size_t(v)];
                ASSERT_EQ(m[size_t(v)], kept ? 100.0f : 0.0f) << v;
            }
        }
}

// A harmonic e^{i s 2 pi c z / nz} (c cycles over the slices) times a.
WaveField alongZ(const PhantomGrid& g, int cycles, int sense, double a)
{
    WaveField w;
    const int64_t N = g.size(), plane = int64_t(g.nx) * g.ny;
    w.re.resize(size_t(N));
    w.im.resize(size_t(N));
    for (int64_t i = 0; i < N; ++i) {
        const double ph = sense * 2 * kPi * cycles * double(i / plane) / g.nz;
        w.re[size_t(i)] = float(a * std::cos(ph));
        w.im[size_t(i)] = float(a * std::sin(ph));
    }
    return w;
}

TEST_F(PipelineDrivers, ZOnlyFilterAndItsCombinationWithTheDirectionFilter)
{
    PhantomGrid g = gridFor(true);
    g.nx = 16;
    g.ny = 8;
    g.fov[0] = float(16 * g.pixel(0));
    g.fov[1] = float(8 * g.pixel(0));
    const int n = 8;
    setInputs(g, { alongZ(g, 2, 1, 1.0), alongZ(g, 2, -1, 0.5) }, n);
    auto run = [&](bool xyz, int dirf, int zdir, bool outputs) {
        host->outputs.clear();
        targets.clear();
        inversion_params p = baseRecord(g, n, xyz);
        p.dirf_on = dirf;
        p.direction[2] = 1.0f;
        p.dirf_axes[0] = p.dirf_axes[1] = p.dirf_axes[2] = 1;
        p.dirf_cut[0] = 1.0f;
        p.dirf_cut[1] = 400.0f;
        p.dirf_order = 4;
        p.dirf_ntheta = 1.0f;
        p.zdir_on = zdir;
        p.zdir_cut[0] = 1.0f; // along z in cycles per slab: a gain of 1 at 2 cycles
        p.zdir_cut[1] = 4.0f;
        p.zdir_order = 4;
        if (outputs)
            p.zdir_out = target("zdir");
        p.harmonic_out = target("harmonic");
        runDriver(&p, true, xyz);
        std::vector<float> h = plane("harmonic", 0);
        const auto im = plane("harmonic", 1);
        h.insert(h.end(), im.begin(), im.end());
        return h;
    };
    // The Z-only filter keeps the wave whose harmonic phase falls along z (it travels along
    // +z), from the offset images (stored) or, without an output, on its own path as well.
    const WaveField falling = alongZ(g, 2, -1, 0.5);
    for (const bool xyz : { false, true }) {
        for (const bool outputs : { true, false }) {
            SCOPED_TRACE(std::to_string(xyz) + std::to_string(outputs));
            const auto h = run(xyz, 0, 1, outputs);
            for (int64_t i = 0; i < g.size(); ++i) {
                ASSERT_NEAR(h[size_t(i)], falling.re[size_t(i)], 1e-3);
                ASSERT_NEAR(h[size_t(g.size() + i)], falling.im[size_t(i)], 1e-3);
            }
            if (outputs) {
                EXPECT_EQ(out("zdir").planes, n * (xyz ? 3 : 1));
            }
        }
    }
    // With both filters on and no output the direction filter runs on the harmonic, which
    // the phase offset filtering must have made first: the same as the direction filter
    // alone, which along (0, 0, 1) keeps the same wave as the Z-only filter, the one
    // travelling along +z.
    const auto both = run(false, 1, 1, false);
    const auto alone = run(false, 1, 0, false);
    for (int64_t i = 0; i < g.size(); ++i) {
        ASSERT_NEAR(both[size_t(i)], alone[size_t(i)], 1e-5);
        ASSERT_NEAR(alone[size_t(i)], falling.re[size_t(i)], 1e-3);
        ASSERT_NEAR(alone[size_t(g.size() + i)], falling.im[size_t(i)], 1e-3);
    }
}

} // namespace
