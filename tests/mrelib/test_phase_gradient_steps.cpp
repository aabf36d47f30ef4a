// The phase-gradient steps against physics: a plane shear wave of known wavelength gives
// the stiffness rho (f lambda)^2 within 5 % in 2-D and 3-D, for one component and for
// three amplitude-weighted components, with the outputs in their planes.

#include "mrelib/alloc.h"
#include "mrelib/phase_gradient.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qv::test::PhantomGrid;

using qv::test::kPixel;

// Runs one phase-gradient inversion per record against an in-memory host, then reads the planes
// back by output name. A test calls record(), passes the result to a pg_inversion function, then
// calls expectStiffness().
class PgSteps : public ::testing::Test {
protected:
    // Runs after the test body but before host and targets are destroyed, so the host is still
    // there for the reset and both counts. The reset comes first, and a sequence or memory table
    // entry left by a test fails it here.
    ~PgSteps() override
    {
        qv::progress_reset();
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }

    // Clears earlier outputs first, so a later check cannot pass on planes from a previous run.
    // Read everything needed from one inversion before calling this again.
    inversion_params record(const PhantomGrid& g)
    {
        host->outputs.clear();
        targets.clear();
        inversion_params p = qv::test::gridRecord(g);
        p.mech_freq = 60.0f;
        p.pg_win[0] = p.pg_win[1] = 7;
        p.pg_win[2] = 5;
        p.n_components = p.n_steps = 1;
        p.lfe_out = targets.add("lfe");
        p.pg_est_out = targets.add("est");
        p.pg_stiff_out = targets.add("stiff");
        p.pg_dir_out = targets.add("dir");
        return p;
    }

    std::vector<float> plane(const std::string& name, int64_t k)
    {
        return qv::test::outputPlane(*host, name, k);
    }

    // Frequency is compared with 1/lambda and stiffness with (60 lambda)^2, so the 60 must match
    // mech_freq in record(). Stiffness goes with the inverse square of frequency, which makes its
    // 5 % the tighter bound: a frequency 3 % low would put stiffness about 6 % high.
    void expectStiffness(const std::vector<unsigned char>& inside, double lambda)
    {
        const auto f = qv::test::statsInside(plane("est", 0), inside, 1 / lambda);
        EXPECT_LT(f.maxRelErr, 0.03) << f.mean;
        const double truth = std::pow(60.0 * lambda, 2);
        for (const auto& v : { plane("stiff", 0), plane("lfe", 4) }) {
            const auto s = qv::test::statsInside(v, inside, truth);
            EXPECT_LT(s.maxRelErr, 0.05) << s.mean << " vs " << truth;
        }
        // Exact equality over the whole plane, not just the interior: lfe plane 3 must repeat the
        // estimate.
        EXPECT_EQ(plane("lfe", 3), plane("est", 0));
    }

    qv::test::MemoryHostScope host;
    qv::test::OutputTargets targets;
};

TEST_F(PgSteps, OneAndThreeComponents2d)
{
    PhantomGrid g;
    const double lambda = 20 * kPixel;
    const auto inside = qv::test::interiorMask(g, 20);
    const auto w = qv::test::planeWave(g, lambda, 1, -0.7, 0, 0.1);
    const std::vector<unsigned char> mask(size_t(g.size()), 1);
    inversion_params p = record(g);
    pg_inversion_2d(&p, w.phase().data(), mask.data(), nullptr);
    expectStiffness(inside, lambda);
    const auto dir = qv::test::statsInside(plane("dir", 0), inside);
    const double want = std::atan2(0.7, 1.0) * 180 / M_PI; // y negated
    // Bounding min and max holds every interior pixel near 35 degrees, where a mean could hide
    // outliers.
    EXPECT_NEAR(dir.min, want, 0.5);
    EXPECT_NEAR(dir.max, want, 0.5);

    // Three components of the same wave with different amplitudes and directions.
    std::vector<float> six;
    std::vector<float> amp2;
    // Each triple is x direction, y direction and amplitude; the amplitude also serves as
    // planeWave's last argument. Squared weights are 1, 0.09 and 4.
    for (const auto& c : { std::vector<double> { 1, 0, 1 }, std::vector<double> { 0, 1, 0.3 },
             std::vector<double> { 1, 1, 2 } }) {
        const auto pr = qv::test::planeWave(g, lambda, c[0], c[1], 0, c[2]).pair();
        for (float v : pr)
            six.push_back(float(c[2] * v));
        amp2.insert(amp2.end(), size_t(g.size()), float(c[2] * c[2]));
    }
    // The null pass runs without weights and must agree, since all components share one
    // wavelength. The cast lets the list deduce a single pointer type.
    for (float* a : { amp2.data(), static_cast<float*>(nullptr) }) {
        inversion_params q = record(g);
        pg_inversion_2d_xyz(&q, six.data(), a, mask.data(), nullptr);
        expectStiffness(inside, lambda);
        EXPECT_EQ(host->status, "");
    }
}

TEST_F(PgSteps, Volumes)
{
    PhantomGrid g { 48, 40, 32, { float(48 * kPixel), float(40 * kPixel), float(32 * kPixel) } };
    const double lambda = 16 * kPixel;
    const auto inside = qv::test::interiorMask(g, 16);
    const std::vector<unsigned char> mask(size_t(g.size()), 1);
    // 3-D processing sees the whole wave number; slice by slice only the in-plane part.
    const auto oblique = qv::test::planeWave(g, lambda, 1, 0.4, 0.6, 0.5);
    // With the oblique wave, slices would see only sqrt(1.16/1.52) = 0.87 of the wave number, and
    // stiffness would read about 31 % high.
    const auto inPlane = qv::test::planeWave(g, lambda, 1, 0.4, 0, 0.5);
    for (int slices : { 0, 1 }) {
        SCOPED_TRACE(slices);
        const auto& w = slices ? inPlane : oblique;
        inversion_params p = record(g);
        p.pg_2d = slices;
        pg_inversion_3d(&p, w.phase().data(), mask.data(), nullptr);
        expectStiffness(inside, lambda);
        // The direction target is registered in both passes, yet output is expected only slice by
        // slice.
        EXPECT_EQ(host->output("dir") != nullptr, slices == 1);
        std::vector<float> six;
        for (int c = 0; c < 3; ++c) {
            const auto pr = w.pair();
            six.insert(six.end(), pr.begin(), pr.end());
        }
        inversion_params q = record(g);
        q.pg_2d = slices;
        pg_inversion_3d_xyz(&q, six.data(), nullptr, mask.data(), nullptr);
        expectStiffness(inside, lambda);
    }
}

} // namespace
