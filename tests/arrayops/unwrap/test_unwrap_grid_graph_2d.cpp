// Grid max-flow in 2-D: the flow equals SciPy's maximum flow on random integer grids, the
// cut it leaves has the capacity of the flow, a graph given new capacities solves them as a
// new graph would, and the terminal rules hold.

#include "arrayops/unwrap/grid_graph_2d.h"
#include "tests/arrayops/unwrap/maxflow_peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace qv::test::unwrap;

Solved solve(const GridCase& c)
{
    GridGraph2d g(c.nx, c.ny);
    g.SetCapacities(c.source.data(), c.sink.data(), c.edges[0].data(), c.edges[1].data(),
        c.edges[2].data(), c.edges[3].data());
    g.MaxFlow();
    Solved s { g.Flow(), std::vector<int>(std::size_t(c.nx) * c.ny) };
    for (int y = 0; y < c.ny; ++y)
        for (int x = 0; x < c.nx; ++x)
            s.side[std::size_t(y) * c.nx + x] = g.Segment(x, y);
    return s;
}

TEST(GridGraph2d, FlowMatchesPeerAndCutEqualsFlow)
{
    std::vector<GridCase> cases;
    unsigned seed = 100;
    // Widths 6 to 9 cross the 8-node block border (padded widths 8 and 16).
    for (int nx = 6; nx <= 9; ++nx)
        for (const int ny : { 1, 6, 8, 9 })
            for (int rep = 0; rep < 2; ++rep)
                cases.push_back(randomGrid(nx, ny, 1, false, seed++));
    const auto want = peerMaxFlow(cases);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Solved s = solve(cases[k]);
        EXPECT_EQ(s.flow, double(want[k])) << cases[k].nx << "x" << cases[k].ny << " #" << k;
        EXPECT_EQ(cutCapacity(cases[k], s.side), s.flow) << "#" << k;
    }
}

TEST(GridGraph2d, ReusedGraphSolvesEachNewSetOfCapacitiesAfresh)
{
    std::vector<GridCase> cases;
    for (unsigned seed = 300; seed < 305; ++seed)
        cases.push_back(randomGrid(11, 9, 1, false, seed));
    const auto want = peerMaxFlow(cases);
    GridGraph2d g(11, 9);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        g.SetCapacities(c.source.data(), c.sink.data(), c.edges[0].data(), c.edges[1].data(),
            c.edges[2].data(), c.edges[3].data());
        g.MaxFlow();
        EXPECT_EQ(g.Flow(), double(want[k])) << "run " << k;
        const Solved fresh = solve(c);
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x)
                ASSERT_EQ(g.Segment(x, y), fresh.side[std::size_t(y) * c.nx + x])
                    << "run " << k << " at " << x << "," << y;
    }
}

TEST(GridGraph2d, TerminalRules)
{
    GridCase c;
    c.nx = 3;
    c.ny = 1;
    // Pixel 0 only to the sink, pixel 1 equal source and sink, pixel 2 nothing.
    c.source = { 0, 4, 0 };
    c.sink = { 2, 4, 0 };
    c.edges.assign(4, std::vector<float>(3, 0.0f));
    Solved s = solve(c);
    EXPECT_EQ(s.flow, 4.0);
    EXPECT_EQ(s.side, (std::vector<int> { 1, 0, 0 }));

    // All zero: no flow, every pixel on the source side.
    for (auto& v : c.source)
        v = 0;
    for (auto& v : c.sink)
        v = 0;
    s = solve(c);
    EXPECT_EQ(s.flow, 0.0);
    EXPECT_EQ(s.side, (std::vector<int> { 0, 0, 0 }));

    // Source at pixel 0, sink at pixel 2, a chain of capacity 3 between: flow 3.
    c.source = { 5, 0, 0 };
    c.sink = { 0, 0, 7 };
    c.edges[1] = { 3, 3, 0 }; // right
    s = solve(c);
    EXPECT_EQ(s.flow, 3.0);
    EXPECT_EQ(cutCapacity(c, s.side), 3.0);
}

TEST(GridGraph2d, BadCapacitiesCountAsZeroOrLargest)
{
    GridCase c;
    c.nx = 2;
    c.ny = 1;
    c.source = { NAN, INFINITY };
    c.sink = { -3, 2 };
    c.edges.assign(4, std::vector<float>(2, NAN));
    // Toward the outside is ignored; between the pixels NaN means no edge.
    const Solved s = solve(c);
    EXPECT_EQ(s.flow, 2.0);
    EXPECT_TRUE(std::isfinite(s.flow));
}

TEST(GridGraph2d, SizesAreCheckedBeforeAllocating)
{
    EXPECT_THROW(GridGraph2d(-1, 4), std::invalid_argument);
    // 46,341 x 46,341 pixels pad to more than 2^31 nodes.
    EXPECT_THROW(GridGraph2d(46341, 46341), std::length_error);
    EXPECT_THROW(GridGraph2d(std::int64_t(1) << 40, 1), std::length_error);
    GridGraph2d empty(0, 0);
    empty.MaxFlow();
    EXPECT_EQ(empty.Flow(), 0.0f);
    EXPECT_EQ(empty.Segment(0, 0), 0);
}

TEST(GridGraph2d, OutOfMemoryIsBadAllocation)
{
    const qv::unwrap::BadAllocation e;
    EXPECT_STREQ(e.what(), "bad allocation");
}

} // namespace
