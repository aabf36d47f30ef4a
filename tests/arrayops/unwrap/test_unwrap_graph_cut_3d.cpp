// Graph-cut unwrapping of volumes: smooth volumes come back up to one whole number of
// cycles and agree with scikit-image's 3-D unwrapping; noise changes values only by whole
// cycles; the progress line counts the iterations that can run.

#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/graph_cut_3d.h"
#include "arrayops/unwrap/grid_graph_3d.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace {

using namespace qv::test::unwrap;

std::vector<float> runGraphCut3d(const Grid& g, const std::vector<float>& phase,
    std::vector<std::string>* lines = nullptr, int* iterations = nullptr)
{
    UnwrapGraphCut3d gc;
    gc.Init(g.nx, g.ny, g.nz, 1.0f);
    if (lines)
        gc.SetProgress([lines](const std::string& line) { lines->push_back(line); });
    std::vector<float> out(g.size(), -99.0f);
    gc.Run(phase.data(), out.data());
    if (iterations)
        *iterations = gc.iterations;
    gc.Free();
    return out;
}

TEST(GraphCut3d, SmoothVolumeRecoversTruthAndAgreesWithPeer)
{
    const Grid g { 64, 64, 16 };
    const auto truth = smoothPhase(g, 20.0, 6);
    const auto wrapped = wrapToCycles(truth);
    const auto out = runGraphCut3d(g, wrapped);
    int count = 0;
    const auto labels = regionLabels(g, std::vector<std::uint8_t>(g.size(), 1), count);
    EXPECT_EQ(truthAndPeerMismatch(g, out, truth, wrapped, labels, count), "");
}

TEST(GraphCut3d, ProgressLinesCountTheIterationsThatCanRun)
{
    const Grid g { 24, 20, 6 };
    const auto wrapped = wrapToCycles(smoothPhase(g, 15.0, 3));
    std::vector<std::string> lines;
    int iterations = 0;
    runGraphCut3d(g, wrapped, &lines, &iterations);
    ASSERT_GE(iterations, 2);
    ASSERT_LT(iterations, 24);
    // One line per iteration, then the early exit of the last one.
    ASSERT_EQ(lines.size(), std::size_t(iterations) + 1);
    for (int i = 0; i < iterations; ++i) {
        const std::string prefix = "iteration " + std::to_string(i + 1) + " of 24: ";
        ASSERT_EQ(lines[i].substr(0, prefix.size()), prefix) << lines[i];
        std::istringstream rest(lines[i].substr(prefix.size()));
        float value = NAN;
        rest >> value;
        EXPECT_TRUE(rest.eof() && !rest.fail() && std::isfinite(value)) << lines[i];
    }
    EXPECT_EQ(lines.back(), "unchanged; early exit");
}

TEST(GraphCut3d, SinglePlaneGivesTheTwoDimensionalResult)
{
    const Grid g { 40, 36, 1 };
    const auto wrapped = wrapToCycles(smoothPhase(g, 25.0, 4));
    const auto out3 = runGraphCut3d(g, wrapped);
    UnwrapGraphCut gc;
    gc.Init(g.nx, g.ny, 1.0f);
    std::vector<float> out2(g.size());
    gc.Run(wrapped.data(), out2.data());
    EXPECT_EQ(out3, out2);
}

TEST(GraphCut3d, NoisyAndNonFiniteVolumesChangeOnlyByWholeCycles)
{
    // Sizes 2, 3 and 4 pad to 4, 8 and 8: nodes across block borders.
    for (const Grid g : { Grid { 16, 12, 8 }, Grid { 2, 3, 4 }, Grid { 5, 1, 9 } }) {
        auto phase = noisyCycles(g, unsigned(g.size()));
        phase[1] = NAN;
        int iterations = 0;
        const auto out = runGraphCut3d(g, phase, nullptr, &iterations);
        EXPECT_LE(iterations, 24);
        EXPECT_TRUE(std::isnan(out[1]));
        std::string why;
        EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
    }
}

// The unwrapping loop with a graph made afresh for every iteration, as a reference for the
// one graph Run keeps.
std::vector<float> runWithFreshGraphs(const Grid& g, const std::vector<float>& phase)
{
    UnwrapGraphCut3d gc;
    gc.Init(g.nx, g.ny, g.nz, 1.0f);
    std::vector<float> out = phase;
    const std::uint64_t n = g.size();
    static constexpr int kDirections[6][3]
        = { { -1, 0, 0 }, { +1, 0, 0 }, { 0, -1, 0 }, { 0, +1, 0 }, { 0, 0, -1 }, { 0, 0, +1 } };
    bool changed = true;
    for (int i = 1; i < UnwrapGraphCut3d::kIterationLimit && changed; ++i) {
        std::fill(gc.source, gc.source + n, 0.0f);
        std::fill(gc.sink, gc.sink + n, 0.0f);
        std::fill(gc.clique, gc.clique + 6 * n, 0.0f);
        for (int k = 0; k < 6; ++k)
            gc.EdgeWeights(out.data(), gc.clique + k * n, kDirections[k][0], kDirections[k][1],
                kDirections[k][2]);
        GridGraph3d graph(std::int64_t(g.nx), std::int64_t(g.ny), std::int64_t(g.nz));
        graph.SetCapacities(gc.source, gc.sink, gc.clique, gc.clique + n, gc.clique + 2 * n,
            gc.clique + 3 * n, gc.clique + 4 * n, gc.clique + 5 * n);
        graph.MaxFlow();
        changed = gc.ApplyCut(out.data(), graph);
        gc.step = -gc.step;
    }
    return out;
}

TEST(GraphCut3d, KeptGraphGivesTheResultOfAFreshGraphPerIteration)
{
    struct Case {
        const char* name;
        Grid grid;
        double peak, noise; // radians
    };
    const Case cases[] = {
        { "smooth", { 40, 34, 12 }, 22.0, 0.0 },
        { "noisy", { 36, 30, 10 }, 18.0, 0.5 },
        { "very noisy, one NaN", { 21, 26, 7 }, 12.0, 1.5 },
    };
    for (const Case& c : cases) {
        auto truth = smoothPhase(c.grid, c.peak, 11);
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, c.noise > 0 ? c.noise : 1.0);
        if (c.noise > 0)
            for (double& v : truth)
                v += noise(random);
        auto phase = wrapToCycles(truth);
        if (c.noise > 1)
            phase[c.grid.nx + 3] = NAN;
        int iterations = 0;
        const auto kept = runGraphCut3d(c.grid, phase, nullptr, &iterations);
        const auto fresh = runWithFreshGraphs(c.grid, phase);
        EXPECT_GE(iterations, 2) << c.name;
        ASSERT_EQ(kept.size(), fresh.size());
        // Bit for bit, NaN included.
        EXPECT_EQ(std::memcmp(kept.data(), fresh.data(), kept.size() * sizeof(float)), 0)
            << c.name;
        EXPECT_NE(kept, phase) << c.name;
    }
}

TEST(GraphCut3d, VolumeWithoutWrapsStopsAtOnce)
{
    const Grid g { 10, 9, 7 };
    std::vector<float> flat(g.size(), 0.25f);
    std::vector<std::string> lines;
    int iterations = 0;
    EXPECT_EQ(runGraphCut3d(g, flat, &lines, &iterations), flat);
    EXPECT_EQ(iterations, 1);
    // Every pair of neighbours adds 1 to the source and the sink capacity of each voxel,
    // which is sent at once: the flow is the sum of the neighbour counts, 2 x 1,667 pairs,
    // over 630 voxels.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "iteration 1 of 24: 5.29206", "unchanged; early exit" }));
}

} // namespace
