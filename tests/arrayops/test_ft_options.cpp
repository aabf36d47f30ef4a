// Transform lengths, zero counts and homodyne weights of CFtOptions.

#include "arrayops/fourier/ft_options.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// InitForward enables the record before the centre is set, and InitInverse is seen below to drop a
// centre, so the order matters. This helper takes (c, n, type), while SetPartialFourier takes (c,
// type, n).
CFtOptions partial(std::int64_t c, std::uint64_t n, std::int32_t type = 4)
{
    CFtOptions o;
    o.InitForward();
    o.SetPartialFourier(c, type, n);
    return o;
}

} // namespace

// The centre alone would lengthen an enabled line to 14 and the minimum length to 64. A result of
// 10 shows that a record no Init call has enabled ignores both.
TEST(FtOptions, DisabledRecordGivesTheSampledLength)
{
    CFtOptions o;
    o.kspaceCentre = 3;
    o.zeroFill = true;
    o.minimumLength = 64;
    EXPECT_EQ(o.GetFtLength(10), 10u);
}

// With n = 10 the shorter side of the centre sets the ramp and the longer side the length: width =
// 2 min(c, n - c), L = 2 max(c, n - c). For c = 3 that is 6 and 14, and the 4 padding points go on
// the short side, before the samples.
TEST(FtOptions, CentreGivesSideWidthLengthAndPadding)
{
    struct Case {
        std::int64_t c;
        std::int32_t side;
        std::int64_t width;
        std::uint64_t L, before, after;
    };
    const Case cases[] = {
        { 3, 0, 6, 14, 4, 0 },
        { 5, 0, 10, 10, 0, 0 }, // c = n >> 1 counts as before the middle
        { 7, 1, 6, 14, 0, 4 },
        { 10, 1, 0, 20, 0, 10 },
        { 1, 0, 2, 18, 8, 0 },
    };
    for (const Case& k : cases) {
        CFtOptions o = partial(k.c, 10);
        EXPECT_EQ(o.unsampledSide, k.side) << k.c;
        EXPECT_EQ(o.transitionWidth, k.width) << k.c;
        EXPECT_EQ(o.GetFtLength(10), k.L) << k.c;
        // Both start at 99 because many expected counts are 0, which an output left unwritten
        // could otherwise match.
        std::uint64_t before = 99, after = 99;
        o.GetPadding(10, &before, &after);
        EXPECT_EQ(before, k.before) << k.c;
        EXPECT_EQ(after, k.after) << k.c;
        EXPECT_EQ(before + 10 + after, k.L) << k.c;
        EXPECT_EQ(before + std::uint64_t(k.c), k.L / 2) << "centre lands on L/2";
    }
}

TEST(FtOptions, ZeroFillRaisesTheLengthOnly)
{
    CFtOptions o;
    o.InitForward();
    o.zeroFill = true;
    o.minimumLength = 8;
    EXPECT_EQ(o.GetFtLength(10), 10u);
    // The 7 extra points split as 3 and 4: the middle sample 5 lands on 17 / 2 = 8, so the odd
    // point goes after the data.
    o.minimumLength = 17;
    EXPECT_EQ(o.GetFtLength(10), 17u);
    std::uint64_t before = 0, after = 0;
    o.GetPadding(10, &before, &after);
    EXPECT_EQ(before, 3u);
    EXPECT_EQ(after, 4u);
    o.minimumLength = -5; // a negative length never shortens
    EXPECT_EQ(o.GetFtLength(10), 10u);

    // With a centre and an odd minimum length every point is still accounted for.
    CFtOptions p = partial(3, 10);
    // The centre asks for 14 and the minimum lifts that to 17. Sample 3 lands on 17 / 2 = 8, with
    // 5 points before and 2 after.
    p.zeroFill = true;
    p.minimumLength = 17;
    EXPECT_EQ(p.GetFtLength(10), 17u);
    p.GetPadding(10, &before, &after);
    EXPECT_EQ(before, 5u);
    EXPECT_EQ(before + 10 + after, 17u);
}

TEST(FtOptions, InitAndClearKeepTheMinimumLength)
{
    CFtOptions o = partial(3, 10);
    o.minimumLength = 33;
    // Nonzero values, so that the sum tested below, 9 at this point with the width of 6, proves
    // the reset.
    o.chopBefore = o.chopAfter = o.scale = 1;
    o.zeroFill = true;
    o.InitInverse();
    EXPECT_EQ(o.minimumLength, 33);
    EXPECT_TRUE(o.IsEnabled());
    EXPECT_EQ(o.inverse, 1);
    EXPECT_FALSE(o.IsPartialFourier());
    EXPECT_EQ(o.chopBefore + o.chopAfter + o.scale + o.transitionWidth, 0);
    o.InitForward();
    EXPECT_EQ(o.inverse, 0);
    o.Clear();
    EXPECT_FALSE(o.IsEnabled());
    EXPECT_EQ(o.minimumLength, 33);
    o.InitForward();
    o.Disable();
    EXPECT_FALSE(o.IsEnabled());
}

TEST(FtOptions, CentreOutsideTheLineIsRefused)
{
    CFtOptions o;
    o.InitForward();
    EXPECT_THROW(o.SetPartialFourier(11, 4, 10), const char*);
    EXPECT_THROW(o.SetPartialFourier(-1, 4, 10), const char*);
    EXPECT_FALSE(o.IsPartialFourier());
    o.kspaceCentre = 12; // set directly: the length refuses it too
    EXPECT_THROW(o.GetFtLength(10), const char*);
    EXPECT_THROW(o.SetLength(10), const char*);
    // Centre 0 is accepted but adds no padding: the rule for other centres would give 2 * 10 = 20,
    // yet the length stays 10.
    o.SetPartialFourier(0, 4, 10);
    EXPECT_EQ(o.transitionWidth, 0);
    EXPECT_EQ(o.GetFtLength(10), 10u);
}

TEST(FtOptions, HomodyneWeightsFollowTheSide)
{
    // n = 10, c = 3: 4 zeros, a rising 6-point ramp, 4 twos.
    CFtOptions o = partial(3, 10, 4);
    std::vector<float> w(14, -1.0f);
    ASSERT_EQ(o.HomodyneFilter(w.data(), 14), 0);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(w[j], 0.0f);
    // The ramp ends on the full weight but does not start from zero: i = 0 gives cos(5 pi / 6) + 1
    // = 0.134, and i = 5 gives 2, equal to the weights that follow.
    for (int i = 0; i < 6; ++i) {
        const double c = 5 - i;
        EXPECT_NEAR(w[4 + i], std::cos(c * M_PI / 6) + 1.0, 1e-6) << i;
        if (i > 0) {
            EXPECT_GT(w[4 + i], w[4 + i - 1]);
        }
    }
    for (int j = 10; j < 14; ++j)
        EXPECT_EQ(w[j], 2.0f);

    // n = 10, c = 7: 2, 2, 2, 2, a falling ramp, then 4 zeros.
    CFtOptions q = partial(7, 10, 1);
    ASSERT_EQ(q.HomodyneFilter(w.data(), 14), 0);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(w[j], 2.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(w[4 + i], 2.0f - float(i) * 2.0f / 6.0f);
    for (int j = 10; j < 14; ++j)
        EXPECT_EQ(w[j], 0.0f);
}

TEST(FtOptions, RampShapesAreTwiceTheWindowHalves)
{
    // side 1: c' = i; value at c' = 0 is 2 and tends to 0 (0.16 for hamming) at c' = w.
    const int w = 8;
    for (int type = 1; type <= 5; ++type) {
        // The width is 2 * (10 - 6) and L is 12, so the ramp begins (12 - 8) / 2 = 2 weights in,
        // hence the index 2 + i below.
        CFtOptions o = partial(6, 10, type); // side 1, width 8
        ASSERT_EQ(o.transitionWidth, w);
        std::vector<float> weights(12);
        ASSERT_EQ(o.HomodyneFilter(weights.data(), 12), 0);
        for (int i = 0; i < w; ++i) {
            const double e = i * M_PI / w;
            double want = 2.0; // an unknown type takes the side value
            if (type == 1)
                want = 2.0 - 2.0 * i / w;
            if (type == 2)
                want = 2 * (0.42 + 0.5 * std::cos(e) + 0.08 * std::cos(2 * e));
            if (type == 3)
                want = 2 * (0.54 + 0.46 * std::cos(e));
            if (type == 4)
                want = 2 * (0.5 + 0.5 * std::cos(e));
            EXPECT_NEAR(weights[2 + i], want, 2e-6) << type << " " << i;
        }
    }
}

TEST(FtOptions, EveryWeightIsWrittenAndBadWidthsAreReported)
{
    CFtOptions o = partial(3, 10, 4);
    // Weights lie between 0 and 2, so -7 marks an unwritten slot. 17 - 6 = 11 has no even half, so
    // the two flat parts differ in length.
    std::vector<float> w(17, -7.0f); // L - w odd
    ASSERT_EQ(o.HomodyneFilter(w.data(), 17), 0);
    for (float v : w)
        EXPECT_NE(v, -7.0f);
    EXPECT_EQ(w[16], 2.0f);

    qv::test::RecordingHostScope host;
    // Failure is reported by the return value and the history, with no exception, and the buffer
    // keeps its contents.
    std::vector<float> small(4, -7.0f);
    EXPECT_EQ(o.HomodyneFilter(small.data(), 4), 1); // width 6 > L
    EXPECT_TRUE(host->historyContains("error caught: CFtOptions::HomodyneFilter:"));
    for (float v : small)
        EXPECT_EQ(v, -7.0f);
}
