// Graph-cut unwrapping of volumes: smooth volumes and steep ramps (planes too) come back up to
// one whole number of cycles and agree with scikit-image's 3-D unwrapping; the result is that of
// plain minimum cuts from the wrapped values, made until none lowers the energy; noise changes
// values only by whole cycles; values that are not finite take no part in a cut; the guard on the
// cuts says when it stops a run; the grid graph leaves the sink side of a plain minimum cut, also
// when nearly every voxel has terminal capacities.

#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/graph_cut_3d.h"
#include "arrayops/unwrap/graph_cut_loop.h"
#include "arrayops/unwrap/graph_cut_steps.h"
#include "arrayops/unwrap/grid_graph_3d.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"
#include "tests/arrayops/unwrap/plain_cuts.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

namespace {

using namespace qv::test::unwrap;

// A smooth hill (smoothPhase with `seed`) with normal noise of sd `noise` (radians; none when
// 0), wrapped into cycles.
std::vector<float> noisyHill(
    const Grid& g, double peak, double noise, unsigned seed, unsigned noiseSeed)
{
    auto truth = smoothPhase(g, peak, seed);
    std::mt19937 random(noiseSeed);
    std::normal_distribution<double> normal(0.0, noise > 0 ? noise : 1.0);
    if (noise > 0)
        for (double& v : truth)
            v += normal(random);
    return wrapToCycles(truth);
}

std::vector<float> runGraphCut3d(const Grid& g, const std::vector<float>& phase,
    std::vector<std::string>* lines = nullptr, int* iterations = nullptr, int limit = 0,
    float step = 1.0f)
{
    UnwrapGraphCut3d gc;
    gc.Init(g.nx, g.ny, g.nz, step);
    if (limit > 0)
        gc.limit = limit;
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

TEST(GraphCut3d, ProgressLinesCountTheIterationsUpToTheGuard)
{
    // Noise strong enough that the first unwrapping along reliable pairs leaves work for
    // several cuts.
    const Grid g { 24, 20, 6 };
    const auto wrapped = noisyHill(g, 15.0, 1.5, 3, 8);
    std::vector<std::string> lines;
    int iterations = 0;
    runGraphCut3d(g, wrapped, &lines, &iterations);
    // The guard: 24 and two per pixel of the three sizes.
    const int limit = 24 + 2 * (24 + 20 + 6);
    ASSERT_GE(iterations, 2);
    ASSERT_LT(iterations, limit);
    // One line per iteration, then the early exit of the last one.
    ASSERT_EQ(lines.size(), std::size_t(iterations) + 1);
    for (int i = 0; i < iterations; ++i) {
        const std::string prefix
            = "iteration " + std::to_string(i + 1) + " of " + std::to_string(limit) + ": ";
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
        EXPECT_LT(iterations, qv::unwrap::cutLimit(g.nx, g.ny, g.nz));
        EXPECT_TRUE(std::isnan(out[1]));
        std::string why;
        EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
    }
}

// The minimum cut of a volume's plain graph by a fresh grid graph.
std::vector<int> gridGraphCut3d(const Grid& g, const PlainGraph& plain)
{
    const std::size_t n = g.size();
    GridGraph3d graph(std::int64_t(g.nx), std::int64_t(g.ny), std::int64_t(g.nz));
    const float* clique = plain.clique.data();
    graph.SetCapacities(plain.source.data(), plain.sink.data(), clique, clique + n, clique + 2 * n,
        clique + 3 * n, clique + 4 * n, clique + 5 * n);
    graph.MaxFlow();
    std::vector<int> side(n);
    for (std::uint64_t z = 0, p = 0; z < g.nz; ++z)
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x, ++p)
                side[p] = graph.Segment(std::int64_t(x), std::int64_t(y), std::int64_t(z));
    return side;
}

// "" when got and want (unwrappings of phase) differ nowhere by a whole cycle and by at most
// the rounding of their sums elsewhere, with NaN where phase is not finite; else the first
// difference.
std::string sameUnwrapping(
    const std::vector<float>& got, const std::vector<float>& want, const std::vector<float>& phase)
{
    for (std::size_t i = 0; i < phase.size(); ++i) {
        if (!std::isfinite(phase[i])) {
            if (std::isnan(phase[i]) ? !std::isnan(got[i]) : got[i] != phase[i])
                return "value " + std::to_string(i) + " not kept";
            continue;
        }
        const double cycles = std::round(double(got[i]) - double(phase[i]));
        const double wantCycles = std::round(double(want[i]) - double(phase[i]));
        if (cycles != wantCycles || std::fabs(double(got[i]) - double(want[i])) > 2e-6)
            return "value " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of "
                + std::to_string(want[i]);
    }
    return "";
}

TEST(GraphCut3d, ResultIsThatOfPlainCutsFromTheWrappedValuesUntilNoneLowersTheEnergy)
{
    // The same whole cycles at every voxel, the whole field placed as those cuts place it,
    // also when the first step is -1; the ramps span about 30 cycles, more than 24 cuts from
    // the wrapped values.
    struct Case {
        const char* name;
        Grid grid;
        double peak, noise; // radians
        float step = 1.0f;
    };
    const Case cases[] = {
        { "smooth", { 40, 34, 12 }, 22.0, 0.0 },
        { "smooth, first step -1", { 40, 34, 12 }, 22.0, 0.0, -1.0f },
        { "noisy", { 36, 30, 10 }, 18.0, 0.5 },
        { "very noisy, one NaN", { 21, 26, 7 }, 12.0, 1.5 },
        { "steep ramp", { 70, 9, 4 }, 0.0, 0.0 },
        { "steep ramp, first step -1", { 70, 9, 4 }, 0.0, 0.0, -1.0f },
    };
    for (const Case& c : cases) {
        auto phase = c.peak == 0.0 ? wrapToCycles(rampPhase(c.grid, 0.43, -0.11, 0.2, 0.0, 1))
                                   : noisyHill(c.grid, c.peak, c.noise, 11, 5);
        if (c.noise > 1)
            phase[c.grid.nx + 3] = NAN;
        int plainCuts = 0;
        const auto got = runGraphCut3d(c.grid, phase, nullptr, nullptr, 0, c.step);
        const auto want = plainCutsUntilSettled(
            c.grid, phase, 6,
            [&c](const PlainGraph& plain) { return gridGraphCut3d(c.grid, plain); }, &plainCuts,
            c.step);
        EXPECT_EQ(sameUnwrapping(got, want, phase), "") << c.name;
        EXPECT_NE(got, phase) << c.name;
        if (c.peak == 0.0) {
            EXPECT_GT(plainCuts, 25) << c.name;
        }
    }
}

// Minimum cut by plain shortest augmenting paths in double precision on an explicit list of
// arcs: 1 for the voxels from which the sink can still be reached (the sink side the grid
// graph reports).
std::vector<int> referenceSinkSide(
    const Grid& g, const float* source, const float* sink, const float* clique)
{
    const int n = int(g.size());
    const int s = n, t = n + 1;
    struct Arc {
        int to;
        double cap;
    };
    std::vector<Arc> arcs; // arc k and k ^ 1 are each other's reverse
    std::vector<std::vector<int>> out(std::size_t(n) + 2);
    auto add = [&](int a, int b, double c) {
        out[std::size_t(a)].push_back(int(arcs.size()));
        arcs.push_back({ b, c });
        out[std::size_t(b)].push_back(int(arcs.size()));
        arcs.push_back({ a, 0.0 });
    };
    auto usable = [](float c) { return std::isfinite(c) && c > 0.0f ? double(c) : 0.0; };
    for (int z = 0, p = 0; z < int(g.nz); ++z)
        for (int y = 0; y < int(g.ny); ++y)
            for (int x = 0; x < int(g.nx); ++x, ++p) {
                add(s, p, usable(source[p]));
                add(p, t, usable(sink[p]));
                for (int d = 0; d < 6; ++d) {
                    const int X = x + kCutDirections[d][0], Y = y + kCutDirections[d][1],
                              Z = z + kCutDirections[d][2];
                    if (X >= 0 && Y >= 0 && Z >= 0 && X < int(g.nx) && Y < int(g.ny)
                        && Z < int(g.nz))
                        add(p, (Z * int(g.ny) + Y) * int(g.nx) + X,
                            usable(clique[std::size_t(d) * g.size() + std::size_t(p)]));
                }
            }
    // Dinic's method: breadth-first levels from the source, then blocking flows along them.
    std::vector<int> level, next;
    std::function<double(int, double)> push = [&](int v, double limit) -> double {
        if (v == t)
            return limit;
        for (int& k = next[std::size_t(v)]; k < int(out[std::size_t(v)].size()); ++k) {
            const int a = out[std::size_t(v)][std::size_t(k)];
            Arc& arc = arcs[std::size_t(a)];
            if (arc.cap <= 0.0 || level[std::size_t(arc.to)] != level[std::size_t(v)] + 1)
                continue;
            const double f = push(arc.to, std::min(limit, arc.cap));
            if (f > 0.0) {
                arc.cap -= f;
                arcs[std::size_t(a ^ 1)].cap += f;
                return f;
            }
        }
        return 0.0;
    };
    for (;;) {
        level.assign(std::size_t(n) + 2, -1);
        std::vector<int> queue { s };
        level[std::size_t(s)] = 0;
        for (std::size_t k = 0; k < queue.size(); ++k)
            for (const int a : out[std::size_t(queue[k])]) {
                const Arc& arc = arcs[std::size_t(a)];
                if (arc.cap > 0.0 && level[std::size_t(arc.to)] < 0) {
                    level[std::size_t(arc.to)] = level[std::size_t(queue[k])] + 1;
                    queue.push_back(arc.to);
                }
            }
        if (level[std::size_t(t)] < 0)
            break;
        next.assign(std::size_t(n) + 2, 0);
        while (push(s, INFINITY) > 0.0) { }
    }
    // Backwards from the sink through arcs with capacity left.
    std::vector<int> side(std::size_t(n) + 2, 0);
    std::vector<int> queue { t };
    side[std::size_t(t)] = 1;
    for (std::size_t k = 0; k < queue.size(); ++k)
        for (const int a : out[std::size_t(queue[k])]) {
            const int from = arcs[std::size_t(a)].to;
            if (!side[std::size_t(from)] && arcs[std::size_t(a ^ 1)].cap > 0.0) {
                side[std::size_t(from)] = 1;
                queue.push_back(from);
            }
        }
    side.resize(std::size_t(n));
    return side;
}

TEST(GraphCut3d, NoisyVolumeGivesTheResultOfAPlainMinimumCut)
{
    // An oblique ramp of several wraps with noise, sizes differing on every axis; every
    // iteration's cut of the reference made by plain augmenting paths in double precision.
    const Grid g { 24, 20, 6 };
    std::mt19937 random(17);
    std::normal_distribution<double> noise(0.0, 0.6);
    std::vector<double> truth(g.size());
    for (std::uint64_t z = 0, p = 0; z < g.nz; ++z)
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x, ++p)
                truth[p] = 0.9 * double(x) - 0.55 * double(y) + 1.3 * double(z) + noise(random);
    const auto phase = wrapToCycles(truth);
    const auto out = runGraphCut3d(g, phase);
    int reference = 0;
    const auto want = plainCutsUntilSettled(
        g, phase, 6,
        [&g](const PlainGraph& plain) {
            return referenceSinkSide(
                g, plain.source.data(), plain.sink.data(), plain.clique.data());
        },
        &reference);
    EXPECT_GE(reference, 3);
    EXPECT_EQ(sameUnwrapping(out, want, phase), "");
    // Several wraps were taken out.
    std::string why;
    EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
    const auto range = std::minmax_element(out.begin(), out.end());
    EXPECT_GT(*range.second - *range.first, 4.0f);
}

TEST(GraphCut3d, PairsSentOverTheirLinksKeepTheMinimumCutAndLeaveCapacityOnlyAtWraps)
{
    // Run's graph sends each pair's terms over the pair's links; its cut must be the minimum
    // cut of the plain graph for either step, and a voxel may keep capacity to a
    // terminal only where one of its pairs differs by more than half a cycle.
    struct Case {
        const char* name;
        Grid grid;
        double peak, noise; // radians
        float step;
    };
    const Case cases[] = {
        { "smooth, +1", { 23, 17, 6 }, 25.0, 0.0, 1.0f },
        { "smooth, -1", { 23, 17, 6 }, 25.0, 0.0, -1.0f },
        { "noisy, -1", { 14, 19, 5 }, 16.0, 0.9, -1.0f },
        { "very noisy, NaN, +1", { 18, 9, 7 }, 10.0, 1.6, 1.0f },
    };
    for (const Case& c : cases) {
        const Grid& g = c.grid;
        const std::uint64_t n = g.size();
        auto values = noisyHill(g, c.peak, c.noise, 3, 9);
        if (c.noise > 1)
            values[2 * g.nx + 5] = NAN;
        const PlainGraph plain = plainGraph(g, values.data(), c.step, 6);
        std::vector<float> source(n), sink(n), clique(6 * n);
        for (int k = 1; k < 6; k += 2)
            qv::unwrap::addSentPairs(values.data(), clique.data() + k * n,
                clique.data() + (k - 1) * n, source.data(), sink.data(), std::int64_t(g.nx),
                std::int64_t(g.ny), std::int64_t(g.nz), kCutDirections[k][0], kCutDirections[k][1],
                kCutDirections[k][2], c.step);
        const auto want
            = referenceSinkSide(g, plain.source.data(), plain.sink.data(), plain.clique.data());
        const auto got = referenceSinkSide(g, source.data(), sink.data(), clique.data());
        EXPECT_EQ(got, want) << c.name;
        std::uint64_t kept = 0, wrapped = 0;
        for (std::uint64_t z = 0, p = 0; z < g.nz; ++z)
            for (std::uint64_t y = 0; y < g.ny; ++y)
                for (std::uint64_t x = 0; x < g.nx; ++x, ++p) {
                    bool wraps = false;
                    for (const auto& d : kCutDirections) {
                        const std::int64_t qx = std::int64_t(x) + d[0], qy = std::int64_t(y) + d[1],
                                           qz = std::int64_t(z) + d[2];
                        if (qx < 0 || qy < 0 || qz < 0 || qx >= std::int64_t(g.nx)
                            || qy >= std::int64_t(g.ny) || qz >= std::int64_t(g.nz))
                            continue;
                        const float q = values[std::size_t(
                            (qz * std::int64_t(g.ny) + qy) * std::int64_t(g.nx) + qx)];
                        wraps = wraps || std::fabs(values[p] - q) > 0.5f;
                    }
                    const bool holds = source[p] > 0.0f || sink[p] > 0.0f;
                    kept += holds;
                    wrapped += wraps;
                    if (!wraps) {
                        EXPECT_FALSE(holds) << c.name << " voxel " << x << "," << y << "," << z;
                    }
                }
        // A smooth volume leaves only a small share of its voxels with terminal capacity,
        // where the plain graph has it nearly everywhere.
        EXPECT_LE(kept, wrapped) << c.name;
        if (c.noise == 0) {
            EXPECT_GT(kept, 0u) << c.name;
            EXPECT_LT(wrapped, n / 4) << c.name;
        }
        EXPECT_GT(
            std::count_if(plain.source.begin(), plain.source.end(), [](float v) { return v > 0; }),
            std::int64_t(n / 2))
            << c.name;
    }
}

TEST(GraphCut3d, ProgressShowsTheFlowOfThePlainGraph)
{
    // The last cut is made on the values the run leaves, up to a shift of the whole, which
    // leaves the graph as it is; its step is the one before the last negation.
    const Grid g { 19, 13, 4 };
    const auto phase = noisyHill(g, 20.0, 0.7, 2, 4);
    std::vector<std::string> lines;
    UnwrapGraphCut3d gc;
    gc.Init(g.nx, g.ny, g.nz, 1.0f);
    gc.SetProgress([&lines](const std::string& line) { lines.push_back(line); });
    std::vector<float> out(g.size());
    gc.Run(phase.data(), out.data());
    ASSERT_GE(lines.size(), 2u);
    const std::uint64_t n = g.size();
    const PlainGraph plain = plainGraph(g, out.data(), -gc.step, 6);
    const float* clique = plain.clique.data();
    GridGraph3d graph(std::int64_t(g.nx), std::int64_t(g.ny), std::int64_t(g.nz));
    graph.SetCapacities(plain.source.data(), plain.sink.data(), clique, clique + n, clique + 2 * n,
        clique + 3 * n, clique + 4 * n, clique + 5 * n);
    graph.MaxFlow();
    const std::string& last = lines[lines.size() - 2];
    const std::string prefix
        = "iteration " + std::to_string(gc.iterations) + " of " + std::to_string(gc.limit) + ": ";
    ASSERT_EQ(last.substr(0, prefix.size()), prefix);
    const double shown = std::stod(last.substr(prefix.size()));
    EXPECT_NEAR(shown, double(graph.Flow()) / double(n), 1e-4 * shown);
}

TEST(GraphCut3d, FirstCutEndsARunWithoutWrapsWhateverTheValuesThatAreNotFinite)
{
    // A cut that holds every finite value, or none, would only move the whole: the first cut
    // ends the run whatever it does with the values that are not finite, which stay as they
    // are; every finite value comes back as it went in.
    const Grid g { 5, 4, 3 };
    std::vector<float> gentle(g.size());
    for (std::uint64_t z = 0, p = 0; z < g.nz; ++z)
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x, ++p)
                gentle[p] = 0.2f + 0.01f * float(x) - 0.007f * float(y) + 0.005f * float(z);
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, float>> set;
        bool allButOne = false; // every value but the 23rd not a number
    };
    const Case cases[] = {
        { "one NaN", { { 7, NAN } } },
        { "NaN and both infinities", { { 0, NAN }, { 13, INFINITY }, { 59, -INFINITY } } },
        { "one finite value", {}, true },
        { "none finite", { { 22, INFINITY } }, true },
    };
    for (const Case& c : cases) {
        std::vector<float> phase = gentle;
        if (c.allButOne)
            for (std::size_t p = 0; p < phase.size(); ++p)
                if (p != 22)
                    phase[p] = NAN;
        for (const auto& [p, v] : c.set)
            phase[p] = v;
        std::vector<std::string> lines;
        int iterations = 0;
        const auto out = runGraphCut3d(g, phase, &lines, &iterations);
        EXPECT_EQ(iterations, 1) << c.name;
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[1], "unchanged; early exit") << c.name;
        for (std::size_t p = 0; p < phase.size(); ++p) {
            if (std::isnan(phase[p])) {
                EXPECT_TRUE(std::isnan(out[p])) << c.name << " " << p;
            } else {
                EXPECT_EQ(out[p], phase[p]) << c.name << " " << p;
            }
        }
    }
}

TEST(GraphCut3d, GraphWithSmallTerminalCapacitiesEverywhereGivesThePlainMinimumCut)
{
    // As in the unwrapper's graphs, nearly every voxel has a small capacity from the source
    // and to the sink and its links carry more, so roots run out of terminal capacity again
    // and again while their neighbours still have some. Whole numbers, so the minimum cut's
    // sink side is exact; the grid graph is reused across the cases of one size.
    struct Case {
        Grid grid;
        int terminalMax, linkMin, linkMax;
        unsigned seed;
    };
    const Case cases[] = {
        { { 9, 6, 5 }, 3, 2, 9, 1 },
        { { 9, 6, 5 }, 2, 1, 4, 2 },
        { { 7, 11, 4 }, 4, 2, 6, 3 },
        { { 13, 5, 6 }, 1, 1, 3, 4 },
        { { 13, 5, 6 }, 6, 4, 6, 5 },
    };
    std::unique_ptr<GridGraph3d> graph;
    Grid graphGrid { 0, 0, 0 };
    for (const Case& c : cases) {
        const Grid& g = c.grid;
        const std::uint64_t n = g.size();
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<int> terminal(0, c.terminalMax), link(c.linkMin, c.linkMax);
        std::vector<float> source(n), sink(n), clique(6 * n);
        // Each side leans one way of an oblique plane, so that the cut runs between them.
        for (std::uint64_t z = 0, p = 0; z < g.nz; ++z)
            for (std::uint64_t y = 0; y < g.ny; ++y)
                for (std::uint64_t x = 0; x < g.nx; ++x, ++p) {
                    const bool near = 2 * x + y + z < g.nx + 2;
                    source[p] = float(terminal(random) + (near ? c.terminalMax : 0));
                    sink[p] = float(terminal(random) + (near ? 0 : c.terminalMax));
                }
        for (float& v : clique)
            v = float(link(random));
        if (!graph || graphGrid.nx != g.nx || graphGrid.ny != g.ny || graphGrid.nz != g.nz) {
            graph = std::make_unique<GridGraph3d>(
                std::int64_t(g.nx), std::int64_t(g.ny), std::int64_t(g.nz));
            graphGrid = g;
        }
        graph->SetCapacities(source.data(), sink.data(), clique.data(), clique.data() + n,
            clique.data() + 2 * n, clique.data() + 3 * n, clique.data() + 4 * n,
            clique.data() + 5 * n);
        graph->MaxFlow();
        const auto want = referenceSinkSide(g, source.data(), sink.data(), clique.data());
        std::uint64_t ones = 0;
        for (std::uint64_t z = 0, p = 0; z < g.nz; ++z)
            for (std::uint64_t y = 0; y < g.ny; ++y)
                for (std::uint64_t x = 0; x < g.nx; ++x, ++p) {
                    ASSERT_EQ(
                        graph->Segment(std::int64_t(x), std::int64_t(y), std::int64_t(z)), want[p])
                        << "seed " << c.seed << " voxel " << x << "," << y << "," << z;
                    ones += std::uint64_t(want[p]);
                }
        // Both sides hold voxels, so the cut is no trivial one.
        EXPECT_GT(ones, 0u) << "seed " << c.seed;
        EXPECT_LT(ones, n) << "seed " << c.seed;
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
        (std::vector<std::string> { "iteration 1 of 76: 5.29206", "unchanged; early exit" }));
}

TEST(GraphCutRamps, PlanesAndVolumesComeBackExactly)
{
    // Ramps from 0.05 to nearly half a cycle per pixel, along one axis, oblique with a rate
    // of its own on every axis, on grids whose sizes differ; planes by the 2-D unwrapper, in
    // place.
    // With uniform noise the rates leave every neighbour difference under half a cycle, so
    // the truth is the one unwrapping.
    struct Case {
        Grid grid;
        double rx, ry, rz, noise; // cycles per pixel; cycles
        bool peer;
    };
    const Case cases[] = {
        { { 64, 64, 1 }, 0.45, 0.0, 0.0, 0.0, true },
        { { 128, 96, 1 }, 0.15, 0.1, 0.0, 0.0, true },
        { { 70, 31, 1 }, 0.05, 0.0, 0.0, 0.0, false },
        { { 70, 31, 1 }, 0.0, -0.49, 0.0, 0.0, false },
        { { 45, 77, 1 }, 0.49, 0.3, 0.0, 0.0, false },
        { { 45, 77, 1 }, -0.27, 0.38, 0.0, 0.0, true },
        { { 90, 40, 1 }, 0.3, -0.2, 0.0, 0.09, false },
        { { 37, 52, 1 }, 0.4, 0.12, 0.0, 0.045, false },
        { { 37, 52, 1 }, -0.08, 0.05, 0.0, 0.2, false },
        { { 40, 24, 6 }, 0.05, 0.0, 0.0, 0.0, false },
        { { 40, 24, 6 }, 0.49, 0.0, 0.0, 0.0, true },
        { { 18, 50, 5 }, 0.0, -0.47, 0.0, 0.0, false },
        { { 12, 10, 40 }, 0.0, 0.0, 0.45, 0.0, false },
        { { 33, 27, 9 }, 0.21, -0.13, 0.07, 0.0, true },
        { { 30, 22, 11 }, -0.37, 0.29, 0.41, 0.0, false },
        { { 33, 27, 9 }, 0.21, -0.13, 0.07, 0.1, false },
        { { 26, 31, 7 }, 0.05, 0.33, -0.25, 0.07, false },
        { { 30, 22, 11 }, -0.4, 0.2, 0.1, 0.04, false },
    };
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.grid.nx << "x" << c.grid.ny << "x" << c.grid.nz << " (" << c.rx << ", " << c.ry
             << ", " << c.rz << ") noise " << c.noise;
        const auto truth = rampPhase(c.grid, c.rx, c.ry, c.rz, c.noise, 3);
        const auto wrapped = wrapToCycles(truth);
        std::vector<float> out = wrapped;
        if (c.grid.nz == 1) {
            // In place.
            UnwrapGraphCut gc;
            gc.Init(c.grid.nx, c.grid.ny, 1.0f);
            gc.Run(out.data(), out.data());
        } else {
            out = runGraphCut3d(c.grid, wrapped);
        }
        const std::vector<int> one(c.grid.size(), 1);
        std::string why;
        EXPECT_TRUE(equalUpToCyclesPerRegion(out, inCycles(truth), one, 1, 1e-4, why))
            << name.str() << ": " << why;
        if (c.peer) {
            EXPECT_EQ(truthAndPeerMismatch(c.grid, out, truth, wrapped, one, 1), "") << name.str();
        }
    }
}

TEST(GraphCut3d, GuardStopsTheRunAndSaysSoOnTheStatusLineAndInTheHistory)
{
    const Grid g { 24, 20, 6 };
    const auto phase = noisyHill(g, 15.0, 1.5, 3, 8);
    {
        qv::test::RecordingHostScope host;
        int iterations = 0;
        runGraphCut3d(g, phase, nullptr, &iterations);
        ASSERT_GE(iterations, 2);
        EXPECT_TRUE(host->status.empty());
        EXPECT_TRUE(host->history.empty());
    }
    qv::test::RecordingHostScope host;
    std::vector<std::string> lines;
    int iterations = 0;
    const auto out = runGraphCut3d(g, phase, &lines, &iterations, 1);
    EXPECT_EQ(iterations, 1);
    const std::string text
        = "graph cut stopped at its limit of 1 cuts: the phase may still hold wraps";
    EXPECT_EQ(host->status, std::vector<std::string> { text });
    EXPECT_EQ(host->history, std::vector<std::string> { text + "\r\n" });
    ASSERT_EQ(lines.size(), 1u); // no early exit
    EXPECT_EQ(lines[0].substr(0, 15), "iteration 1 of ");
    std::string why;
    EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
}

} // namespace
