#include "arrayops/unwrap/graph_cut_3d.h"

#include "arrayops/unwrap/graph_cut_loop.h"
#include "arrayops/unwrap/graph_cut_steps.h"
#include "arrayops/unwrap/grid_graph_3d.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

void UnwrapGraphCut3d::Init(
    std::uint64_t nxIn, std::uint64_t nyIn, std::uint64_t nzIn, float stepIn)
{
    Free();
    const std::uint64_t n = qv::unwrap::checkedMul(
        qv::unwrap::checkedMul(nxIn, nyIn, "volume too large"), nzIn, "volume too large");
    const std::size_t count = qv::unwrap::cutArrayCount(n, 6, "volume too large");
    nx = nxIn;
    ny = nyIn;
    nz = nzIn;
    step = stepIn;
    progress = nullptr;
    limit = qv::unwrap::cutLimit(nx, ny, nz);
    qv::unwrap::allocateCutArrays(*this, count, 6);
}

void UnwrapGraphCut3d::Free()
{
    qv::unwrap::freeCutArrays(*this);
}

void UnwrapGraphCut3d::Run(const float* phase, float* out)
{
    if (!source)
        throw std::logic_error("UnwrapGraphCut3d::Run before Init");
    if (!phase || !out)
        throw std::invalid_argument("UnwrapGraphCut3d::Run: missing volume");
    const std::uint64_t n = nx * ny * nz;
    iterations = 0;
    limited = false;
    if (n == 0)
        return;
    static constexpr int kDirections[6][3]
        = { { -1, 0, 0 }, { +1, 0, 0 }, { 0, -1, 0 }, { 0, +1, 0 }, { 0, 0, -1 }, { 0, 0, +1 } };
    const auto w = static_cast<std::int64_t>(nx), h = static_cast<std::int64_t>(ny),
               d = static_cast<std::int64_t>(nz);
    // One graph for every iteration: each one only sets new capacities.
    auto graph = std::make_unique<GridGraph3d>(w, h, d);
    const auto run = qv::unwrap::cutUntilSettled(
        phase, out, w, h, d, step, limit, cut,
        [&](int i, const float* values) {
            std::fill(source, source + n, 0.0f);
            std::fill(sink, sink + n, 0.0f);
            // The plain graph over the six directions, with each pair's terms sent
            // over its own links where they carry them: the same cut, far fewer voxels left
            // with capacity to a terminal. Every link inside the volume is set afresh; those
            // toward the outside are never read.
            for (int k = 0; k < 3; ++k)
                qv::unwrap::addSentPairs(values, clique + (2 * k + 1) * n, clique + 2 * k * n,
                    source, sink, w, h, d, kDirections[2 * k + 1][0], kDirections[2 * k + 1][1],
                    kDirections[2 * k + 1][2], step);
            graph->SetCapacities(source, sink, clique, clique + n, clique + 2 * n, clique + 3 * n,
                clique + 4 * n, clique + 5 * n);
            graph->MaxFlow();
            std::int32_t* label = cut;
            for (std::int64_t z = 0; z < d; ++z)
                for (std::int64_t y = 0; y < h; ++y)
                    for (std::int64_t x = 0; x < w; ++x)
                        *label++ = graph->Segment(x, y, z);
            if (!progress)
                return;
            // The maximum flow of the plain graph: the capacity of the cut in that graph.
            const auto side = [this](std::int64_t p) { return cut[p]; };
            double flow = 0.0;
            for (int k = 0; k < 6; ++k)
                flow += qv::unwrap::cutEnergy(values, w, h, d, kDirections[k][0], kDirections[k][1],
                    kDirections[k][2], step, side);
            std::ostringstream line;
            line << "iteration " << i << " of " << limit << ": "
                 << static_cast<float>(flow / static_cast<double>(n));
            progress(line.str());
        },
        [this] {
            if (progress)
                progress("unchanged; early exit");
        });
    iterations = run.cuts;
    limited = run.limited;
    if (run.limited)
        qv::unwrap::reportCutLimit(limit);
}

std::string UnwrapGraphCut3d::Unfinished() const
{
    return limited ? qv::unwrap::cutLimitText(limit) : std::string();
}
