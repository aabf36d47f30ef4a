// Minimum-discontinuity unwrapping: smooth phases come back up to one whole number of
// cycles, agree with scikit-image; noisy planes change only by whole cycles and the bound
// and the cancel check end a long run.

#include "arrayops/unwrap/min_discontinuity.h"
#include "arrayops/unwrap/unwrap_error.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qv::test::unwrap;

std::vector<float> runMinDiscontinuity(const Grid& g, const std::vector<float>& phase,
    const std::vector<float>& quality, UnwrapMinDiscontinuity* record = nullptr)
{
    UnwrapMinDiscontinuity local;
    UnwrapMinDiscontinuity& md = record ? *record : local;
    md.Init(g.nx, g.ny);
    std::vector<float> out(g.size(), -99.0f);
    EXPECT_EQ(md.Run(phase.data(), quality.data(), out.data()), 0);
    return out;
}

class MinDiscontinuitySmooth : public ::testing::TestWithParam<SmoothCase> { };

TEST_P(MinDiscontinuitySmooth, RecoversTruthAndAgreesWithPeer)
{
    const SmoothCase c = GetParam();
    const Grid g { 256, 256, 1 };
    const auto truth = smoothPhase(g, c.peak, c.seed);
    const auto wrapped = wrapToCycles(truth);
    const auto out = runMinDiscontinuity(g, wrapped, std::vector<float>(g.size(), 1.0f));
    EXPECT_EQ(out[0], wrapped[0]);
    // Every pixel, the border ring and the four corners included, is one whole number of
    // cycles from the truth and from the peer.
    const std::vector<int> labels(g.size(), 1);
    EXPECT_EQ(truthAndPeerMismatch(g, out, truth, wrapped, labels, 1), "");
}

INSTANTIATE_TEST_SUITE_P(Phases, MinDiscontinuitySmooth,
    ::testing::Values(SmoothCase { "ramp", 0.0, 1 }, SmoothCase { "hill40", 40.0, 2 },
        SmoothCase { "valley40", -40.0, 3 }),
    CaseName());

TEST(MinDiscontinuity, PlanesWithoutWrapsAndThinPlanesAreKept)
{
    // No wraps: nothing changes. Single rows and columns integrate through H or V only.
    struct Case {
        std::uint64_t nx, ny;
    };
    for (const Case c : { Case { 20, 12 }, Case { 40, 1 }, Case { 1, 40 }, Case { 1, 1 } }) {
        const Grid g { c.nx, c.ny, 1 };
        std::vector<double> ramp(g.size());
        for (std::uint64_t i = 0; i < g.size(); ++i)
            ramp[i] = 0.1 + 0.01 * double(i % 7);
        const auto flat = wrapToCycles(ramp);
        EXPECT_EQ(runMinDiscontinuity(g, flat, std::vector<float>(g.size(), 0.5f)), flat)
            << c.nx << "x" << c.ny;
    }
    // A single row or column, and planes two pixels wide, are all border: every edge
    // between pixels weighs 1 and every pixel touches the outer ring of nodes. The wraps
    // still go, the first pixel is kept.
    for (const Case c : { Case { 64, 1 }, Case { 1, 64 }, Case { 2, 33 }, Case { 45, 2 } }) {
        const Grid g { c.nx, c.ny, 1 };
        std::vector<double> truth(g.size());
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x) // radians: several wraps along the line
                truth[y * g.nx + x] = 0.9 * double(x) - 0.7 * double(y) + 0.2;
        const auto wrapped = wrapToCycles(truth);
        const auto out = runMinDiscontinuity(g, wrapped, std::vector<float>(g.size(), 1.0f));
        EXPECT_EQ(out[0], wrapped[0]);
        const std::vector<int> labels(g.size(), 1);
        std::string why;
        EXPECT_TRUE(equalUpToCyclesPerRegion(out, inCycles(truth), labels, 1, 1e-4, why))
            << c.nx << "x" << c.ny << " " << why;
    }
}

TEST(MinDiscontinuity, WrappedRampsComeBackAtEveryPixel)
{
    // Ramps of several slopes on square and oblong planes: the corner pixels, which meet
    // the rest of the plane through two border edges only, came back a cycle off (or
    // several) while an equal number of wraps on the outer ring weighed the same.
    struct Case {
        std::uint64_t nx, ny;
        double ax, ay; // cycles per pixel along x and y
    };
    for (const Case c : { Case { 64, 64, 0.07, -0.05 }, Case { 64, 64, 0.45, -0.3 },
             Case { 64, 64, 0.2, 0.13 }, Case { 37, 21, -0.11, 0.31 } }) {
        const Grid g { c.nx, c.ny, 1 };
        std::vector<double> truth(g.size());
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x)
                truth[y * g.nx + x] = kTwoPi * (c.ax * double(x) + c.ay * double(y) + 0.3);
        const auto wrapped = wrapToCycles(truth);
        const auto out = runMinDiscontinuity(g, wrapped, std::vector<float>(g.size(), 1.0f));
        const std::vector<int> labels(g.size(), 1);
        std::string why;
        EXPECT_TRUE(equalUpToCyclesPerRegion(out, inCycles(truth), labels, 1, 1e-4, why))
            << c.nx << "x" << c.ny << " slope " << c.ax << ", " << c.ay << ": " << why;
    }
}

TEST(MinDiscontinuity, NoisyPlanesChangeOnlyByWholeCycles)
{
    for (const unsigned seed : { 1u, 2u }) {
        const Grid g { 48, 40, 1 };
        const auto phase = noisyCycles(g, seed);
        UnwrapMinDiscontinuity md;
        const auto out = runMinDiscontinuity(g, phase, noisyCycles(g, seed + 10), &md);
        EXPECT_FALSE(md.stopped);
        EXPECT_EQ(out[0], phase[0]);
        std::string why;
        EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
    }
}

TEST(MinDiscontinuity, BoundAndCancelEndTheRunWithAValidPlane)
{
    const Grid g { 96, 96, 1 };
    const auto phase = noisyCycles(g, 4);
    const std::vector<float> quality(g.size(), 1.0f);
    {
        UnwrapMinDiscontinuity md;
        md.Init(g.nx, g.ny);
        md.maxPasses = 2;
        std::vector<float> out(g.size());
        md.Run(phase.data(), quality.data(), out.data());
        EXPECT_TRUE(md.stopped);
        EXPECT_EQ(md.passes, 2u);
        std::string why;
        EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
    }
    {
        UnwrapMinDiscontinuity md;
        md.Init(g.nx, g.ny);
        int asked = 0;
        md.cancel = [&] { return ++asked >= 2; };
        std::vector<float> out = phase; // phase already in out
        md.Run(nullptr, quality.data(), out.data());
        EXPECT_TRUE(md.stopped);
        EXPECT_EQ(asked, 2);
        std::string why;
        EXPECT_TRUE(wholeCyclesEverywhere(out, phase, 1e-5, why)) << why;
    }
}

TEST(MinDiscontinuity, NonFiniteInputGivesNaNThereAndWholeCyclesElsewhere)
{
    const Grid g { 40, 30, 1 };
    auto phase = wrapToCycles(smoothPhase(g, 10.0, 5));
    phase[0] = NAN;
    phase[15 * 40 + 7] = INFINITY;
    for (std::uint64_t y = 0; y < g.ny; ++y)
        phase[y * 40 + 20] = NAN;
    auto quality = std::vector<float>(g.size(), 1.0f);
    quality[3] = NAN;
    quality[4] = -5.0f;
    quality[5] = 1e30f;
    const auto out = runMinDiscontinuity(g, phase, quality);
    std::string why;
    EXPECT_TRUE(nonFiniteKeptElseWholeCycles(out, phase, 1e-5, why)) << why;
}

TEST(MinDiscontinuity, BrokenLoopEndsTheRunWithItsText)
{
    // Closing a loop from a node that has no parent cannot reach the other end.
    UnwrapMinDiscontinuity md;
    md.Init(3, 3);
    try {
        md.CloseLoop(0, 1);
        FAIL() << "no exception";
    } catch (const qv::UnwrapError& e) {
        EXPECT_STREQ(e.what(), "Error: broken loop at col 1, row 0\n");
    }
}

TEST(MinDiscontinuity, MissingQualityIsRefused)
{
    UnwrapMinDiscontinuity md;
    md.Init(4, 4);
    std::vector<float> out(16, 0.25f);
    EXPECT_THROW(md.Run(nullptr, nullptr, out.data()), std::invalid_argument);
    UnwrapMinDiscontinuity idle;
    EXPECT_THROW(idle.Run(nullptr, out.data(), out.data()), std::logic_error);
}

} // namespace
