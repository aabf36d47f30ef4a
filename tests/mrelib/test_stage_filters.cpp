// Filter stages: dispatch by type with the status texts, the Butterworth low pass of the
// post- and mid-filter against NumPy FFTs, the window types on the two parts of the
// harmonic, and the 3-D phase offset filter as the 2-D one over slices.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/freq_filters.h"
#include "mrelib/pipeline_steps.h"
#include "mrelib/stage_filters.h"
#include "mrelib/window_filters.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qv::test::randomValues;
using Bytes = std::vector<unsigned char>;
using Strings = std::vector<std::string>;

// The fixture puts an in-memory host in place for each test; its statusCalls records the status
// texts the filters show, which the tests compare in order.
class StageFilters : public ::testing::Test {
protected:
    // The body runs before the member host is destroyed, so the clean-up and the count still have
    // their host. EXPECT is used because gtest's fatal ASSERT macros cannot be used in a
    // destructor.
    ~StageFilters() override
    {
        // The tool's end-of-run clean-up of the FFT layer.
        cvfft_free_buffers();
        rvfft_free_table();
        fft_reset();
        // An allocation still in the table here fails the test, so each test must release the
        // filters it makes.
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

inversion_params record(int nx, int ny, int nz, int offsets)
{
    inversion_params p;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.n_offsets = offsets;
    // With equal fields of view, a cut-off in cycles per field of view is the same spatial
    // frequency along x and y, even where nx and ny differ. The reference's rho relies on this.
    p.fov[0] = p.fov[1] = p.fov[2] = 0.2f;
    return p;
}

// Butterworth low pass of order 2 with the cut-off 3 cycles per field of view, square
// field of view: |H| = 1 / sqrt(1 + (rho / 3)^4), rho in cycles per field of view.
const char* kButterworth = R"PY(
nx, ny, kind = int(args[0]), int(args[1]), args[2]
ky = np.fft.fftfreq(ny) * ny
kx = np.fft.fftfreq(nx) * nx
H = 1.0 / np.sqrt(1.0 + ((kx[None, :] ** 2 + ky[:, None] ** 2) / 9.0) ** 2)
x = inp[0].astype(np.float64)
if kind == 'real':
    img = x.reshape(ny, nx)
    out = [np.real(np.fft.ifft2(np.fft.fft2(img) * H))]
else:
    n = nx * ny
    z = (x[:n] + 1j * x[n:]).reshape(ny, nx)
    f = np.fft.ifft2(np.fft.fft2(z) * H).ravel()
    out = [np.concatenate([f.real, f.imag])]
)PY";

TEST_F(StageFilters, ButterworthAgainstNumpy)
{
    // Unequal sizes make a swap of rows and columns show.
    const int nx = 16, ny = 12;
    filter_params f;
    f.type = 5;
    f.cut[0] = 3.0f;
    f.order = 2;
    inversion_params p = record(nx, ny, 1, 1);

    const auto image = randomValues(size_t(nx * ny), 1);
    auto post = image;
    post_filter_2d(post.data(), nullptr, &p, &f);
    const auto refReal = qv::test::runNumpy(
        kButterworth, { image }, { std::to_string(nx), std::to_string(ny), "real" });
    for (size_t i = 0; i < post.size(); ++i)
        EXPECT_NEAR(post[i], refReal[0][i], 2e-5) << i;
    EXPECT_TRUE(host->statusCalls.empty());

    // All 192 real parts come first, then the 192 imaginary parts; the NumPy script splits the
    // array at nx * ny in the same way.
    const auto pair = randomValues(size_t(2 * nx * ny), 2);
    auto mid = pair;
    mid_filter_2d(mid.data(), nullptr, &p, &f);
    const auto refComplex = qv::test::runNumpy(
        kButterworth, { pair }, { std::to_string(nx), std::to_string(ny), "complex" });
    for (size_t i = 0; i < mid.size(); ++i)
        EXPECT_NEAR(mid[i], refComplex[0][i], 2e-5) << i;
    EXPECT_EQ(host->statusCalls, (Strings { "MID-FILTER", ".", "<clear>" }));
}

// Each case runs the stage, then builds the expected result by calling the underlying filter
// directly on the same input.
TEST_F(StageFilters, PreFilterDispatch)
{
    const int nx = 10, ny = 8, nz = 3, m = 3;
    // Every third voxel is outside the mask, so a window filter that ignored the mask would give
    // other values.
    const Bytes mask = [&] {
        Bytes b(size_t(nx * ny * nz), 1);
        for (size_t i = 0; i < b.size(); i += 3)
            b[i] = 0;
        return b;
    }();
    struct Case {
        int type;
        bool d3;
    };
    // Types -1 and 8 lie just outside the valid range 0 to 7: they must leave the data untouched
    // and show no dots.
    for (const Case c : { Case { -1, false }, Case { 8, true }, Case { 0, false }, Case { 1, true },
             Case { 3, false }, Case { 7, true } }) {
        const int z = c.d3 ? nz : 1;
        const int64_t n = int64_t(nx) * ny * z;
        inversion_params p = record(nx, ny, z, m);
        filter_params f;
        f.type = c.type;
        f.res[0] = 3;
        f.res[1] = 5;
        f.res[2] = 3;
        f.cut[0] = 2.0f;
        f.cut[1] = 4.0f;
        const auto in = randomValues(size_t(n * m), unsigned(c.type + 10));
        auto data = in;
        // The host lives for the whole test, so the texts of the previous case must go first.
        host->statusCalls.clear();
        if (c.d3)
            pre_filter_3d(data.data(), mask.data(), &p, &f);
        else
            pre_filter_2d(data.data(), mask.data(), &p, &f);
        const bool valid = c.type >= 0 && c.type <= 7;
        // The 2-D cases have one slice and m = 3 offsets, so their three dots count offset images.
        const Strings shown = valid ? Strings { "PRE-FILTER", ".", ".", ".", "<clear>" }
                                    : Strings { "PRE-FILTER", "<clear>" };
        EXPECT_EQ(host->statusCalls, shown) << "type " << c.type;
        // The same filter image by image through the filters themselves.
        auto want = in;
        // Types 0 and 1 are windows that use the mask; 2 to 7 are frequency filters that do not.
        // Testing valid as well keeps -1 out of this branch.
        if (c.type <= 1 && valid) {
            if (c.d3)
                window_filter_3d(want.data(), mask.data(), nx, ny, nz, m, &f);
            else
                window_filter_2d(want.data(), mask.data(), nx, ny, m, &f);
        } else if (valid) {
            float* h = c.d3 ? make_filter_3d("real", &p, &f) : make_filter_2d("real", &p, &f);
            if (c.d3)
                apply_filter_real_3d(want.data(), nx, ny, nz, m, h);
            else
                apply_filter_real_2d(want.data(), nx, ny, m, h);
            mem_free(&h, 0);
        }
        // Exact equality is intended: both sides should run the same arithmetic.
        EXPECT_EQ(data, want) << "type " << c.type;
    }
}

TEST_F(StageFilters, MidFilterWindowsTreatThePartsApart)
{
    const int nx = 9, ny = 7, nz = 2;
    const int64_t n = int64_t(nx) * ny * nz;
    Bytes mask(size_t(n), 1);
    mask[5] = mask[20] = mask[40] = 0;
    filter_params f;
    f.type = 1;
    f.res[0] = f.res[1] = f.res[2] = 3;
    // The record says 3 offsets, but the mid-filter's data is one harmonic of 2 * n floats, so the
    // expected windows run with a count of 1.
    inversion_params p = record(nx, ny, nz, 3);
    const auto pair = randomValues(size_t(2 * n), 5);
    auto data = pair;
    mid_filter_3d(data.data(), mask.data(), &p, &f);
    auto re = std::vector<float>(pair.begin(), pair.begin() + n);
    auto im = std::vector<float>(pair.begin() + n, pair.end());
    window_filter_3d(re.data(), mask.data(), nx, ny, nz, 1, &f);
    window_filter_3d(im.data(), mask.data(), nx, ny, nz, 1, &f);
    EXPECT_EQ(std::vector<float>(data.begin(), data.begin() + n), re);
    EXPECT_EQ(std::vector<float>(data.begin() + n, data.end()), im);
    EXPECT_EQ(host->statusCalls, (Strings { "MID-FILTER", ".", ".", "<clear>" }));

    // The frequency branch of the 3-D mid-filter shows no dot.
    host->statusCalls.clear();
    f.type = 2;
    f.cut[0] = 3.0f;
    // The filters work in place, so the input is restored before the second run.
    data = pair;
    mid_filter_3d(data.data(), mask.data(), &p, &f);
    EXPECT_EQ(host->statusCalls, (Strings { "MID-FILTER", "<clear>" }));
    auto want = pair;
    // The frequency filter takes both parts together as one complex volume, unlike the windows
    // above.
    float* h = make_filter_3d("complex", &p, &f);
    apply_filter_split_3d(want.data(), nx, ny, nz, h);
    mem_free(&h, 0);
    EXPECT_EQ(data, want);
}

TEST_F(StageFilters, PhaseOffsetFilter3dRunsOverSlices)
{
    const int nx = 5, ny = 4, nz = 3, m = 5;
    const auto in = randomValues(size_t(nx * ny * nz * m), 9);
    auto a = in, b = in;
    phase_offset_filter_3d(a.data(), nx, ny, nz, m, 2);
    // A slice of 5 x 4 pixels is passed as one row of 20 and the 3 slices as rows, which keeps the
    // memory layout: 20 * 3 * 5 = 300 values.
    phase_offset_filter_2d(b.data(), nx * ny, nz, m, 2);
    EXPECT_EQ(a, b);
    // Guards against both calls agreeing merely because neither changed anything.
    EXPECT_NE(a, in);
}

} // namespace
