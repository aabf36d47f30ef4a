#pragma once
// The reference the graph-cut tests hold the unwrappers' Run to: cuts from the wrapped values
// as they were first made. Each iteration takes a minimum cut of the plain graph of the energy
// for the values as they stand (addCliqueEnergies over every neighbour direction) and, when
// the cut holds some but not all of the finite values, adds the step where it is 1; the
// step's sign alternates, and the cuts go on until one changes nothing, with no bound on
// their number.

#include "arrayops/unwrap/graph_cut_steps.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv::test::unwrap {

// The clique directions in the unwrappers' order: -x, +x, -y, +y (a plane's four), -z, +z.
inline constexpr int kCutDirections[6][3]
    = { { -1, 0, 0 }, { +1, 0, 0 }, { 0, -1, 0 }, { 0, +1, 0 }, { 0, 0, -1 }, { 0, 0, +1 } };

// The plain graph of values on a grid: terminal capacities, and one clique array of the
// grid's size per direction, in kCutDirections' order.
struct PlainGraph {
    std::vector<float> source, sink, clique;
};

// The plain graph over the first `directions` of kCutDirections (4 for a plane, 6 for a
// volume) for the step.
inline PlainGraph plainGraph(const Grid& g, const float* values, float step, int directions)
{
    const std::size_t n = g.size();
    PlainGraph graph { std::vector<float>(n), std::vector<float>(n),
        std::vector<float>(std::size_t(directions) * n) };
    for (int k = 0; k < directions; ++k)
        qv::unwrap::addCliqueEnergies(values, graph.clique.data() + std::size_t(k) * n,
            graph.source.data(), graph.sink.data(), std::int64_t(g.nx), std::int64_t(g.ny),
            std::int64_t(g.nz), kCutDirections[k][0], kCutDirections[k][1], kCutDirections[k][2],
            step);
    return graph;
}

// A minimum cut of a plain graph: 1 for each point on the sink side.
using PlainMinCut = std::function<std::vector<int>(const PlainGraph&)>;

// The reference's result for phase with a first step of `step`; the number of cuts, the last
// one that changed nothing among them, goes to *cuts.
inline std::vector<float> plainCutsUntilSettled(const Grid& g, const std::vector<float>& phase,
    int directions, const PlainMinCut& minCut, int* cuts = nullptr, float step = 1.0f)
{
    std::vector<float> out = phase;
    int i = 0;
    for (bool changed = true; changed && i < 100000; ++i, step = -step) {
        const std::vector<int> side = minCut(plainGraph(g, out.data(), step, directions));
        std::size_t ones = 0, finite = 0;
        for (std::size_t p = 0; p < out.size(); ++p)
            if (std::isfinite(out[p])) {
                ++finite;
                ones += side[p] != 0;
            }
        changed = ones != 0 && ones != finite;
        if (changed)
            for (std::size_t p = 0; p < out.size(); ++p)
                out[p] += static_cast<float>(side[p]) * step;
    }
    if (cuts)
        *cuts = i;
    return out;
}

} // namespace qv::test::unwrap
