// Quality-guided unwrapping: smooth phases come back up to one whole number of cycles per
// region, agree with scikit-image, and bad input (NaN, empty masks) gives a clear result.

#include "arrayops/unwrap/quality_guided.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace qv::test::unwrap;
using Mask = std::vector<std::uint8_t>;

// Runs one plane through a fresh record and returns the output; regions, when given, receives the
// count that Run returns. The output starts at -99, so a pixel that Run leaves unwritten shows up
// in the callers' comparisons.
std::vector<float> runQualityGuided(const Grid& g, const std::vector<float>& phase,
    const std::vector<float>& quality, const Mask& mask, std::int32_t* regions = nullptr)
{
    UnwrapQualityGuided q;
    q.Init(g.nx, g.ny);
    std::vector<float> out(g.size(), -99.0f);
    const std::int32_t r = q.Run(phase.data(), quality.data(), mask.data(), out.data());
    if (regions)
        *regions = r;
    q.Free();
    return out;
}

// The input as the unwrapper leaves it outside the mask (0 there).
std::vector<float> zeroOutside(std::vector<float> phase, const Mask& mask)
{
    // phase is a by-value copy, so the caller's input stays as it was and can still be compared.
    for (std::size_t i = 0; i < phase.size(); ++i)
        if (!mask[i])
            phase[i] = 0.0f;
    return phase;
}

// A magnitude-like quality: a smooth bump with some texture.
std::vector<float> bumpQuality(const Grid& g)
{
    std::vector<float> q(g.size());
    for (std::uint64_t y = 0; y < g.ny; ++y)
        for (std::uint64_t x = 0; x < g.nx; ++x) {
            // Dividing by 2.0 makes the subtraction a double one. In unsigned arithmetic, pixels
            // left of or above the centre would wrap round to huge values.
            const double dx = (x - g.nx / 2.0) / g.nx, dy = (y - g.ny / 2.0) / g.ny;
            // The result stays positive: the bump falls to about exp(-2) = 0.135 at the corners
            // and the texture factor lies between 0.6 and 1.
            q[y * g.nx + x]
                = float(std::exp(-4 * (dx * dx + dy * dy)) * (0.8 + 0.2 * std::sin(0.3 * x)));
        }
    return q;
}

// A disk and a separate rectangle.
Mask twoRegions(const Grid& g)
{
    Mask m(g.size(), 0);
    for (std::uint64_t y = 0; y < g.ny; ++y)
        for (std::uint64_t x = 0; x < g.nx; ++x) {
            const double dx = x - 0.35 * g.nx, dy = y - 0.5 * g.ny;
            // The radius squared is 0.09 of the area. On 256 x 256 that is a radius of 76.8 about
            // x = 89.6, so the disk ends near x = 166, well short of the rectangle, which starts
            // beyond x = 192.
            const bool disk = dx * dx + dy * dy < 0.09 * g.nx * g.ny;
            const bool rect = x > 0.75 * g.nx && x < 0.95 * g.nx && y > 0.1 * g.ny;
            m[y * g.nx + x] = (disk || rect) ? 1 : 0;
        }
    return m;
}

class QualityGuidedSmooth : public ::testing::TestWithParam<SmoothCase> { };

TEST_P(QualityGuidedSmooth, RecoversTruthAndAgreesWithPeer)
{
    const SmoothCase c = GetParam();
    const Grid g { 256, 256, 1 };
    const auto truth = smoothPhase(g, c.peak, c.seed);
    const auto wrapped = wrapToCycles(truth);
    // The masked case has two regions, each free to sit on its own whole number of cycles; the
    // others use the full plane as one region.
    const Mask mask = c.masked ? twoRegions(g) : Mask(g.size(), 1);
    std::int32_t regions = 0;
    const auto out = runQualityGuided(g, wrapped, bumpQuality(g), mask, &regions);

    int count = 0;
    // The labels come from the mask alone, which gives a region count to hold against the one Run
    // returned and lets the comparison below find a separate cycle offset for each region.
    const auto labels = regionLabels(g, mask, count);
    EXPECT_EQ(regions, count);
    EXPECT_EQ(
        truthAndPeerMismatch(g, out, truth, wrapped, labels, count, c.masked ? mask : Mask {}), "");
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!mask[i]) {
            ASSERT_EQ(out[i], 0.0f) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, QualityGuidedSmooth,
    ::testing::Values(SmoothCase { "ramp", 0.0, 1 }, SmoothCase { "hill40", 40.0, 2 },
        SmoothCase { "valley40", -40.0, 3 },
        SmoothCase { .name = "hill40masked", .peak = 40.0, .seed = 4, .masked = true }),
    CaseName());

TEST(QualityGuided, SeedsKeepTheirWrappedPhaseAndRegionsAreCounted)
{
    const Grid g { 6, 5, 1 };
    // Three regions: a single pixel, an L shape and a bar.
    const Mask mask = { 1, 0, 1, 1, 0, 0, //
        0, 0, 1, 0, 0, 1, //
        0, 0, 1, 1, 0, 1, //
        0, 0, 0, 0, 0, 1, //
        0, 0, 0, 0, 0, 1 };
    std::vector<float> phase(g.size());
    // Steps of 0.37 taken modulo one force real corrections: pixels 2 and 3 hold 0.74 and 0.11,
    // which differ by more than half a cycle.
    for (std::size_t i = 0; i < phase.size(); ++i)
        phase[i] = float((i * 37) % 100) / 100.0f;
    std::int32_t regions = 0;
    const auto out = runQualityGuided(g, phase, std::vector<float>(g.size(), 1.0f), mask, &regions);
    EXPECT_EQ(regions, 3);
    // Pixels 0, 2 and 11 are the first of their regions in storage order. Each starts its region
    // and must keep its phase exactly, not merely up to whole cycles.
    EXPECT_EQ(out[0], phase[0]);
    EXPECT_EQ(out[2], phase[2]);
    EXPECT_EQ(out[11], phase[11]);
    std::string why;
    EXPECT_TRUE(wholeCyclesEverywhere(out, zeroOutside(phase, mask), 1e-5, why)) << why;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!mask[i]) {
            EXPECT_EQ(out[i], 0.0f);
        }
    }
}

TEST(QualityGuided, WrapDifferenceCorrectsByOneCycleAndKeepsHalves)
{
    struct Case {
        float a, b, want;
    };
    // In the first case 0.8 exceeds half a cycle and becomes -0.2; in the second -0.8 becomes 0.2.
    // Differences of 0.5 and -0.5 both stay, each with its own sign. The comparison allows for
    // float rounding in the subtraction.
    for (const Case c : { Case { 0.9f, 0.1f, 0.8f - 1.0f }, Case { 0.1f, 0.9f, 0.2f },
             Case { 0.5f, 0.0f, 0.5f }, Case { 0.0f, 0.5f, -0.5f }, Case { 0.3f, 0.2f, 0.1f } })
        EXPECT_FLOAT_EQ(UnwrapQualityGuided::WrapDifference(c.a, c.b), c.want)
            << c.a << " - " << c.b;

    const Grid g { 2, 1, 1 };
    // Pixel 0 starts the region at 0.0, so pixel 1 shows the corrected step directly.
    const auto out = runQualityGuided(g, { 0.0f, 0.5f }, { 1.0f, 1.0f }, { 1, 1 });
    EXPECT_EQ(out[1], 0.5f); // a difference of exactly half a cycle is not corrected
}

TEST(QualityGuided, NoisyPlanesChangeOnlyByWholeCycles)
{
    // Random quality makes the queue fill and halve many times; every masked pixel must
    // still be unwrapped.
    for (const auto& [nx, ny] :
        { std::pair { 64, 64 }, std::pair { 200, 3 }, std::pair { 1, 50 } }) {
        // The pairs hold int, and brace initialisation refuses a narrowing conversion from a
        // signed variable, hence the explicit casts.
        const Grid g { std::uint64_t(nx), std::uint64_t(ny), 1 };
        const auto phase = noisyCycles(g, nx + ny);
        // The seed differs from the phase seeds (128, 203 and 51 for the three sizes), so the
        // order of unwrapping is not tied to the phase values.
        std::vector<float> quality = noisyCycles(g, 11);
        Mask mask(g.size(), 1);
        std::mt19937 rng(5);
        // About one pixel in ten is masked out. In the one-pixel-wide plane an inner hole cuts the
        // line, so the run has to start again beyond it.
        std::bernoulli_distribution hole(0.1);
        for (auto& m : mask)
            m = hole(rng) ? 0 : 1;
        const auto out = runQualityGuided(g, phase, quality, mask);
        std::string why;
        EXPECT_TRUE(wholeCyclesEverywhere(out, zeroOutside(phase, mask), 1e-5, why))
            << nx << "x" << ny << why;
    }
}

TEST(QualityGuided, EmptyMaskGivesZeros)
{
    const Grid g { 32, 16, 1 };
    // Starts at -1 so that the 0 expected below can only come from the run.
    std::int32_t regions = -1;
    const auto out = runQualityGuided(
        g, noisyCycles(g, 1), std::vector<float>(g.size(), 1.0f), Mask(g.size(), 0), &regions);
    EXPECT_EQ(regions, 0);
    EXPECT_EQ(out, std::vector<float>(g.size(), 0.0f));
}

TEST(QualityGuided, NonFinitePhaseStaysNaNAndDoesNotSpread)
{
    const Grid g { 64, 64, 1 };
    const auto truth = smoothPhase(g, 12.0, 9);
    auto phase = wrapToCycles(truth);
    auto quality = bumpQuality(g);
    // A wall of NaN across the middle, an infinity, and NaN qualities.
    for (std::uint64_t x = 0; x < g.nx; ++x)
        phase[32 * g.nx + x] = NAN;
    phase[10 * g.nx + 10] = INFINITY;
    // Only the quality is bad here. The phase of this pixel is finite, so it must still come back
    // a whole number of cycles from its input.
    quality[20 * g.nx + 20] = NAN;
    std::int32_t regions = 0;
    const auto out = runQualityGuided(g, phase, quality, Mask(g.size(), 1), &regions);
    // Row 32 separates rows 0 to 31 from rows 33 to 63. The lone infinity splits nothing, since
    // paths go round it, and pixels that are not finite do not count as regions.
    EXPECT_EQ(regions, 2); // the wall splits the plane
    std::string why;
    EXPECT_TRUE(nonFiniteKeptElseWholeCycles(out, phase, 1e-5, why)) << why;
}

TEST(QualityGuided, RecordServesSeveralRunsAndEmptyPlanes)
{
    UnwrapQualityGuided q;
    // A plane without pixels must give 0 regions. The one-element arrays only supply valid
    // pointers, and the mask value 1 would tempt a run that looked at it.
    q.Init(0, 0);
    float none[1] = { 0.0f }, noneOut[1] = { 0.0f };
    std::uint8_t noneMask[1] = { 1 };
    EXPECT_EQ(q.Run(none, none, noneMask, noneOut), 0);
    q.Free();

    const Grid g { 16, 8, 1 };
    // The same record is set up again after Free, now with a real size.
    q.Init(g.nx, g.ny);
    const auto p1 = noisyCycles(g, 1);
    std::vector<float> quality(g.size(), 0.5f), out(g.size());
    Mask mask(g.size(), 1);
    q.Run(p1.data(), quality.data(), mask.data(), out.data());
    const auto first = out;
    // No Init in between: states or queue entries left over from the first run would change the
    // second result. Equal inputs must give exactly equal outputs.
    q.Run(p1.data(), quality.data(), mask.data(), out.data());
    EXPECT_EQ(out, first);
}

} // namespace
