// Savitzky-Golay window filters in 2-D and 3-D: the least-squares kernels against fits made
// with numpy.linalg.pinv on raw monomials, the tabled 3 x 3 kernels, the set layouts and
// their application, and the median filters.

#include "mrelib/alloc.h"
#include "mrelib/deriv_taps.h"
#include "mrelib/savgol_filters.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Fixture for the tests below: it installs an in-memory host that collects the log text the
// library writes, and checks on teardown that the allocation table is empty. A test that makes the
// library hold on to a block therefore fails even when its numbers are right.
class Savgol : public ::testing::Test {
protected:
    // The body of a destructor runs before the members are destroyed, so the table is counted
    // while the host is still installed.
    ~Savgol() override { EXPECT_EQ(qv::mem_table_count(), 0); }
    qv::test::MemoryHostScope host;
};

// Uniform values from -1 to 1 from a fixed seed, so a failure repeats on the next run. The result
// is a flat array of n values; the tests also use it for volumes and for filter kernels.
std::vector<float> randomPlane(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

// The derivative of orders d at the window centre of the least-squares polynomial of total
// degree O: the monomial coefficient y^dy x^dx (z^dz ...) times dy! dx!, from the
// pseudo-inverse of the raw monomial design matrix. Args: "dims;O;d...;nl...;nr...".
const char* kOracle
    = "import math, itertools\n"
      "for a in args:\n"
      "  f = a.split(';')\n"
      "  dims, O = int(f[0]), int(f[1])\n"
      "  d = [int(x) for x in f[2].split(',')]\n"
      "  nl = [int(x) for x in f[3].split(',')]\n"
      "  nr = [int(x) for x in f[4].split(',')]\n"
      "  pts = list(itertools.product(*[range(-l, r + 1) for l, r in zip(nl, nr)]))\n"
      "  mons = [e for e in itertools.product(range(O + 1), repeat=dims)"
      " if sum(e) <= O]\n"
      "  A = np.array([[np.prod([float(p[k]) ** e[k] for k in range(dims)])"
      " for e in mons] for p in pts])\n"
      "  P = np.linalg.pinv(A)\n"
      "  row = mons.index(tuple(d))\n"
      "  out.append(P[row] * np.prod([math.factorial(x) for x in d]))\n";

// Packs one fit into the string that kOracle splits again: fields separated by semicolons, lists
// by commas, slowest axis first. Dimension 2, degree 3, d {0, 2} and a reach of {2, 3} on both
// sides give "2;3;0,2;2,3;2,3". The field order has to stay in step with the f[0] to f[4] of the
// script.
std::string spec(int dims, int O, const std::vector<int>& d, const std::vector<int>& nl,
    const std::vector<int>& nr)
{
    auto join = [](const std::vector<int>& v) {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i) {
            if (i)
                s += ',';
            s += std::to_string(v[i]);
        }
        return s;
    };
    std::string s = std::to_string(dims);
    for (const std::string& part : { std::to_string(O), join(d), join(nl), join(nr) }) {
        s += ';';
        s += part;
    }
    return s;
}

TEST_F(Savgol, KernelsMatchPseudoInverseFits)
{
    struct Case {
        int O;
        std::vector<int> d, nl, nr;
    };
    // Windows run from -nl to +nr around the sample the fit is evaluated at, y before x. The
    // corner window { 0, 4 }, { 4, 0 } covers y 0..4 and x -4..0, so 25 coefficients for a point
    // that sits at the end of both axes.
    const std::vector<Case> cases2 = {
        { 2, { 0, 0 }, { 2, 2 }, { 2, 2 } },
        { 3, { 0, 2 }, { 2, 3 }, { 2, 3 } },
        { 4, { 2, 0 }, { 3, 2 }, { 3, 2 } },
        { 2, { 1, 1 }, { 0, 4 }, { 4, 0 } }, // corner window
        { 3, { 0, 2 }, { 1, 0 }, { 3, 4 } }, // edge window
        { 4, { 2, 0 }, { 4, 2 }, { 0, 2 } },
    };
    // Here the order is z, y, x. The last window has a different length on each side: z -2..1, y
    // -2..2 and x 0..3 make 4 x 5 x 4 = 80 coefficients for the 20 monomials of degree 3.
    const std::vector<Case> cases3 = {
        { 2, { 0, 0, 0 }, { 1, 1, 1 }, { 1, 1, 1 } },
        { 3, { 0, 0, 2 }, { 2, 1, 2 }, { 2, 1, 2 } },
        { 2, { 1, 0, 1 }, { 0, 2, 1 }, { 2, 0, 1 } },
        { 3, { 2, 0, 0 }, { 2, 2, 0 }, { 1, 2, 3 } },
    };
    std::vector<std::string> args;
    for (const auto& c : cases2)
        args.push_back(spec(2, c.O, c.d, c.nl, c.nr));
    for (const auto& c : cases3)
        args.push_back(spec(3, c.O, c.d, c.nl, c.nr));
    // All fits go through one numpy run. The 2-D cases come first in args, so the index alone
    // tells later which list a result belongs to.
    const auto ref = qv::test::runNumpy(kOracle, {}, args);
    ASSERT_EQ(ref.size(), args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const bool three = i >= cases2.size();
        const Case& c = three ? cases3[i - cases2.size()] : cases2[i];
        // The length comes from the reference, and the fill of 99 makes a coefficient that
        // SGcoeff2d or SGcoeff3d leaves unwritten show up as a mismatch.
        std::vector<float> k(ref[i].size(), 99.0f);
        const int r = three ? SGcoeff3d(c.d.data(), c.O, c.nl.data(), c.nr.data(), k.data())
                            : SGcoeff2d(c.d.data(), c.O, c.nl.data(), c.nr.data(), k.data());
        ASSERT_EQ(r, 0) << args[i];
        // The tolerance follows the largest coefficient of the kernel, because coefficients that
        // are zero in theory carry rounding errors of that size; the added 1e-6 keeps a floor for
        // kernels with small values.
        double scale = 0;
        for (double v : ref[i])
            scale = std::max(scale, std::abs(v));
        for (size_t e = 0; e < k.size(); ++e)
            EXPECT_NEAR(k[e], ref[i][e], 2e-5 * scale + 1e-6) << args[i] << " at " << e;
    }
}

TEST_F(Savgol, TabledThreeByThreeKernelsAndFailures)
{
    const int nl[2] = { 1, 1 }, nr[2] = { 1, 1 };
    float k[9];
    struct Case {
        int d[2];
        float want[9];
    };
    // Nine weights in rows of y. The smoothing kernel sums to (5 + 4 * 2 - 4) / 9 = 1. The { 0, 2
    // } kernel applied to x * x gives 1/3 + 1/3 in each of three rows, so 2: the factorial of the
    // derivative order is already included. The { 1, 1 } kernel applied to x * y gives 4 * 0.25 =
    // 1.
    const Case cases[] = {
        { { 0, 0 },
            { -1 / 9.f, 2 / 9.f, -1 / 9.f, 2 / 9.f, 5 / 9.f, 2 / 9.f, -1 / 9.f, 2 / 9.f,
                -1 / 9.f } },
        { { 0, 2 },
            { 1 / 3.f, -2 / 3.f, 1 / 3.f, 1 / 3.f, -2 / 3.f, 1 / 3.f, 1 / 3.f, -2 / 3.f,
                1 / 3.f } },
        { { 2, 0 },
            { 1 / 3.f, 1 / 3.f, 1 / 3.f, -2 / 3.f, -2 / 3.f, -2 / 3.f, 1 / 3.f, 1 / 3.f,
                1 / 3.f } },
        { { 1, 1 }, { .25f, 0, -.25f, 0, 0, 0, -.25f, 0, .25f } },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SGcoeff2d(c.d, 2, nl, nr, k), 0);
        for (int e = 0; e < 9; ++e)
            EXPECT_NEAR(k[e], c.want[e], 1e-6) << c.d[0] << c.d[1] << " at " << e;
    }
    // Two different refusals: degree 3 in two dimensions has 10 monomials for only 9 points, and a
    // third derivative does not exist in a fit of degree 2. Both must return 1 and log a reason.
    const int d00[2] = { 0, 0 }, d30[2] = { 3, 0 };
    EXPECT_EQ(SGcoeff2d(d00, 3, nl, nr, k), 1);
    EXPECT_NE(host->historyLog().find("Number of unknowns in polynomial must be smaller"),
        std::string::npos);
    EXPECT_EQ(SGcoeff2d(d30, 2, nl, nr, k), 1);
    EXPECT_NE(host->historyLog().find("SGcoeff2d: Order of derivative cannot be larger"),
        std::string::npos);
    const int d3[3] = { 0, 0, 0 }, nl3[3] = { 1, 1, 1 };
    std::vector<float> k3(27);
    // The log still holds the 2-D messages from above, so the search text includes the function
    // name to tell the 3-D message from them.
    EXPECT_EQ(SGcoeff3d(d3, 4, nl3, nl3, k3.data()), 1); // 35 unknowns, 27 points
    EXPECT_NE(host->historyLog().find("SGcoeff3d: Number of unknowns"), std::string::npos);
}

// Sets of every layout, applied to a cubic surface: the smoothing reproduces it and the
// Laplacian gives its exact Laplacian, wherever the window lies inside the image (the
// position-dependent layouts everywhere).
TEST_F(Savgol, SetsReproducePolynomialsAndTheirLaplacian)
{
    const int ny = 12, nx = 15;
    const int sizes[2] = { ny, nx };
    const float spacings[2] = { 0.5f, 2.0f };
    std::vector<float> in(size_t(ny * nx)), lap(in.size());
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // Coordinates are in physical units with the origin at pixel (6, 7), so a Laplacian
            // that ignored the unequal spacings would miss the expected value.
            const double Y = (y - 6) * spacings[0], X = (x - 7) * spacings[1];
            in[size_t(y * nx + x)] = float(0.5 + 0.3 * X - 0.2 * Y + 0.1 * X * X - 0.05 * X * Y
                + 0.2 * Y * Y + 0.01 * X * X * X - 0.02 * Y * Y * Y);
            // The second x derivative is 0.2 + 0.06 X and the second y derivative 0.4 - 0.12 Y;
            // the X * Y term adds nothing.
            lap[size_t(y * nx + x)] = float(0.2 + 0.06 * X + 0.4 - 0.12 * Y);
        }
    for (int mode : { 0, SG_VARIANT, SG_NONSEPARABLE, SG_NONSEPARABLE | SG_VARIANT }) {
        int window[2] = { 5, 7 };
        const int orders[2] = { 3, 3 };
        // The set size depends on the window and the mode only, which is why the smoothing set and
        // the Laplacian set can share one buffer. The mode given for the size, the coefficients
        // and the filter must be the same, since it decides the layout.
        std::vector<float> set(size_t(sg_set_size_2d(window, mode)));
        std::vector<float> out(in.size()), out2(in.size());
        ASSERT_EQ(sg_smooth_coeffs_2d(orders, window, set.data(), mode), 0);
        // The last argument differs between the two calls: a separable smoothing is the product of
        // its axis passes, while a separable Laplacian is the sum of the second derivatives along
        // the axes.
        sg_filter_2d(in.data(), out.data(), set.data(), window, sizes, mode, 1);
        ASSERT_EQ(sg_laplace_coeffs_2d(orders, window, spacings, set.data(), mode), 0);
        sg_filter_2d(in.data(), out2.data(), set.data(), window, sizes, mode, 0);
        const bool everywhere = (mode & SG_VARIANT) != 0;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                // Half the 5 x 7 window is 2 rows and 3 columns. Without SG_VARIANT the window
                // leaves the image closer to the edge than that and the polynomial is not
                // reproduced, so only y 2..9 and x 3..11 are compared.
                if (!everywhere && (y < 2 || y >= ny - 2 || x < 3 || x >= nx - 3))
                    continue;
                const size_t i = size_t(y * nx + x);
                EXPECT_NEAR(out[i], in[i], 2e-4) << mode << " " << y << "," << x;
                // Dividing by the squared y spacing of 0.25 multiplies rounding errors by four, so
                // the Laplacian cannot be held to the smoothing's tolerance.
                EXPECT_NEAR(out2[i], lap[i], 2e-3) << mode << " " << y << "," << x;
            }
    }
}

TEST_F(Savgol, VariantEqualsInvariantAwayFromEdgesAndFitsOffCentreNearThem)
{
    const int ny = 9, nx = 20, W = 7;
    const int sizes[2] = { ny, nx };
    const auto in = randomPlane(size_t(ny * nx), 3);
    // One sample in y with degree 0 has the single weight 1, so the filter acts on each row alone
    // and can be checked with the one-dimensional SGcoeff.
    int window[2] = { 1, W };
    const int orders[2] = { 0, 3 };
    const int d[2] = { 0, 1 }; // first x derivative, y untouched
    std::vector<float> inv(size_t(sg_set_size_2d(window, 0)));
    std::vector<float> var(size_t(sg_set_size_2d(window, SG_VARIANT)));
    ASSERT_EQ(sg_coeff_set_2d(d, orders, window, inv.data(), 0), 0);
    ASSERT_EQ(sg_coeff_set_2d(d, orders, window, var.data(), SG_VARIANT), 0);
    std::vector<float> a(in.size()), b(in.size());
    sg_filter_2d(in.data(), a.data(), inv.data(), window, sizes, 0, 1);
    sg_filter_2d(in.data(), b.data(), var.data(), window, sizes, SG_VARIANT, 1);
    std::vector<float> taps(W);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const size_t i = size_t(y * nx + x);
            if (x >= W / 2 && x < nx - W / 2) {
                EXPECT_FLOAT_EQ(a[i], b[i]);
                continue;
            }
            // Off-centre fit on the first or last W samples of the row.
            const int first = x < W / 2 ? 0 : nx - W;
            // The two reaches always add up to W - 1 = 6. At x = 1 they are 1 to the left and 5 to
            // the right; at x = 18 the window starts at 13 and they are 5 and 1. The taps run from
            // the leftmost sample, in step with first + t.
            ASSERT_EQ(SGcoeff(1, 3, x - first, first + W - 1 - x, taps.data()), 0);
            double s = 0;
            for (int t = 0; t < W; ++t)
                s += taps[size_t(t)] * in[size_t(y * nx + first + t)];
            EXPECT_NEAR(b[i], s, 1e-5) << y << "," << x;
        }
}

TEST_F(Savgol, KernelCroppedAtCornerAndMedianOfConstantPlane)
{
    const int ny = 6, nx = 7;
    const int sizes[2] = { ny, nx };
    const auto in = randomPlane(size_t(ny * nx), 5);
    const int window[2] = { 3, 5 };
    const auto kernel = randomPlane(15, 6);
    std::vector<float> out(in.size());
    kernel_filter_2d(in.data(), out.data(), kernel.data(), window, sizes);
    // Top-left pixel: kernel rows 1..2 and columns 2..4 meet image rows 0..1, columns 0..2.
    double s = 0;
    // Samples outside the image simply drop out of the sum; the remaining weights are not rescaled
    // to make up for them.
    for (int r = 1; r < 3; ++r)
        for (int c = 2; c < 5; ++c)
            s += kernel[size_t(r * 5 + c)] * in[size_t((r - 1) * nx + (c - 2))];
    EXPECT_NEAR(out[0], s, 1e-6);
    // An interior pixel uses the whole kernel.
    s = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            s += kernel[size_t(r * 5 + c)] * in[size_t((2 + r - 1) * nx + (3 + c - 2))];
    EXPECT_NEAR(out[size_t(2 * nx + 3)], s, 1e-6);

    std::vector<float> flat(in.size(), 4.0f), med(in.size());
    const int mw[2] = { 3, 3 };
    // Outside samples count as zeros in the median. A corner window has 4 samples of value 4 and 5
    // zeros, so its middle value is 0; a window on a side has 6 against 3 and keeps 4.
    median_filter_2d(flat.data(), med.data(), mw, sizes);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const bool corner = (y == 0 || y == ny - 1) && (x == 0 || x == nx - 1);
            EXPECT_EQ(med[size_t(y * nx + x)], corner ? 0.0f : 4.0f) << y << "," << x;
        }
}

// The row-wise kernel application gives, bit for bit, the window dot product over the part
// of the kernel whose samples lie inside (copied out with copy_sub_block), also when the
// kernel is larger than the image along an axis.
TEST_F(Savgol, KernelFiltersEqualCroppedWindowDotProducts)
{
    // In the second volume the 3 x 5 x 7 kernel is longer than the image in z and y, so near those
    // axes' ends it can be cropped by both borders' limits.
    for (const auto& dims : std::vector<std::vector<int>> { { 5, 9, 11 }, { 2, 4, 13 } }) {
        const int nz = dims[0], ny = dims[1], nx = dims[2];
        const int window[3] = { 3, 5, 7 }, sizes[3] = { nz, ny, nx };
        const auto in = randomPlane(size_t(nz * ny * nx), 11);
        const auto kernel = randomPlane(105, 12);
        std::vector<float> out(in.size()), part(105), out2(size_t(ny * nx));
        kernel_filter_3d(in.data(), out.data(), kernel.data(), window, sizes);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    // First and one-past-last kernel index whose sample lies inside, for a half
                    // width of 1, 2 and 3 along z, y and x. With nz = 2, slice z = 0 uses kernel
                    // slices 1..2 and z = 1 uses 0..1, both on image slices 0..1.
                    const int s0 = std::max(0, 1 - z), s1 = std::min(3, nz - z + 1);
                    const int r0 = std::max(0, 2 - y), r1 = std::min(5, ny - y + 2);
                    const int c0 = std::max(0, 3 - x), c1 = std::min(7, nx - x + 3);
                    size_t k = 0;
                    for (int a = s0; a < s1; ++a)
                        for (int r = r0; r < r1; ++r)
                            for (int c = c0; c < c1; ++c)
                                part[k++] = kernel[size_t((a * 5 + r) * 7 + c)];
                    const float want = window_dot_3d(
                        in.data() + ((z + s0 - 1) * ny + (y + r0 - 2)) * nx + (x + c0 - 3),
                        part.data(), int64_t(ny) * nx, nx, s1 - s0, r1 - r0, c1 - c0);
                    // Exact equality holds only while both routines add the products in a matching
                    // order; a change to the summation in one of them can fail here without being
                    // wrong mathematically.
                    ASSERT_EQ(out[size_t((z * ny + y) * nx + x)], want) << z << y << x;
                }
        // 2-D: the middle kernel slice on the first plane.
        const int w2[2] = { 5, 7 }, s2[2] = { ny, nx };
        const float* k2 = kernel.data() + 35;
        kernel_filter_2d(in.data(), out2.data(), k2, w2, s2);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int r0 = std::max(0, 2 - y), r1 = std::min(5, ny - y + 2);
                const int c0 = std::max(0, 3 - x), c1 = std::min(7, nx - x + 3);
                // The end indices are exclusive, and at most 35 values are written, so the
                // 105-element buffer of the 3-D part is large enough.
                copy_sub_block(part.data(), k2, r0, c0, r1, c1, 7, 4);
                const float want = window_dot_2d(in.data() + (y + r0 - 2) * nx + (x + c0 - 3),
                    part.data(), nx, 1, r1 - r0, c1 - c0);
                ASSERT_EQ(out2[size_t(y * nx + x)], want) << y << x;
            }
    }
}

// Median filters against scipy.ndimage.median_filter with zero padding (odd windows: the
// rank (n - 1)/2 element is the median).
TEST_F(Savgol, MedianFiltersMatchScipy)
{
    const int nz = 5, ny = 8, nx = 9;
    const auto vol = randomPlane(size_t(nz * ny * nx), 8);
    const std::vector<float> plane(vol.begin(), vol.begin() + ny * nx);
    // The shapes and window sizes in the script are literals and must be changed together with nz,
    // ny, nx, w2 and w3. With mode='constant' scipy pads with 0 by default.
    const auto ref = qv::test::runNumpy(
        "from scipy.ndimage import median_filter\n"
        "out.append(median_filter(inp[0].reshape(8, 9), size=(3, 5), mode='constant'))\n"
        "out.append(median_filter(inp[1].reshape(5, 8, 9), size=(3, 3, 5), mode='constant'))\n",
        { plane, vol });
    std::vector<float> o2(plane.size()), o3(vol.size());
    const int s2[2] = { ny, nx }, w2[2] = { 3, 5 }, s3[3] = { nz, ny, nx }, w3[3] = { 3, 3, 5 };
    median_filter_2d(plane.data(), o2.data(), w2, s2);
    median_filter_3d(vol.data(), o3.data(), w3, s3);
    for (size_t i = 0; i < o2.size(); ++i)
        EXPECT_FLOAT_EQ(o2[i], float(ref[0][i])) << i;
    for (size_t i = 0; i < o3.size(); ++i)
        EXPECT_FLOAT_EQ(o3[i], float(ref[1][i])) << i;
}

// 3-D sets: separable and non-separable smoothing reproduce a quadratic, the Laplacian sets
// give its Laplacian, the summed separable pass adds the three axes.
TEST_F(Savgol, ThreeDimensionalSetsOnAQuadratic)
{
    const int nz = 7, ny = 8, nx = 9;
    const int sizes[3] = { nz, ny, nx };
    const float sp[3] = { 3.0f, 2.0f, 1.0f };
    std::vector<float> in(size_t(nz * ny * nx));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double Z = z * sp[0], Y = y * sp[1], X = x * sp[2];
                in[size_t((z * ny + y) * nx + x)] = float(1 + 0.1 * X - 0.2 * Y + 0.05 * Z
                    + 0.3 * X * X + 0.02 * Y * Y - 0.01 * Z * Z + 0.01 * X * Y);
            }
    // Twice each square coefficient: 2 * 0.3 + 2 * 0.02 - 2 * 0.01 = 0.62, the same at every
    // voxel. The X * Y term does not contribute.
    const float lapWant = float(0.6 + 0.04 - 0.02);
    for (int mode : { 0, SG_NONSEPARABLE }) {
        // Along z three samples meet the three unknowns of degree 2, so that separable fit passes
        // through its samples exactly.
        const int window[3] = { 3, 5, 5 };
        const int orders[3] = { 2, 2, 2 };
        std::vector<float> set(size_t(sg_set_size_3d(window, mode)));
        std::vector<float> s(in.size()), l(in.size());
        ASSERT_EQ(sg_smooth_coeffs_3d(orders, window, set.data(), mode), 0);
        sg_filter_3d(in.data(), s.data(), set.data(), window, sizes, mode, 1);
        ASSERT_EQ(sg_laplace_coeffs_3d(orders, window, sp, set.data(), mode), 0);
        sg_filter_3d(in.data(), l.data(), set.data(), window, sizes, mode, 0);
        // Neither mode has position-dependent kernels, so the margins of 1, 2 and 2 samples are
        // left out; 5 x 4 x 5 = 100 voxels are compared.
        for (int z = 1; z < nz - 1; ++z)
            for (int y = 2; y < ny - 2; ++y)
                for (int x = 2; x < nx - 2; ++x) {
                    const size_t i = size_t((z * ny + y) * nx + x);
                    EXPECT_NEAR(s[i], in[i], 1e-4) << mode;
                    EXPECT_NEAR(l[i], lapWant, 1e-4) << mode;
                }
    }
}

} // namespace
