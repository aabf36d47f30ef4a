// LFE on single (offset) images with the complex flag: the estimator never reads a second
// half that single images do not have, and the offset steps and the single-component
// drivers refuse "complex" with lfe_noft before reading anything. Every image set lies in
// a heap buffer of exactly its size, so that the sanitizer build catches a read past it.

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/lfe.h"
#include "mrelib/lfe_steps.h"
#include "mrelib/pipeline_drivers.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using qv::test::PhantomGrid;

// Searched for as a fragment, both in the exception text and in the host's history log, so the
// message around it may change without breaking the test.
constexpr const char* kRefusal = "\"complex\" needs the harmonic real/imaginary pair";

class LfeOffsetImages : public ::testing::Test {
protected:
    ~LfeOffsetImages() override
    {
        // These two calls come first so that nothing they release is counted below. The members
        // are destroyed after this body, so the memory host is still in place while the counts are
        // checked.
        qv::test::endOfRunCleanUp();
        qv::progress_reset();
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }

    // n offset images of an oblique plane wave in a heap block of exactly n * len floats.
    static std::unique_ptr<float[]> offsets(const PhantomGrid& g, int n)
    {
        // The wavelength is 9 pixels along x, which is why the tests below take 1 / (9 *
        // g.pixel(0)) as the true frequency. Change both together.
        const auto series
            = qv::test::offsetSeries(qv::test::planeWave(g, 9 * g.pixel(0), 1, 0.45, 0, 0.3), n);
        // A plain array instead of the vector itself: a vector may own more capacity than its
        // size, and a read just past the last image could then land in owned memory.
        std::unique_ptr<float[]> images(new float[series.size()]);
        std::copy(series.begin(), series.end(), images.get());
        return images;
    }

    // Sets lfe_noft and lfe_complex together, the combination that is refused; a test that wants a
    // run clears lfe_complex afterwards. Each call adds four outputs to targets, so loops clear
    // targets before calling it.
    inversion_params record(const PhantomGrid& g, int n)
    {
        inversion_params p = qv::test::driverRecord(g, n);
        p.lfe_on = 1;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 4.0f;
        p.lfe_octave = 2.0f;
        p.lfe_noft = 1;
        p.lfe_complex = 1;
        p.lfe_out = targets.add("lfe");
        p.lfe_est_out = targets.add("est");
        p.lfe_stiff_out = targets.add("stiff");
        p.lfe_indiv = 1;
        p.lfe_aux_out = targets.add("aux");
        return p;
    }

    qv::test::MemoryHostScope host;
    qv::test::OutputTargets targets;
};

TEST_F(LfeOffsetImages, SingleImagesGiveTheSameEstimateWithOrWithoutTheComplexFlag)
{
    // Non-square pixels; one image, and three images estimated one by one and averaged.
    PhantomGrid g;
    g.nx = 48;
    g.ny = 40;
    g.fov[1] = 0.15f;
    const int64_t len = g.size();
    struct Case {
        int n, average;
    };
    for (const Case c : { Case { 1, 0 }, Case { 3, 0 }, Case { 3, 1 } }) {
        SCOPED_TRACE(testing::Message() << c.n << " images, average " << c.average);
        const auto images = offsets(g, c.n);
        // Planes in each result, and also the value lfe_2d must return: averaging folds three
        // images into one plane, otherwise each image keeps its own. Case { 3, 0 } thus gives 3 *
        // 48 * 40 = 5760 values.
        const int m = c.average ? 1 : c.n;
        std::vector<float> result[2][2];
        for (const int complexFlag : { 0, 1 }) {
            float* f = nullptr;
            float* k = nullptr;
            ASSERT_EQ(lfe_2d(images.get(), nullptr, nullptr, g.nx, g.ny, c.n, 0, c.average,
                          g.fov[0], g.fov[1], 6, 8.0f, complexFlag, 2.0f, nullptr, &f, &k, 0, 1),
                m);
            // The results are copied out before mem_free releases the two arrays that lfe_2d
            // handed back through f and k.
            result[complexFlag][0].assign(f, f + len * m);
            result[complexFlag][1].assign(k, k + len * m);
            mem_free(&f, 0);
            mem_free(&k, 0);
        }
        // Exact equality, without a tolerance: on single images the flag must not change even the
        // rounding.
        EXPECT_EQ(result[1][0], result[0][0]);
        EXPECT_EQ(result[1][1], result[0][1]);
        // A real estimate: the plane wave's frequency in the middle of the first image.
        const double truth = 1 / (9 * g.pixel(0));
        // Row 20, column 24, so index 20 * 48 + 24 = 984, far from the edges, where the estimate
        // is least disturbed.
        const size_t centre = size_t((g.ny / 2) * g.nx + g.nx / 2);
        EXPECT_NEAR(result[0][0][centre], truth, 0.1 * truth);
    }
}

TEST_F(LfeOffsetImages, ComplexIsRefusedOnOffsetImagesBeforeAnythingIsRead)
{
    struct Case {
        const char* name;
        bool d3, driver;
        int slices;
    };
    const Case cases[] = {
        { "2-D step", false, false, 0 },
        { "3-D step", true, false, 0 },
        { "3-D step, slices", true, false, 1 },
        { "2-D driver", false, true, 0 },
        { "3-D driver", true, true, 0 },
        { "3-D driver, slices", true, true, 1 },
    };
    const int n = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhantomGrid g = qv::test::driverGrid(c.d3);
        g.nx = 40;
        const auto images = offsets(g, n);
        // The host lives through all cases. Without clearing the history, the refusal logged by
        // one case would satisfy the check of the next.
        host->outputs.clear();
        host->history.clear();
        // The drivers fetch their images from the host's inputs, while the steps get the pointer
        // directly; both are filled so that one loop body serves all six cases.
        host->inputs["wave"].re.assign(images.get(), images.get() + g.size() * n);
        host->inputs["mag"].re.assign(size_t(g.size() * n), 100.0f);
        targets.clear();
        inversion_params p = record(g, n);
        p.lfe_2d_slices = c.slices;
        std::vector<unsigned char> mask(size_t(g.size()), 1);
        // Stays empty if nothing is thrown, so a missing refusal fails the two searches below
        // without a separate flag.
        std::string reason;
        try {
            if (c.driver && c.d3)
                mu_pipeline_3d(&p);
            else if (c.driver)
                mu_pipeline_2d(&p);
            else if (c.d3)
                lfe_offsets_3d(&p, images.get(), mask.data(), nullptr, n);
            else
                lfe_offsets_2d(&p, images.get(), mask.data(), nullptr, n);
        } catch (const qv::mre_run_error& e) {
            reason = e.what();
        }
        EXPECT_NE(reason.find(kRefusal), std::string::npos) << reason;
        EXPECT_NE(reason.find("lfe_noft"), std::string::npos) << reason;
        EXPECT_NE(host->historyLog().find(kRefusal), std::string::npos);
        // No output stored and no table entry left: the refusal leaves nothing behind to clean up.
        EXPECT_TRUE(host->outputs.empty());
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
}

TEST_F(LfeOffsetImages, OffsetImagesWithoutComplexStillRun)
{
    // The same pass without "complex" estimates the offset images.
    for (const bool d3 : { false, true }) {
        SCOPED_TRACE(d3 ? "3-D" : "2-D");
        PhantomGrid g = qv::test::driverGrid(d3);
        g.nx = 40;
        const int n = 2;
        const auto images = offsets(g, n);
        host->outputs.clear();
        host->inputs["wave"].re.assign(images.get(), images.get() + g.size() * n);
        host->inputs["mag"].re.assign(size_t(g.size() * n), 100.0f);
        targets.clear();
        inversion_params p = record(g, n);
        p.lfe_complex = 0;
        if (d3)
            mu_pipeline_3d(&p);
        else
            mu_pipeline_2d(&p);
        const auto f = qv::test::outputPlane(*host, "est", 0);
        const double truth = 1 / (9 * g.pixel(0));
        // With one slice nz / 2 is 0, so the same formula finds the centre of a 2-D image and of a
        // volume.
        const size_t centre = size_t(((g.nz / 2) * g.ny + g.ny / 2) * int64_t(g.nx) + g.nx / 2);
        ASSERT_EQ(f.size(), size_t(g.size()));
        EXPECT_NEAR(f[centre], truth, 0.15 * truth);
        // One stiffness and one certainty plane per image, so 4 planes for n = 2.
        EXPECT_EQ(qv::test::outputOf(*host, "aux").planes, 2 * n);
    }
}

} // namespace
