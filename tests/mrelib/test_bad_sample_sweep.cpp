// Good wave data of every common kind keep every sample: wrapped waves of 2 to 3 pi on a
// static phase after the quality-guided unwrap, waves on a 20 rad ramp, unwrapped waves of
// up to 25 rad, 12-bit codes under their own range, the default one and -pi ... +pi (the
// last two with the phase-range hint), complex harmonics of amplitude 1 to 1000, and a
// sharp 1/r and a Gaussian point source through the wave direction analysis. Each LFE map
// lies within a few percent of the truth. Then three-component volumes with NaN voxels,
// one component each: the pixels come back masked in the combined map, the rest as the
// clean run gives it.

#include "arrayops/unwrap/cycle_shift.h"
#include "arrayops/unwrap/quality_guided.h"
#include "mrelib/alloc.h"
#include "mrelib/bad_samples.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "tests/mrelib/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using qv::test::kPi;
using qv::test::PhantomGrid;
using qv::test::PipelineDrivers;
using qv::test::WaveField;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr double kFrequency = 50.0;

// 96 x 80 pixels of 2 x 2 mm; the wave makes 3 cycles along x and 1 along y over the field
// of view, so that it is periodic on the grid: wavelength 1 / |k|.
const PhantomGrid kGrid { 96, 80, 1, { 0.192f, 0.16f, 1.0f } };
constexpr double kKx = 3.0 / 0.192, kKy = 1.0 / 0.16; // cycles per metre

double truthStiffness()
{
    return std::pow(kFrequency / std::hypot(kKx, kKy), 2);
}

// The phase of the wave at pixel i: k . r.
double wavePhase(const PhantomGrid& g, int64_t i, double kx, double ky)
{
    const double x = double(i % g.nx) * g.pixel(0), y = double(i / g.nx % g.ny) * g.pixel(1);
    return 2 * kPi * (kx * x + ky * y);
}

// Offset images t = 0 .. n-1 of offset(i) + a cos(k . r - 2 pi t / n).
std::vector<float> series(const PhantomGrid& g, int n, double a,
    const std::function<double(int64_t)>& offset, double kx = kKx, double ky = kKy)
{
    const int64_t N = g.size();
    std::vector<float> v(size_t(N * n));
    for (int t = 0; t < n; ++t)
        for (int64_t i = 0; i < N; ++i)
            v[size_t(t * N + i)]
                = float(offset(i) + a * std::cos(wavePhase(g, i, kx, ky) - 2 * kPi * t / n));
    return v;
}

// The program's own unwrap of every plane: the range mapped to cycles, the quality-guided
// unwrapper (uniform quality, no mask), the whole-cycle shift and the range back.
void unwrapPlanes(std::vector<float>& v, const PhantomGrid& g, float lo, float hi)
{
    const int64_t n = int64_t(g.nx) * g.ny;
    UnwrapQualityGuided u;
    u.Init(uint64_t(g.nx), uint64_t(g.ny));
    const size_t len = static_cast<size_t>(n);
    std::vector<float> phase(len), quality(len, 1.0f), out(len);
    std::vector<std::uint8_t> mask(len, 1);
    for (size_t p = 0; p < v.size() / size_t(n); ++p) {
        float* plane = v.data() + p * size_t(n);
        for (int64_t i = 0; i < n; ++i)
            phase[size_t(i)] = (plane[i] - lo) / (hi - lo);
        u.Run(phase.data(), quality.data(), mask.data(), out.data());
        const double k = qv::unwrap::WholeCycleShift(out.data(), nullptr, uint64_t(n));
        for (int64_t i = 0; i < n; ++i)
            plane[i] = float(qv::unwrap::ShiftedValue(out[size_t(i)], k) * (hi - lo) + lo);
    }
}

std::vector<float> wrapped(std::vector<float> v)
{
    for (float& x : v)
        x = float(std::atan2(std::sin(double(x)), std::cos(double(x))));
    return v;
}

class BadSampleSweep : public PipelineDrivers {
protected:
    inversion_params lfeRecord(const PhantomGrid& g, int n, bool xyz)
    {
        inversion_params p = baseRecord(g, n, xyz);
        p.mech_freq = float(kFrequency);
        p.phase_range[0] = -std::numbers::pi_v<float>;
        p.phase_range[1] = std::numbers::pi_v<float>;
        p.phase_range_text = "-pi ... +pi";
        p.mask_out = target("mask");
        p.lfe_on = 1;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 4.0f / g.fov[0];
        p.lfe_octave = 2.0f;
        p.lfe_stiff_out = target("lfe_stiff");
        return p;
    }
};

TEST_F(BadSampleSweep, GoodWavesOfEveryKindKeepEverySample)
{
    const PhantomGrid g = kGrid;
    const int n = 8;
    struct Case {
        std::string name;
        std::vector<float> wave; // offset images, or re then im of a harmonic
        float lo, hi;
        const char* rangeText;
        bool harmonic;
        bool hint; // the phase lies far outside the range
    };
    const auto none = [](int64_t) { return 0.0; };
    const auto ramp = [&](int64_t i) { return 20.0 * double(i % g.nx) / (g.nx - 1); };
    std::vector<Case> cases;
    const float pi = std::numbers::pi_v<float>;
    for (const double a : { 2.0, 2.5, 3.0 })
        for (const double offset : { 0.0, 2.5 }) {
            std::vector<float> w = wrapped(series(g, n, a * kPi, [&](int64_t) { return offset; }));
            unwrapPlanes(w, g, -pi, pi);
            cases.push_back({ std::to_string(a) + " pi wrapped on " + std::to_string(offset)
                    + " rad, unwrapped",
                w, -pi, pi, "-pi ... +pi", false, false });
        }
    cases.push_back({ "20 rad ramp", series(g, n, 1.0, ramp), -pi, pi, nullptr, false, false });
    {
        std::vector<float> w = wrapped(series(g, n, 2.5 * kPi, ramp));
        unwrapPlanes(w, g, -pi, pi);
        cases.push_back({ "2.5 pi on a 20 rad ramp, wrapped and unwrapped", w, -pi, pi,
            "-pi ... +pi", false, false });
    }
    for (const double scale : { 1.0, 4.0, 10.0 })
        cases.push_back({ "unwrapped 2.5 rad wave x" + std::to_string(scale),
            series(g, n, 2.5 * scale, none), -pi, pi, "-pi ... +pi", false, false });
    const auto codes = [&](double amplitude) {
        std::vector<float> w = series(g, n, amplitude, [](int64_t) { return 2048.0; });
        for (float& x : w)
            x = std::round(x);
        return w;
    };
    cases.push_back(
        { "12-bit under 0 ... 4095", codes(2000), 0, 4095, "0 ... 4095", false, false });
    cases.push_back({ "12-bit under 0 ... 255", codes(2000), 0, 255, "0 ... 255", false, true });
    cases.push_back(
        { "12-bit under -pi ... +pi", codes(300), -pi, pi, "-pi ... +pi", false, true });
    for (const double a : { 1.0, 25.0, 1000.0 }) {
        std::vector<float> pair(size_t(2 * g.size()));
        for (int64_t i = 0; i < g.size(); ++i) {
            const double ph = wavePhase(g, i, kKx, kKy);
            pair[size_t(i)] = float(a * std::cos(ph));
            pair[size_t(g.size() + i)] = float(-a * std::sin(ph));
        }
        cases.push_back(
            { "harmonic of amplitude " + std::to_string(a), pair, -pi, pi, nullptr, true, false });
    }

    const double truth = truthStiffness();
    const std::vector<unsigned char> inside = qv::test::interiorMask(g, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->outputs.clear();
        host->history.clear();
        targets.clear();
        inversion_params p = lfeRecord(g, n, false);
        p.phase_range[0] = c.lo;
        p.phase_range[1] = c.hi;
        p.phase_range_text = c.rangeText;
        if (c.harmonic) {
            host->inputs["wave"]
                = qv::test::MemInput { { c.wave.begin(), c.wave.begin() + g.size() },
                      { c.wave.begin() + g.size(), c.wave.end() } };
            p.harmonic_input = 1;
            p.wave_complex = 1;
            p.n_offsets = 3;
        } else {
            host->inputs["wave"] = qv::test::MemInput { c.wave, {} };
        }
        host->inputs["mag"].re.assign(size_t(g.size()), 100.0f);
        mu_pipeline_2d(&p);
        EXPECT_EQ(qv::run_samples_left_out(), 0);
        const std::string log = host->historyLog();
        EXPECT_EQ(log.find("left out"), std::string::npos) << log;
        const std::string hint = std::string("the phase of wave lies outside ")
            + (c.rangeText ? c.rangeText : "") + ": check the phase range";
        if (c.hint) {
            EXPECT_NE(log.find(hint), std::string::npos) << log;
            EXPECT_EQ(qv::run_wave_notes(), hint);
        } else {
            EXPECT_EQ(log.find("check the phase range"), std::string::npos) << log;
            EXPECT_EQ(qv::run_wave_notes(), "");
        }
        const auto& mask = out("mask");
        EXPECT_EQ(std::count(mask.bytes.begin(), mask.bytes.end(), 0), 0);
        const auto st = qv::test::statsInside(plane("lfe_stiff", 0), inside, truth);
        EXPECT_GT(st.count, 0);
        EXPECT_LT(st.maxRelErr, 0.05)
            << "mean " << st.mean << " truth " << truth << " min " << st.min << " max " << st.max;
        qv::test::endOfRunCleanUp();
    }
}

// A sharp point source, nothing bad in it, through the wave direction analysis of a time
// series: no sample is left out and the source's own pixel keeps its glyph.
TEST_F(BadSampleSweep, PointSourcesKeepTheirPeak)
{
    const int nx = 128, ny = 96, nt = 8, angles = 36;
    const int64_t n = int64_t(nx) * ny;
    const double cx = 64.3, cy = 48.6, k = 2 * kPi / 12.0;
    struct Case {
        const char* name;
        std::function<double(double)> amplitude;
    };
    const Case cases[] = {
        { "Gaussian", [](double r) { return std::exp(-r * r / 8) + 0.02; } },
        { "1/r", [](double r) { return 1.0 / std::max(r, 0.5); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> data(size_t(n * nt));
        for (int t = 0; t < nt; ++t)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const double r = std::hypot(x - cx, y - cy);
                    data[size_t(t * n + y * nx + x)]
                        = float(c.amplitude(r) * std::cos(k * r - 2 * kPi * t / nt));
                }
        qv::LeftOut left { -1, -1 };
        host->status.clear();
        float* out = wave_direction_analysis(data.data(), 1, nx, ny, nt, 1, 0.128f, 0.096f, 0.0f,
            350.0f, 0.0f, angles, 2.0f, 1.0f, 40.0f, 4, 0, 1, nullptr, 1, nullptr, &left);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(left.total(), 0);
        EXPECT_EQ(host->status.find("left out"), std::string::npos) << host->status;
        for (int a = 0; a < angles; ++a)
            EXPECT_GT(out[size_t(a * n + 48 * nx + 64)], 0.0f) << "angle " << a;
        qv::mem_release(out);
    }
    cvfft_free_buffers();
}

// An 88 x 72 x 10 volume of 2.5 x 2.5 x 3 mm voxels, three components of one wave (50 Hz,
// 6 offsets), NaN voxels each in one component: through the three-component driver with
// 3-D LFE and with LFE slice by slice, every NaN voxel is masked (0) in the combined map,
// and every other voxel, its neighbours too, keeps the clean run's value within 3 %.
TEST_F(BadSampleSweep, NanVoxelsOfOneComponentAreMaskedInTheCombinedMap)
{
    const PhantomGrid g { 88, 72, 10, { 0.22f, 0.18f, 0.03f } };
    const int n = 6;
    const int64_t N = g.size();
    const double kx = 3.0 / 0.22, ky = 2.0 / 0.18;
    const char* names[3] = { "wave", "wave_y", "wave_z" };
    const double amplitude[3] = { 1.0, 0.7, 0.5 }, shift[3] = { 0.0, 0.9, 2.1 };
    const auto setWaves = [&] {
        for (int c = 0; c < 3; ++c) {
            std::vector<float> v(size_t(N * n));
            for (int t = 0; t < n; ++t)
                for (int64_t i = 0; i < N; ++i) {
                    const int64_t inPlane = i % (int64_t(g.nx) * g.ny);
                    v[size_t(t * N + i)] = float(amplitude[c]
                        * std::cos(wavePhase(g, inPlane, kx, ky) + shift[c] - 2 * kPi * t / n));
                }
            host->inputs[names[c]].re = v;
        }
        host->inputs["mag"].re.assign(size_t(N), 100.0f);
    };
    struct Voxel {
        int x, y, z, component, offset;
    };
    const Voxel bad[] = { { 44, 36, 5, 0, 1 }, { 45, 36, 5, 2, 3 }, { 20, 50, 2, 1, 0 },
        { 70, 15, 8, 2, 5 }, { 0, 0, 0, 1, 2 } };
    const auto at = [&](const Voxel& v) { return (int64_t(v.z) * g.ny + v.y) * g.nx + v.x; };
    for (const int slices : { 0, 1 }) {
        SCOPED_TRACE(slices ? "LFE slice by slice" : "3-D LFE");
        const auto run = [&] {
            host->outputs.clear();
            host->history.clear();
            targets.clear();
            inversion_params p = lfeRecord(g, n, true);
            p.lfe_2d_slices = slices;
            mu_pipeline_3d_xyz(&p);
            auto stiff = out("lfe_stiff").values;
            qv::test::endOfRunCleanUp();
            return stiff;
        };
        setWaves();
        const std::vector<float> clean = run();
        EXPECT_EQ(qv::run_samples_left_out(), 0);
        for (const Voxel& v : bad)
            host->inputs[names[v.component]].re[size_t(v.offset * N + at(v))] = kNan;
        const std::vector<float> got = run();
        EXPECT_EQ(qv::run_samples_left_out(), 5);
        EXPECT_NE(
            host->historyLog().find("2 samples left out of wave_z: not finite"), std::string::npos)
            << host->historyLog();
        ASSERT_EQ(got.size(), clean.size());
        for (int64_t i = 0; i < N; ++i) {
            const int x = int(i % g.nx), y = int(i / g.nx % g.ny),
                      z = int(i / (int64_t(g.nx) * g.ny));
            const bool isBad = std::any_of(
                std::begin(bad), std::end(bad), [&](const Voxel& v) { return i == at(v); });
            ASSERT_TRUE(std::isfinite(got[size_t(i)])) << x << "," << y << "," << z;
            if (isBad)
                EXPECT_EQ(got[size_t(i)], 0.0f) << x << "," << y << "," << z;
            else
                ASSERT_NEAR(got[size_t(i)], clean[size_t(i)], 0.03 * clean[size_t(i)])
                    << x << "," << y << "," << z;
        }
    }
}

} // namespace
