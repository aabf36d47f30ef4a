// Mask smoothing by 9 x 9 majority, checked against a direct count of the 81 window pixels.

#include "arrayops/unwrap/mask_smooth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Mask = std::vector<std::uint8_t>;

// Direct rule: 1 where more than 40 of the 81 window pixels are set and the pixel is at
// least four pixels from every edge.
Mask reference(const Mask& m, int nx, int ny)
{
    // Starting from zeros leaves the four-pixel frame at 0 without visiting it, and a separate
    // output keeps every sum on unsmoothed pixels.
    Mask out(m.size(), 0);
    // A side under nine leaves nothing to visit: with ny = 8 the first test is 4 + 4 < 8, already
    // false.
    for (int y = 4; y + 4 < ny; ++y)
        for (int x = 4; x + 4 < nx; ++x) {
            int sum = 0;
            for (int j = -4; j <= 4; ++j)
                for (int i = -4; i <= 4; ++i)
                    sum += m[(y + j) * nx + (x + i)];
            out[y * nx + x] = sum > 40 ? 1 : 0;
        }
    return out;
}

TEST(UnwrapMaskSmooth, MatchesDirectCountOnRandomMasks)
{
    std::mt19937 rng(7);
    // The 9 x 9 plane has a single inner pixel, the 64 x 10 plane just two inner rows, 4 and 5.
    for (const auto& [nx, ny] :
        { std::pair { 37, 23 }, std::pair { 9, 9 }, std::pair { 64, 10 } }) {
        for (const double density : { 0.3, 0.5, 0.7 }) {
            std::bernoulli_distribution b(density);
            Mask m(nx * ny);
            for (auto& v : m)
                v = b(rng) ? 1 : 0;
            // Must come before the call below, which overwrites m in place.
            const Mask want = reference(m, nx, ny);
            BoxSum9Plane(m.data(), nx, ny);
            EXPECT_EQ(m, want) << nx << "x" << ny << " density " << density;
        }
    }
}

TEST(UnwrapMaskSmooth, AllOnesLosesTheFrameAndSecondPassErodesCorners)
{
    const int nx = 30, ny = 30;
    Mask m(nx * ny, 1);
    BoxSum9Plane(m.data(), nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const bool frame = x < 4 || y < 4 || x >= nx - 4 || y >= ny - 4;
            ASSERT_EQ(m[y * nx + x], frame ? 0 : 1) << x << "," << y;
        }
    // The window of (4, 4) spans 0 to 8 both ways but only 4 to 8 is still set, 5 x 5 = 25. At (4,
    // 15) all nine rows count, 5 x 9 = 45, so straight edges hold while corners go.
    BoxSum9Plane(m.data(), nx, ny);
    EXPECT_EQ(m[4 * nx + 4], 0); // sees 25 set pixels
    EXPECT_EQ(m[15 * nx + 4], 1); // sees 45 set pixels
}

TEST(UnwrapMaskSmooth, ThresholdIsMoreThanForty)
{
    const int nx = 21, ny = 21;
    for (const int set : { 40, 41 }) {
        Mask m(nx * ny, 0);
        int k = 0;
        // Fills the window of (10, 10) row by row. Forty pixels are four full rows and four more;
        // the 41st is the centre itself.
        for (int y = 6; y <= 14 && k < set; ++y)
            for (int x = 6; x <= 14 && k < set; ++x, ++k)
                m[y * nx + x] = 1;
        BoxSum9Plane(m.data(), nx, ny);
        EXPECT_EQ(m[10 * nx + 10], set > 40 ? 1 : 0) << set;
    }
}

TEST(UnwrapMaskSmooth, SmallPlanesAndSinglePixelsVanish)
{
    Mask narrow(8 * 100, 1);
    BoxSum9Plane(narrow.data(), 8, 100);
    EXPECT_EQ(narrow, Mask(8 * 100, 0));

    Mask dot(20 * 20, 0);
    dot[10 * 20 + 10] = 1;
    BoxSum9Plane(dot.data(), 20, 20);
    EXPECT_EQ(dot, Mask(20 * 20, 0));

    BoxSum9Plane(nullptr, 0, 0); // nothing to do, no crash
}

TEST(UnwrapMaskSmooth, StackSmoothsEachPlaneOnItsOwn)
{
    const int nx = 16, ny = 12, nz = 3;
    std::mt19937 rng(3);
    std::bernoulli_distribution b(0.6);
    Mask stack(nx * ny * nz);
    for (auto& v : stack)
        v = b(rng) ? 1 : 0;
    // Smoothing plane by plane gives the expected stack; a window reaching into a neighbouring
    // plane would show as a difference.
    Mask want = stack;
    for (int k = 0; k < nz; ++k)
        BoxSum9Plane(want.data() + k * nx * ny, nx, ny);
    BoxSum9(stack.data(), nx, ny, nz);
    EXPECT_EQ(stack, want);
}

} // namespace
