// The LFE steps against physics: a plane shear wave of known wavelength gives the
// stiffness rho (f lambda)^2 (m^2/s^2 = kPa at 1000 kg/m^3) within 5 % one wavelength from
// the edges, in 2-D and 3-D, for offset images, harmonic pairs and three components; the
// per-image outputs, the test bar, the SNR-mask rule and the certainty weighting.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/lfe_steps.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::test::PhantomGrid;
using qv::test::windowedMean;

class LfeSteps : public ::testing::Test {
protected:
    ~LfeSteps() override
    {
        // The FFT buffers and table go before the counts are read, so that they do not show up as
        // table entries left over by a test.
        cvfft_free_buffers();
        rvfft_free_table();
        qv::progress_reset();
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }

    // The step's record for a grid: 60 Hz, bands 4 .. 128 waves/m spaced by 2.
    inversion_params record(const PhantomGrid& g)
    {
        inversion_params p = qv::test::gridRecord(g);
        p.mech_freq = 60.0f;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 4.0f;
        p.lfe_octave = 2.0f;
        p.n_components = 1;
        p.n_steps = 1;
        // Every call adds these targets again, so a test that loops clears targets (and the host's
        // outputs) before it asks for a new record.
        p.lfe_out = targets.add("lfe");
        p.lfe_est_out = targets.add("est");
        p.lfe_cert_out = targets.add("cert");
        p.lfe_stiff_out = targets.add("stiff");
        return p;
    }

    const qv::test::MemArray& out(const std::string& name)
    {
        return qv::test::outputOf(*host, name);
    }

    std::vector<float> plane(const std::string& name, int64_t p)
    {
        return qv::test::outputPlane(*host, name, p);
    }

    qv::test::MemoryHostScope host;
    qv::test::OutputTargets targets;
};

using qv::test::kN;
using qv::test::kPixel;

// Judges the worst sample inside the region, not the mean, which is only printed. The count check
// keeps an empty region from passing with nothing compared.
void expectWithin(const std::vector<float>& v, const std::vector<unsigned char>& inside,
    double truth, double tolerance, const char* what)
{
    const auto s = qv::test::statsInside(v, inside, truth);
    EXPECT_GT(s.count, 0) << what;
    EXPECT_LT(s.maxRelErr, tolerance) << what << " mean " << s.mean << " truth " << truth;
}

TEST_F(LfeSteps, OffsetsAndHarmonicPairs2dGiveTheStiffness)
{
    PhantomGrid g;
    const double lambda = 20 * kPixel;
    // The wavelength is about 0.0313 m, so 60 * lambda is about 1.875 m/s and its square 3.52. The
    // wave number, about 32 waves/m, lies well within the bands 4 .. 128.
    const double stiffness = std::pow(60.0 * lambda, 2); // 3.52 m^2/s^2 (kPa)
    // The margin of 20 samples is one wavelength; it has to follow lambda, because the estimate is
    // only held to the tolerances that far from the edges.
    const auto inside = qv::test::interiorMask(g, 20);
    const auto w = qv::test::planeWave(g, lambda, 1, 0.4, 0, 0.3);
    const std::vector<unsigned char> mask(size_t(g.size()), 1);
    for (int complexFlag : { 0, 1 }) {
        SCOPED_TRACE(complexFlag);
        host->outputs.clear();
        targets.clear();
        inversion_params p = record(g);
        p.lfe_complex = complexFlag;
        p.lfe_indiv = 1;
        p.lfe_aux_out = targets.add("aux");
        p.lfe_imu_out = targets.add("imu");
        p.lfe_icert_out = targets.add("icert");
        const auto pair = w.pair();
        // The same two planes serve both modes: as one real/imaginary pair with the flag, as two
        // separate offset images without it.
        const int count = complexFlag ? 1 : 2;
        lfe_offsets_2d(&p, pair.data(), mask.data(), nullptr, count);
        expectWithin(plane("est", 0), inside, 1 / lambda, 0.03, "frequency");
        // Stiffness goes with 1 / frequency^2, so 5 % here allows only about 2.5 % in frequency.
        // This is the tighter of the two limits.
        expectWithin(plane("stiff", 0), inside, stiffness, 0.05, "stiffness");
        expectWithin(plane("lfe", 2), inside, stiffness, 0.05, "summary stiffness");
        const auto cert = qv::test::statsInside(plane("cert", 0), inside);
        // Certainty is stored times 1000, so the bounds mean 0.8 to 1.
        EXPECT_GT(cert.min, 800.0);
        EXPECT_LE(cert.max, 1000.0);
        EXPECT_EQ(out("lfe").planes, 6);
        // Per image: 2 count planes of stiffness then certainty x 1000.
        ASSERT_EQ(out("aux").planes, 2 * count);
        // For count = 2, aux holds stiffness in planes 0 and 1 and certainty in planes 2 and 3.
        // The imu and icert outputs must repeat these two halves exactly.
        for (int i = 0; i < count; ++i) {
            expectWithin(plane("aux", i), inside, stiffness, 0.05, "per-image stiffness");
            EXPECT_GT(qv::test::statsInside(plane("aux", count + i), inside).min, 800.0);
            EXPECT_EQ(plane("imu", i), plane("aux", i));
            EXPECT_EQ(plane("icert", i), plane("aux", count + i));
        }
    }
}

TEST_F(LfeSteps, TestBarMaskAndSnrRule)
{
    PhantomGrid g { 64, 32, 1, { 0.1f, 0.05f, 1.0f } };
    const auto w = qv::test::planeWave(g, 0.02, 1, 0, 0);
    std::vector<unsigned char> mask(size_t(g.size()), 1);
    mask[size_t(g.size() - 1)] = 0;
    std::vector<unsigned char> snr(size_t(g.size()), 1);
    // Row 20 lies below the ten rows of the test bar, so this sample carries an ordinary estimate
    // that only the SNR mask can clear.
    snr[size_t(20 * g.nx + 5)] = 0;
    for (int wsum : { 0, 1 }) {
        host->outputs.clear();
        targets.clear();
        inversion_params p = record(g);
        p.test_bar = 1;
        p.snr_mask = 1;
        p.wsum = wsum;
        p.n_steps = 2; // more than one pass: with wsum the SNR mask waits for the average
        lfe_offsets_2d(&p, w.re.data(), mask.data(), snr.data(), 1);
        const auto est = plane("est", 0);
        // Row 9 is the last row of the bar. Blocks are 16 columns wide: columns 0-15 hold 1, and
        // columns 48-63 hold 4.
        for (int x = 0; x < g.nx; ++x)
            EXPECT_EQ(est[size_t(9 * g.nx + x)], float(x / 16 + 1)) << x;
        const auto stiff = plane("stiff", 0);
        // Row 1, column 17 falls in the second block, where the wave number is 2, which gives 900.
        EXPECT_FLOAT_EQ(stiff[size_t(g.nx + 17)], 60.0f * 60.0f / 4.0f); // 60^2 / 2^2
        EXPECT_EQ(stiff[size_t(g.size() - 1)], 0.0f); // outside the mask: 0, no division
        // Without wsum the SNR mask clears the sample at once; with wsum it must still be non-zero
        // after this pass.
        EXPECT_EQ(stiff[size_t(20 * g.nx + 5)] == 0.0f, wsum == 0);
    }
    // An image of fewer than 10 rows gets the bar in the rows it has.
    std::vector<float> small(40 * 3, -1.0f);
    lfe_test_bar(small.data(), 40, 3);
    // The last of 40 columns is in block 39 / 16 + 1 = 3: the block width stays 16 samples and is
    // not a quarter of the row.
    EXPECT_EQ(small[2 * 40 + 39], 3.0f);
    std::vector<float> v = { 0.0f, 2.0f, 1e-11f };
    // Converts in place: (3 / 2)^2 = 2.25. Wave numbers of 0 and 1e-11 both give 0, so a nearly
    // empty estimate does not turn into a huge stiffness.
    wavenumber_to_stiffness(v.data(), 3, 3.0f);
    EXPECT_EQ(v, (std::vector<float> { 0.0f, 2.25f, 0.0f }));
}

TEST_F(LfeSteps, VolumesAndComponentsGiveTheStiffness)
{
    PhantomGrid g { 48, 48, 40, { float(48 * kPixel), float(48 * kPixel), float(40 * kPixel) } };
    const double lambda = 12 * kPixel;
    const double stiffness = std::pow(60.0 * lambda, 2);
    const auto inside = qv::test::interiorMask(g, 12);
    const auto w = qv::test::planeWave(g, lambda, 1, 0.3, 0.5, 0.8);
    const auto pair = w.pair();
    const std::vector<unsigned char> mask(size_t(g.size()), 1);
    struct Mode {
        int slices, complexFlag;
        const char* name;
    };
    // The slice modes see the in-plane part of the wave number only: a wave along x.
    const auto wx = qv::test::planeWave(g, lambda, 1, 0, 0, 0.8);
    // With the oblique wave, a slice would see only sqrt(1.09 / 1.34), about 0.90, of the wave
    // number, and the stiffness would come out some 23 % too high, far outside the 5 % limit.
    const auto pairX = wx.pair();
    for (const Mode m :
        { Mode { 0, 0, "3-D" }, Mode { 1, 0, "slices" }, Mode { 1, 1, "complex slices" } }) {
        SCOPED_TRACE(m.name);
        host->outputs.clear();
        targets.clear();
        inversion_params p = record(g);
        p.lfe_2d_slices = m.slices;
        p.lfe_complex = m.complexFlag;
        lfe_offsets_3d(
            &p, m.slices ? pairX.data() : pair.data(), mask.data(), nullptr, m.complexFlag ? 1 : 2);
        expectWithin(plane("est", 0), inside, 1 / lambda, 0.03, "frequency");
        expectWithin(plane("stiff", 0), inside, stiffness, 0.05, "stiffness");
    }
    // Three components with different amplitudes, weighted by squared amplitude.
    std::vector<float> six;
    // One volume of squared amplitude per component, in the order of the pairs in six: 1, 0.25 and
    // 4. All components carry the same wave, so the expected stiffness does not depend on the
    // weights.
    std::vector<float> amp2;
    for (double a : { 1.0, 0.5, 2.0 }) {
        for (float v : pair)
            six.push_back(float(a * v));
        amp2.insert(amp2.end(), size_t(g.size()), float(a * a));
    }
    for (int slices : { 0, 1 }) {
        SCOPED_TRACE(slices);
        host->outputs.clear();
        targets.clear();
        inversion_params p = record(g);
        p.lfe_2d_slices = slices;
        p.lfe_complex = 1;
        // Built with the same three amplitudes as six, so that amp2 fits both sets.
        std::vector<float> sixX;
        for (double a : { 1.0, 0.5, 2.0 })
            for (float v : pairX)
                sixX.push_back(float(a * v));
        lfe_xyz_3d(&p, slices ? sixX.data() : six.data(), amp2.data(), mask.data(), nullptr);
        expectWithin(plane("stiff", 0), inside, stiffness, 0.05, "stiffness");
        EXPECT_EQ(host->status, "");
    }
}

TEST_F(LfeSteps, ComponentsIn2d)
{
    PhantomGrid g;
    const double lambda = 20 * kPixel;
    const auto inside = qv::test::interiorMask(g, 20);
    std::vector<float> six;
    for (const auto& d : { std::vector<double> { 1, 0 }, std::vector<double> { 0, 1 },
             std::vector<double> { 1, 1 } }) {
        // Three directions, x, y and the diagonal, with one common wavelength: each component
        // alone already gives the expected stiffness, and so must their combination. The first
        // direction number doubles as the phase.
        const auto pr = qv::test::planeWave(g, lambda, d[0], d[1], 0, d[0]).pair();
        six.insert(six.end(), pr.begin(), pr.end());
    }
    const std::vector<unsigned char> mask(size_t(g.size()), 1);
    for (int complexFlag : { 0, 1 }) {
        host->outputs.clear();
        targets.clear();
        inversion_params p = record(g);
        p.lfe_complex = complexFlag;
        p.lfe_cert = 1;
        // Turns on certainty weighting over 5 x 5 samples. The true stiffness is uniform, so
        // averaging must not move it out of tolerance.
        p.lfe_cert_win[0] = p.lfe_cert_win[1] = 5;
        lfe_xyz_2d(&p, six.data(), nullptr, mask.data(), nullptr);
        expectWithin(plane("stiff", 0), inside, std::pow(60.0 * lambda, 2), 0.05, "stiffness");
    }
}

TEST_F(LfeSteps, CertaintyWeightedMeanFollowsItsDefinition)
{
    const int nx = 7, ny = 6, nz = 5;
    const int n = nx * ny * nz;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> v(n), c(n);
    std::vector<unsigned char> m(n);
    for (int i = 0; i < n; ++i) {
        v[size_t(i)] = u(gen) * 10;
        // About a fifth of the certainties are exactly 0, so that windows with partly or wholly
        // missing weight occur; about 30 % of the samples lie outside the mask.
        c[size_t(i)] = u(gen) < 0.2f ? 0.0f : u(gen);
        m[size_t(i)] = u(gen) < 0.3f ? 0 : 1;
    }
    // The middle size is even on purpose of coverage: such a window cannot be centred on its
    // sample, so the routine and windowedMean must agree on which side gets the extra one.
    const int win[3] = { 3, 4, 3 };
    for (int mode : { 0, 1, 2 }) {
        std::vector<float> out(n, -1.0f);
        certainty_weighted_mean(
            v.data(), c.data(), m.data(), out.data(), nx, ny, nz, win[0], win[1], win[2], mode);
        const auto want = windowedMean(v, c, m, nx, ny, nz, win, mode);
        for (int p = 0; p < n; ++p)
            ASSERT_NEAR(out[size_t(p)], want[size_t(p)], 1e-5 * (1 + std::abs(want[size_t(p)])))
                << mode << " at " << p;
    }
    // A window holding only certainty 0 gives 0.
    std::vector<float> zero(n, 0.0f), out(n, -1.0f);
    certainty_weighted_mean(v.data(), zero.data(), nullptr, out.data(), nx, ny, nz, 3, 3, 3, 0);
    // The output was filled with -1, so 0 shows that the routine wrote the sample and did not skip
    // it.
    EXPECT_EQ(out[10], 0.0f);
}

TEST_F(LfeSteps, CertaintyMaskModesAtTheMaskEdge)
{
    // An elliptic mask on non-square samples and a window 5 x 3 (x 3): near its edge the
    // three mask modes give three different weighted means when the certainty outside the
    // mask is not 0 (mode 0 counts the samples outside, mode 2 does not, mode 1 counts them
    // but clears the outside), and the steps, whose certainty is 0 outside, still spread
    // the stiffness over the edge in mode 0 only.
    const int win[3] = { 5, 3, 3 };
    auto weightingRecord = [&](const PhantomGrid& g, int mode) {
        inversion_params p = record(g);
        std::copy(win, win + 3, p.lfe_cert_win);
        p.lfe_cert_mask = mode;
        return p;
    };
    auto ellipse = [](const PhantomGrid& g) {
        std::vector<unsigned char> m(size_t(g.size()));
        size_t i = 0;
        for (int z = 0; z < g.nz; ++z)
            for (int y = 0; y < g.ny; ++y)
                for (int x = 0; x < g.nx; ++x, ++i) {
                    // For nx = 20 the centre is 9 and the half width 7.6, so the middle row is set
                    // from column 2 to 16. Samples outside the mask remain on both sides for the
                    // windows to reach.
                    const double ex = (x - 0.45 * g.nx) / (0.38 * g.nx);
                    const double ey = (y - 0.5 * g.ny) / (0.35 * g.ny);
                    // A single slice must give 0 here: the formula would yield -0.5 / 0.4 = -1.25,
                    // whose square exceeds 1, and the mask would be empty.
                    const double ez = g.nz > 1 ? (z - 0.5 * g.nz) / (0.4 * g.nz) : 0.0;
                    m[i] = ex * ex + ey * ey + ez * ez < 1 ? 1 : 0;
                }
        return m;
    };
    auto expectMean = [&](const std::vector<float>& got, const std::vector<float>& v,
                          const std::vector<float>& c, const std::vector<unsigned char>& m,
                          const PhantomGrid& g, int mode, const char* what,
                          std::vector<std::vector<double>>* byMode = nullptr) {
        const auto want = windowedMean(v, c, m, g.nx, g.ny, g.nz, win, mode);
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5 * (1 + std::abs(want[i])))
                << what << " mode " << mode << " at " << i;
        // Collects the reference means, not the results under test. Comparing them later proves
        // that the input really tells the modes apart.
        if (byMode)
            byMode->push_back(want);
    };

    // The weighting routines of both dimensions on their own.
    for (const PhantomGrid g : { PhantomGrid { 20, 14, 1, { 0.02f, 0.021f, 1.0f } },
             PhantomGrid { 14, 12, 9, { 0.014f, 0.018f, 0.0135f } } }) {
        SCOPED_TRACE(g.nz);
        const auto m = ellipse(g);
        std::vector<float> v(size_t(g.size())), c(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            const int x = int(i) % g.nx, y = int(i) / g.nx % g.ny, z = int(i) / (g.nx * g.ny);
            // A sloping value makes the mean depend on which samples a window counts; a constant
            // would give the same mean inside the mask in every mode.
            v[i] = float(2.0 + 0.3 * x - 0.2 * y + 0.1 * z * x);
            // Runs from 0.2 to 0.9 and is never 0, also outside the mask, so the samples there
            // have weight and modes 0 and 2 can differ.
            c[i] = float(0.2 + 0.7 * ((x * 7 + y * 3 + z * 5) % 11) / 10.0);
        }
        std::vector<std::vector<double>> byMode;
        for (int mode : { 0, 1, 2 }) {
            inversion_params p = weightingRecord(g, mode);
            // The weighting overwrites its input, so it works on a copy and v stays as input for
            // the reference.
            std::vector<float> out = v;
            if (g.nz > 1)
                lfe_certainty_weighting_3d(out.data(), c.data(), m.data(), &p);
            else
                lfe_certainty_weighting_2d(out.data(), c.data(), m.data(), &p);
            expectMean(out, v, c, m, g, mode, "weighting", &byMode);
        }
        EXPECT_NE(byMode[0], byMode[1]);
        EXPECT_NE(byMode[1], byMode[2]);
    }

    // Through the steps: the unweighted stiffness and certainty of a pass, weighted by its
    // mode, are what the weighted pass stores (the per-image results too in 2-D).
    struct Step {
        PhantomGrid g;
        bool d3;
    };
    for (const Step st : { Step { { 48, 40, 1, { 0.06f, 0.056f, 1.0f } }, false },
             Step { { 32, 28, 16, { 0.04f, 0.042f, 0.024f } }, true } }) {
        const PhantomGrid& g = st.g;
        SCOPED_TRACE(st.d3 ? "3-D" : "2-D");
        const auto m = ellipse(g);
        const auto pair = qv::test::planeWave(g, 0.012, 1, 0.4, st.d3 ? 0.3 : 0.0, 0.3).pair();
        // Runs one step and returns its planes in a fixed order: stiffness, certainty and, in 2-D
        // only, two per-image stiffness planes followed by their two certainty planes. The indices
        // 2 + k and 4 + k below rely on this order.
        auto pass = [&](int cert, int mode) {
            host->outputs.clear();
            targets.clear();
            inversion_params p = weightingRecord(g, mode);
            p.lfe_cert = cert;
            if (!st.d3) {
                p.lfe_indiv = 1;
                p.lfe_aux_out = targets.add("aux");
                lfe_offsets_2d(&p, pair.data(), m.data(), nullptr, 2);
            } else {
                lfe_offsets_3d(&p, pair.data(), m.data(), nullptr, 2);
            }
            std::vector<std::vector<float>> planes { plane("stiff", 0), plane("cert", 0) };
            for (int k = 0; k < (st.d3 ? 0 : 4); ++k)
                planes.push_back(plane("aux", k));
            return planes;
        };
        // Weighting is off here, so this pass supplies the unweighted input for the reference in
        // all three modes.
        const auto raw = pass(0, 0);
        std::vector<std::vector<double>> byMode;
        for (int mode : { 0, 1, 2 }) {
            const auto weighted = pass(1, mode);
            // The stored certainty is scaled by 1000, which does not matter: a constant factor
            // cancels in a weighted mean.
            expectMean(weighted[0], raw[0], raw[1], m, g, mode, "stiffness", &byMode);
            for (int k = 0; k < (st.d3 ? 0 : 2); ++k)
                expectMean(weighted[size_t(2 + k)], raw[size_t(2 + k)], raw[size_t(4 + k)], m, g,
                    mode, "per-image stiffness");
        }
        // Modes 1 and 2 are not compared: with certainty 0 outside the mask, the samples there add
        // nothing to a mean, whether they are counted or not.
        EXPECT_NE(byMode[0], byMode[1]);
    }
}

} // namespace
