/*
 * Draws random grid graphs, has SciPy compute their maximum flows, and adds up the capacity of a
 * given cut; no cut is smaller than the maximum flow, so one that equals it is minimum. The
 * functions share one layout: node i is (z * ny + y) * nx + x, and edges[d][i] is the capacity
 * from node i to its neighbour in direction d. The Python script repeats the order of
 * directions(), so the two lists have to change together.
 */
#include "tests/arrayops/unwrap/maxflow_peer.h"

#include "tests/support/peer.h"

#include <random>
#include <sstream>
#include <stdexcept>

namespace qv::test::unwrap {

const std::vector<std::vector<int>>& directions(bool volume)
{
    static const std::vector<std::vector<int>> plane
        = { { -1, 0, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, { 0, 1, 0 } };
    static const std::vector<std::vector<int>> cube
        = { { -1, 0, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { 0, 0, -1 }, { 0, 0, 1 } };
    return volume ? cube : plane;
}

GridCase randomGrid(int nx, int ny, int nz, bool volume, unsigned seed)
{
    std::mt19937 rng(seed);
    // Five of the 14 equally likely values (-4 to 0) become 0. Whole numbers also pass unchanged
    // through the int32 cast in peerMaxFlow.
    std::uniform_int_distribution<int> cap(-4, 9); // below 1 means 0
    auto draw = [&] { return float(std::max(0, cap(rng))); };
    GridCase c;
    c.nx = nx;
    c.ny = ny;
    c.nz = nz;
    const std::size_t n = std::size_t(nx) * ny * nz;
    c.source.resize(n);
    c.sink.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        c.source[i] = draw();
        c.sink[i] = draw();
    }
    const auto& dirs = directions(volume);
    c.edges.assign(dirs.size(), std::vector<float>(n, 0.0f));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::size_t i = (std::size_t(z) * ny + y) * nx + x;
                for (std::size_t d = 0; d < dirs.size(); ++d) {
                    const int X = x + dirs[d][0], Y = y + dirs[d][1], Z = z + dirs[d][2];
                    // A neighbour outside the grid keeps capacity 0, and the script relies on that
                    // to skip it: with nx = 3, the +x neighbour of node 2 would come out as node
                    // 3, the start of the next row.
                    if (X >= 0 && Y >= 0 && Z >= 0 && X < nx && Y < ny && Z < nz)
                        c.edges[d][i] = draw();
                }
            }
    return c;
}

std::vector<long long> peerMaxFlow(const std::vector<GridCase>& cases)
{
    TempDir dir;
    std::vector<std::int32_t> data;
    for (const auto& c : cases) {
        // A case takes 4 + (2 + k) * n integers with no separator, k being the number of
        // directions: a 3 x 2 plane takes 4 + 6 * 6 = 40. The script reads them in this same
        // order.
        data.push_back(c.nx);
        data.push_back(c.ny);
        data.push_back(c.nz);
        data.push_back(std::int32_t(c.edges.size()));
        auto put = [&](const std::vector<float>& v) {
            for (const float f : v)
                data.push_back(std::int32_t(f));
        };
        put(c.source);
        put(c.sink);
        for (const auto& e : c.edges)
            put(e);
    }
    writeFileBytes(dir / "graphs.i32", data.data(), data.size() * sizeof(std::int32_t));
    // The terminals are nodes n and n + 1. A case without capacity gets one S to T arc of 0, since
    // zip(*...) of nothing could not be unpacked into rows and cols.
    static const char* code = R"(
import sys
import numpy as np
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import maximum_flow
d = np.fromfile(sys.argv[1], dtype=np.int32)
pos = 0
dirs2 = [(-1, 0, 0), (1, 0, 0), (0, -1, 0), (0, 1, 0)]
dirs3 = dirs2 + [(0, 0, -1), (0, 0, 1)]
flows = []
while pos < len(d):
    nx, ny, nz, k = d[pos:pos + 4]; pos += 4
    n = nx * ny * nz
    src = d[pos:pos + n]; pos += n
    snk = d[pos:pos + n]; pos += n
    cap = {}
    def add(a, b, c):
        if c > 0:
            cap[(a, b)] = cap.get((a, b), 0) + int(c)
    S, T = n, n + 1
    for i in range(n):
        add(S, i, src[i]); add(i, T, snk[i])
    for di, (dx, dy, dz) in enumerate(dirs2 if k == 4 else dirs3):
        e = d[pos:pos + n]; pos += n
        for i in range(n):
            if e[i] == 0:
                continue
            x, y, z = i % nx, (i // nx) % ny, i // (nx * ny)
            j = ((z + dz) * ny + (y + dy)) * nx + (x + dx)
            add(i, j, e[i])
    if cap:
        rows, cols = zip(*cap.keys())
        vals = list(cap.values())
    else:
        rows, cols, vals = [S], [T], [0]
    g = csr_matrix((np.array(vals, dtype=np.int32), (rows, cols)), shape=(n + 2, n + 2))
    flows.append(maximum_flow(g, S, T).flow_value)
print(' '.join(str(int(f)) for f in flows))
)";
    const auto r = runPython(code, { (dir / "graphs.i32").string() });
    if (r.exitCode != 0)
        throw std::runtime_error("peer failed: " + r.err);
    std::istringstream in(r.out);
    std::vector<long long> flows;
    long long f;
    while (in >> f)
        flows.push_back(f);
    // Reading stops at the first text that is not a number, so the count reveals output that broke
    // off.
    if (flows.size() != cases.size())
        throw std::runtime_error("peer gave " + std::to_string(flows.size()) + " flows");
    return flows;
}

double cutCapacity(const GridCase& c, const std::vector<int>& side)
{
    const auto& dirs = directions(c.edges.size() == 6);
    double total = 0.0;
    for (int z = 0; z < c.nz; ++z)
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x) {
                const std::size_t i = (std::size_t(z) * c.ny + y) * c.nx + x;
                // Only arcs from the source side to the sink side count. For two nodes along x
                // with source {5, 0}, sink {0, 3} and a +x edge of 2, side {0, 1} costs 0 + 2 + 0
                // = 2, the maximum flow; side {0, 0} costs 0 + 3 = 3.
                if (side[i] == 1) {
                    total += c.source[i]; // source -> sink side
                    continue;
                }
                total += c.sink[i];
                for (std::size_t d = 0; d < dirs.size(); ++d) {
                    const int X = x + dirs[d][0], Y = y + dirs[d][1], Z = z + dirs[d][2];
                    if (X < 0 || Y < 0 || Z < 0 || X >= c.nx || Y >= c.ny || Z >= c.nz)
                        continue;
                    const std::size_t j = (std::size_t(Z) * c.ny + Y) * c.nx + X;
                    if (side[j] == 1)
                        total += c.edges[d][i];
                }
            }
    return total;
}

} // namespace qv::test::unwrap
