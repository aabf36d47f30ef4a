// Directional filtering of volumes: the cos^2 weight against NumPy (even and odd sizes),
// the shift into FFT order, spreading along untransformed axes, the harmonic and
// time-series modes on waves travelling in opposite senses, the Z-only filter, the status
// texts and the refusal of a zero direction.

#include "mrelib/alloc.h"
#include "mrelib/cos2_filter.h"
#include "mrelib/fft.h"
#include "mrelib/host.h"
#include "mrelib/progress.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using Floats = std::vector<float>;
using qv::test::kPi;

class Cos2 : public ::testing::Test {
protected:
    ~Cos2() override
    {
        cvfft_free_buffers();
        rvfft_free_table();
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

using qv::test::maxDiff;

// The weight with its zero frequency in the middle, then moved to index 0.
const char* kCos2 = R"PY(
nx, ny, nz = int(args[0]), int(args[1]), int(args[2])
fx, fy, fz, dx, dy, dz = [float(a) for a in args[3:9]]
kx = (np.arange(nx) - nx // 2) / fx
ky = (np.arange(ny) - ny // 2) / fy
kz = (np.arange(nz) - nz // 2) / fz
KZ, KY, KX = np.meshgrid(kz, ky, kx, indexing='ij')
t = np.sqrt(dx * dx + dy * dy + dz * dz)
p = (dx * KX + dy * KY + dz * KZ) / t
r = KX ** 2 + KY ** 2 + KZ ** 2
with np.errstate(divide='ignore', invalid='ignore'):
    F = np.where(p < 0, 0.0, p * p / r)
F[nz // 2, ny // 2, nx // 2] = 1.0
out = [np.fft.ifftshift(F)]
)PY";

TEST_F(Cos2, WeightAgainstNumpy)
{
    struct Case {
        int nx, ny, nz;
        float dx, dy, dz;
    };
    for (const Case& c : { Case { 8, 6, 4, 1.0f, 0.5f, -0.25f },
             Case { 7, 5, 3, -0.3f, 0.9f, 0.2f }, Case { 6, 1, 1, 1.0f, 0.0f, 0.0f } }) {
        SCOPED_TRACE(c.nx);
        const int64_t n = int64_t(c.nx) * c.ny * c.nz;
        float* f = nullptr;
        mem_allocate(&f, n);
        float* const before = f;
        f = cos2_filter_3d(f, c.nx, c.ny, c.nz, 0.2f, 0.15f, 0.1f, c.dx, c.dy, c.dz);
        qv::mem_adopt(&f);
        // An odd size above 1 makes the shift hand back a new block.
        auto odd = [](int m) { return m > 1 && m % 2 == 1; };
        EXPECT_EQ(f != before, odd(c.nx) || odd(c.ny) || odd(c.nz));
        EXPECT_EQ(qv::mem_table_count(), 1);
        const auto ref = qv::test::runNumpy(kCos2, {},
            { std::to_string(c.nx), std::to_string(c.ny), std::to_string(c.nz), "0.2", "0.15",
                "0.1", std::to_string(c.dx), std::to_string(c.dy), std::to_string(c.dz) });
        ASSERT_EQ(ref.size(), 1u);
        ASSERT_EQ(ref[0].size(), size_t(n));
        for (int64_t i = 0; i < n; ++i)
            ASSERT_NEAR(f[i], ref[0][size_t(i)], 1e-5) << i;
        mem_free(&f, 0);
    }
}

TEST_F(Cos2, ShiftIntoFftOrder)
{
    EXPECT_EQ(shift_3d(nullptr, 2, 2, 2), nullptr);
    float one = 5.0f;
    EXPECT_EQ(shift_3d(&one, 1, 1, 1), &one);
    float* v = nullptr;
    EXPECT_EQ(shift_3d(mem_allocate(&v, 4), 0, 2, 2), nullptr);
    mem_free(&v, 0);
    for (const auto& dims : { std::array<int, 3> { 4, 6, 2 }, { 5, 4, 1 }, { 1, 1, 7 } }) {
        const int nx = dims[0], ny = dims[1], nz = dims[2];
        const int64_t n = int64_t(nx) * ny * nz;
        mem_allocate(&v, n);
        for (int64_t i = 0; i < n; ++i)
            v[i] = float(i);
        v = shift_3d(v, nx, ny, nz);
        qv::mem_adopt(&v);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const int sx = (x + nx / 2) % nx, sy = (y + ny / 2) % ny,
                              sz = (z + nz / 2) % nz;
                    ASSERT_EQ(v[(z * ny + y) * nx + x], float((sz * ny + sy) * nx + sx));
                }
        mem_free(&v, 0);
    }
}

TEST_F(Cos2, SpreadAlongUntransformedAxes)
{
    const int X = 3, Y = 2, Z = 2;
    Floats base(X * Y * Z);
    for (size_t i = 0; i < base.size(); ++i)
        base[i] = float(i + 1);
    struct Case {
        int sx, sy, sz;
        Floats expected;
    };
    for (const Case& c : {
             Case { 3, 2, 2, base },
             Case { 3, 2, -2, { 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6 } }, // plane 0 everywhere
             Case { 3, -2, -2, { 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3 } }, // row 0 of plane 0
             Case { -3, -2, 2, { 1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 7 } }, // each plane its first
             Case { -3, 2, 2, { 1, 1, 1, 4, 4, 4, 7, 7, 7, 10, 10, 10 } },
         }) {
        Floats f = base;
        spread_filter(f.data(), c.sx, c.sy, c.sz);
        EXPECT_EQ(f, c.expected) << c.sx << " " << c.sy << " " << c.sz;
    }
}

// A complex wave e^{i 2 pi (cx x / nx + cy y / ny + cz z / nz)} times a, added to a pair.
void addPairWave(Floats& pair, int nx, int ny, int nz, int cx, int cy, int cz, double a)
{
    const int64_t n = int64_t(nx) * ny * nz;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double ph
                    = 2.0 * kPi * (double(cx) * x / nx + double(cy) * y / ny + double(cz) * z / nz);
                const int64_t i = (int64_t(z) * ny + y) * nx + x;
                pair[size_t(i)] += float(a * std::cos(ph));
                pair[size_t(n + i)] += float(a * std::sin(ph));
            }
}

// n offset volumes of a wave whose temporal harmonic is the complex wave above.
void addSeriesWave(Floats& data, int nx, int ny, int nz, int n, int cx, int cy, int cz, double a)
{
    const int64_t N = int64_t(nx) * ny * nz;
    for (int t = 0; t < n; ++t)
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const double ph = 2.0 * kPi
                        * (double(cx) * x / nx + double(cy) * y / ny + double(cz) * z / nz
                            + double(t) / n);
                    data[size_t(t * N + (int64_t(z) * ny + y) * nx + x)] += float(a * std::cos(ph));
                }
}

// 16 x 12 x 8 voxels over 0.16 x 0.12 x 0.08 m: one cycle per 0.04 m along every axis is
// 4, 3 and 2 cycles; the band pass (1, 16) on 4 cycles per FOVx has a gain of exactly 1.
constexpr int kX = 16, kY = 12, kZ = 8;
constexpr float kFx = 0.16f, kFy = 0.12f, kFz = 0.08f;

TEST_F(Cos2, HarmonicModeWeighsByTheAngleToTheDirection)
{
    const int64_t n = int64_t(kX) * kY * kZ;
    Floats pair(size_t(2 * n), 0.0f);
    // A harmonic e^{i k . r} travels along -k.
    addPairWave(pair, kX, kY, kZ, 4, 0, 0, 1.0); // travels along -x: weight 1
    addPairWave(pair, kX, kY, kZ, -4, 0, 0, 0.8); // along +x: weight 0
    // Oblique k = (+1, -1)/0.04 m travels along (-1, +1) in stored axes, (-1, -1) with the
    // y component counting upwards: against the direction (-1, -1, 0) / sqrt 2 at 0
    // degrees, weight 1; k = (+1, +1) at 90, weight 0.
    addPairWave(pair, kX, kY, kZ, 4, -3, 0, 0.5);
    addPairWave(pair, kX, kY, kZ, 4, 3, 0, 0.3);
    Floats expected(pair.size(), 0.0f);
    addPairWave(expected, kX, kY, kZ, 4, 0, 0, 0.5); // cos^2 45 of the -x wave
    addPairWave(expected, kX, kY, kZ, 4, -3, 0, 0.5);
    dirf_harmonic_3d(
        pair.data(), kX, kY, kZ, kFx, kFy, kFz, -1.0f, -1.0f, 0.0f, 1.0f, 16.0f, 4, 1.0f);
    EXPECT_LT(maxDiff(pair, expected), 1e-4);
}

TEST_F(Cos2, TimeSeriesKeepsOneSenseOfTravel)
{
    for (const int n : { 4, 8 }) {
        SCOPED_TRACE(n);
        const int64_t N = int64_t(kX) * kY * kZ;
        Floats data(size_t(N * n), 0.0f);
        addSeriesWave(data, kX, kY, kZ, n, 0, 0, 2, 1.0); // harmonic phase rising along +z
        addSeriesWave(data, kX, kY, kZ, n, 0, 0, -2, 0.6); // falling: it travels along +z
        Floats plain = data;
        Floats expected(data.size(), 0.0f);
        addSeriesWave(expected, kX, kY, kZ, n, 0, 0, -2, 0.6);
        dirf_time_series_3d(
            data.data(), kX, kY, kZ, n, kFx, kFy, kFz, 0.0f, 0.0f, 1.0f, 1.0f, 16.0f, 4, 1.0f);
        EXPECT_LT(maxDiff(data, expected), 1e-4);
        // Below a sharpness of 1 the band pass acts alone, on both senses alike.
        dirf_time_series_3d(
            plain.data(), kX, kY, kZ, n, kFx, kFy, kFz, 0.0f, 0.0f, 1.0f, 1.0f, 16.0f, 4, 0.0f);
        Floats both(data.size(), 0.0f);
        addSeriesWave(both, kX, kY, kZ, n, 0, 0, 2, 1.0);
        addSeriesWave(both, kX, kY, kZ, n, 0, 0, -2, 0.6);
        EXPECT_LT(maxDiff(plain, both), 1e-4);
    }
}

TEST_F(Cos2, UntransformedZFiltersEverySliceAlike)
{
    // dirf_axes (1, 1, 0): the weights are those of the plane of zero z frequency, the
    // same as filtering each slice as a volume one slice thick.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const int64_t N = int64_t(kX) * kY * kZ, plane = int64_t(kX) * kY;
    const int n = 4;
    Floats data(size_t(N * n));
    for (auto& v : data)
        v = u(gen);
    Floats whole = data;
    dirf_time_series_3d(
        whole.data(), kX, kY, -kZ, n, kFx, kFy, kFz, 0.6f, -0.8f, 0.5f, 1.0f, 16.0f, 2, 1.0f);
    for (int z = 0; z < kZ; ++z) {
        Floats slice(size_t(plane * n));
        for (int t = 0; t < n; ++t)
            std::copy_n(data.begin() + t * N + z * plane, plane, slice.begin() + t * plane);
        dirf_time_series_3d(
            slice.data(), kX, kY, 1, n, kFx, kFy, kFz, 0.6f, -0.8f, 0.5f, 1.0f, 16.0f, 2, 1.0f);
        for (int t = 0; t < n; ++t)
            for (int64_t i = 0; i < plane; ++i)
                ASSERT_NEAR(
                    whole[size_t(t * N + z * plane + i)], slice[size_t(t * plane + i)], 1e-5);
    }
}

TEST_F(Cos2, ZOnlyFilterKeepsOneSenseAlongZ)
{
    const int n = 8;
    const int64_t N = int64_t(kX) * kY * kZ;
    for (const float rev : { 0.0f, 1.0f }) {
        SCOPED_TRACE(rev);
        Floats data(size_t(N * n), 0.0f);
        addSeriesWave(data, kX, kY, kZ, n, 1, 0, 2, 1.0);
        addSeriesWave(data, kX, kY, kZ, n, 1, 0, -2, 0.6);
        Floats expected(data.size(), 0.0f);
        // The filter's positive temporal frequencies take the negative half along z: with
        // rev 0 the wave whose harmonic phase falls along z stays.
        if (rev == 0.0f)
            addSeriesWave(expected, kX, kY, kZ, n, 1, 0, -2, 0.6);
        else
            addSeriesWave(expected, kX, kY, kZ, n, 1, 0, 2, 1.0);
        // A band pass over z with a gain of 1 at 2 cycles: (1, 4).
        zdir_filter(data.data(), kX, kY, kZ, n, rev, 1.0f, 4.0f, 4);
        EXPECT_LT(maxDiff(data, expected), 1e-4);
    }
    Floats two(size_t(N * 2), 1.0f);
    zdir_filter(two.data(), kX, kY, kZ, 2, 0.0f, 1.0f, 4.0f, 4);
    EXPECT_EQ(*std::max_element(two.begin(), two.end()), 0.0f);
    EXPECT_EQ(*std::min_element(two.begin(), two.end()), 0.0f);
}

inversion_params volumeRecord(int n)
{
    inversion_params p;
    p.nx = kX;
    p.ny = kY;
    p.nz = kZ;
    p.n_offsets = n;
    p.fov[0] = kFx;
    p.fov[1] = kFy;
    p.fov[2] = kFz;
    p.dirf_cut[0] = 1.0f;
    p.dirf_cut[1] = 16.0f;
    p.dirf_order = 4;
    p.dirf_ntheta = 1.0f;
    p.dirf_axes[0] = p.dirf_axes[1] = p.dirf_axes[2] = 1;
    p.direction[0] = 1.0f;
    return p;
}

TEST_F(Cos2, StatusTexts)
{
    const int n = 4;
    const int64_t N = int64_t(kX) * kY * kZ;
    Floats wave(size_t(N * n), 0.0f);
    inversion_params p = volumeRecord(n);
    struct Case {
        int axes[3];
        int steps, step, mode;
        std::string status;
    };
    for (const Case& c : {
             Case { { 1, 1, 1 }, 1, 0, 1, "DirFilt (1.000 0.000 0.000)  " },
             Case { { 1, 0, 1 }, 3, 1, 1, "DirFilt XZ (2) " },
             Case { { 1, 1, 1 }, 3, 2, 0, "DirFilt (3) ...." },
         }) {
        std::copy_n(c.axes, 3, p.dirf_axes);
        run_context(0, 0, 1, c.step, c.steps);
        host->status.clear();
        direction_filter_3d(wave.data(), &p, c.mode);
        EXPECT_EQ(host->status, c.status);
    }
    // With dirf_2d the in-plane filter runs on the harmonic.
    p.dirf_2d = 1;
    host->status.clear();
    direction_filter_3d(wave.data(), &p, 0);
    EXPECT_EQ(host->status, "DirFilt 0.00 ........");
    p.zdir_reverse = 0.0f;
    host->status.clear();
    zdir_filter_step(wave.data(), &p);
    EXPECT_EQ(host->status, "Z-only direction filtering ..");
    p.zdir_reverse = 1.0f;
    host->status.clear();
    zdir_filter_step(wave.data(), &p);
    EXPECT_EQ(host->status, "Z-only direction filtering (1)..");
    run_context(0, 0, 0, 0, 0);
}

TEST_F(Cos2, ZeroDirectionAbandonsTheRun)
{
    const int n = 4;
    const int64_t N = int64_t(kX) * kY * kZ;
    Floats wave(size_t(N * n), 1.0f);
    inversion_params p = volumeRecord(n);
    p.direction[0] = 0.0f;
    // Both modes end the run with their own reason, not as if memory had run out.
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        host->history.clear();
        std::string reason;
        try {
            direction_filter_3d(wave.data(), &p, mode);
        } catch (const qv::mre_run_error& e) {
            reason = e.what();
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        }
        EXPECT_NE(reason.find("cos2_filter_3d: Invalid (zero) direction vector."), std::string::npos)
            << reason;
        EXPECT_NE(host->historyLog().find("cos2_filter_3d: Invalid (zero) direction vector."),
            std::string::npos);
    }
    EXPECT_EQ(qv::mem_table_count(), 0);
    EXPECT_EQ(wave[0], 1.0f); // the data are untouched
}

} // namespace
