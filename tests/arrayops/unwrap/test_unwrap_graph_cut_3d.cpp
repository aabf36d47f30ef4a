// Graph-cut unwrapping of volumes: smooth volumes come back up to one whole number of
// cycles and agree with scikit-image's 3-D unwrapping; noise changes values only by whole
// cycles; the progress line counts the iterations that can run.

#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/graph_cut_3d.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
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
