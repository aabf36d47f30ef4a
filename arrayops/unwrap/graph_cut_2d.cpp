/*
 * Unwraps a plane of phase by repeated minimum cuts on one grid graph. Init sets the sizes, the
 * step, the cut limit and the work arrays, and must come before Run. Run gives cutUntilSettled a
 * callback that turns the current values into capacities, solves the flow and leaves one label per
 * pixel in cut. The outcome stays in iterations and limited, from which Unfinished builds its
 * text.
 */
#include "arrayops/unwrap/graph_cut_2d.h"

#include "arrayops/unwrap/graph_cut_loop.h"
#include "arrayops/unwrap/graph_cut_steps.h"
#include "arrayops/unwrap/grid_graph_2d.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

void UnwrapGraphCut::Init(std::uint64_t nxIn, std::uint64_t nyIn, float stepIn)
{
    Free();
    const std::uint64_t n = qv::unwrap::checkedMul(nxIn, nyIn, "plane too large");
    const std::size_t count = qv::unwrap::cutArrayCount(n, 4, "plane too large");
    nx = nxIn;
    ny = nyIn;
    step = stepIn;
    limit = qv::unwrap::cutLimit(nx, ny, 1);
    qv::unwrap::allocateCutArrays(*this, count, 4);
}

void UnwrapGraphCut::Free()
{
    qv::unwrap::freeCutArrays(*this);
}

void UnwrapGraphCut::Run(const float* phase, float* out)
{
    if (!source)
        throw std::logic_error("UnwrapGraphCut::Run before Init");
    if (!phase || !out)
        throw std::invalid_argument("UnwrapGraphCut::Run: missing plane");
    const std::uint64_t n = nx * ny;
    iterations = 0;
    limited = false;
    if (n == 0)
        return;
    static constexpr int kDirections[4][2] = { { -1, 0 }, { +1, 0 }, { 0, -1 }, { 0, +1 } };
    const auto w = static_cast<std::int64_t>(nx), h = static_cast<std::int64_t>(ny);
    // One graph for every iteration: each one only sets new capacities.
    auto graph = std::make_unique<GridGraph2d>(w, h);
    const auto run = qv::unwrap::cutUntilSettled(
        phase, out, w, h, 1, step, limit, cut,
        [&](int, const float* values) {
            // The four addCliqueEnergies calls share source and sink, so what the previous cut
            // left there must be cleared first.
            std::fill(source, source + n, 0.0f);
            std::fill(sink, sink + n, 0.0f);
            std::fill(clique, clique + 4 * n, 0.0f);
            // Direction k fills plane k of clique, so kDirections must keep the order left, right,
            // up, down in which SetCapacities gets the planes.
            for (int k = 0; k < 4; ++k)
                qv::unwrap::addCliqueEnergies(values, clique + k * n, source, sink, w, h, 1,
                    kDirections[k][0], kDirections[k][1], 0, step);
            graph->SetCapacities(source, sink, clique, clique + n, clique + 2 * n, clique + 3 * n);
            graph->MaxFlow();
            std::int32_t* label = cut;
            // Labels go into cut row by row with x fastest, so pixel (x, y) lands at y * w + x.
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t x = 0; x < w; ++x)
                    *label++ = graph->Segment(x, y);
        },
        [] {});
    iterations = run.cuts;
    limited = run.limited;
    if (run.limited)
        qv::unwrap::reportCutLimit(limit);
}

std::string UnwrapGraphCut::Unfinished() const
{
    return limited ? qv::unwrap::cutLimitText(limit) : std::string();
}
