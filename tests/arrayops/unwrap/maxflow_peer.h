#pragma once
// Random integer grid graphs and their maximum flow by scipy.sparse.csgraph.maximum_flow,
// for the grid max-flow tests.

#include <cstdint>
#include <vector>

namespace qv::test::unwrap {

struct GridCase {
    int nx = 0, ny = 0, nz = 1;
    std::vector<float> source, sink;
    // One array per direction: 2-D left, right, up, down; 3-D -x, +x, -y, +y, -z, +z.
    std::vector<std::vector<float>> edges;
};

// A solved grid: its maximum flow and, per node, the side of the cut (as the graph reports it).
struct Solved {
    double flow;
    std::vector<int> side;
};

// Offsets (dx, dy, dz) of the directions in the order above.
const std::vector<std::vector<int>>& directions(bool volume);

// Random capacities 0..9 (about a third zero); entries toward the outside stay 0.
GridCase randomGrid(int nx, int ny, int nz, bool volume, unsigned seed);

// The maximum flow of every case, computed by the peer in one run.
std::vector<long long> peerMaxFlow(const std::vector<GridCase>& cases);

// Capacity of the cut that puts the pixels with side[i] == 1 on the sink side.
double cutCapacity(const GridCase& c, const std::vector<int>& side);

} // namespace qv::test::unwrap
