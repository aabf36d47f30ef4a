#include "arrayops/unwrap/graph_cut_3d.h"

#include "arrayops/unwrap/grid_graph_3d.h"
#include "arrayops/unwrap/pairwise_energy.h"
#include "arrayops/unwrap/unwrap_sizes.h"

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
    const std::size_t count
        = qv::unwrap::checkedBytes(n, 6 * sizeof(float), "volume too large") / (6 * sizeof(float));
    nx = nxIn;
    ny = nyIn;
    nz = nzIn;
    step = stepIn;
    progress = nullptr;
    try {
        source = new float[count + 1];
        sink = new float[count + 1];
        clique = new float[6 * count + 1];
        cut = new std::int32_t[count + 1];
    } catch (...) {
        Free();
        throw;
    }
}

void UnwrapGraphCut3d::Free()
{
    delete[] source;
    delete[] sink;
    delete[] clique;
    delete[] cut;
    source = sink = clique = nullptr;
    cut = nullptr;
}

void UnwrapGraphCut3d::EdgeWeights(const float* values, float* volume, int dx, int dy, int dz)
{
    const auto w = static_cast<std::int64_t>(nx), h = static_cast<std::int64_t>(ny),
               d = static_cast<std::int64_t>(nz);
    const std::int64_t z0 = std::max<std::int64_t>(0, -dz), z1 = std::min(d, d - dz);
    const std::int64_t y0 = std::max<std::int64_t>(0, -dy), y1 = std::min(h, h - dy);
    const std::int64_t x0 = std::max<std::int64_t>(0, -dx), x1 = std::min(w, w - dx);
    const std::int64_t offset = (std::int64_t(dz) * h + dy) * w + dx;
    for (std::int64_t z = z0; z < z1; ++z)
        for (std::int64_t y = y0; y < y1; ++y)
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::int64_t p = (z * h + y) * w + x;
                qv::unwrap::addPairEnergy(values[p], values[p + offset], step, source[p], sink[p],
                    source[p + offset], sink[p + offset], volume[p]);
            }
}

bool UnwrapGraphCut3d::ApplyCut(float* values, const GridGraph3d& graph)
{
    const std::uint64_t n = nx * ny * nz;
    std::uint64_t ones = 0, p = 0;
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x, ++p) {
                cut[p] = graph.Segment(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y),
                    static_cast<std::int64_t>(z));
                ones += static_cast<std::uint64_t>(cut[p]);
            }
    if (ones == 0 || ones == n) {
        if (progress)
            progress("unchanged; early exit");
        return false;
    }
    for (p = 0; p < n; ++p)
        values[p] += static_cast<float>(cut[p]) * step;
    return true;
}

void UnwrapGraphCut3d::Run(const float* phase, float* out)
{
    if (!source)
        throw std::logic_error("UnwrapGraphCut3d::Run before Init");
    if (!phase || !out)
        throw std::invalid_argument("UnwrapGraphCut3d::Run: missing volume");
    const std::uint64_t n = nx * ny * nz;
    if (phase != out)
        std::memcpy(out, phase, n * sizeof *out);
    iterations = 0;
    if (n == 0)
        return;
    static constexpr int kDirections[6][3]
        = { { -1, 0, 0 }, { +1, 0, 0 }, { 0, -1, 0 }, { 0, +1, 0 }, { 0, 0, -1 }, { 0, 0, +1 } };
    bool changed = true;
    for (int i = 1; i < kIterationLimit && changed; ++i) {
        std::fill(source, source + n, 0.0f);
        std::fill(sink, sink + n, 0.0f);
        std::fill(clique, clique + 6 * n, 0.0f);
        for (int k = 0; k < 6; ++k)
            EdgeWeights(
                out, clique + k * n, kDirections[k][0], kDirections[k][1], kDirections[k][2]);
        auto graph = std::make_unique<GridGraph3d>(static_cast<std::int64_t>(nx),
            static_cast<std::int64_t>(ny), static_cast<std::int64_t>(nz));
        graph->SetCapacities(source, sink, clique, clique + n, clique + 2 * n, clique + 3 * n,
            clique + 4 * n, clique + 5 * n);
        graph->MaxFlow();
        if (progress) {
            std::ostringstream line;
            line << "iteration " << i << " of " << kMaxIterations << ": "
                 << static_cast<float>(graph->Flow() / static_cast<float>(n));
            progress(line.str());
        }
        changed = ApplyCut(out, *graph);
        graph.reset();
        step = -step;
        iterations = i;
    }
}
