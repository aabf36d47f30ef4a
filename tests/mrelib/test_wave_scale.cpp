// The estimators do not depend on the wave's amplitude: the 9 kPa phantom (96 x 80 pixels of
// 2 x 2 mm, 50 Hz, an oblique wave of wavelength 30 pixels) and a 64 x 48 x 6 volume, as a
// complex harmonic and as a time series of 8 offsets, one and three components, through the
// drivers with LFE 2-D, slice by slice and 3-D: every amplitude the float type holds, from
// just above its smallest normal number to just below its largest, gives the map and the
// certainty of amplitude 1, and the amplitude output reads the amplitude in the user's units.
// Wave data without spread (all zero, or one value everywhere) are refused with a message.

#include "mrelib/alloc.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "mrelib/host.h"
#include "tests/mrelib/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using qv::test::kPi;
using qv::test::PhantomGrid;
using qv::test::PipelineDrivers;

constexpr double kFrequency = 50.0;

struct Volume {
    PhantomGrid g;
    double kx, ky; // cycles per metre: whole cycles over the field of view
};

// 96 x 80 pixels of 2 x 2 mm, 3 cycles along x and 1 along y: 8.8 kPa.
const Volume kPlane { { 96, 80, 1, { 0.192f, 0.16f, 1.0f } }, 3.0 / 0.192, 1.0 / 0.16 };
// 64 x 48 x 6 voxels of 2 x 2 x 3 mm, 2 cycles along x and 1 along y.
const Volume kBlock { { 64, 48, 6, { 0.128f, 0.096f, 0.018f } }, 2.0 / 0.128, 1.0 / 0.096 };

// The harmonic of component c at voxel i: a_c exp(-i (k . r + phi_c)).
const double kComponentAmplitude[3] = { 1.0, 0.6, 0.8 };
const double kComponentShift[3] = { 0.0, 0.9, 2.1 };

double phaseAt(const Volume& v, int64_t i, int c)
{
    const PhantomGrid& g = v.g;
    const double x = double(i % g.nx) * g.pixel(0), y = double(i / g.nx % g.ny) * g.pixel(1);
    return 2 * kPi * (v.kx * x + v.ky * y) + kComponentShift[c];
}

struct Mode {
    const char* name;
    bool d3, xyz, harmonic;
    int slices; // 3-D: LFE slice by slice
    bool divide = false; // the harmonic divided by its amplitude
};

class WaveScale : public PipelineDrivers {
protected:
    // The wave arrays of amplitude a on the offset: a harmonic (re, im) or n offset images.
    void setWaves(const Volume& v, const Mode& m, double a, int n, float offset)
    {
        const int64_t N = v.g.size();
        const char* names[3] = { "wave", "wave_y", "wave_z" };
        for (int c = 0; c < (m.xyz ? 3 : 1); ++c) {
            const double ac = a * kComponentAmplitude[c];
            qv::test::MemInput in;
            if (m.harmonic) {
                in.re.resize(size_t(N));
                in.im.resize(size_t(N));
                for (int64_t i = 0; i < N; ++i) {
                    in.re[size_t(i)] = offset + float(ac * std::cos(phaseAt(v, i, c)));
                    in.im[size_t(i)] = offset + float(-ac * std::sin(phaseAt(v, i, c)));
                }
            } else {
                in.re.resize(size_t(N * n));
                for (int t = 0; t < n; ++t)
                    for (int64_t i = 0; i < N; ++i)
                        in.re[size_t(t * N + i)]
                            = offset + float(ac * std::cos(phaseAt(v, i, c) - 2 * kPi * t / n));
            }
            host->inputs[names[c]] = in;
        }
        host->inputs["mag"].re.assign(size_t(N), 100.0f);
    }

    inversion_params record(const Volume& v, const Mode& m, int n)
    {
        inversion_params p = baseRecord(v.g, n, m.xyz);
        p.mech_freq = float(kFrequency);
        p.phase_range[0] = -std::numbers::pi_v<float>;
        p.phase_range[1] = std::numbers::pi_v<float>;
        p.phase_range_text = "-pi ... +pi";
        if (m.harmonic) {
            p.harmonic_input = 1;
            p.wave_complex = 1;
            p.n_offsets = 3;
        }
        p.lfe_on = 1;
        p.lfe_nbands = 6;
        p.lfe_base_freq = 4.0f / v.g.fov[0];
        p.lfe_octave = 2.0f;
        p.lfe_2d_slices = m.slices;
        p.ampweight[0] = m.divide ? 1 : 0;
        p.lfe_stiff_out = target("lfe_stiff");
        p.lfe_cert_out = target("lfe_cert");
        p.amp_out = target("amp");
        return p;
    }

    struct Maps {
        std::vector<float> stiffness, certainty, amplitude;
        std::string reason;
    };

    Maps run(const Volume& v, const Mode& m, double a, float offset = 0.0f)
    {
        const int n = 8;
        host->outputs.clear();
        host->history.clear();
        targets.clear();
        setWaves(v, m, a, n, offset);
        inversion_params p = record(v, m, n);
        Maps maps;
        try {
            qv::test::runDriver(&p, m.d3, m.xyz);
        } catch (const qv::mre_run_error& e) {
            maps.reason = e.what();
        }
        if (maps.reason.empty()) {
            maps.stiffness = out("lfe_stiff").values;
            maps.certainty = out("lfe_cert").values;
            maps.amplitude = plane("amp", 0); // the amplitude of the x component
        }
        qv::test::endOfRunCleanUp();
        return maps;
    }
};

const Mode kModes[] = {
    { "2-D harmonic", false, false, true, 0 },
    { "2-D time series", false, false, false, 0 },
    { "2-D three components", false, true, true, 0 },
    { "2-D three components, time series", false, true, false, 0 },
    { "2-D three components, divided by the amplitude", false, true, true, 0, true },
    { "3-D harmonic", true, false, true, 0 },
    { "3-D harmonic, slice by slice", true, false, true, 1 },
    { "3-D three components", true, true, true, 0 },
    { "3-D three components, slice by slice, time series", true, true, false, 1 },
};

TEST_F(WaveScale, EveryAmplitudeOfTheFloatTypeGivesTheMapOfAmplitudeOne)
{
    const double amplitudes[] = { 2e-38, 1e-30, 1e-24, 1e-22, 1e-20, 1e18, 1e19, 1e20, 1e30, 1e38 };
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        const Volume& v = m.d3 ? kBlock : kPlane;
        const Maps ref = run(v, m, 1.0);
        ASSERT_TRUE(ref.reason.empty()) << ref.reason;
        // The reference is the right map: the wave's stiffness (50 / |k|)^2 inside.
        const double truth = std::pow(kFrequency / std::hypot(v.kx, v.ky), 2);
        // Inside: 8 pixels from the in-plane edges (the wave is the same on every slice).
        PhantomGrid plane = v.g;
        plane.nz = 1;
        std::vector<unsigned char> inside;
        for (int z = 0; z < v.g.nz; ++z) {
            const auto one = qv::test::interiorMask(plane, 8);
            inside.insert(inside.end(), one.begin(), one.end());
        }
        const auto st = qv::test::statsInside(ref.stiffness, inside, truth);
        ASSERT_GT(st.count, 0);
        EXPECT_LT(st.maxRelErr, 0.05) << "mean " << st.mean << " truth " << truth;
        for (const double a : amplitudes) {
            char label[32];
            std::snprintf(label, sizeof label, "amplitude %g", a);
            SCOPED_TRACE(label);
            const Maps got = run(v, m, a);
            ASSERT_TRUE(got.reason.empty()) << got.reason;
            ASSERT_EQ(got.stiffness.size(), ref.stiffness.size());
            ASSERT_EQ(got.amplitude.size(), ref.amplitude.size());
            int64_t stiffOff = 0, certOff = 0, ampOff = 0;
            for (size_t i = 0; i < ref.stiffness.size(); ++i) {
                if (!(std::fabs(got.stiffness[i] - ref.stiffness[i])
                        <= 1e-5 * std::fabs(ref.stiffness[i]) + 1e-6))
                    ++stiffOff;
                // The certainty is stored times 1000: 1e-5 of it.
                if (!(std::fabs(got.certainty[i] - ref.certainty[i]) <= 0.01))
                    ++certOff;
                // The amplitude reads in the user's units.
                const double want = a * double(ref.amplitude[i]);
                if (!(std::fabs(double(got.amplitude[i]) - want) <= 1e-6 * std::fabs(want)))
                    ++ampOff;
            }
            EXPECT_EQ(stiffOff, 0) << "stiffness";
            EXPECT_EQ(certOff, 0) << "certainty";
            EXPECT_EQ(ampOff, 0) << "amplitude";
        }
    }
}

// Every estimator and every stored image with everything the pass offers switched on (the
// pre- and mid-filter, the direction filter, interpolated images, SNR, LFE, phase gradient,
// matched filter and direct inversion): the maps do not change with the amplitude, and the
// images of the wave itself (filtered, interpolated, harmonic, amplitude, displacement, the
// phase-difference SNR against the given background) read in the user's units. The
// filters transform the wave as it is, so this runs over 1e-30 ... 1e30: at the very edges
// of the float type a spectrum of the whole image overflows, or sinks into subnormal numbers.
TEST_F(WaveScale, EveryEstimatorAndStoredImageFollowsTheAmplitude)
{
    // The planes that hold the wave's own size.
    const auto physical = [](const std::string& name, int64_t plane) {
        if (name == "amp")
            return plane % 2 == 0; // amplitude, phase, amplitude, ...
        if (name == "snr_aux")
            return plane == 1; // magnitude SNR, phase-difference SNR
        for (const char* n :
            { "pre", "mean", "interp", "harmonic", "r1i1", "disp", "dirf", "snr_pd" })
            if (name == n)
                return true;
        return false;
    };
    for (const bool d3 : { false, true })
        for (const bool xyz : { false, true }) {
            SCOPED_TRACE(std::string(d3 ? "3-D" : "2-D") + (xyz ? ", three components" : ""));
            const PhantomGrid g = qv::test::driverGrid(d3);
            std::map<std::string, qv::test::MemArray> ref;
            for (const double a : { 1.0, 1e-30, 1e-22, 1e20, 1e30 }) {
                char label[32];
                std::snprintf(label, sizeof label, "amplitude %g", a);
                SCOPED_TRACE(label);
                host->outputs.clear();
                targets.clear();
                qv::test::WaveField w = qv::test::planeWave(g, 0.02, 1.0, 0.4, 0.0);
                for (std::vector<float>* part : { &w.re, &w.im })
                    for (float& x : *part)
                        x = float(a * double(x));
                setInputs(g, { w }, 4);
                inversion_params p = baseRecord(g, 4, xyz);
                switchEverythingOn(p, xyz);
                p.dirf_on = 1;
                p.dirf_axes[0] = p.dirf_axes[1] = 1;
                p.dirf_angle = 20.0f;
                p.dirf_cut[0] = 1.0f;
                p.dirf_cut[1] = 40.0f;
                p.dirf_order = 4;
                p.dirf_ntheta = 0.0f; // the band pass alone: the wave passes
                p.dirf_out = target("dirf");
                qv::test::runDriver(&p, d3, xyz);
                qv::test::endOfRunCleanUp();
                if (a == 1.0) {
                    ref = host->outputs;
                    continue;
                }
                ASSERT_EQ(host->outputs.size(), ref.size());
                for (const auto& [name, got] : host->outputs) {
                    SCOPED_TRACE(name);
                    const std::vector<float>& r = ref.at(name).values;
                    ASSERT_EQ(got.values.size(), r.size());
                    const size_t perPlane = r.size() / size_t(std::max<int64_t>(got.planes, 1));
                    double top = 0;
                    for (const float x : r)
                        top = std::max(top, double(std::fabs(x)));
                    int64_t off = 0;
                    for (size_t i = 0; i < r.size(); ++i) {
                        const double f = physical(name, int64_t(i / perPlane)) ? a : 1.0;
                        const double want = f * double(r[i]);
                        // 1e-4 of the image's largest value: as far as the maps of direct
                        // inversion move when the wave changes by one unit in the last place.
                        if (!(std::fabs(double(got.values[i]) - want)
                                <= 1e-4 * (std::fabs(want) + f * top)))
                            ++off;
                    }
                    EXPECT_EQ(off, 0);
                }
            }
        }
}

// The wave-direction analysis of a time series: its magnitudes at every angle read in the
// wave's units, 1e20 times those of amplitude 1 for a wave 1e20 times as large.
TEST_F(WaveScale, TheWaveDirectionMagnitudesReadInTheWavesUnits)
{
    const int nx = 64, ny = 48, nt = 8, angles = 12;
    const int64_t n = int64_t(nx) * ny;
    const auto analyse = [&](double a) {
        std::vector<float> data(size_t(n * nt));
        for (int t = 0; t < nt; ++t)
            for (int64_t i = 0; i < n; ++i)
                data[size_t(t * n + i)] = float(a
                    * std::cos(2 * kPi * (3.0 * double(i % nx) / nx + 2.0 * double(i / nx) / ny)
                        - 2 * kPi * t / nt));
        float* out = wave_direction_analysis(data.data(), 1, nx, ny, nt, 1, 0.128f, 0.096f, 0.0f,
            330.0f, 0.0f, angles, 2.0f, 1.0f, 40.0f, 4, 0, 0);
        std::vector<float> v;
        if (out) {
            v.assign(out, out + n * angles);
            qv::mem_release(out);
        }
        return v;
    };
    const std::vector<float> one = analyse(1.0), huge = analyse(1e20);
    ASSERT_EQ(one.size(), size_t(n * angles));
    ASSERT_EQ(huge.size(), one.size());
    double top = 0;
    for (const float x : one)
        top = std::max(top, double(x));
    ASSERT_GT(top, 0.1);
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_NEAR(double(huge[i]) / 1e20, one[i], 1e-5 * (std::fabs(one[i]) + top)) << i;
    cvfft_free_buffers();
}

TEST_F(WaveScale, WaveDataWithoutSpreadAreRefused)
{
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        const Volume& v = m.d3 ? kBlock : kPlane;
        for (const float offset : { 0.0f, -3.5f }) {
            SCOPED_TRACE("every value " + std::to_string(offset));
            const Maps got = run(v, m, 0.0, offset);
            EXPECT_NE(got.reason.find("the wave wave has no spread"), std::string::npos)
                << got.reason;
            EXPECT_NE(host->historyLog().find("the wave wave has no spread"), std::string::npos)
                << host->historyLog();
            EXPECT_TRUE(host->outputs.empty());
            EXPECT_EQ(qv::mem_table_count(), 0);
        }
    }
}

// One component of three without spread refuses the pass before anything is stored, though
// the components before it are good (the x component's amplitude, say).
TEST_F(WaveScale, OneComponentWithoutSpreadStoresNothing)
{
    for (const Mode& m : kModes) {
        if (!m.xyz)
            continue;
        SCOPED_TRACE(m.name);
        const Volume& v = m.d3 ? kBlock : kPlane;
        for (const char* flat : { "wave_y", "wave_z" }) {
            SCOPED_TRACE(flat);
            host->outputs.clear();
            host->history.clear();
            targets.clear();
            setWaves(v, m, 1.0, 8, 0.0f);
            for (std::vector<float>* part : { &host->inputs[flat].re, &host->inputs[flat].im })
                std::fill(part->begin(), part->end(), 0.0f);
            inversion_params p = record(v, m, 8);
            std::string reason;
            try {
                qv::test::runDriver(&p, m.d3, m.xyz);
            } catch (const qv::mre_run_error& e) {
                reason = e.what();
            }
            qv::test::endOfRunCleanUp();
            EXPECT_EQ(reason.find(std::string("the wave ") + flat + " has no spread"), 0u)
                << reason;
            EXPECT_TRUE(host->outputs.empty());
            EXPECT_EQ(qv::mem_table_count(), 0);
        }
    }
}

} // namespace
