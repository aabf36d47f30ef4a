// Bad samples through every setting a user can combine: glitches of 20 to 1e6 in time
// series and harmonics, in the middle and at the edges, a NaN row, a NaN column and a few
// glitches at once, with no unwrap and each unwrapper (the decision made on the user's wrapped
// data before the unwrap, as the inversion window makes it), no pre-filter and each one,
// one and three components, 2-D and 3-D LFE: nothing good is left out, every left-out pixel
// reads 0, and beyond one wavelength of a bad sample the map is the clean run's within 5 %.
// Then good wave data of every common kind keep every sample: wrapped waves of 2 to 3 pi on a
// static phase after the quality-guided unwrap, waves on a 20 rad ramp, unwrapped waves of
// up to 25 rad, 12-bit codes under their own range, the default one and -pi ... +pi (the
// last two with the phase-range hint), complex harmonics of amplitude 1 to 1000, and a
// sharp 1/r and a Gaussian point source through the wave direction analysis. Each LFE map
// lies within a few percent of the truth. Then three-component volumes with NaN voxels,
// one component each: the pixels come back masked in the combined map, the rest as the
// clean run gives it.

#include "arrayops/unwrap/cycle_shift.h"
#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/min_discontinuity.h"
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
#include <map>
#include <random>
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
enum class Unwrapper { None, QualityGuided, MinDiscontinuity, GraphCut };

void unwrapPlanes(std::vector<float>& v, const PhantomGrid& g, float lo, float hi,
    Unwrapper method = Unwrapper::QualityGuided)
{
    const int64_t n = int64_t(g.nx) * g.ny;
    UnwrapQualityGuided u;
    u.Init(uint64_t(g.nx), uint64_t(g.ny));
    UnwrapMinDiscontinuity md;
    md.Init(uint64_t(g.nx), uint64_t(g.ny));
    UnwrapGraphCut gc;
    gc.Init(uint64_t(g.nx), uint64_t(g.ny), 1.0f);
    const size_t len = static_cast<size_t>(n);
    std::vector<float> phase(len), quality(len, 1.0f), out(len);
    std::vector<std::uint8_t> mask(len, 1);
    for (size_t p = 0; p < v.size() / size_t(n); ++p) {
        float* plane = v.data() + p * size_t(n);
        for (int64_t i = 0; i < n; ++i)
            phase[size_t(i)] = (plane[i] - lo) / (hi - lo);
        if (method == Unwrapper::MinDiscontinuity)
            md.Run(phase.data(), quality.data(), out.data());
        else if (method == Unwrapper::GraphCut)
            gc.Run(phase.data(), out.data());
        else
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

// A bad case: samples of one component set to a value (x, y, z, offset; offset -1: every
// offset; x or y -1: the whole column or row).
struct BadSpot {
    int x, y, z, offset;
    float value;
    int part = 0; // harmonic: 0 the real, 1 the imaginary part
};
struct BadCase {
    std::string name;
    bool harmonic;
    std::vector<BadSpot> spots;
};

std::vector<BadCase> badCases(const PhantomGrid& g)
{
    std::vector<BadCase> cases;
    const int mx = g.nx / 2, my = g.ny / 2, mz = g.nz / 2;
    for (const float v : { 20.0f, 50.0f, 500.0f, 5000.0f, 1e6f }) {
        const std::string value = std::to_string(v);
        cases.push_back({ "glitch " + value, false, { { mx, my, mz, 1, v } } });
        cases.push_back({ "glitch -" + value + " at an edge", false,
            { { g.nx - 1, 0, g.nz - 1, g.nz > 1 ? 5 : 7, -v } } });
        cases.push_back({ "harmonic glitch " + value, true, { { mx, my, mz, 0, v, 1 } } });
        cases.push_back({ "harmonic glitch at a corner " + value, true,
            { { 0, g.ny - 1, 0, 0, -v, 0 } } });
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({ "NaN row", false, { { -1, my / 2, mz, 2, nan } } });
    cases.push_back({ "NaN column", false, { { g.nx / 3, -1, 0, 4, nan } } });
    cases.push_back({ "harmonic NaN row", true, { { -1, my + 3, mz, 0, nan, 0 } } });
    cases.push_back({ "a few glitches", false,
        { { 5, 6, 0, 0, 500.0f }, { mx + 3, my - 2, mz, 3, -50.0f }, { g.nx - 2, g.ny - 1, 0, 6, 1e6f } } });
    return cases;
}

class BadSampleSettings : public BadSampleSweep {
protected:
    // The user's arrays of each component: a time series (wrapped when `wrapped`) or a
    // harmonic, oblique in the plane, 50 Hz.
    std::vector<std::vector<float>> userArrays(const PhantomGrid& g, int n, bool harmonic,
        bool wrap, double kx, double ky, double wrappedAmplitude) const
    {
        const int64_t N = g.size();
        const int64_t plane = int64_t(g.nx) * g.ny;
        const double amplitude[3] = { 1.2, 0.9, 0.7 }, shift[3] = { 0.0, 0.9, 2.1 };
        std::vector<std::vector<float>> out(3);
        for (int c = 0; c < 3; ++c) {
            const double a = wrap ? wrappedAmplitude * amplitude[c] / 1.2 : amplitude[c];
            std::vector<float>& v = out[size_t(c)];
            if (harmonic) {
                v.resize(size_t(2 * N));
                for (int64_t i = 0; i < N; ++i) {
                    const double ph = wavePhase(g, i % plane, kx, ky) + shift[c];
                    v[size_t(i)] = float(a * std::cos(ph));
                    v[size_t(N + i)] = float(-a * std::sin(ph));
                }
                continue;
            }
            v.resize(size_t(N * n));
            for (int t = 0; t < n; ++t)
                for (int64_t i = 0; i < N; ++i)
                    v[size_t(t * N + i)] = float((wrap ? 2.5 : 0.0)
                        + a * std::cos(wavePhase(g, i % plane, kx, ky) + shift[c] - 2 * kPi * t / n));
            if (wrap)
                v = wrapped(v);
        }
        return out;
    }

    // The pixels of the spots, and the spots set in the array.
    static std::vector<int64_t> spoil(
        std::vector<float>& v, const PhantomGrid& g, int n, bool harmonic, const BadCase& c)
    {
        const int64_t N = g.size();
        std::vector<int64_t> pixels;
        for (const BadSpot& s : c.spots)
            for (int y = 0; y < g.ny; ++y)
                for (int x = 0; x < g.nx; ++x) {
                    if ((s.x >= 0 && x != s.x) || (s.y >= 0 && y != s.y))
                        continue;
                    const int64_t i = (int64_t(s.z) * g.ny + y) * g.nx + x;
                    pixels.push_back(i);
                    if (harmonic)
                        v[size_t(s.part * N + i)] = s.value;
                    else
                        for (int t = 0; t < n; ++t)
                            if (s.offset < 0 || s.offset == t)
                                v[size_t(t * N + i)] = s.value;
                }
        return pixels;
    }
};

TEST_F(BadSampleSettings, EveryBadCaseThroughEverySetting)
{
    // 2-D: the 96 x 80 phantom, a 2.5 pi wave when wrapped; 3-D: 56 x 48 x 4 voxels of 2 mm
    // with a wave of 17 pixels, 1.5 pi when wrapped (steps of under 2 rad a pixel).
    struct Volume {
        PhantomGrid g;
        double kx, ky, wrappedAmplitude;
    };
    const Volume volumes[2] = { { kGrid, kKx, kKy, 2.5 * kPi },
        { { 56, 48, 4, { 0.112f, 0.096f, 0.008f } }, 3 / 0.112, 1 / 0.096, 1.5 * kPi } };
    const int n = 8;
    const float pi = std::numbers::pi_v<float>;
    const Unwrapper unwrappers[] = { Unwrapper::None, Unwrapper::QualityGuided,
        Unwrapper::MinDiscontinuity, Unwrapper::GraphCut };
    // No pre-filter, then the filter page's six: type, cut-offs (cycles per field of view).
    struct Filter {
        int type;
        float lo, hi;
    };
    const Filter filters[] = { { -1, 0, 0 }, { 2, 20, 0 }, { 4, 1, 20 }, { 3, 1, 0 },
        { 5, 20, 0 }, { 7, 1, 20 }, { 6, 1, 0 } };
    const char* names[3] = { "wave", "wave_y", "wave_z" };
    // Each setting: the dimension, the components, the unwrapper and the pre-filter (-1
    // harmonic input, which has neither). Every unwrapper meets every pre-filter in 2-D with
    // one component; three components and 3-D meet each of them once.
    struct Setting {
        bool d3, xyz;
        int unwrap, filter;
    };
    std::vector<Setting> settings;
    for (int u = 0; u < 4; ++u)
        for (int f = 0; f < 7; ++f)
            settings.push_back({ false, false, u, f });
    for (const auto& [d3, xyz] : { std::pair { false, true }, { true, false }, { true, true } })
        for (int f = 0; f < 7; ++f)
            settings.push_back({ d3, xyz, (f + int(d3) + int(xyz)) % 4, f });
    for (const bool d3 : { false, true })
        for (const bool xyz : { false, true })
            settings.push_back({ d3, xyz, 0, -1 });
    int turn = 0, hturn = 0;
    for (const Setting& st : settings) {
        const Volume& vol = volumes[st.d3 ? 1 : 0];
        const PhantomGrid& g = vol.g;
        const int64_t N = g.size();
        const bool harmonic = st.filter < 0;
        const Unwrapper u = unwrappers[st.unwrap];
        const Filter f = harmonic ? filters[0] : filters[st.filter];
        const bool wrap = u != Unwrapper::None;
        const double lambdaMm = 1000.0 / std::hypot(vol.kx, vol.ky);
        std::vector<BadCase> mine;
        for (const BadCase& c : badCases(g))
            if (c.harmonic == harmonic)
                mine.push_back(c);
        // The cases in turn: two per 2-D setting of one component, one per setting of three
        // components or 3-D, three of harmonic input (its four settings meet every case).
        std::vector<BadCase> chosen;
        for (int k = 0; k < (harmonic ? 3 : st.d3 || st.xyz ? 1 : 2); ++k)
            chosen.push_back(mine[size_t(harmonic ? hturn++ : turn++) % mine.size()]);
        // One pass as the window runs it: the decision on the user's arrays, their filled
        // samples unwrapped, the pass on what it reads.
        const auto run = [&](std::vector<std::vector<float>> arrays) {
            host->outputs.clear();
            host->history.clear();
            targets.clear();
            inversion_params p = lfeRecord(g, n, st.xyz);
            std::vector<qv::WaveDecision> decisions;
            const qv::SampleLayout layout
                = (harmonic ? qv::SampleLayout::split_pair(N) : qv::SampleLayout::images(N, n))
                      .on_grid(g.nx, g.ny);
            for (int c = 0; c < (st.xyz ? 3 : 1); ++c) {
                std::vector<float>& v = arrays[size_t(c)];
                if (wrap) {
                    decisions.push_back(
                        qv::decide_wave_samples(v.data(), layout, 2 * kPi, names[c], p.phase_range));
                    qv::leave_out_samples(v.data(), layout, decisions.back().bad, nullptr, 2 * kPi);
                    unwrapPlanes(v, g, -pi, pi, u);
                }
                if (harmonic)
                    host->inputs[names[c]] = qv::test::MemInput {
                        { v.begin(), v.begin() + N }, { v.begin() + N, v.end() } };
                else
                    host->inputs[names[c]] = qv::test::MemInput { v, {} };
            }
            for (size_t c = 0; c < decisions.size(); ++c)
                p.wave_decision[c] = &decisions[c];
            host->inputs["mag"].re.assign(size_t(N), 100.0f);
            if (harmonic) {
                p.harmonic_input = 1;
                p.wave_complex = 1;
                p.n_offsets = 3;
            }
            if (f.type >= 0) {
                p.prefilter_on = 1;
                p.prefilter.type = f.type;
                p.prefilter.cut[0] = f.lo;
                p.prefilter.cut[1] = f.hi;
                p.prefilter.order = 4;
                p.pre_out = target("pre");
            }
            qv::test::runDriver(&p, st.d3, st.xyz);
            std::map<std::string, std::vector<float>> maps;
            maps["lfe_stiff"] = out("lfe_stiff").values;
            if (f.type >= 0)
                maps["pre"] = out("pre").values;
            const auto& mask = out("mask").bytes;
            maps["mask"] = std::vector<float>(mask.begin(), mask.end());
            const int64_t left = qv::run_samples_left_out();
            qv::test::endOfRunCleanUp();
            return std::make_pair(maps, left);
        };
        const std::vector<std::vector<float>> clean
            = userArrays(g, n, harmonic, wrap, vol.kx, vol.ky, vol.wrappedAmplitude);
        const auto [cleanMaps, cleanLeft] = run(clean);
        const std::string setting = std::string(st.d3 ? "3-D" : "2-D")
            + (st.xyz ? ", 3 components" : ", 1 component") + ", unwrap " + std::to_string(st.unwrap)
            + ", pre-filter " + std::to_string(f.type);
        EXPECT_EQ(cleanLeft, 0) << setting;
        for (const BadCase& c : chosen) {
            SCOPED_TRACE(setting + ", " + c.name);
            std::vector<std::vector<float>> arrays = clean;
            const int component = st.xyz ? turn % 3 : 0;
            const std::vector<int64_t> spots
                = spoil(arrays[size_t(component)], g, n, harmonic, c);
            const auto [maps, left] = run(arrays);
            // Wrapped phase is judged modulo its cycle: a finite glitch there may be a phase
            // like any other, and the unwrap takes it as one.
            if (!wrap) {
                EXPECT_GT(left, 0);
            }
            std::vector<unsigned char> isBad(size_t(N), 0);
            for (const int64_t i : spots)
                isBad[size_t(i)] = 1;
            // Nothing good left out; every left-out pixel 0 in every map.
            const std::vector<float>& mask = maps.at("mask");
            int64_t goodOut = 0, notZero = 0;
            for (int64_t i = 0; i < N; ++i) {
                if (mask[size_t(i)] != 0.0f)
                    continue;
                goodOut += !isBad[size_t(i)];
                notZero += maps.at("lfe_stiff")[size_t(i)] != 0.0f;
                if (f.type >= 0)
                    for (int t = 0; t < n; ++t)
                        notZero += maps.at("pre")[size_t(t * N + i)] != 0.0f;
            }
            EXPECT_EQ(goodOut, 0);
            EXPECT_EQ(notZero, 0);
            // Beyond one wavelength of every bad sample (the transforms are periodic, so
            // is the distance): the clean run's map.
            const auto apart = [&](int a, int b, int size, float fov) {
                const int d = std::abs(a - b);
                return double(std::min(d, size - d)) * fov * 1000 / size > lambdaMm;
            };
            int64_t off = 0, compared = 0;
            double worst = 0.0;
            const std::vector<float>& got = maps.at("lfe_stiff");
            const std::vector<float>& want = cleanMaps.at("lfe_stiff");
            for (int64_t i = 0; i < N; ++i) {
                const int x = int(i % g.nx), y = int(i / g.nx % g.ny),
                          z = int(i / (int64_t(g.nx) * g.ny));
                const bool near = std::any_of(spots.begin(), spots.end(), [&](int64_t b) {
                    return !apart(x, int(b % g.nx), g.nx, g.fov[0])
                        && !apart(y, int(b / g.nx % g.ny), g.ny, g.fov[1])
                        && !apart(z, int(b / (int64_t(g.nx) * g.ny)), g.nz, g.fov[2]);
                });
                if (near || want[size_t(i)] == 0.0f)
                    continue;
                ++compared;
                const double e
                    = std::fabs(got[size_t(i)] - want[size_t(i)]) / std::fabs(want[size_t(i)]);
                worst = std::max(worst, std::isfinite(e) ? e : 1e9);
                off += !(e <= 0.05);
            }
            EXPECT_GT(compared, 0);
            EXPECT_EQ(off, 0) << "worst " << worst << " of " << compared;
        }
    }
}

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
        // A second drive harmonic of 20 %: the run takes the first.
        std::vector<float> w = series(g, n, 1.2, none);
        const std::vector<float> second = series(g, n, 0.24, none, 2 * kKx, 2 * kKy);
        for (size_t i = 0; i < w.size(); ++i) {
            const size_t t = i / size_t(g.size());
            const size_t j = (i + size_t(g.size()) * t) % w.size(); // 2 t: twice the drive
            w[i] += second[j];
        }
        cases.push_back(
            { "a 20 % second drive harmonic", w, -pi, pi, nullptr, false, false });
    }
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
        { "1/r^2", [](double r) { return 1.0 / (r * r); } },
        { "a peak 4.5 times its neighbours", [](double r) { return std::exp(-1.5 * r); } },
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

// Sharp sources of a decay of 0.5 to 2 pixels on a 0.0005 background, 256 x 256 pixels,
// and a wave in a disc over a background of noise alone: the wave direction analysis and an
// LFE pass keep every sample, and the source's own pixel its glyph.
TEST_F(BadSampleSweep, SharpSourcesAndANoiseBackgroundKeepEverySample)
{
    const int nx = 256, ny = 256, nt = 8, angles = 4;
    const int64_t n = int64_t(nx) * ny;
    std::mt19937 gen(3);
    std::normal_distribution<double> noise;
    struct Case {
        std::string name;
        std::function<double(int, int, int)> value;
    };
    std::vector<Case> cases;
    for (const double decay : { 0.5, 1.0, 2.0 })
        cases.push_back({ "sharp source of decay " + std::to_string(decay),
            [decay](int x, int y, int t) {
                const double r = std::hypot(x - 128.3, y - 128.6);
                return (std::exp(-r * r / (2 * decay * decay)) + 0.0005)
                    * std::cos(2 * kPi * r / 30 - 2 * kPi * t / 8);
            } });
    std::vector<double> draws(size_t(n * nt));
    for (double& d : draws)
        d = noise(gen);
    cases.push_back({ "a wave in a disc over noise",
        [&](int x, int y, int t) {
            return std::hypot(x - 120.0, y - 135.0) < 70
                ? 1.2 * std::cos(0.2 * x + 0.07 * y - 2 * kPi * t / 8)
                : 1e-3 * draws[size_t((int64_t(t) * ny + y) * nx + x)];
        } });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> data(size_t(n * nt));
        for (int t = 0; t < nt; ++t)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    data[size_t((int64_t(t) * ny + y) * nx + x)] = float(c.value(x, y, t));
        qv::LeftOut left { -1, -1 };
        float* out = wave_direction_analysis(data.data(), 1, nx, ny, nt, 1, 0.256f, 0.256f, 0.0f,
            315.0f, 0.0f, angles, 2.0f, 1.0f, 40.0f, 4, 0, 1, nullptr, 1, nullptr, &left);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(left.total(), 0);
        if (c.name.rfind("sharp", 0) == 0) {
            for (int a = 0; a < angles; ++a)
                EXPECT_GT(out[size_t(a * n + 129 * nx + 128)], 0.0f) << "angle " << a;
        }
        qv::mem_release(out);
        // The same data through an LFE pass.
        host->outputs.clear();
        host->history.clear();
        targets.clear();
        const PhantomGrid g { nx, ny, 1, { 0.256f, 0.256f, 1.0f } };
        inversion_params p = lfeRecord(g, nt, false);
        host->inputs["wave"] = qv::test::MemInput { data, {} };
        host->inputs["mag"].re.assign(size_t(n), 100.0f);
        mu_pipeline_2d(&p);
        EXPECT_EQ(qv::run_samples_left_out(), 0);
        EXPECT_EQ(host->historyLog().find("left out"), std::string::npos) << host->historyLog();
        qv::test::endOfRunCleanUp();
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
