// The LFE passes of the pipeline drivers: LFE on the offset images (lfe_noft) leaves out
// every step that needs the harmonic; the certainty weighting follows its mask mode at an
// elliptic mask edge; the volume LFE counts the harmonic images of each mode.

#include "mrelib/alloc.h"
#include "tests/mrelib/phantoms.h"
#include "tests/mrelib/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qv::test::PhantomGrid;
using qv::test::PipelineDrivers;
using qv::test::runDriver;

TEST_F(PipelineDrivers, LfeOnOffsetImagesLeavesOutTheHarmonicSteps)
{
    for (const bool d3 : { false, true }) {
        SCOPED_TRACE(d3);
        const PhantomGrid g = qv::test::driverGrid(d3);
        const double lambda = 20 * g.pixel(0);
        host->outputs.clear();
        host->history.clear();
        targets.clear();
        setInputs(g, { qv::test::planeWave(g, lambda, 1, 0, 0) }, 4);
        inversion_params p = baseRecord(g, 4, false);
        switchEverythingOn(p, false);
        p.lfe_noft = 1;
        runDriver(&p, d3, false);
        for (int i = 0; i < qv::mem_table_count(); ++i)
            EXPECT_EQ(qv::mem_table_entry(i)->keep, 1);
        // LFE of the four offset images; nothing that needs the harmonic.
        const auto inside = qv::test::interiorMask(g, d3 ? 2 : 24);
        std::vector<unsigned char> central = inside;
        for (int64_t i = 0; i < g.size(); ++i) {
            const int64_t x = i % g.nx, y = (i / g.nx) % g.ny;
            if (x < 24 || x >= g.nx - 24 || y < 8 || y >= g.ny - 8)
                central[size_t(i)] = 0;
        }
        const auto st
            = qv::test::statsInside(plane("lfe_stiff", 0), central, std::pow(60.0 * lambda, 2));
        EXPECT_LT(st.maxRelErr, 0.05) << st.mean;
        for (const char* name :
            { "harmonic", "r1i1", "amp", "interp", "pg_stiff", "mf_stiff", "di_stiff", "snr_mag" })
            EXPECT_EQ(host->output(name), nullptr) << name;
        EXPECT_NE(host->historyLog().find("LFE on the offset images"), std::string::npos);
    }
}

TEST_F(PipelineDrivers, LfeCertaintyWeightingFollowsItsMaskModeAtAnEllipticMaskEdge)
{
    // The 2-D driver with the magnitude bright inside an off-centre ellipse only, on
    // non-square pixels, an oblique wave and a 5 x 3 weighting window: the working mask is
    // the ellipse. The truth is the weighted mean as its definition walks it, over the
    // stiffness and certainty the same pass stores unweighted: the estimate is the same in
    // both passes, only the weighting differs. Its certainty is 0 outside the mask, so
    // modes 1 and 2 agree and keep 0 outside, while mode 0 spreads the stiffness over the
    // edge: a pass that lost the mode would store stiffness outside the ellipse.
    PhantomGrid g;
    g.nx = 60;
    g.ny = 44;
    g.nz = 1;
    g.fov[0] = 0.09f; // 1.5 mm
    g.fov[1] = 0.0726f; // 1.65 mm
    const int n = 4;
    std::vector<unsigned char> ellipse(size_t(g.size()));
    for (int y = 0; y < g.ny; ++y)
        for (int x = 0; x < g.nx; ++x) {
            const double ex = (x - 0.45 * g.nx) / (0.36 * g.nx);
            const double ey = (y - 0.55 * g.ny) / (0.3 * g.ny);
            ellipse[size_t(y * g.nx + x)] = ex * ex + ey * ey < 1 ? 1 : 0;
        }
    const int win[3] = { 5, 3, 1 };
    auto pass = [&](int cert, int mode) {
        host->outputs.clear();
        targets.clear();
        setInputs(g, { qv::test::planeWave(g, 11 * g.pixel(0), 1, 0.35, 0) }, n);
        auto& mag = host->inputs["mag"].re;
        for (size_t i = 0; i < mag.size(); ++i)
            mag[i] = ellipse[i % ellipse.size()] ? 100.0f : 5.0f;
        inversion_params p = baseRecord(g, n, false);
        p.lfe_on = 1;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 4.0f;
        p.lfe_octave = 2.0f;
        p.lfe_cert = cert;
        std::copy(win, win + 3, p.lfe_cert_win);
        p.lfe_cert_mask = mode;
        p.lfe_cert_out = target("lfe_cert");
        p.lfe_stiff_out = target("lfe_stiff");
        mu_pipeline_2d(&p);
        return std::pair { plane("lfe_stiff", 0), plane("lfe_cert", 0) };
    };
    const auto [raw, certainty] = pass(0, 0);
    // The unweighted pass: the wave's stiffness well inside, nothing outside.
    const double truth = std::pow(60.0 * 11 * g.pixel(0), 2);
    std::vector<unsigned char> deepInside(ellipse.size(), 0);
    for (int y = 0; y < g.ny; ++y)
        for (int x = 0; x < g.nx; ++x) {
            const double ex = (x - 0.45 * g.nx) / (0.36 * g.nx);
            const double ey = (y - 0.55 * g.ny) / (0.3 * g.ny);
            deepInside[size_t(y * g.nx + x)] = ex * ex + ey * ey < 0.2 ? 1 : 0;
        }
    const auto st = qv::test::statsInside(raw, deepInside, truth);
    EXPECT_GT(st.count, 0);
    EXPECT_LT(st.maxRelErr, 0.1) << st.mean << " truth " << truth;
    for (size_t i = 0; i < ellipse.size(); ++i)
        if (!ellipse[i]) {
            ASSERT_EQ(raw[i], 0.0f) << i;
            ASSERT_EQ(certainty[i], 0.0f) << i;
        }

    // Samples outside the ellipse with a sample inside within the window.
    std::vector<size_t> ring;
    for (int y = 0; y < g.ny; ++y)
        for (int x = 0; x < g.nx; ++x) {
            bool near = false;
            for (int dy = -win[1] / 2; dy <= win[1] / 2; ++dy)
                for (int dx = -win[0] / 2; dx <= win[0] / 2; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    near = near
                        || (qx >= 0 && qx < g.nx && qy >= 0 && qy < g.ny
                            && ellipse[size_t(qy * g.nx + qx)]);
                }
            if (near && !ellipse[size_t(y * g.nx + x)])
                ring.push_back(size_t(y * g.nx + x));
        }
    ASSERT_GT(ring.size(), 40u);
    for (int mode : { 0, 1, 2 }) {
        SCOPED_TRACE(mode);
        const auto weighted = pass(1, mode).first;
        const auto want = qv::test::windowedMean(raw, certainty, ellipse, g.nx, g.ny, 1, win, mode);
        ASSERT_EQ(weighted.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(weighted[i], want[i], 1e-5 * (1 + std::abs(want[i]))) << i;
        int64_t spread = 0;
        for (size_t i : ring)
            spread += weighted[i] > 0.5 * truth ? 1 : 0;
        if (mode == 0)
            EXPECT_EQ(spread, int64_t(ring.size()));
        else
            EXPECT_EQ(spread, 0);
    }
}

TEST_F(PipelineDrivers, VolumeLfeCountsTheHarmonicImages)
{
    // One component in a volume of 1.25 x 2 x 2.5 mm voxels, a wave of whole cycles: the
    // harmonic pair is one complex image only for slice-by-slice LFE with the complex
    // flag; otherwise its two volumes are two images. Slices see the in-plane frequency,
    // the 3-D bank the whole one.
    PhantomGrid g { 32, 24, 8, { 0.04f, 0.048f, 0.02f } };
    const Component wave { { 4, 1, 1 }, 1.0, { 0, 0, 0, 0 } };
    double inPlane = 0, whole = 0;
    for (int a = 0; a < 3; ++a) {
        whole += wave.k(g, a) * wave.k(g, a);
        if (a < 2)
            inPlane += wave.k(g, a) * wave.k(g, a);
    }
    whole = std::sqrt(whole);
    inPlane = std::sqrt(inPlane);
    struct Case {
        int complexFlag, slices, count;
    };
    for (const Case c :
        { Case { 0, 0, 2 }, Case { 1, 0, 2 }, Case { 0, 1, 2 }, Case { 1, 1, 1 } }) {
        SCOPED_TRACE(testing::Message() << "complex " << c.complexFlag << " slices " << c.slices);
        host->outputs.clear();
        targets.clear();
        setComponentInputs(g, { wave.field(g) }, 4, 1);
        inversion_params p = baseRecord(g, 4, false);
        p.lfe_on = 1;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 8.0f;
        p.lfe_octave = 2.0f;
        p.lfe_complex = c.complexFlag;
        p.lfe_2d_slices = c.slices;
        p.lfe_indiv = 1;
        p.lfe_aux_out = target("lfe_aux");
        p.lfe_est_out = target("lfe_est");
        runDriver(&p, true, false);
        EXPECT_EQ(out("lfe_aux").planes, 2 * c.count);
        const double truth = c.slices ? inPlane : whole;
        const auto f = plane("lfe_est", 0);
        for (size_t v = 0; v < f.size(); v += 5)
            ASSERT_NEAR(f[v], truth, 0.03 * truth) << v;
    }
}

} // namespace
