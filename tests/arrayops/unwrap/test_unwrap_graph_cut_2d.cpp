// Graph-cut unwrapping in 2-D: smooth phases come back up to one whole number of cycles and
// agree with scikit-image; the result is that of plain minimum cuts from the wrapped values,
// made until none lowers the energy; noisy planes change only by whole cycles; the guard on
// the cuts says when it stops a run. (Steep ramps, planes among them, are in the volume
// tests.)

#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/grid_graph_2d.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"
#include "tests/arrayops/unwrap/plain_cuts.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace qv::test::unwrap;

std::vector<float> runGraphCut(const Grid& g, const std::vector<float>& phase,
    int* iterations = nullptr, float* stepAfter = nullptr, int limit = 0)
{
    UnwrapGraphCut gc;
    gc.Init(g.nx, g.ny, 1.0f);
    if (limit > 0)
        gc.limit = limit;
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
    EXPECT_GE(iterations, 1);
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

TEST(GraphCut, NoisyPlanesChangeOnlyByWholeCycles)
{
    for (const unsigned seed : { 1u, 2u, 3u }) {
        const Grid g { 48, 40, 1 };
        const auto phase = noisyCycles(g, seed);
        int iterations = 0;
        const auto out = runGraphCut(g, phase, &iterations);
        EXPECT_GE(iterations, 1);
        EXPECT_LT(iterations, 24 + 2 * (48 + 40 + 1)); // settled before the guard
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

// The minimum cut of a plane's plain graph by a fresh grid graph.
std::vector<int> gridGraphCut2d(const Grid& g, const PlainGraph& plain)
{
    const std::size_t n = g.size();
    GridGraph2d graph(std::int64_t(g.nx), std::int64_t(g.ny));
    const float* clique = plain.clique.data();
    graph.SetCapacities(
        plain.source.data(), plain.sink.data(), clique, clique + n, clique + 2 * n, clique + 3 * n);
    graph.MaxFlow();
    std::vector<int> side(n);
    for (std::uint64_t y = 0, p = 0; y < g.ny; ++y)
        for (std::uint64_t x = 0; x < g.nx; ++x, ++p)
            side[p] = graph.Segment(std::int64_t(x), std::int64_t(y));
    return side;
}

TEST(GraphCut, ResultIsThatOfPlainCutsFromTheWrappedValuesUntilNoneLowersTheEnergy)
{
    // The same whole cycles at every pixel, the whole plane placed as those cuts place it
    // (to the rounding of a sum: they add a cycle at a time); the ramp spans about 37
    // cycles, far more than 24 cuts from the wrapped values. Random values, where following
    // the most reliable pairs makes things worse, are cut from the wrapped values, with the
    // very same cuts and sums.
    struct Case {
        const char* name;
        Grid grid;
        std::vector<float> phase;
    };
    const Grid ramp { 80, 23, 1 }, hill { 50, 38, 1 }, noisy { 41, 29, 1 };
    auto withNan = noisyCycles(noisy, 4);
    withNan[45] = NAN;
    const Case cases[] = {
        { "steep ramp", ramp, wrapToCycles(rampPhase(ramp, 0.44, -0.07, 0.0, 0.0, 1)) },
        { "hill", hill, wrapToCycles(smoothPhase(hill, 30.0, 6)) },
        { "random, one NaN", noisy, withNan },
    };
    for (const Case& c : cases) {
        int plainCuts = 0;
        const auto got = runGraphCut(c.grid, c.phase);
        const auto want = plainCutsUntilSettled(
            c.grid, c.phase, 4,
            [&c](const PlainGraph& plain) { return gridGraphCut2d(c.grid, plain); }, &plainCuts);
        for (std::size_t i = 0; i < c.phase.size(); ++i) {
            if (!std::isfinite(c.phase[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << c.name << " " << i;
                continue;
            }
            const double cycles = std::round(double(got[i]) - double(c.phase[i]));
            ASSERT_EQ(cycles, std::round(double(want[i]) - double(c.phase[i])))
                << c.name << " pixel " << i;
            ASSERT_NEAR(got[i], want[i], 2e-6) << c.name << " pixel " << i;
        }
        if (std::string(c.name) == "random, one NaN") {
            EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
        }
        if (std::string(c.name) == "steep ramp") {
            EXPECT_GT(plainCuts, 30);
        }
    }
}

TEST(GraphCut, GuardStopsTheRunAndSaysSoOnTheStatusLineAndInTheHistory)
{
    const Grid g { 48, 40, 1 };
    const auto phase = noisyCycles(g, 2);
    qv::test::RecordingHostScope host;
    int iterations = 0;
    runGraphCut(g, phase, &iterations);
    ASSERT_GE(iterations, 3);
    EXPECT_TRUE(host->status.empty());
    EXPECT_TRUE(host->history.empty());
    float step = 0.0f;
    const auto out = runGraphCut(g, phase, &iterations, &step, 2);
    EXPECT_EQ(iterations, 2);
    EXPECT_EQ(step, 1.0f);
    const std::string text
        = "graph cut stopped at its limit of 2 cuts: the phase may still hold wraps";
    EXPECT_EQ(host->status, std::vector<std::string> { text });
    EXPECT_EQ(host->history, std::vector<std::string> { text + "\r\n" });
    std::string why;
    EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
}

} // namespace
