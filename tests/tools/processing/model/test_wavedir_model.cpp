// The wave-direction tool's plain part: angles, glyph positions and polylines, scales, the
// mask, the input checks and a harmonic plane wave analysed into its direction.

#include "tools/processing/model/wavedir_model.h"

#include "core/option_reader.h"
#include "core/parallel.h"
#include "mrelib/alloc.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "mrelib/pipeline_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace qv::proc;

namespace {

// An r4 stack nx x ny x n whose pixel (x, y) holds values[k] at angle k, other pixels 0.
void Stack(COstData& r, std::uint64_t nx, std::uint64_t ny, std::uint64_t x, std::uint64_t y,
    const std::vector<float>& values)
{
    r.SetTypeRes(qv::kTypeR4, nx, ny, values.size(), 1, 1, 1);
    r.AllocateOrThrow();
    float* p = static_cast<float*>(r.GetBuffer());
    std::fill_n(p, r.GetCount(), 0.0f);
    for (std::size_t k = 0; k < values.size(); ++k)
        p[k * nx * ny + y * nx + x] = values[k];
}

// A plane wave travelling at `degrees` in stored (x, y) (the rows run down), the wavelength
// in pixels: n time frames u_t = cos(k . r - 2 pi t / n) (dataType 0), or its temporal
// harmonic U = exp(-i k . r), so that u_t = Re(U exp(i 2 pi t / n)) (dataType 1).
void TravellingWave(COstData& a, int dataType, std::uint64_t nx, std::uint64_t ny, double degrees,
    double wavelength, std::uint64_t frames = 8)
{
    a.SetTypeRes(dataType == 1 ? qv::kTypeComplexR4 : qv::kTypeR4, nx, ny,
        dataType == 1 ? 1 : frames, 1, 1, 1);
    a.AllocateOrThrow();
    float* p = static_cast<float*>(a.GetBuffer());
    const double k = 2 * M_PI / wavelength, t = degrees * M_PI / 180;
    for (std::uint64_t y = 0; y < ny; ++y)
        for (std::uint64_t x = 0; x < nx; ++x) {
            const double ph = k * (double(x) * std::cos(t) + double(y) * std::sin(t));
            const std::uint64_t i = y * nx + x;
            if (dataType == 1) {
                p[2 * i] = float(std::cos(ph));
                p[2 * i + 1] = float(-std::sin(ph));
            } else {
                for (std::uint64_t f = 0; f < frames; ++f)
                    p[f * nx * ny + i]
                        = float(std::cos(ph - 2 * M_PI * double(f) / double(frames)));
            }
        }
}

int PeakAngle(const COstData& r, const std::vector<float>& angles)
{
    const std::uint64_t nx = r.GetRes(0), ny = r.GetRes(1);
    const float* p = static_cast<const float*>(r.GetBuffer());
    std::size_t best = 0;
    for (std::size_t k = 1; k < angles.size(); ++k)
        if (p[k * nx * ny + (ny / 2) * nx + nx / 2] > p[best * nx * ny + (ny / 2) * nx + nx / 2])
            best = k;
    return int(std::lround(angles[best]));
}

} // namespace

TEST(WaveDir, AnglesCountsAndGrid)
{
    WaveDirOptions o;
    std::vector<float> a = WaveDirAngles(o);
    ASSERT_EQ(a.size(), 36u);
    for (int k = 0; k < 36; ++k)
        EXPECT_NEAR(a[std::size_t(k)], 10.0f * float(k), 1e-4f);
    o.fullCircle = 0;
    o.startAngle = 0;
    o.endAngle = 180;
    o.angles = 19;
    a = WaveDirAngles(o);
    ASSERT_EQ(a.size(), 19u);
    EXPECT_NEAR(a.back(), 180.0f, 1e-4f);
    EXPECT_NEAR(a[9], 90.0f, 1e-4f);

    o.angles = o.order = o.gridX = o.gridY = 0;
    ClampWaveDirCounts(o);
    EXPECT_EQ(o.angles, 1);
    EXPECT_EQ(o.order, 1);
    EXPECT_EQ(o.gridX, 1);
    EXPECT_EQ(o.gridY, 1);

    const std::vector<GlyphPoint> g = GlyphGrid(128, 96, 16, 16);
    ASSERT_EQ(g.size(), 8u * 6u);
    EXPECT_EQ(g.front().x, 8);
    EXPECT_EQ(g.front().y, 8);
    EXPECT_EQ(g[7].x, 120);
    EXPECT_EQ(g.back().y, 88);
    EXPECT_EQ(GlyphGrid(10, 5, 4, 3).size(), 4u); // x 2, 6; y 1, 4
}

TEST(WaveDir, GlyphPolylinesScalesAndClosing)
{
    // Pixel (2, 1) of a 5 x 3 stack with four angles.
    COstData r;
    Stack(r, 5, 3, 2, 1, { 4, 2, 1, 2 });
    EXPECT_EQ(PixelScale(r, 2, 1), 4.0f);
    float s = 0;
    ASSERT_TRUE(GlobalScale(r, nullptr, s));
    EXPECT_EQ(s, 4.0f);
    std::vector<std::uint8_t> mask(15, 0);
    mask[0] = 1;
    ASSERT_TRUE(GlobalScale(r, mask.data(), s));
    EXPECT_EQ(s, 0.0f);
    std::vector<std::uint8_t> none(15, 0);
    s = 7;
    EXPECT_FALSE(GlobalScale(r, none.data(), s));
    EXPECT_EQ(s, 7.0f);

    // Full circle, cell 100 x 60 at (10, 20): 0 degrees to the right, 90 up (y falls).
    WaveDirOptions o;
    std::vector<GlyphPoint> p = GlyphPolyline(r, 2, 1, o, 4, 10, 20, 100, 60);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].x, 10 + 95); // 100 (0.5 + 0.45)
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[1].x, 60);
    EXPECT_EQ(p[1].y, 37); // 20 + 60 (0.5 - 0.45 x 2 / 4) = 36.5
    EXPECT_EQ(p[2].x, 49); // 10 + 100 (0.5 - 0.1125) = 48.75
    EXPECT_EQ(p[4].x, p[0].x);
    EXPECT_EQ(p[4].y, p[0].y);
    // Half circle: closes through the centre; scale 0 draws nothing.
    o.fullCircle = 0;
    o.startAngle = 0;
    o.endAngle = 180;
    p = GlyphPolyline(r, 2, 1, o, 4, 0, 0, 100, 60);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[4].x, 50);
    EXPECT_EQ(p[4].y, 30);
    EXPECT_EQ(p[3].x, 28); // 180 degrees, value 2: 100 (0.5 - 0.225) = 27.5
    EXPECT_TRUE(GlyphPolyline(r, 2, 1, o, 0, 0, 0, 100, 60).empty());
    // One angle outside the full circle: no step, a point and the centre.
    COstData one;
    Stack(one, 5, 3, 2, 1, { 3 });
    p = GlyphPolyline(one, 2, 1, o, 3, 0, 0, 100, 60);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].x, 95);
}

TEST(WaveDir, InputChecksAndMask)
{
    WaveDirOptions o;
    COstData result;
    std::string status;
    struct Case {
        int type;
        std::uint64_t nz;
        const char* text;
    };
    const Case cases[] = {
        { 0, 1, "select 3d data for phase input" },
        { 0, 3, "select at least 4 time frames for phase input" },
        { 1, 2, "select 2d data for phase input" },
    };
    for (const Case& c : cases) {
        COstData a;
        a.SetTypeRes(qv::kTypeR4, 8, 6, c.nz, 1, 1, 1);
        a.AllocateOrThrow();
        status.clear();
        EXPECT_FALSE(ComputeWaveDirections(a, c.type, 0, o, result, status));
        EXPECT_EQ(status, c.text);
    }
    // Start not below end: no result, also in full-circle mode.
    COstData h;
    TravellingWave(h, 1, 16, 16, 0, 4);
    o.startAngle = o.endAngle = 10;
    status.clear();
    EXPECT_FALSE(ComputeWaveDirections(h, 1, 0, o, result, status));
    EXPECT_EQ(result.GetBuffer(), nullptr);
    o = WaveDirOptions();
    // A field of view the analysis cannot take: no result, and the field to mend.
    for (const float bad : { 0.0f, -0.0f, -0.1f, NAN, INFINITY, -INFINITY }) {
        for (const bool x : { true, false }) {
            WaveDirOptions f;
            (x ? f.fovX : f.fovY) = bad;
            status.clear();
            EXPECT_FALSE(ComputeWaveDirections(h, 1, 0, f, result, status)) << bad;
            EXPECT_EQ(status, x ? "set: fov x > 0" : "set: fov y > 0") << bad;
            EXPECT_EQ(result.GetBuffer(), nullptr);
        }
    }
    EXPECT_EQ(WaveDirFovProblem(o), "");

    COstData mag;
    mag.SetTypeRes(qv::kTypeR4, 4, 2, 1, 1, 1, 1);
    mag.AllocateOrThrow();
    const float m[8] = { 10, 31, 30, NAN, 50, 0, 29, 100 };
    std::copy(m, m + 8, static_cast<float*>(mag.GetBuffer()));
    std::vector<std::uint8_t> mask;
    ASSERT_TRUE(BuildWaveMask(&mag, 4, 2, 0, o, mask, status));
    EXPECT_EQ(mask, (std::vector<std::uint8_t> { 0, 1, 0, 0, 1, 0, 0, 1 }));
    EXPECT_FALSE(BuildWaveMask(nullptr, 4, 2, 0, o, mask, status));
    EXPECT_EQ(status, "select magnitude data for mask");
    EXPECT_FALSE(BuildWaveMask(&mag, 2, 4, 0, o, mask, status));
    EXPECT_EQ(status, "resolution for magnitude data incompatible");
}

// The glyphs draw angles counter-clockwise with y up while the image rows run down: a wave
// travelling at +30 degrees in stored (x, y) shows at 330. A time series and the program's
// own harmonic of it (the library's phase offset filter) give the same stack.
TEST(WaveDir, TravellingWavePeaksWhereItGoesForBothInputKinds)
{
    const std::uint64_t nx = 64, ny = 48;
    WaveDirOptions o;
    o.fovX = 0.064f; // square pixels: stored angles are angles in space
    o.fovY = 0.048f;
    o.cutLow = 1;
    o.cutHigh = 30;
    const std::vector<float> angles = WaveDirAngles(o);
    struct Case {
        double travel; // degrees in stored (x, y)
        int glyph; // the peak's angle in the glyph
    };
    const Case cases[] = { { 30, 330 }, { 210, 150 }, { 90, 270 }, { 300, 60 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.travel);
        COstData series, harmonic;
        TravellingWave(series, 0, nx, ny, c.travel, 8);
        TravellingWave(harmonic, 1, nx, ny, c.travel, 8);
        // The harmonic the library takes from the series.
        COstData own;
        own.SetTypeRes(qv::kTypeComplexR4, nx, ny, 1, 1, 1, 1);
        own.AllocateOrThrow();
        {
            std::vector<float> copy(static_cast<const float*>(series.GetBuffer()),
                static_cast<const float*>(series.GetBuffer()) + series.GetCount());
            phase_offset_filter_2d(copy.data(), int(nx), int(ny), 8, 1);
            interleave_complex(copy.data() + nx * ny, copy.data() + 2 * nx * ny,
                static_cast<float*>(own.GetBuffer()), std::int64_t(nx * ny));
        }
        COstData r[3];
        const COstData* inputs[3] = { &series, &harmonic, &own };
        for (int i = 0; i < 3; ++i) {
            std::string status;
            ASSERT_TRUE(ComputeWaveDirections(*inputs[i], i == 0 ? 0 : 1, 0, o, r[i], status))
                << status;
            ASSERT_EQ(r[i].GetRes(2), 36u);
            EXPECT_EQ(PeakAngle(r[i], angles), c.glyph) << "input " << i;
        }
        EXPECT_STREQ(r[0].GetUndoText(), "undo quilvar.wave_dir");
        const float* a = static_cast<const float*>(r[0].GetBuffer());
        const float* b = static_cast<const float*>(r[2].GetBuffer());
        const float top = PixelScale(r[0], nx / 2, ny / 2);
        for (std::uint64_t i = 0; i < r[0].GetCount(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-4f * top) << "element " << i;
    }
}

// One sense of direction between the tool and the inversion's direction filters: a wave
// of known travel (whole cycles over an oblique wave vector, non-square pixels) peaks in
// the tool at the angle it travels towards (counted with y up), and the 2-D direction
// filter at that angle keeps it, from the time series and from its harmonic alike, while
// the filter half a turn away drops it.
TEST(WaveDir, TheDirectionFiltersKeepTheWavesTheToolShowsAtTheSameAngle)
{
    const int nx = 48, ny = 40, frames = 8;
    const std::int64_t N = std::int64_t(nx) * ny;
    WaveDirOptions o;
    o.fovX = 0.096f; // pixels of 2 mm by 2.5 mm
    o.fovY = 0.1f;
    o.cutLow = 1;
    o.cutHigh = 30;
    o.ntheta = 2;
    const std::vector<float> angles = WaveDirAngles(o);
    struct Travel {
        int cx, cy; // whole cycles over the grid of the stored wave vector
    };
    for (const Travel t :
        { Travel { 5, -3 }, Travel { -4, -4 }, Travel { -6, 2 }, Travel { 1, 5 } }) {
        SCOPED_TRACE(testing::Message() << "travel " << t.cx << "," << t.cy);
        // u_t = cos(2 pi t / n - k . r) and its harmonic exp(-i k . r).
        COstData series, harmonic;
        series.SetTypeRes(qv::kTypeR4, nx, ny, frames, 1, 1, 1);
        series.AllocateOrThrow();
        harmonic.SetTypeRes(qv::kTypeComplexR4, nx, ny, 1, 1, 1, 1);
        harmonic.AllocateOrThrow();
        float* s = static_cast<float*>(series.GetBuffer());
        float* h = static_cast<float*>(harmonic.GetBuffer());
        std::vector<float> wave(std::size_t(3 * N), 0.0f); // the driver's buffer: images 1, 2
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::int64_t i = std::int64_t(y) * nx + x;
                const double kr = 2 * M_PI * (double(t.cx) * x / nx + double(t.cy) * y / ny);
                h[2 * i] = wave[std::size_t(N + i)] = float(std::cos(kr));
                h[2 * i + 1] = wave[std::size_t(2 * N + i)] = float(-std::sin(kr));
                for (int f = 0; f < frames; ++f)
                    s[f * N + i] = float(std::cos(2 * M_PI * f / frames - kr));
            }
        // The tool's angle: the glyph's peak, the same for both inputs and within half a
        // step of the travel's angle with y up.
        COstData r;
        std::string status;
        ASSERT_TRUE(ComputeWaveDirections(series, 0, 0, o, r, status)) << status;
        const int glyph = PeakAngle(r, angles);
        ASSERT_TRUE(ComputeWaveDirections(harmonic, 1, 0, o, r, status)) << status;
        EXPECT_EQ(PeakAngle(r, angles), glyph);
        const double travel
            = std::atan2(-t.cy / double(o.fovY), t.cx / double(o.fovX)) * 180 / M_PI;
        EXPECT_LE(std::fabs(std::remainder(travel - glyph, 360.0)), 5.0);

        inversion_params p;
        p.nx = nx;
        p.ny = ny;
        p.nz = 1;
        p.n_offsets = frames;
        p.fov[0] = o.fovX;
        p.fov[1] = o.fovY;
        p.dirf_axes[0] = p.dirf_axes[1] = 1;
        p.dirf_cut[0] = o.cutLow;
        p.dirf_cut[1] = o.cutHigh;
        p.dirf_order = 1;
        p.dirf_ntheta = o.ntheta;
        for (const int mode : { 0, 1 })
            for (const int turn : { 0, 180 }) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " turn " << turn);
                const std::vector<float> in
                    = mode == 0 ? std::vector<float>(s, s + frames * N) : wave;
                std::vector<float> out = in;
                p.dirf_angle = float(glyph + turn);
                direction_filter(out.data(), &p, mode);
                double oi = 0, ii = 0;
                for (std::size_t i = mode == 0 ? 0 : std::size_t(N); i < in.size(); ++i) {
                    oi += double(out[i]) * in[i];
                    ii += double(in[i]) * in[i];
                }
                if (turn == 0)
                    EXPECT_GT(oi / ii, 0.95);
                else
                    EXPECT_LT(std::fabs(oi / ii), 0.01);
            }
    }
    // The end of the library's run: its cached plans and work buffers go.
    cvfft_free_buffers();
    fft_reset();
}

// The tool runs the angles on the thread pool; the library's analysis, one angle after the
// other, of the conjugate harmonic is the reference: the conjugate plane, or the frames in
// reverse time order (frame t becomes frame -t modulo n). Non-square planes, unequal fields
// of view, a part fan and a 2-D complex plane as well as a stack of phase images.
TEST(WaveDir, ThreadedAnalysisEqualsTheLibrarysOnBothInputKinds)
{
    const std::uint64_t nx = 24, ny = 14, nz = 6;
    WaveDirOptions o;
    o.fullCircle = 0;
    o.startAngle = 20;
    o.endAngle = 290;
    o.angles = 7;
    o.ntheta = 3;
    o.order = 3;
    o.cutLow = 0.5f;
    o.cutHigh = 40;
    o.fovX = 0.24f;
    o.fovY = 0.1f;
    const std::vector<float> angles = WaveDirAngles(o);
    for (const int dataType : { 1, 0 }) {
        COstData a;
        const std::uint64_t planes = dataType == 1 ? 1 : nz;
        a.SetTypeRes(dataType == 1 ? qv::kTypeComplexR4 : qv::kTypeR4, nx, ny, planes, 1, 1, 1);
        a.AllocateOrThrow();
        float* p = static_cast<float*>(a.GetBuffer());
        const std::uint64_t values = a.GetCount() * std::uint64_t(a.GetComponents());
        for (std::uint64_t i = 0; i < values; ++i)
            p[i] = float(std::sin(0.37 * double(i)) + 0.5 * std::cos(0.011 * double(i * i)));
        std::vector<float> data(p, p + values);
        if (dataType == 1) {
            for (std::uint64_t i = 1; i < values; i += 2)
                data[i] = -data[i];
        } else {
            for (std::uint64_t t = 1; t < nz; ++t)
                std::copy(p + (nz - t) * nx * ny, p + (nz - t + 1) * nx * ny,
                    data.begin() + std::ptrdiff_t(t * nx * ny));
        }
        int made = 0;
        float* want = wave_direction_analysis(data.data(), dataType == 1 ? 3 : 1, int(nx), int(ny),
            int(planes), 1, o.fovX, o.fovY, angles.front(), angles.back(), 0.0f, o.angles, o.ntheta,
            o.cutLow, o.cutHigh, o.order, 0, 0, &made);
        cvfft_free_buffers();
        ASSERT_NE(want, nullptr);
        ASSERT_EQ(made, o.angles);
        for (const unsigned threads : { 1u, 4u }) {
            qv::SetThreadCount(threads);
            COstData r;
            std::string status;
            ASSERT_TRUE(ComputeWaveDirections(a, dataType, 0, o, r, status)) << status;
            ASSERT_EQ(r.GetRes(2), std::uint64_t(o.angles));
            const float* got = static_cast<const float*>(r.GetBuffer());
            float top = 0;
            for (std::uint64_t i = 0; i < r.GetCount(); ++i)
                top = std::max(top, want[i]);
            ASSERT_GT(top, 0.0f);
            for (std::uint64_t i = 0; i < r.GetCount(); ++i)
                ASSERT_NEAR(got[i], want[i], 1e-5f * top)
                    << "type " << dataType << " threads " << threads << " element " << i;
        }
        qv::SetThreadCount(0);
        qv::mem_release(want);
    }
}
