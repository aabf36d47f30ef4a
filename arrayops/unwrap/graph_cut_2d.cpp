#include "arrayops/unwrap/graph_cut_2d.h"

#include "arrayops/unwrap/grid_graph_2d.h"
#include "arrayops/unwrap/pairwise_energy.h"
#include "arrayops/unwrap/unwrap_sizes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

void UnwrapGraphCut::Init(std::uint64_t nxIn, std::uint64_t nyIn, float stepIn)
{
    Free();
    const std::uint64_t n = qv::unwrap::checkedMul(nxIn, nyIn, "plane too large");
    const std::size_t count
        = qv::unwrap::checkedBytes(n, 4 * sizeof(float), "plane too large") / (4 * sizeof(float));
    nx = nxIn;
    ny = nyIn;
    step = stepIn;
    try {
        source = new float[count + 1];
        sink = new float[count + 1];
        clique = new float[4 * count + 1];
        cut = new std::int32_t[count + 1];
    } catch (...) {
        Free();
        throw;
    }
}

void UnwrapGraphCut::Free()
{
    delete[] source;
    delete[] sink;
    delete[] clique;
    delete[] cut;
    source = sink = clique = nullptr;
    cut = nullptr;
}

void UnwrapGraphCut::EdgeWeights(const float* values, float* plane, int dx, int dy)
{
    const std::int64_t w = static_cast<std::int64_t>(nx), h = static_cast<std::int64_t>(ny);
    const std::int64_t y0 = std::max<std::int64_t>(0, -dy), y1 = std::min(h, h - dy);
    const std::int64_t x0 = std::max<std::int64_t>(0, -dx), x1 = std::min(w, w - dx);
    const std::int64_t offset = std::int64_t(dy) * w + dx;
    for (std::int64_t y = y0; y < y1; ++y)
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::int64_t p = y * w + x;
            qv::unwrap::addPairEnergy(values[p], values[p + offset], step, source[p], sink[p],
                source[p + offset], sink[p + offset], plane[p]);
        }
}

bool UnwrapGraphCut::ApplyCut(float* values, const GridGraph2d& graph)
{
    const std::uint64_t n = nx * ny;
    std::uint64_t ones = 0;
    for (std::uint64_t y = 0, p = 0; y < ny; ++y)
        for (std::uint64_t x = 0; x < nx; ++x, ++p) {
            cut[p] = graph.Segment(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
            ones += static_cast<std::uint64_t>(cut[p]);
        }
    if (ones == 0 || ones == n)
        return false;
    for (std::uint64_t p = 0; p < n; ++p)
        values[p] += static_cast<float>(cut[p]) * step;
    return true;
}

void UnwrapGraphCut::Run(const float* phase, float* out)
{
    if (!source)
        throw std::logic_error("UnwrapGraphCut::Run before Init");
    if (!phase || !out)
        throw std::invalid_argument("UnwrapGraphCut::Run: missing plane");
    const std::uint64_t n = nx * ny;
    if (phase != out)
        std::memcpy(out, phase, n * sizeof *out);
    iterations = 0;
    if (n == 0)
        return;
    static constexpr int kDirections[4][2] = { { -1, 0 }, { +1, 0 }, { 0, -1 }, { 0, +1 } };
    bool changed = true;
    for (int i = 1; i < kIterationLimit && changed; ++i) {
        std::fill(source, source + n, 0.0f);
        std::fill(sink, sink + n, 0.0f);
        std::fill(clique, clique + 4 * n, 0.0f);
        for (int k = 0; k < 4; ++k)
            EdgeWeights(out, clique + k * n, kDirections[k][0], kDirections[k][1]);
        auto graph = std::make_unique<GridGraph2d>(
            static_cast<std::int64_t>(nx), static_cast<std::int64_t>(ny));
        graph->SetCapacities(source, sink, clique, clique + n, clique + 2 * n, clique + 3 * n);
        graph->MaxFlow();
        changed = ApplyCut(out, *graph);
        graph.reset();
        step = -step;
        iterations = i;
    }
}
