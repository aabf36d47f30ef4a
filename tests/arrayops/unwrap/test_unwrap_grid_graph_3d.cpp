// Grid max-flow in 3-D: the flow equals SciPy's maximum flow on random integer grids of
// sizes 2 to 5 (padded sizes 4 and 8, so block borders are crossed), the cut it leaves has
// the capacity of the flow (also over many more random grids), a graph given new capacities solves
// them as a new graph would, and a single plane gives the 2-D solver's flow and cut.

#include "arrayops/unwrap/grid_graph_2d.h"
#include "arrayops/unwrap/grid_graph_3d.h"
#include "tests/arrayops/unwrap/maxflow_peer.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::test::unwrap;

Solved solve3d(const GridCase& c)
{
    GridGraph3d g(c.nx, c.ny, c.nz);
    g.SetCapacities(c.source.data(), c.sink.data(), c.edges[0].data(), c.edges[1].data(),
        c.edges[2].data(), c.edges[3].data(), c.edges[4].data(), c.edges[5].data());
    g.MaxFlow();
    Solved s { g.Flow(), std::vector<int>(c.source.size()) };
    std::size_t i = 0;
    for (int z = 0; z < c.nz; ++z)
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x)
                s.side[i++] = g.Segment(x, y, z);
    return s;
}

TEST(GridGraph3d, FlowMatchesPeerAndCutEqualsFlow)
{
    std::vector<GridCase> cases;
    unsigned seed = 500;
    for (int nx = 2; nx <= 5; ++nx)
        for (int ny = 2; ny <= 5; ny += 3)
            for (int nz = 2; nz <= 5; ++nz)
                cases.push_back(randomGrid(nx, ny, nz, true, seed++));
    cases.push_back(randomGrid(5, 5, 5, true, seed++));
    cases.push_back(randomGrid(9, 7, 3, true, seed++));
    const auto want = peerMaxFlow(cases);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        const Solved s = solve3d(c);
        EXPECT_EQ(s.flow, double(want[k])) << c.nx << "x" << c.ny << "x" << c.nz;
        EXPECT_EQ(cutCapacity(c, s.side), s.flow) << c.nx << "x" << c.ny << "x" << c.nz;
    }
}

TEST(GridGraph3d, ReusedGraphSolvesEachNewSetOfCapacitiesAfresh)
{
    // One graph, new capacities after each run: every run has the peer's flow and the cut of
    // a graph made for it alone.
    std::vector<GridCase> cases;
    for (unsigned seed = 900; seed < 905; ++seed)
        cases.push_back(randomGrid(9, 6, 5, true, seed));
    const auto want = peerMaxFlow(cases);
    GridGraph3d g(9, 6, 5);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        g.SetCapacities(c.source.data(), c.sink.data(), c.edges[0].data(), c.edges[1].data(),
            c.edges[2].data(), c.edges[3].data(), c.edges[4].data(), c.edges[5].data());
        g.MaxFlow();
        EXPECT_EQ(g.Flow(), double(want[k])) << "run " << k;
        const Solved fresh = solve3d(c);
        std::size_t i = 0;
        for (int z = 0; z < c.nz; ++z)
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x, ++i)
                    ASSERT_EQ(g.Segment(x, y, z), fresh.side[i]) << "run " << k << " node " << i;
    }
}

TEST(GridGraph3d, CutOfEveryRandomGridHasTheCapacityOfTheFlow)
{
    // A flow and a cut of equal value are both optimal. Many small grids, one graph per size
    // given new capacities again and again, so that nodes leave and rejoin the trees in
    // every order.
    for (int nx = 2; nx <= 6; ++nx)
        for (int ny = 2; ny <= 5; ++ny)
            for (int nz = 2; nz <= 5; nz += 3) {
                GridGraph3d g(nx, ny, nz);
                for (unsigned run = 0; run < 6; ++run) {
                    const unsigned seed = 7000 + 100 * unsigned(nx * 36 + ny * 6 + nz) + run;
                    const GridCase c = randomGrid(nx, ny, nz, true, seed);
                    g.SetCapacities(c.source.data(), c.sink.data(), c.edges[0].data(),
                        c.edges[1].data(), c.edges[2].data(), c.edges[3].data(), c.edges[4].data(),
                        c.edges[5].data());
                    g.MaxFlow();
                    std::vector<int> side(c.source.size());
                    std::size_t i = 0;
                    for (int z = 0; z < nz; ++z)
                        for (int y = 0; y < ny; ++y)
                            for (int x = 0; x < nx; ++x)
                                side[i++] = g.Segment(x, y, z);
                    ASSERT_EQ(cutCapacity(c, side), double(g.Flow()))
                        << nx << "x" << ny << "x" << nz << " seed " << seed;
                }
            }
    // A grid of several MiB, whose block is mapped on its own rather than taken from the heap.
    const GridCase large = randomGrid(50, 45, 42, true, 7);
    const Solved s = solve3d(large);
    EXPECT_GT(s.flow, 0.0);
    EXPECT_EQ(cutCapacity(large, s.side), s.flow);
}

TEST(GridGraph3d, SinglePlaneMatchesTheTwoDimensionalSolver)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        GridCase c = randomGrid(7 + int(seed % 3), 6, 1, true, seed);
        const Solved s3 = solve3d(c);
        // The same capacities for the 2-D solver: left, right, up, down.
        GridGraph2d g(c.nx, c.ny);
        g.SetCapacities(c.source.data(), c.sink.data(), c.edges[0].data(), c.edges[1].data(),
            c.edges[2].data(), c.edges[3].data());
        g.MaxFlow();
        EXPECT_EQ(s3.flow, g.Flow());
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x)
                EXPECT_EQ(s3.side[std::size_t(y) * c.nx + x], g.Segment(x, y));
    }
}

TEST(GridGraph3d, SizesAreCheckedBeforeAllocating)
{
    EXPECT_THROW(GridGraph3d(2, -1, 2), std::invalid_argument);
    EXPECT_THROW(GridGraph3d(2000, 2000, 600), std::length_error);
    EXPECT_THROW(GridGraph3d(std::int64_t(1) << 40, std::int64_t(1) << 40, 1), std::length_error);
    GridGraph3d empty(0, 0, 0);
    empty.MaxFlow();
    EXPECT_EQ(empty.Flow(), 0.0f);
}

} // namespace
