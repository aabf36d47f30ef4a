// Graph-cut unwrapping in 2-D: smooth phases come back up to one whole number of cycles and
// agree with scikit-image; noisy planes change only by whole cycles within 24 cuts.

#include "arrayops/unwrap/graph_cut_2d.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qv::test::unwrap;

std::vector<float> runGraphCut(const Grid& g, const std::vector<float>& phase,
    int* iterations = nullptr, float* stepAfter = nullptr)
{
    UnwrapGraphCut gc;
    gc.Init(g.nx, g.ny, 1.0f);
    std::vector<float> out(g.size(), -99.0f);
    gc.Run(phase.data(), out.data());
    if (iterations)
        *iterations = gc.iterations;
    if (stepAfter)
        *stepAfter = gc.step;
    gc.Free();
    return out;
}

class GraphCutSmooth : public ::testing::TestWithParam<SmoothCase> { };

TEST_P(GraphCutSmooth, RecoversTruthAndAgreesWithPeer)
{
    const SmoothCase c = GetParam();
    const Grid g { c.size, c.size, 1 };
    const auto truth = smoothPhase(g, c.peak, c.seed);
    const auto wrapped = wrapToCycles(truth);
    int iterations = 0;
    const auto out = runGraphCut(g, wrapped, &iterations);
    EXPECT_LE(iterations, 24);
    int count = 0;
    const auto labels = regionLabels(g, std::vector<std::uint8_t>(g.size(), 1), count);
    EXPECT_EQ(truthAndPeerMismatch(g, out, truth, wrapped, labels, count), "");
}

// The cost of a cut grows faster than the pixel count (flow crosses the whole hill), so the
// hills use 128 x 128 planes to keep the sanitizer build quick.
INSTANTIATE_TEST_SUITE_P(Phases, GraphCutSmooth,
    ::testing::Values(SmoothCase { .name = "ramp256", .peak = 0.0, .seed = 1, .size = 256 },
        SmoothCase { .name = "hill40", .peak = 40.0, .seed = 2, .size = 128 },
        SmoothCase { .name = "valley40", .peak = -40.0, .seed = 3, .size = 128 }),
    CaseName());

TEST(GraphCut, PlaneWithoutWrapsStopsAfterOneCut)
{
    for (const auto& [nx, ny] : { std::pair { 40, 30 }, std::pair { 1, 1 }, std::pair { 7, 1 } }) {
        const Grid g { std::uint64_t(nx), std::uint64_t(ny), 1 };
        std::vector<double> gentle(g.size());
        for (std::size_t i = 0; i < gentle.size(); ++i)
            gentle[i] = 0.5 + 0.002 * double(i % nx) + 0.001 * double(i / nx);
        const auto phase = wrapToCycles(gentle);
        int iterations = 0;
        float step = 0.0f;
        EXPECT_EQ(runGraphCut(g, phase, &iterations, &step), phase) << nx << "x" << ny;
        EXPECT_EQ(iterations, 1);
        EXPECT_EQ(step, -1.0f); // negated once per iteration
    }
}

TEST(GraphCut, NoisyPlanesChangeOnlyByWholeCyclesWithinTheLimit)
{
    for (const unsigned seed : { 1u, 2u, 3u }) {
        const Grid g { 48, 40, 1 };
        const auto phase = noisyCycles(g, seed);
        int iterations = 0;
        const auto out = runGraphCut(g, phase, &iterations);
        EXPECT_GE(iterations, 1);
        EXPECT_LE(iterations, 24);
        std::string why;
        EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
    }
}

TEST(GraphCut, NonFiniteValuesStayAndTakeNoPart)
{
    const Grid g { 64, 48, 1 };
    const auto truth = smoothPhase(g, 15.0, 8);
    auto phase = wrapToCycles(truth);
    phase[5] = NAN;
    phase[100] = INFINITY;
    phase[200] = -INFINITY;
    phase[300] = 1e30f;
    const auto out = runGraphCut(g, phase);
    EXPECT_TRUE(std::isnan(out[5]));
    EXPECT_EQ(out[100], INFINITY);
    EXPECT_EQ(out[200], -INFINITY);
    std::string why;
    EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
}

TEST(GraphCut, RunBeforeInitIsRefused)
{
    UnwrapGraphCut gc;
    float v = 0.0f;
    EXPECT_THROW(gc.Run(&v, &v), std::logic_error);
}

} // namespace
