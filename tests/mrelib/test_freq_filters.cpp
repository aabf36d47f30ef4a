// Frequency-domain filters: transfer functions against their closed forms (half and full
// spectra, odd and even sizes, non-square fields of view), the edge values, and the
// appliers against numpy.fft.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/freq_filters.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qv::test::randomValues;

// Checks the frequency filters in three stages: the built transfer functions against closed forms
// written out here, then chosen edge values of the single builders, then the appliers against
// numpy. The numpy test hands the library's own filters to the reference, so it judges the
// transforms and the multiplication, not the filter shapes. The fixture's teardown frees the FFT
// tables and then requires an empty memory table, so each test must release the filters it is
// given.
class FreqFilters : public ::testing::Test {
protected:
    ~FreqFilters() override
    {
        // The FFT buffers and the table outlive the calls that made them, so they go before the
        // count is taken. The destructor body runs before the members are destroyed, so the host
        // is still there.
        cvfft_free_buffers();
        rvfft_free_table();
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

// Signed frequency of index k on an n-point axis.
int freq(int k, int n)
{
    // For n = 8 index 4 stays 4 and 5 becomes -3; for n = 7 index 3 stays 3 and 4 becomes -3. The
    // sign of the middle index doesn't matter, since the radius squares it.
    return k <= n / 2 ? k : k - n;
}

// The closed form of filter type 2..7 at a radius rho in cycles per FOV(x).
double closedForm(int type, double rho, double c0, double c1, int order)
{
    // Orders 0 and 1 mean the same filter for the Butterworth low and high passes.
    const int n = order > 1 ? order : 1;
    switch (type) {
    case 2:
        // The cut is the standard deviation, so the value at rho = c0 is exp(-0.5), about 0.607.
        return std::exp(-rho * rho / (2 * c0 * c0));
    case 3: {
        // Dividing by 1.3658 makes the high pass meet the low pass at the cut: 1 - exp(-1.3658^2 /
        // 2) is also about 0.607. The constant is rounded to float first and then widened.
        const double s = c0 / double(1.3658f);
        return 1 - std::exp(-rho * rho / (2 * s * s));
    }
    case 4: {
        const double s = c0 / double(1.3658f);
        // A high pass at c0 times a low pass at c1.
        return (1 - std::exp(-rho * rho / (2 * s * s))) * std::exp(-rho * rho / (2 * c1 * c1));
    }
    case 5:
        return 1 / std::sqrt(1 + std::pow(rho / c0, 2 * n));
    case 6:
        // The origin is handled apart because c0 / rho would divide by zero; the limit there is 0.
        return rho == 0 ? 0 : 1 / std::sqrt(1 + std::pow(c0 / rho, 2 * n));
    case 7:
        // The ratio in the power is 1 at rho = c0, -1 at rho = c1 and 0 where rho^2 = c0 * c1. The
        // even exponent drops the sign, so both edges give sqrt(0.5) for every order, with a peak
        // of 1 between them.
        return rho == 0
            ? 0
            : 1 / std::sqrt(1 + std::pow((c0 * c1 - rho * rho) / (rho * (c1 - c0)), 2 * order));
    }
    return NAN;
}

TEST_F(FreqFilters, TransferFunctionsMatchClosedForms)
{
    struct Geometry {
        int nx, ny, nz;
        float fov[3];
    };
    const Geometry geometries[] = { { 8, 6, 5, { 0.24f, 0.24f, 0.2f } },
        { 7, 9, 1, { 0.2f, 0.3f, 0.1f } }, { 16, 12, 4, { 0.3f, 0.15f, 0.05f } } };
    for (const auto& g : geometries)
        for (const char* kind : { "real", "complex" })
            for (int type = 2; type <= 7; ++type)
                for (int order : { 1, 2, 5 })
                    for (bool d3 : { false, true }) {
                        SCOPED_TRACE(testing::Message()
                            << g.nx << "x" << g.ny << "x" << g.nz << " " << kind << " type " << type
                            << " order " << order << " 3-D " << d3);
                        inversion_params rec;
                        rec.nx = g.nx;
                        rec.ny = g.ny;
                        rec.nz = g.nz;
                        for (int a = 0; a < 3; ++a)
                            rec.fov[a] = g.fov[a];
                        filter_params f;
                        f.type = type;
                        f.cut[0] = 1.5f;
                        f.cut[1] = 3.0f;
                        f.order = order;
                        float* h
                            = d3 ? make_filter_3d(kind, &rec, &f) : make_filter_2d(kind, &rec, &f);
                        ASSERT_NE(h, nullptr);
                        const bool half = std::string(kind) == "real";
                        // A real image needs just the non-negative x frequencies: 5 columns for nx
                        // = 8, 4 for nx = 7. Rows and slices keep their full length in both kinds.
                        const int w = half ? g.nx / 2 + 1 : g.nx;
                        const int planes = d3 ? g.nz : 1;
                        double worst = 0;
                        for (int m = 0; m < planes; ++m)
                            for (int i = 0; i < g.ny; ++i)
                                for (int j = 0; j < w; ++j) {
                                    // Cycles per FOV(x) of each index.
                                    const double kx = half ? j : freq(j, g.nx);
                                    // An index on y counts cycles per FOV(y), and the ratio of the
                                    // fields converts it. In the third geometry 0.3 / 0.15 = 2, so
                                    // row 1 lies at 2 cycles per FOV(x).
                                    const double ky = freq(i, g.ny) * double(g.fov[0]) / g.fov[1];
                                    const double kz
                                        = d3 ? freq(m, g.nz) * double(g.fov[0]) / g.fov[2] : 0.0;
                                    const double rho = std::sqrt(kx * kx + ky * ky + kz * kz);
                                    const double want = closedForm(type, rho, 1.5, 3.0, order);
                                    // The filter is stored plane by plane, rows of w values within
                                    // each, so the half width w and not nx is the row stride.
                                    const double got = h[(int64_t(m) * g.ny + i) * w + j];
                                    worst = std::max(worst, std::abs(got - want));
                                }
                        EXPECT_LT(worst, 3e-6);
                        // Freed on each pass, or the teardown's count wouldn't come back to zero.
                        mem_free(&h, 0);
                    }
}

TEST_F(FreqFilters, NonSquareFieldOfViewCutsAtTheSamePhysicalFrequency)
{
    // FOV 0.24 m across x, 0.12 m across y: 4 cycles per FOV(x) is index 4 along x and
    // index 2 along y.
    inversion_params rec;
    rec.nx = 32;
    rec.ny = 16;
    rec.nz = 1;
    rec.fov[0] = 0.24f;
    rec.fov[1] = 0.12f;
    for (int type = 2; type <= 7; ++type) {
        filter_params f;
        f.type = type;
        f.cut[0] = 4.0f;
        f.cut[1] = 6.0f;
        f.order = 3;
        float* h = make_filter_2d("real", &rec, &f);
        const int w = rec.nx / 2 + 1;
        // Row 2, column 0 has frequency 2 x 0.24 / 0.12 = 4, the same as column 4 of row 0. The
        // next line repeats this at 8 cycles, with row 4.
        EXPECT_NEAR(h[4], h[2 * w], 1e-6) << type;
        EXPECT_NEAR(h[8], h[4 * w], 1e-6) << type;
        if (type == 5) {
            // The low-pass cut is 4, so the shared point must also hold the half-power value,
            // which rules out two equal but wrong numbers.
            EXPECT_NEAR(h[2 * w], std::sqrt(0.5), 1e-6);
        }
        mem_free(&h, 0);
    }
}

TEST_F(FreqFilters, LayoutAndEdgeValues)
{
    // Full spectrum of nx = 8 mirrors columns 5, 6, 7 from 3, 2, 1; the half spectrum has 5.
    std::vector<float> full(8 * 4), halfSpec(5 * 4);
    butterworth_lp_2d(full.data(), "complex", 8, 4, 1.0f, 1.0f, 2.0f, 2);
    // The width argument is the number of columns stored: the "real" call passes 5 for an 8-point
    // axis, not 8.
    butterworth_lp_2d(halfSpec.data(), "real", 5, 4, 1.0f, 1.0f, 2.0f, 2);
    for (int i = 0; i < 4; ++i) {
        for (int j = 5; j < 8; ++j)
            EXPECT_EQ(full[size_t(i * 8 + j)], full[size_t(i * 8 + 8 - j)]);
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(halfSpec[size_t(i * 5 + j)], full[size_t(i * 8 + j)]);
    }
    EXPECT_EQ(full[3 * 8 + 2], full[1 * 8 + 2]); // row 3 takes row 1
    EXPECT_FLOAT_EQ(full[0], 1.0f);
    // Low pass at rho = f is sqrt(0.5) for every order; orders 0 and 1 agree.
    for (int order = 0; order <= 6; ++order) {
        float h[5];
        butterworth_lp_2d(h, "real", 5, 1, 1.0f, 1.0f, 2.0f, order);
        EXPECT_NEAR(h[2], std::sqrt(0.5), 1e-7) << order;
        float hp[5];
        butterworth_hp_2d(hp, "real", 5, 1, 1.0f, 1.0f, 2.0f, order);
        EXPECT_EQ(hp[0], 0.0f);
        EXPECT_NEAR(hp[2], std::sqrt(0.5), 1e-7);
    }
    float b1[5], b0[5];
    butterworth_lp_2d(b1, "real", 5, 1, 1.0f, 1.0f, 2.0f, 1);
    butterworth_lp_2d(b0, "real", 5, 1, 1.0f, 1.0f, 2.0f, 0);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(b0[j], b1[j]);
    // Band pass: 0 at the origin for f1 > 0; a 1-D band pass with one row; the 0/0
    // points take their limits.
    float bp[9];
    butterworth_bp_2d(bp, "real", 9, 1, 1.0f, 1.0f, 2.0f, 4.0f, 2);
    EXPECT_EQ(bp[0], 0.0f);
    EXPECT_NEAR(bp[2], std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(bp[4], std::sqrt(0.5), 1e-7);
    // At rho = 3 the ratio is (8 - 9) / (3 x 2) = -1/6, its fourth power about 0.0008, and the
    // gain about 0.9996.
    EXPECT_GT(bp[3], 0.99f);
    // With a lower edge of 0 the ratio reduces to -rho / 4, which goes to 0 at the origin, so the
    // gain there is 1 and not 0.
    butterworth_bp_2d(bp, "real", 9, 1, 1.0f, 1.0f, 0.0f, 4.0f, 2);
    EXPECT_EQ(bp[0], 1.0f);
    // Equal edges make the denominator zero everywhere. At rho = 3 the numerator vanishes too and
    // the half-power value is taken; elsewhere the ratio is infinite and the gain 0.
    butterworth_bp_2d(bp, "real", 9, 1, 1.0f, 1.0f, 3.0f, 3.0f, 2);
    EXPECT_NEAR(bp[3], std::sqrt(0.5), 1e-7);
    EXPECT_EQ(bp[1], 0.0f);
    for (float v : bp)
        EXPECT_FALSE(std::isnan(v));
    // Gaussians: low pass 1 and high pass 0 at the origin; an exponent below -20 is 0.
    float* g = gaussian_lp_2d("real", 1.0, 1.0, 0.0, 0.0, 8, 1, nullptr);
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_GT(g[6], 0.0f); // exp(-18)
    EXPECT_EQ(g[7], 0.0f); // exp(-24.5)
    mem_free(&g, 1);
    float* gh = gaussian_hp_2d("complex", 2.0, 2.0, 0.0, 0.0, 8, 8, nullptr);
    EXPECT_EQ(gh[0], 0.0f);
    // Columns 1 and 7 are the frequencies 1 and -1 of the full 8-point axis.
    EXPECT_EQ(gh[1], gh[7]); // wrapped
    mem_free(&gh, 1);
    double* t = nullptr;
    // The function allocates the array and hands it back through t, so the caller frees it. The
    // cut-off at -20 holds in double as well: exp(-18) is kept, exp(-24.5) becomes 0.
    gaussian_1d(1.0, 0.0, 0, 8, &t);
    EXPECT_EQ(t[6], std::exp(-18.0));
    EXPECT_EQ(t[7], 0.0);
    mem_free(&t, 1);
}

double maxDiffFromReference(const float* got, const std::vector<double>& ref)
{
    double e = 0;
    // The reference sets the length, so got must hold at least as many values.
    for (size_t i = 0; i < ref.size(); ++i)
        e = std::max(e, std::abs(got[i] - ref[i]));
    return e;
}

TEST_F(FreqFilters, AppliersAgainstNumpy)
{
    inversion_params rec;
    // Differs from the field along x, so the filters aren't symmetric in x and y and a swap of the
    // axes would show.
    rec.fov[1] = 0.3f;
    filter_params f;
    f.type = 7;
    f.cut[0] = 2.0f;
    f.cut[1] = 5.0f;
    f.order = 2;
    struct Size {
        int nx, ny, nz;
    };
    // The odd width of 17 needs care on the way back: 16 and 17 points both have 9 half-spectrum
    // columns, so the size must be passed along, as the script does with s=.
    for (const Size s : { Size { 17, 12, 3 }, Size { 64, 32, 4 } }) {
        SCOPED_TRACE(testing::Message() << s.nx << "x" << s.ny << "x" << s.nz);
        rec.nx = s.nx;
        rec.ny = s.ny;
        rec.nz = s.nz;
        const int64_t n2 = int64_t(s.nx) * s.ny, n3 = n2 * s.nz;
        float* hr2 = make_filter_2d("real", &rec, &f);
        float* hc2 = make_filter_2d("complex", &rec, &f);
        float* hr3 = make_filter_3d("real", &rec, &f);
        float* hc3 = make_filter_3d("complex", &rec, &f);
        const int w = s.nx / 2 + 1;
        auto images = randomValues(size_t(2 * n2), 1); // two real images
        auto cimg = randomValues(size_t(2 * n2), 2); // one interleaved complex image
        auto split = randomValues(size_t(2 * n3), 3); // one split complex volume
        auto vol = randomValues(size_t(n3), 4);
        // The inputs are copied here because the appliers below overwrite their data in place.
        const std::vector<std::vector<float>> inputs { images, cimg, split, vol,
            std::vector<float>(hr2, hr2 + int64_t(w) * s.ny), std::vector<float>(hc2, hc2 + n2),
            std::vector<float>(hr3, hr3 + int64_t(w) * s.ny * s.nz),
            std::vector<float>(hc3, hc3 + n3) };
        const auto ref = qv::test::runNumpy(
            "nx, ny, nz = map(int, args)\n"
            "w = nx // 2 + 1\n"
            "im = inp[0].astype(np.float64).reshape(2, ny, nx)\n"
            "hr2 = inp[4].reshape(ny, w); hc2 = inp[5].reshape(ny, nx)\n"
            "hr3 = inp[6].reshape(nz, ny, w); hc3 = inp[7].reshape(nz, ny, nx)\n"
            "r2 = np.fft.irfft2(np.fft.rfft2(im) * hr2, s=(ny, nx))\n"
            "z = inp[1][0::2] + 1j * inp[1][1::2]\n"
            "c2 = np.fft.ifft2(np.fft.fft2(z.reshape(ny, nx)) * hc2)\n"
            "n3 = nx * ny * nz\n"
            "s3 = (inp[2][:n3] + 1j * inp[2][n3:]).reshape(nz, ny, nx)\n"
            "s3 = np.fft.ifftn(np.fft.fftn(s3) * hc3)\n"
            "v = inp[3].astype(np.float64).reshape(nz, ny, nx)\n"
            "r3 = np.fft.irfftn(np.fft.rfftn(v) * hr3, s=(nz, ny, nx))\n"
            "out = [r2, np.stack([c2.real, c2.imag], -1), np.concatenate([s3.real.ravel(), "
            "s3.imag.ravel()]), r3]\n",
            inputs, { std::to_string(s.nx), std::to_string(s.ny), std::to_string(s.nz) });
        apply_filter_real_2d(images.data(), s.nx, s.ny, 2, hr2);
        EXPECT_LT(maxDiffFromReference(images.data(), ref[0]), 2e-6);
        apply_filter_complex_2d(cimg.data(), s.nx, s.ny, 1, hc2);
        EXPECT_LT(maxDiffFromReference(cimg.data(), ref[1]), 2e-6);
        // Split layout: all real parts of the volume, then all imaginary parts, where the 2-D
        // complex call above takes interleaved pairs.
        apply_filter_split_3d(split.data(), s.nx, s.ny, s.nz, hc3);
        EXPECT_LT(maxDiffFromReference(split.data(), ref[2]), 2e-6);
        apply_filter_real_3d(vol.data(), s.nx, s.ny, s.nz, 1, hr3);
        EXPECT_LT(maxDiffFromReference(vol.data(), ref[3]), 2e-6);
        for (float** p : { &hr2, &hc2, &hr3, &hc3 })
            mem_free(p, 0);
    }
}

TEST_F(FreqFilters, PlaneMultiplication)
{
    // Three planes of two bins, each bin a real and an imaginary float.
    std::vector<float> stack(3 * 2 * 2, 1.0f);
    const float plane[2] = { 2.0f, 3.0f };
    // The range runs from plane 2 to plane 1, so it is empty and nothing is scaled.
    multiply_planes_by_filter(stack.data(), plane, 2, 2, 1);
    for (float v : stack)
        EXPECT_EQ(v, 1.0f);
    // Planes 1 to 2, both included. Plane 0 keeps its ones. In plane 1, which starts at float 4,
    // the first filter value scales floats 4 and 5 and the second starts at float 6; float 11 is
    // the end of plane 2.
    multiply_planes_by_filter(stack.data(), plane, 2, 1, 2);
    EXPECT_EQ(stack[0], 1.0f);
    EXPECT_EQ(stack[4], 2.0f);
    EXPECT_EQ(stack[5], 2.0f);
    EXPECT_EQ(stack[6], 3.0f);
    EXPECT_EQ(stack[11], 3.0f);
}

} // namespace
