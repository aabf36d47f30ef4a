// 2-D direction filter: the sense of travel kept from offset images and from harmonic
// pairs, the band pass alone below a sharpness of 1, skipped axes, the status texts; the
// wave direction analysis over a fan of angles; the direction vectors of every count.

#include "mrelib/alloc.h"
#include "mrelib/cos2_filter.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using Floats = std::vector<float>;
using qv::test::kPi;

class Direction : public ::testing::Test {
protected:
    ~Direction() override
    {
        cvfft_free_buffers();
        rvfft_free_table();
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

// nx x ny with FOV 0.2 x 0.1 m: 4 cycles along x and 2 cycles along y both lie at 4 cycles
// per FOVx, where the band pass (1, 16) has a gain of exactly 1.
constexpr int kNx = 32, kNy = 16;
constexpr float kFx = 0.2f, kFy = 0.1f;
constexpr float kLow = 1.0f, kHigh = 16.0f;

// Harmonic e^{i (cx x / nx + cy y / ny) 2 pi} as split planes (real, then imaginary), times a.
void addPlaneWave(Floats& pair, int64_t offset, int nx, int ny, int cx, int cy, double a)
{
    const int64_t n = int64_t(nx) * ny;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double ph = 2.0 * kPi * (double(cx) * x / nx + double(cy) * y / ny);
            pair[size_t(offset + y * nx + x)] += float(a * std::cos(ph));
            pair[size_t(offset + n + y * nx + x)] += float(a * std::sin(ph));
        }
}

// Offset images of a wave whose temporal harmonic is a e^{i 2 pi (cx x / nx + cy y / ny)}:
// image t = a cos(phase + 2 pi t / n), a wave travelling along -(cx, cy) (stored axes).
void addTravellingWave(Floats& images, int nx, int ny, int n, int cx, int cy, double a)
{
    const int64_t plane = int64_t(nx) * ny;
    for (int t = 0; t < n; ++t)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double ph = 2.0 * kPi * (double(cx) * x / nx + double(cy) * y / ny);
                images[size_t(t * plane + y * nx + x)]
                    += float(a * std::cos(ph + 2.0 * kPi * t / n));
            }
}

using qv::test::maxDiff;

TEST_F(Direction, TimeSeriesKeepsTheSenseOfTravel)
{
    struct Case {
        int n;
        float angle;
        bool keepsForward; // the wave travelling along +x (its harmonic phase falls along x)
    };
    for (const Case c : { Case { 4, 0.0f, true }, Case { 8, 0.0f, true }, Case { 4, 180.0f, false },
             Case { 8, 180.0f, false } }) {
        SCOPED_TRACE(c.n);
        SCOPED_TRACE(c.angle);
        Floats images(size_t(kNx) * kNy * c.n, 0.0f);
        addTravellingWave(images, kNx, kNy, c.n, -4, 0, 1.0);
        addTravellingWave(images, kNx, kNy, c.n, 4, 0, 0.7);
        Floats expected(images.size(), 0.0f);
        if (c.keepsForward)
            addTravellingWave(expected, kNx, kNy, c.n, -4, 0, 1.0);
        else
            addTravellingWave(expected, kNx, kNy, c.n, 4, 0, 0.7);
        direction_filter_time_series(
            images.data(), kNx, kNy, c.n, kFx, kFy, c.angle, kLow, kHigh, 4, 1.0f);
        EXPECT_LT(maxDiff(images, expected), 1e-4);
    }
}

TEST_F(Direction, TimeSeriesClearsTheTemporalMeanAndNyquistBins)
{
    // Four offsets: a still image (temporal plane 0) and one alternating in sign (plane 2)
    // vanish; a pure band pass keeps both senses of a travelling wave.
    const int n = 4;
    Floats images(size_t(kNx) * kNy * n, 0.0f);
    addTravellingWave(images, kNx, kNy, n, 4, 0, 1.0);
    addTravellingWave(images, kNx, kNy, n, 0, 2, 0.5);
    addTravellingWave(images, kNx, kNy, n, 0, -2, 0.5);
    const Floats waves = images;
    const int64_t plane = int64_t(kNx) * kNy;
    for (int t = 0; t < n; ++t)
        for (int64_t i = 0; i < plane; ++i)
            images[size_t(t * plane + i)] += 3.0f + (t % 2 ? -1.5f : 1.5f) * float(i % 7);
    direction_filter_time_series(images.data(), kNx, kNy, n, kFx, kFy, 30.0f, kLow, kHigh, 4, 0.5f);
    EXPECT_LT(maxDiff(images, waves), 1e-4);
}

TEST_F(Direction, HarmonicModeKeepsTheWedgeOfEverySlice)
{
    // Two slices: one "." per slice and call; the wave with phase rising along +x (it
    // travels along -x) survives the angle 180, the opposite one does not; n(theta) below 1
    // is the band pass alone.
    const int nz = 2;
    const int64_t n = int64_t(kNx) * kNy;
    Floats pair(size_t(2 * n * nz), 0.0f), forward(pair.size(), 0.0f);
    for (int s = 0; s < nz; ++s) {
        Floats slice(size_t(2 * n), 0.0f), keep(size_t(2 * n), 0.0f);
        addPlaneWave(slice, 0, kNx, kNy, 4, 0, 1.0 + s);
        addPlaneWave(keep, 0, kNx, kNy, 4, 0, 1.0 + s);
        addPlaneWave(slice, 0, kNx, kNy, -4, 0, 0.5);
        addPlaneWave(slice, 0, kNx, kNy, 9, 0, 0.25); // above the upper cut
        for (int64_t i = 0; i < n; ++i) {
            pair[size_t(s * n + i)] = slice[size_t(i)];
            pair[size_t(nz * n + s * n + i)] = slice[size_t(n + i)];
            forward[size_t(s * n + i)] = keep[size_t(i)];
            forward[size_t(nz * n + s * n + i)] = keep[size_t(n + i)];
        }
    }
    Floats bandOnly = pair;
    host->statusCalls.clear();
    // A steep band pass between 1 and 6 cycles: 4 cycles pass, 9 are damped to 2 %.
    direction_filter_harmonic(pair.data(), kNx, kNy, nz, kFx, kFy, 180.0f, 1.0f, 6.0f, 8, 1.0f);
    direction_filter_harmonic(bandOnly.data(), kNx, kNy, nz, kFx, kFy, 180.0f, 1.0f, 6.0f, 8, 0.0f);
    EXPECT_EQ(host->statusCalls, (std::vector<std::string> { ".", ".", ".", "." }));
    EXPECT_LT(maxDiff(pair, forward), 5e-3);
    // Without the wedge both senses at 4 cycles pass and the 9 cycles are strongly damped.
    Floats both(pair.size(), 0.0f);
    for (int s = 0; s < nz; ++s) {
        Floats slice(size_t(2 * n), 0.0f);
        addPlaneWave(slice, 0, kNx, kNy, 4, 0, 1.0 + s);
        addPlaneWave(slice, 0, kNx, kNy, -4, 0, 0.5);
        for (int64_t i = 0; i < n; ++i) {
            both[size_t(s * n + i)] = slice[size_t(i)];
            both[size_t(nz * n + s * n + i)] = slice[size_t(n + i)];
        }
    }
    EXPECT_LT(maxDiff(bandOnly, both), 5e-3);

    host->statusCalls.clear();
    Floats one(size_t(2 * n), 0.0f);
    addPlaneWave(one, 0, kNx, kNy, 4, 0, 1.0);
    direction_filter_harmonic(one.data(), kNx, kNy, 1, kFx, kFy, 0.0f, kLow, kHigh, 4, 1.0f);
    EXPECT_TRUE(host->statusCalls.empty());
}

TEST_F(Direction, SkippedAxisFiltersEachLineOnItsOwn)
{
    // With x skipped the weights of column 0 act on every column: the same as filtering
    // each column as an image one pixel wide; likewise for rows with y skipped.
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const int64_t n = int64_t(kNx) * kNy;
    Floats pair(size_t(2 * n));
    for (auto& v : pair)
        v = u(gen);
    for (const bool skipX : { true, false }) {
        SCOPED_TRACE(skipX);
        Floats whole = pair;
        direction_filter_harmonic(whole.data(), skipX ? -kNx : kNx, skipX ? kNy : -kNy, 1, kFx, kFy,
            60.0f, kLow, kHigh, 2, 1.5f);
        const int lines = skipX ? kNx : kNy, len = skipX ? kNy : kNx;
        for (int l = 0; l < lines; ++l) {
            Floats line(size_t(2 * len));
            auto index = [&](int k) { return size_t(skipX ? k * kNx + l : l * kNx + k); };
            for (int k = 0; k < len; ++k) {
                line[size_t(k)] = pair[index(k)];
                line[size_t(len + k)] = pair[size_t(n) + index(k)];
            }
            direction_filter_harmonic(line.data(), skipX ? -1 : len, skipX ? len : -1, 1, kFx, kFy,
                60.0f, kLow, kHigh, 2, 1.5f);
            for (int k = 0; k < len; ++k) {
                ASSERT_NEAR(whole[index(k)], line[size_t(k)], 1e-5);
                ASSERT_NEAR(whole[size_t(n) + index(k)], line[size_t(len + k)], 1e-5);
            }
        }
    }
}

TEST_F(Direction, FlattenSkippedAxes)
{
    const Floats w { 1, 2, 3, 4, 5, 6 }; // 3 columns, 2 rows
    struct Case {
        int sx, sy;
        Floats expected;
    };
    for (const Case& c : { Case { 3, 2, w }, Case { 3, -2, { 1, 2, 3, 1, 2, 3 } },
             Case { -3, 2, { 1, 1, 1, 4, 4, 4 } }, Case { -3, -2, w } }) {
        Floats v = w;
        flatten_skipped_axes(v.data(), c.sx, c.sy);
        EXPECT_EQ(v, c.expected) << c.sx << " " << c.sy;
    }
}

TEST_F(Direction, AgreesWithTheVolumeFilterOnOneSlice)
{
    // A wedge of sharpness 1 is the cos^2 weight of a direction: the 2-D filter at angle a
    // and the volume filter along (cos a, sin a, 0) agree on a single slice.
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const int64_t n = int64_t(kNx) * kNy;
    for (const float angle : { 0.0f, 35.0f, 90.0f, 200.0f }) {
        SCOPED_TRACE(angle);
        Floats a(size_t(2 * n));
        for (auto& v : a)
            v = u(gen);
        Floats b = a;
        direction_filter_harmonic(a.data(), kNx, kNy, 1, kFx, kFy, angle, kLow, kHigh, 3, 1.0f);
        const double r = angle * kPi / 180.0;
        dirf_harmonic_3d(b.data(), kNx, kNy, 1, kFx, kFy, 0.1f, float(std::cos(r)),
            float(std::sin(r)), 0.0f, kLow, kHigh, 3, 1.0f);
        EXPECT_LT(maxDiff(a, b), 1e-4);
    }
}

// A wave travelling along the stored wave vector 2 pi (cx / nx, cy / ny, cz / nz) (the rows
// run down), amplitude a, added to the driver's wave buffer: with n offsets the images
// t = a cos(2 pi t / n - k . r); with n = 0 its harmonic U = a exp(-i k . r) in images 1
// and 2 (real, imaginary), u(t) = Re(U exp(i omega t)) as the phase offset filtering
// leaves it.
struct Travel {
    int cx, cy, cz;
};
void addTravel(Floats& wave, int nx, int ny, int nz, int n, Travel k, double a)
{
    const int64_t N = int64_t(nx) * ny * nz;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int64_t i = (int64_t(z) * ny + y) * nx + x;
                const double kr = 2.0 * kPi
                    * (double(k.cx) * x / nx + double(k.cy) * y / ny + double(k.cz) * z / nz);
                if (n == 0) {
                    wave[size_t(N + i)] += float(a * std::cos(kr));
                    wave[size_t(2 * N + i)] += float(-a * std::sin(kr));
                    continue;
                }
                for (int t = 0; t < n; ++t)
                    wave[size_t(t * N + i)] += float(a * std::cos(2.0 * kPi * t / n - kr));
            }
}

// <out, w> / <w, w> over the values the mode fills: how much of w the filter kept.
double kept(const Floats& out, const Floats& w)
{
    double ow = 0.0, ww = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        ow += double(out[i]) * w[i];
        ww += double(w[i]) * w[i];
    }
    return ow / ww;
}

// One sense of direction for every direction filter: the 2-D filter at dirf_angle and the
// volume filter along `direction`, in time-series and in harmonic mode, keep the waves
// travelling towards the angle (direction), counted counter-clockwise with y up as the
// wave-direction tool shows them, and drop the waves travelling the other way. Oblique
// waves on non-square fields of view; the volume also along (1, 0, 0) and out of the plane.
TEST_F(Direction, EveryFilterKeepsTheWavesTravellingTowardsItsDirection)
{
    struct Case {
        bool volume;
        int mode; // 0 time series, 1 harmonic
        Travel travel;
    };
    const Case cases[] = {
        { false, 0, { 3, -2, 0 } },
        { false, 1, { 3, -2, 0 } },
        { false, 0, { -2, -3, 0 } },
        { false, 1, { 1, 3, 0 } },
        { true, 0, { 4, 0, 0 } },
        { true, 1, { 4, 0, 0 } },
        { true, 0, { 3, -2, 1 } },
        { true, 1, { -1, 2, -2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << (c.volume ? "volume" : "plane") << " mode " << c.mode << " travel " << c.travel.cx
            << "," << c.travel.cy << "," << c.travel.cz);
        const int nx = c.volume ? 16 : 32, ny = c.volume ? 12 : 20, nz = c.volume ? 8 : 1;
        const float fov[3] = { c.volume ? 0.16f : 0.2f, c.volume ? 0.15f : 0.1f, 0.08f };
        const int n = 8;
        const int64_t N = int64_t(nx) * ny * nz;
        // The wave's frequency in the band passes' units (cycles per FOVx): their gain is 1
        // at sqrt(lower * upper).
        const double fx = c.travel.cx, fy = c.travel.cy * double(fov[0]) / fov[1],
                     fz = c.travel.cz * double(fov[0]) / fov[2];
        const double r2 = fx * fx + fy * fy + fz * fz;
        inversion_params p;
        p.nx = nx;
        p.ny = ny;
        p.nz = nz;
        p.n_offsets = n;
        for (int a = 0; a < 3; ++a)
            p.fov[a] = fov[a];
        p.dirf_axes[0] = p.dirf_axes[1] = p.dirf_axes[2] = 1;
        p.dirf_cut[0] = 1.0f;
        p.dirf_cut[1] = float(r2);
        p.dirf_order = 2;
        p.dirf_ntheta = 2.0f;
        // The direction of travel with y up, in metres.
        const double dx = c.travel.cx / double(fov[0]), dy = -c.travel.cy / double(fov[1]),
                     dz = c.travel.cz / double(fov[2]);
        p.dirf_angle = float(std::atan2(dy, dx) * 180.0 / kPi);
        p.direction[0] = float(dx);
        p.direction[1] = float(dy);
        p.direction[2] = float(dz);
        const int images = c.mode == 0 ? n : 0;
        const Travel back { -c.travel.cx, -c.travel.cy, -c.travel.cz };
        for (const bool reverse : { false, true }) {
            SCOPED_TRACE(reverse ? "filter reversed" : "filter along the travel");
            Floats towards(size_t(n * N), 0.0f), away(towards.size(), 0.0f);
            addTravel(towards, nx, ny, nz, images, c.travel, 1.0);
            addTravel(away, nx, ny, nz, images, back, 0.6);
            Floats wave(towards.size());
            for (size_t i = 0; i < wave.size(); ++i)
                wave[i] = towards[i] + away[i];
            inversion_params q = p;
            if (reverse) {
                q.dirf_angle += 180.0f;
                for (float& d : q.direction)
                    d = -d;
            }
            if (c.volume)
                direction_filter_3d(wave.data(), &q, c.mode);
            else
                direction_filter(wave.data(), &q, c.mode);
            EXPECT_NEAR(kept(wave, towards), reverse ? 0.0 : 1.0, 0.01);
            EXPECT_NEAR(kept(wave, away), reverse ? 1.0 : 0.0, 0.01);
        }
    }
}

TEST_F(Direction, StatusNamesTheAngleAndTheSkippedAxes)
{
    inversion_params p;
    p.nx = kNx;
    p.ny = kNy;
    p.nz = 1;
    p.n_offsets = 4;
    p.fov[0] = kFx;
    p.fov[1] = kFy;
    p.dirf_angle = 30.0f;
    p.dirf_cut[0] = kLow;
    p.dirf_cut[1] = kHigh;
    p.dirf_order = 4;
    p.dirf_ntheta = 1.0f;
    Floats wave(size_t(kNx) * kNy * 4, 0.0f);
    struct Case {
        int ax, ay, mode;
        std::string status;
    };
    for (const Case& c :
        { Case { 1, 1, 1, "DirFilt 30.00 " }, Case { 0, 1, 1, "DirFilt 30.00 (Y) " },
            Case { 1, 2, 0, "DirFilt 30.00 (XY) ...." } }) {
        p.dirf_axes[0] = c.ax;
        p.dirf_axes[1] = c.ay;
        host->status.clear();
        direction_filter(wave.data(), &p, c.mode);
        EXPECT_EQ(host->status, c.status);
    }
}

// A caller's spread (here the angles one by one, last first, each piece with its own
// buffers) and backward transform (here the library's own) give the serial run's planes to
// the bit, in the caller's block; a failed piece gives no result. Conjugated, the harmonic
// whose phase rises along +x shows at 180 instead of 0.
TEST_F(Direction, WaveDirectionAnalysisThroughACallersThreadsAndConjugated)
{
    const int64_t n = int64_t(kNx) * kNy;
    Floats pair(size_t(2 * n), 0.0f);
    addPlaneWave(pair, 0, kNx, kNy, 4, 0, 1.0);
    addPlaneWave(pair, 0, kNx, kNy, 0, -2, 0.5);
    for (const int conjugate : { 0, 1 }) {
        SCOPED_TRACE(conjugate);
        float* serial = wave_direction_analysis(pair.data(), 2, kNx, kNy, 1, 1, kFx, kFy, 0.0f,
            315.0f, 0.0f, 8, 2.0f, kLow, kHigh, 4, 0, 0, nullptr, conjugate);
        ASSERT_NE(serial, nullptr);
        const int peakAt = conjugate ? 4 : 0; // 180 or 0 degrees
        for (int k = 0; k < 8; ++k) {
            if (k != peakAt) {
                EXPECT_LT(serial[k * n + 77], serial[peakAt * n + 77]) << k;
            }
        }
        std::vector<int64_t> pieces;
        bool fail = false;
        wave_direction_threads threads;
        threads.spread
            = [&](int64_t count, const std::function<void(int64_t, int64_t)>& body) {
                  for (int64_t k = count - 1; k >= 0; --k) {
                      pieces.push_back(k);
                      body(k, k + 1);
                  }
                  return !fail;
              };
        threads.backward = [](float* work) { GENERAL_cvfft_3d(work, kNx, kNy, 1, -1); };
        Floats block(size_t(8 * n), -1.0f);
        threads.out = block.data();
        int count = 0;
        float* got = wave_direction_analysis(pair.data(), 2, kNx, kNy, 1, 1, kFx, kFy, 0.0f,
            315.0f, 0.0f, 8, 2.0f, kLow, kHigh, 4, 0, 0, &count, conjugate, &threads);
        EXPECT_EQ(got, block.data());
        EXPECT_EQ(count, 8);
        EXPECT_EQ(pieces, (std::vector<int64_t> { 7, 6, 5, 4, 3, 2, 1, 0 }));
        EXPECT_EQ(std::memcmp(block.data(), serial, sizeof(float) * block.size()), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
        fail = true;
        threads.out = nullptr;
        EXPECT_EQ(wave_direction_analysis(pair.data(), 2, kNx, kNy, 1, 1, kFx, kFy, 0.0f, 315.0f,
                      0.0f, 8, 2.0f, kLow, kHigh, 4, 0, 0, &count, conjugate, &threads),
            nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
        qv::mem_release(serial);
    }
}

TEST_F(Direction, WaveDirectionAnalysisOverAFan)
{
    const int64_t n = int64_t(kNx) * kNy;
    // Harmonic phase rising along +x and, weaker, falling along the rows.
    Floats pair(size_t(2 * n), 0.0f);
    addPlaneWave(pair, 0, kNx, kNy, 4, 0, 1.0);
    addPlaneWave(pair, 0, kNx, kNy, 0, -2, 0.5);
    int count = 0;
    host->statusCalls.clear();
    float* out = wave_direction_analysis(pair.data(), 2, kNx, kNy, 1, 1, kFx, kFy, 0.0f, 270.0f,
        0.0f, 4, 1.0f, kLow, kHigh, 4, 0, 1, &count);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 4);
    // The output is the caller's: nothing of it is in the allocation table.
    EXPECT_EQ(qv::mem_table_count(), 0);
    // Angles 0, 90, 180, 270: the +x wave at 0, the row-falling wave at 90 (the filter's
    // y axis points against the row index), nothing at 180 and 270.
    const double expected[4] = { 1.0, 0.5, 0.0, 0.0 };
    for (int k = 0; k < 4; ++k)
        for (int64_t i = 0; i < n; i += 37)
            EXPECT_NEAR(out[k * n + i], expected[k], 1e-3) << k << " " << i;
    qv::mem_release(out);
    ASSERT_GE(host->statusCalls.size(), 2u);
    EXPECT_EQ(host->statusCalls[0], "Wave Direction Analysis");
    EXPECT_EQ(host->statusCalls[2], "\b\b\b\b\b\b\b\b   0.00 ");
    EXPECT_EQ(host->statusCalls.back(), std::string(23, '\b'));

    // The same image as a time series of 8 offsets (kind 1) and interleaved (kind 3) with
    // complex output: the filtered field itself.
    Floats series(size_t(n) * 8, 0.0f);
    addTravellingWave(series, kNx, kNy, 8, 4, 0, 1.0);
    addTravellingWave(series, kNx, kNy, 8, 0, -2, 0.5);
    Floats inter(size_t(2 * n));
    interleave_complex(pair.data(), pair.data() + n, inter.data(), n);
    float* a = wave_direction_analysis(series.data(), 1, kNx, kNy, 8, 1, kFx, kFy, 0.0f, 0.0f, 0.0f,
        1, 1.0f, kLow, kHigh, 4, 1, 0, &count);
    float* b = wave_direction_analysis(inter.data(), 3, kNx, kNy, 1, 1, kFx, kFy, 0.0f, 0.0f, 0.0f,
        1, 1.0f, kLow, kHigh, 4, 1, 0, &count);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(count, 1);
    Floats plus(size_t(2 * n), 0.0f);
    addPlaneWave(plus, 0, kNx, kNy, 4, 0, 1.0);
    for (int64_t i = 0; i < n; ++i) {
        ASSERT_NEAR(a[2 * i], plus[size_t(i)], 1e-4);
        ASSERT_NEAR(a[2 * i + 1], plus[size_t(n + i)], 1e-4);
        ASSERT_NEAR(b[2 * i], a[2 * i], 1e-4);
        ASSERT_NEAR(b[2 * i + 1], a[2 * i + 1], 1e-4);
    }
    qv::mem_release(a);
    qv::mem_release(b);
}

TEST_F(Direction, WaveDirectionAnalysisAnglesAndRefusals)
{
    const int64_t n = int64_t(kNx) * kNy;
    Floats pair(size_t(2 * n), 0.0f);
    addPlaneWave(pair, 0, kNx, kNy, 4, 0, 1.0);
    struct Case {
        int kind, nt, harmonic;
        float first, last, step;
        int count;
        int expected; // angles, 0 for none
    };
    for (const Case& c : {
             Case { 2, 1, 1, 10.0f, 100.0f, 0.0f, 1, 1 },
             Case { 2, 1, 1, 0.0f, 90.0f, 30.0f, 0, 4 },
             Case { 2, 1, 1, 0.0f, 100.0f, 30.0f, -1, 4 },
             Case { 2, 1, 1, 0.0f, 90.0f, 0.0f, 0, 0 }, // zero step without a count
             Case { 4, 1, 1, 0.0f, 90.0f, 0.0f, 2, 0 }, // unknown kind
             Case { 1, 3, 1, 0.0f, 90.0f, 0.0f, 2, 0 }, // 3 images hold no harmonic 1
             Case { 1, 8, 3, 0.0f, 90.0f, 0.0f, 2, 2 },
             Case { 1, 8, 4, 0.0f, 90.0f, 0.0f, 2, 0 },
         }) {
        Floats data = c.kind == 1 ? Floats(size_t(n) * c.nt, 0.5f) : pair;
        int count = -1;
        float* out = wave_direction_analysis(data.data(), c.kind, kNx, kNy, c.nt, c.harmonic, kFx,
            kFy, c.first, c.last, c.step, c.count, 1.0f, kLow, kHigh, 4, 0, 0, &count);
        EXPECT_EQ(out != nullptr, c.expected > 0) << c.kind << " " << c.count;
        EXPECT_EQ(count, c.expected);
        EXPECT_EQ(qv::mem_table_count(), 0);
        qv::mem_release(out);
    }
}

TEST_F(Direction, GridAxisNormalisation)
{
    struct Case {
        int n, start;
        float step;
        int end, count;
        int eStart;
        float eStep;
        int eEnd, eCount;
    };
    for (const Case& c : {
             Case { 10, 3, 2.0f, 5, 20, 0, 1.0f, 9, 10 }, // a count above the range
             Case { 10, -4, 1.0f, 20, 4, 0, 1.0f, 9, 4 }, // clamped
             Case { 10, 2, 0.0f, 8, 4, 2, 2.0f, 8, 4 }, // step from the count
             Case { 10, 2, -1.0f, 8, 1, 2, 1.0f, 8, 1 },
             Case { 10, 1, 3.0f, 9, 0, 1, 3.0f, 9, 3 }, // count from the step
             Case { 10, 6, 1.0f, 2, 0, 6, 1.0f, 6, 1 }, // end raised to the start
         }) {
        int start = c.start, end = c.end, count = c.count;
        float step = c.step;
        normalize_grid_axis(c.n, &start, &step, &end, &count);
        EXPECT_EQ(start, c.eStart);
        EXPECT_EQ(step, c.eStep);
        EXPECT_EQ(end, c.eEnd);
        EXPECT_EQ(count, c.eCount);
    }
}

TEST_F(Direction, DirectionVectors)
{
    float x = 7, y = 8, z = 9;
    direction_vector(19, 20, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 0.9342f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(z, -0.3568f);
    direction_vector(20, 20, &x, &y, &z);
    EXPECT_EQ(x * x + y * y + z * z, 0.0f);
    x = 7;
    direction_vector(0, 1, &x, &y, &z);
    EXPECT_EQ(x, 7.0f); // an unknown count leaves the direction as it was

    // Every count the direction loop offers gives n distinct unit vectors spread over the
    // sphere (no half-space left empty), and zero for an index past the end.
    for (const int n : { 6, 12, 16, 20, 24, 28, 32 }) {
        SCOPED_TRACE(n);
        std::vector<std::array<double, 3>> v;
        for (int i = 0; i < n; ++i) {
            direction_vector(i, n, &x, &y, &z);
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 2e-4);
            v.push_back({ x, y, z });
        }
        double closest = 1.0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                closest = std::min(closest,
                    std::acos(std::clamp(v[size_t(i)][0] * v[size_t(j)][0]
                            + v[size_t(i)][1] * v[size_t(j)][1] + v[size_t(i)][2] * v[size_t(j)][2],
                        -1.0, 1.0)));
        EXPECT_GT(closest, 0.5 * std::sqrt(4.0 * kPi / n)); // no two nearly equal
        for (const auto& axis : { std::array<double, 3> { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 },
                 { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 0.6, 0.8, 0 } }) {
            double best = -1.0;
            for (const auto& d : v)
                best = std::max(best, d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]);
            EXPECT_GT(best, 0.7); // within 46 degrees of any direction
        }
        direction_vector(n, n, &x, &y, &z);
        EXPECT_EQ(x * x + y * y + z * z, 0.0f);
    }
}

} // namespace

namespace {

// The wave of a user's 128 x 96 time series of 8 frames: 8 cycles along x, one period in
// time, at amplitude a.
Floats loudSeries(double a)
{
    constexpr int nx = 128, ny = 96, nt = 8;
    Floats s(size_t(nx) * ny * nt);
    for (int t = 0; t < nt; ++t)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                s[size_t((t * ny + y) * nx + x)]
                    = float(a * std::cos(2.0 * kPi * x / 16.0 - 2.0 * kPi * t / 8.0));
    return s;
}

} // namespace

// The directions are those of the wave, whatever its amplitude within the float type: the
// amplitude at each angle is the amplitude's multiple of that at amplitude 1, finite, for a
// time series and for the same wave as one harmonic image (split and interleaved).
TEST_F(Direction, WaveDirectionAnalysisOfEveryAmplitude)
{
    constexpr int nx = 128, ny = 96, nt = 8, angles = 36;
    constexpr int64_t n = int64_t(nx) * ny;
    const auto run = [&](int kind, const Floats& data) {
        int count = 0;
        float* out = wave_direction_analysis(data.data(), kind, nx, ny, nt, 1, 0.2f, 0.2f, 0.0f,
            350.0f, 0.0f, angles, 6.0f, 0.25f, 20.0f, 4, 0, 0, &count);
        Floats r;
        if (out && count == angles)
            r.assign(out, out + n * angles);
        qv::mem_release(out);
        return r;
    };
    // The harmonic of the series: a e^{i 2 pi x / 16}.
    const auto harmonic = [&](double a, bool interleaved) {
        Floats pair(size_t(2 * n));
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double ph = 2.0 * kPi * x / 16.0;
                const size_t i = size_t(y * nx + x);
                if (interleaved) {
                    pair[2 * i] = float(a * std::cos(ph));
                    pair[2 * i + 1] = float(a * std::sin(ph));
                } else {
                    pair[i] = float(a * std::cos(ph));
                    pair[size_t(n) + i] = float(a * std::sin(ph));
                }
            }
        return pair;
    };
    const auto input = [&](int kind, double a) {
        return kind == 1 ? loudSeries(a) : harmonic(a, kind == 3);
    };
    for (const int kind : { 1, 2, 3 }) {
        const Floats unit = run(kind, input(kind, 1.0));
        ASSERT_EQ(unit.size(), size_t(n * angles)) << kind;
        const float top = *std::max_element(unit.begin(), unit.end());
        // The wave travels along +x: the largest amplitude is at angle 0 (or 180 for the
        // harmonic's sense), and it is about the wave's.
        ASSERT_GT(top, 0.5f) << kind;
        for (const double a : { 1e-40, 1e-30, 1e-20, 1e-3, 7.5, 1e10, 1e20, 1e34, 1e35, 1e36, 1e37,
                 1e38, 3e38 }) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", amplitude " + std::to_string(a));
            const Floats out = run(kind, input(kind, a));
            ASSERT_EQ(out.size(), unit.size());
            int wrong = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const bool ok = std::isfinite(out[i])
                    && std::fabs(double(out[i]) / a - double(unit[i])) <= 1e-4 * top;
                if (!ok && ++wrong <= 3)
                    ADD_FAILURE() << "angle " << i / size_t(n) << ", pixel " << i % size_t(n)
                                  << ": " << out[i] << " against " << unit[i] << " at 1";
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}
