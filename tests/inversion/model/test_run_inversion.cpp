// Whole runs through the library on arrays of a data space: LFE stiffness of analytic plane
// shear waves (truth rho (f lambda)^2 with rho = 1000 kg/m^3, in kPa), weighted sums over
// components and directional-filter angles, the directional filter of each step on incident
// and reflected waves, appending, and the clean-up of failed runs.

#include "tests/inversion/model/inversion_fixture.h"

#include "mrelib/alloc.h"
#include "mrelib/direction.h"
#include "mrelib/sequence.h"

#include <limits>

namespace qv::test {
namespace {

constexpr const char* kStiff = "lfe_stiff01";

class RunInversionTest : public InversionTest { };

struct PlaneCase {
    const char* what;
    float fovX, fovY;
    float freq;
    double lambda; // metres
    double dx, dy; // direction of travel
};

TEST_F(RunInversionTest, PlaneShearWaveStiffnessScalesWithFrequencyAndFieldOfView)
{
    const PlaneCase cases[] = {
        { "page example", 0.24f, 0.24f, 60.0f, 0.030, 1, 0 },
        { "double frequency", 0.24f, 0.24f, 120.0f, 0.030, 1, 0 },
        { "double field of view, same pixels", 0.48f, 0.48f, 60.0f, 0.060, 1, 0 },
        { "oblique wave", 0.24f, 0.24f, 60.0f, 0.030, 0.8, 0.6 },
        { "non-square pixels, wave along y", 0.24f, 0.36f, 60.0f, 0.030, 0, 1 },
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDataSpace fresh;
        ScopedGlobalDataSpace use(fresh);
        OutputPreparation prep(&fresh);
        FakeForm f(rec, set, prep);
        PhantomGrid g;
        g.nx = g.ny = 128;
        g.fov[0] = c.fovX;
        g.fov[1] = c.fovY;
        set.mech_freq = c.freq;
        for (int i = 0; i < 3; ++i)
            set.fov[i] = g.fov[i];
        const auto values = series(planeWave(g, c.lambda, c.dx, c.dy, 0), 8);
        fresh.NewData(kTypeR4, 128, 128, 1, 8, 1, 1, "wave");
        std::copy(
            values.begin(), values.end(), static_cast<float*>(fresh.FindData("wave")->GetBuffer()));
        COstData* mag = fresh.NewData(kTypeR4, 128, 128, 1, 8, 1, 1, "mag");
        std::fill_n(static_cast<float*>(mag->GetBuffer()), 128 * 128 * 8, 100.0f);
        f.nx = f.ny = 128;
        f.offsets = 8;
        host.windows.clear();

        RunInversion r(rec, set, prep, f, &fresh);
        ASSERT_EQ(r.Run(), 1);
        EXPECT_EQ(r.StepsRun(), 1);

        COstData* out = fresh.FindData(kStiff);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetType(), kTypeR4);
        EXPECT_EQ(out->GetCount(), 128u * 128u);
        EXPECT_FLOAT_EQ(out->GetSpacingOf(0), c.fovX * 1000.0f / 128.0f);
        EXPECT_FLOAT_EQ(out->GetSpacingOf(1), c.fovY * 1000.0f / 128.0f);
        ASSERT_EQ(host.windows.size(), 1u);
        EXPECT_EQ(host.windows[0].name, kStiff);
        EXPECT_EQ(host.windows[0].palette, "aaasmo");

        // One wavelength inside the edges along each axis.
        const int mx = int(std::ceil(c.lambda / (c.fovX / 128.0)));
        const int my = int(std::ceil(c.lambda / (c.fovY / 128.0)));
        const float* v = static_cast<const float*>(out->GetBuffer());
        const double med = median({ v, v + 128 * 128 }, 128, mx, 128 - mx, my, 128 - my);
        const double truth = std::pow(double(c.freq) * c.lambda, 2);
        EXPECT_NEAR(med, truth, 0.05 * truth);
        EXPECT_EQ(fresh.FindData(RunInversion::kTempR1i1), nullptr);
    }
}

TEST_F(RunInversionTest, TwoRegionsKeepTheirOwnStiffness)
{
    PhantomGrid g;
    g.fov[0] = g.fov[1] = 0.24f;
    setData(g, { twoRegions(g, 0.020, 0.040, 64) }, 8);
    ASSERT_EQ(run(), 1);
    const auto s = image(kStiff, 0, g.size());
    ASSERT_FALSE(s.empty());
    // 20 mm is 10.7 pixels, 40 mm 21.3 pixels: a wavelength from the edges and the border.
    EXPECT_NEAR(median(s, 128, 11, 64 - 11, 22, 106), 1.44, 0.144);
    EXPECT_NEAR(median(s, 128, 64 + 22, 128 - 22, 22, 106), 5.76, 0.576);
}

// Components of one grid: x, y, z waves with the given wavelengths (m) and amplitudes.
std::vector<WaveField> components(
    const PhantomGrid& g, const double (&lambda)[3], const double (&amp)[3])
{
    std::vector<WaveField> c(3);
    for (int k = 0; k < 3; ++k)
        addWave(c[size_t(k)], planeWave(g, lambda[k], 1, 0.3, 0), amp[k]);
    return c;
}

TEST_F(RunInversionTest, ThreeIdenticalComponentsAverageToOneComponent)
{
    PhantomGrid g;
    g.nx = 96;
    g.ny = 64;
    g.fov[0] = 0.18f;
    g.fov[1] = 0.16f;
    setData(g, components(g, { 0.03, 0.03, 0.03 }, { 1, 1, 1 }), 8);
    ASSERT_EQ(run(), 1);
    const auto one = image(kStiff, 0, g.size());

    // The weights come from a temporary r1i1 array of one complex volume, there while
    // the library runs and gone after.
    set.xyz = 1;
    StatusWindowRecorder status;
    int64_t tempCount = -1;
    status.probe = [&] {
        if (COstData* t = space.FindData(RunInversion::kTempR1i1))
            tempCount = int64_t(t->GetCount());
    };
    host_set_status_window(&status);
    ASSERT_EQ(run(), 1);
    host_set_status_window(nullptr);
    EXPECT_EQ(tempCount, g.size());
    EXPECT_EQ(stepsRun, 3);
    COstData* out = space.FindData(kStiff);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetCount(), uint64_t(g.size()));
    const auto avg = image(kStiff, 0, g.size());
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_NEAR(avg[i], one[i], 1e-5 * std::max(1.0f, std::fabs(one[i]))) << i;
    EXPECT_EQ(space.FindData(RunInversion::kTempR1i1), nullptr);
    EXPECT_FALSE(form.statusShown.empty());
    EXPECT_EQ(form.statusShown.back(), "");

    // Without weighted sums every step keeps its own image.
    set.wsum = 0;
    ASSERT_EQ(run(), 1);
    out = space.FindData(kStiff);
    ASSERT_EQ(out->GetCount(), uint64_t(3 * g.size()));
    EXPECT_EQ(out->GetRes(kAxisZ), 3u);
    for (int k = 0; k < 3; ++k) {
        const auto s = image(kStiff, k, g.size());
        for (size_t i = 0; i < one.size(); i += 97)
            ASSERT_NEAR(s[i], one[i], 1e-5 * std::max(1.0f, std::fabs(one[i]))) << k << " " << i;
    }
}

TEST_F(RunInversionTest, WeightedAverageIsTheAmplitudeWeightedHarmonicMean)
{
    // Components of different wavelength and amplitude: the average lies where the weights
    // |r1i1| of each step put it, not at the plain mean.
    PhantomGrid g;
    g.nx = 80;
    g.ny = 96;
    g.fov[0] = 0.2f;
    g.fov[1] = 0.24f;
    setData(g, components(g, { 0.03, 0.02, 0.04 }, { 1, 2.5, 0.5 }), 8);
    set.xyz = 1;
    set.wsum = 0;
    form.wantR1i1 = true;
    form.wantCertainty = true;
    form.wantAmplitude = true;
    ASSERT_EQ(run(), 1);
    const int64_t N = g.size();
    std::vector<std::vector<float>> s, w, cert;
    COstData* r1i1 = space.FindData("r1i101");
    ASSERT_NE(r1i1, nullptr);
    ASSERT_EQ(r1i1->GetType(), kTypeComplexR4);
    ASSERT_EQ(r1i1->GetCount(), uint64_t(3 * N));
    for (int k = 0; k < 3; ++k) {
        s.push_back(image(kStiff, k, N));
        cert.push_back(image("lfe_cert01", k, N));
        const float* p = static_cast<const float*>(r1i1->GetBuffer()) + 2 * k * N;
        std::vector<float> wk(static_cast<size_t>(N));
        for (int64_t i = 0; i < N; ++i)
            wk[size_t(i)] = std::hypot(p[2 * i], p[2 * i + 1]);
        w.push_back(wk);
    }

    set.wsum = 1;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(ampCombined, 0);
    const auto avg = image(kStiff, 0, N);
    const auto avgCert = image("lfe_cert01", 0, N);
    EXPECT_EQ(space.FindData("lfe_cert01")->GetCount(), uint64_t(N));
    // No amplitude combination: the amplitude keeps its images of every step.
    EXPECT_EQ(space.FindData("amp_01")->GetCount(), uint64_t(2 * 3 * N));
    int compared = 0;
    for (int64_t i = 0; i < N; i += 7) {
        double sw = 0, swi = 0, swc = 0;
        for (int k = 0; k < 3; ++k) {
            const double wk = w[size_t(k)][size_t(i)];
            sw += wk;
            if (s[size_t(k)][size_t(i)] != 0.0f)
                swi += wk / s[size_t(k)][size_t(i)];
            swc += wk * cert[size_t(k)][size_t(i)];
        }
        const double expected = swi == 0 ? 0 : sw / swi;
        ASSERT_NEAR(avg[size_t(i)], expected, 1e-4 * std::max(1.0, expected)) << i;
        const double expectedCert = sw == 0 ? 0 : swc / sw;
        ASSERT_NEAR(avgCert[size_t(i)], expectedCert, 1e-4 * std::max(1.0, std::fabs(expectedCert)))
            << i;
        compared += expected > 0;
    }
    EXPECT_GT(compared, 100);
    // Near the weighted truth of the three wavelengths, far from the plain mean.
    const double truth = (1 + 2.5 + 0.5) / (1 / 3.24 + 2.5 / 1.44 + 0.5 / 5.76);
    EXPECT_NEAR(median(avg, g.nx, 22, g.nx - 22, 22, g.ny - 22), truth, 0.1 * truth);
}

TEST_F(RunInversionTest, AppendingAWeightedRunExtendsTheOutputAfterItsOldContents)
{
    PhantomGrid g;
    g.nx = 64;
    g.ny = 48;
    g.fov[0] = 0.12f;
    g.fov[1] = 0.09f;
    setData(g, components(g, { 0.02, 0.02, 0.02 }, { 1, 1, 1 }), 8);
    ASSERT_EQ(run(), 1);
    const auto first = image(kStiff, 0, g.size());

    // The second run appends a three-component weighted run: it needs its temporary r1i1
    // array although "append data" is set.
    COstData* out = space.FindData(kStiff);
    std::fill_n(static_cast<float*>(out->GetBuffer()), g.size(), 7.0f);
    set.xyz = 1;
    outputs.append = 1;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 3);
    EXPECT_EQ(form.statusShown.back(), "");
    ASSERT_EQ(space.FindData(kStiff), out);
    ASSERT_EQ(out->GetRes(kAxisZ), 2u);
    const auto old = image(kStiff, 0, g.size());
    const auto appended = image(kStiff, 1, g.size());
    for (size_t i = 0; i < first.size(); i += 13) {
        ASSERT_EQ(old[i], 7.0f) << i;
        ASSERT_NEAR(appended[i], first[i], 1e-5 * std::max(1.0f, std::fabs(first[i]))) << i;
    }
    EXPECT_EQ(space.FindData(RunInversion::kTempR1i1), nullptr);
    EXPECT_STREQ(out->GetUndoText(), "undo append");
    out->Undo();
    EXPECT_EQ(out->GetCount(), uint64_t(g.size()));

    // Appending to an output that does not exist: the page refuses, nothing runs.
    space.DelData(out);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(space.FindData(kStiff), nullptr);
}

struct AngleCase {
    int nangle;
    int evenly;
    int steps;
    int combined;
};

TEST_F(RunInversionTest, DirectionalAngleSetsAndTheAmplitudeCombination)
{
    PhantomGrid g;
    g.nx = 48;
    g.ny = 40;
    g.fov[0] = 0.096f;
    g.fov[1] = 0.1f;
    setData(g, { planeWave(g, 0.02, 0.6, 0.8, 0) }, 4);
    form.wantAmplitude = true;
    const int64_t N = g.size();

    const AngleCase cases[] = {
        { 6, 1, 6, 1 },
        { 5, 1, 5, 0 },
        { 6, 0, 6, 0 }, // fixed increment
        { 8, 1, 8, 1 },
    };
    set.dirf_2d_on = 1;
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.nangle * 10 + c.evenly);
        set.dirf_2d_nangle = c.nangle;
        set.dirf_space = c.evenly;
        set.dirf_inc = 30.0f;
        // Without weighted sums the amplitude keeps its images (amplitude, phase) of every
        // step, each filtered at its own angle.
        set.wsum = 0;
        ASSERT_EQ(run(), 1);
        EXPECT_EQ(stepsRun, c.steps);
        COstData* amp = space.FindData("amp_01");
        ASSERT_NE(amp, nullptr);
        ASSERT_EQ(amp->GetCount(), uint64_t(2 * N * c.steps));
        std::vector<std::vector<float>> steps;
        for (int j = 0; j < c.steps; ++j)
            steps.push_back(image("amp_01", 2 * j, N));

        set.wsum = 1;
        ASSERT_EQ(run(), 1);
        EXPECT_EQ(stepsRun, c.steps);
        EXPECT_EQ(ampCombined, c.combined);
        const float last = c.evenly ? float(c.nangle - 1) * 360.0f / float(c.nangle)
                                    : float(c.nangle - 1) * 30.0f;
        EXPECT_FLOAT_EQ(rec.dirf_angle, last);
        amp = space.FindData("amp_01");
        ASSERT_NE(amp, nullptr);
        if (c.combined) {
            // One step's images, the amplitude replaced by 4/N times the sum over N steps.
            ASSERT_EQ(amp->GetCount(), uint64_t(2 * N));
            const auto a = image("amp_01", 0, N);
            for (int64_t i = 0; i < N; i += 5) {
                double sum = 0;
                for (const auto& step : steps)
                    sum += step[size_t(i)];
                const double expected = 4.0 * sum / c.nangle;
                ASSERT_NEAR(a[size_t(i)], expected, 1e-4 * (1 + expected)) << i;
            }
        } else {
            ASSERT_EQ(amp->GetCount(), uint64_t(2 * N * c.steps));
            for (int j = 0; j < c.steps; ++j) {
                const auto a = image("amp_01", 2 * j, N);
                for (int64_t i = 0; i < N; i += 5)
                    ASSERT_NEAR(a[size_t(i)], steps[size_t(j)][size_t(i)],
                        1e-5f * (1 + steps[size_t(j)][size_t(i)]))
                        << j << " " << i;
            }
        }
        // The weighted stiffness holds one image.
        EXPECT_EQ(space.FindData(kStiff)->GetCount(), uint64_t(N));
        EXPECT_EQ(space.FindData(RunInversion::kTempR1i1), nullptr);
    }
}

// An incident plane shear wave of amplitude 1 and its reflection from a wall along y
// (amplitude 0.6, the x component of the direction reversed), one wavelength, on
// non-square pixels. They travel towards 30 and 150 degrees, counted counter-clockwise
// with y up as the filter counts its angles (the rows run down). Unfiltered they interfere
// into a pattern of amplitudes from 0.4 to 1.6; each step of the angle loop keeps the waves
// travelling in its own direction.
TEST_F(RunInversionTest, EachAngleStepFiltersTheWavesOfItsDirection)
{
    PhantomGrid g;
    g.nx = 128;
    g.ny = 96;
    g.fov[0] = 0.24f;
    g.fov[1] = 0.20f;
    const double lambda = 0.03;
    WaveField field;
    for (const auto& [degrees, amplitude] : { std::pair { 30.0, 1.0 }, std::pair { 150.0, 0.6 } }) {
        const double r = degrees * std::numbers::pi / 180;
        addWave(field, dampedWave(g, lambda, std::cos(r), -std::sin(r), 0, 0.0), amplitude);
    }
    setData(g, { field }, 8);
    form.wantAmplitude = true;
    set.wsum = 0;
    const int64_t N = g.size();
    // A wavelength inside the edges.
    const int mx = int(std::ceil(lambda / g.pixel(0))), my = int(std::ceil(lambda / g.pixel(1)));
    auto q = [&](const std::vector<float>& v, double p) {
        return quantile(v, g.nx, mx, g.nx - mx, my, g.ny - my, p);
    };

    ASSERT_EQ(run(), 1);
    const auto unfiltered = image("amp_01", 0, N);
    ASSERT_GT(q(unfiltered, 0.9), 2.5 * q(unfiltered, 0.1));

    set.dirf_2d_on = 1;
    set.dirf_2d_nangle = 12;
    set.dirf_space = 1;
    set.dirf_angle = 0;
    StatusWindowRecorder status;
    host_set_status_window(&status);
    ASSERT_EQ(run(), 1);
    host_set_status_window(nullptr);
    EXPECT_EQ(stepsRun, 12);
    EXPECT_EQ(rec.dirf_on, 0); // a later pre-filter run does not filter by direction
    for (int j = 0; j < 12; ++j) {
        const std::string text = "DirFilt " + std::to_string(30 * j) + ".00";
        EXPECT_TRUE(std::any_of(status.shown.begin(), status.shown.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }))
            << text;
    }
    ASSERT_EQ(space.FindData("amp_01")->GetCount(), uint64_t(2 * 12 * N));
    ASSERT_EQ(space.FindData(kStiff)->GetCount(), uint64_t(12 * N));

    // The step at the incident wave's angle: the incident wave alone, an even amplitude and
    // its stiffness rho (f lambda)^2.
    const auto incident = image("amp_01", 2 * 1, N);
    const double a30 = q(incident, 0.5);
    EXPECT_GT(q(incident, 0.1), 0.95 * a30);
    EXPECT_LT(q(incident, 0.9), 1.05 * a30);
    const double truth = std::pow(60.0 * lambda, 2);
    EXPECT_NEAR(q(image(kStiff, 1, N), 0.5), truth, 0.05 * truth);
    // The reflected wave's step holds it alone; the steps facing away hold neither.
    const auto reflected = image("amp_01", 2 * 5, N);
    EXPECT_NEAR(q(reflected, 0.5) / a30, 0.6, 0.03);
    EXPECT_NEAR(q(image(kStiff, 5, N), 0.5), truth, 0.05 * truth);
    EXPECT_LT(q(image("amp_01", 2 * 9, N), 0.9), 0.05 * a30);

    // Switched on with a single angle the filter runs once, at the start angle.
    set.dirf_2d_nangle = 1;
    set.dirf_angle = 150;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 1);
    ASSERT_EQ(space.FindData("amp_01")->GetCount(), uint64_t(2 * N));
    EXPECT_NEAR(q(image("amp_01", 0, N), 0.5) / a30, 0.6, 0.03);
}

// A volume holding an incident wave travelling up the image (-y as stored, the rows run
// down), amplitude 1, and its reflection (+y as stored), amplitude 0.6, four whole
// wavelengths along y. The 2-D angles filter each slice along (cos, sin, 0) of their
// angle, the 3-D loop along its directions; both count y upwards. Each step's windowed
// r1i1 volume shows what its filter kept.
TEST_F(RunInversionTest, VolumesTakeTheirDirectionsFromAnglesOrTheLibrarySet)
{
    PhantomGrid g;
    g.nx = 32;
    g.ny = 24;
    g.nz = 6;
    g.fov[0] = 0.064f;
    g.fov[1] = 0.048f;
    g.fov[2] = 0.012f;
    WaveField field = dampedWave(g, 0.012, 0, -1, 0, 0.0);
    addWave(field, dampedWave(g, 0.012, 0, 1, 0, 0.0), 0.6);
    setData(g, { field }, 4);
    form.lfeOn = false;
    form.wantR1i1 = true;
    const int64_t N = g.size();
    // The kept amplitude of every step against the step along +y: 1 there, 0.6 along -y,
    // nothing across.
    auto checkSteps = [&](int n, const std::function<float(int)>& dy) {
        COstData* r1i1 = space.FindData("r1i101");
        ASSERT_NE(r1i1, nullptr);
        ASSERT_EQ(r1i1->GetRes(kAxisT), uint64_t(n)); // one volume per step
        std::vector<std::vector<float>> magnitude(size_t(n), std::vector<float>(size_t(N), 0.0f));
        int up = -1;
        for (int j = 0; j < n; ++j) {
            const float* p = static_cast<const float*>(r1i1->GetBuffer()) + 2 * j * N;
            for (int64_t i = 0; i < N; ++i)
                magnitude[size_t(j)][size_t(i)] = std::hypot(p[2 * i], p[2 * i + 1]);
            std::sort(magnitude[size_t(j)].begin(), magnitude[size_t(j)].end());
            if (dy(j) > 0.5f)
                up = j;
        }
        ASSERT_GE(up, 0);
        const auto& kept = magnitude[size_t(up)];
        const double a = kept[size_t(N / 2)];
        ASSERT_GT(a, 0.1);
        EXPECT_GT(kept[size_t(N / 10)], 0.95 * a);
        EXPECT_LT(kept[size_t(9 * N / 10)], 1.05 * a);
        for (int j = 0; j < n; ++j) {
            SCOPED_TRACE(j);
            const double m = magnitude[size_t(j)][size_t(N / 2)];
            if (dy(j) < -0.5f) {
                EXPECT_NEAR(m / a, 0.6, 0.03);
            } else if (std::fabs(dy(j)) < 0.5f) {
                EXPECT_LT(magnitude[size_t(j)][size_t(9 * N / 10)], 0.05 * a);
            }
        }
    };

    // The 2-D angles on a volume: 0, 90, 180, 270 degrees; the last points along -y.
    set.dirf_2d_on = 1;
    set.dirf_2d_nangle = 4;
    set.dirf_space = 1;
    set.dirf_angle = 0;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 4);
    EXPECT_NEAR(rec.direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(rec.direction[1], -1.0f, 1e-6f);
    EXPECT_EQ(rec.direction[2], 0.0f);
    checkSteps(4, [](int j) { return float(std::sin(j * std::numbers::pi / 2)); });

    // The 3-D directions.
    set.dirf_2d_on = 0;
    set.dirf_3d_on = 1;
    set.dirf_3d_nangle = 6;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 6);
    float x = 0, y = 0, z = 0;
    direction_vector(5, 6, &x, &y, &z);
    EXPECT_EQ(rec.direction[0], x);
    EXPECT_EQ(rec.direction[1], y);
    EXPECT_EQ(rec.direction[2], z);
    checkSteps(6, [](int j) {
        float v[3] = { 0, 0, 0 };
        direction_vector(j, 6, &v[0], &v[1], &v[2]);
        return v[1];
    });

    // On 2-D data the direction loop does not run.
    set.dimension = 2;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 1);
}

// A wave sample that is not finite, or far from its neighbours, is left out of the run:
// the stiffness map keeps its clean values a wavelength away and is masked at the sample's
// pixel, and the run says how many samples it left out on the form's status line and, per
// component, in the history, once however many steps read the arrays.
TEST_F(RunInversionTest, BadSamplesAreLeftOutAndCounted)
{
    PhantomGrid g;
    g.nx = 96;
    g.ny = 64;
    g.fov[0] = 0.18f; // 1.875 x 2.5 mm
    g.fov[1] = 0.16f;
    const double lambda = 0.03;
    const int64_t N = g.size();
    const auto wave = components(g, { lambda, lambda, lambda }, { 1, 0.8, 0.6 });
    setData(g, wave, 8);
    set.wsum = 0;
    ASSERT_EQ(run(), 1);
    const auto clean = image(kStiff, 0, N);
    EXPECT_TRUE(form.statusShown.empty() || form.statusShown.back().empty());

    const int bx = 40, by = 30;
    const int64_t at = int64_t(by) * g.nx + bx;
    auto spoil = [&](const char* name, int64_t offset, float value) {
        static_cast<float*>(space.FindData(name)->GetBuffer())[offset * N + at] = value;
    };
    auto expectClean = [&](int64_t plane) {
        const auto s = image(kStiff, plane, N);
        ASSERT_EQ(s.size(), clean.size());
        EXPECT_EQ(s[size_t(at)], 0.0f);
        const int rx = int(std::ceil(lambda / g.pixel(0))),
                  ry = int(std::ceil(lambda / g.pixel(1)));
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x < g.nx; ++x)
                if (std::abs(x - bx) > rx || std::abs(y - by) > ry) {
                    const size_t i = size_t(y * g.nx + x);
                    ASSERT_NEAR(s[i], clean[i], 0.03 * clean[i]) << x << "," << y;
                }
    };
    const std::string line = "1 sample left out of wave: not finite";

    spoil("wave", 1, std::numeric_limits<float>::quiet_NaN());
    host.history.clear();
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(form.statusShown.back(), line);
    EXPECT_TRUE(host.historyContains(line)) << host.historyLog();
    expectClean(0);

    // Four steps of the angle loop read the same arrays: one line, one sample.
    set.dirf_2d_on = 1;
    set.dirf_2d_nangle = 4;
    set.dirf_space = 1;
    set.dirf_2d_ntheta = 0.5f; // the band pass alone: each step keeps the whole wave
    host.history.clear();
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 4);
    EXPECT_EQ(form.statusShown.back(), line);
    const std::string log = host.historyLog();
    EXPECT_EQ(log.find("sample left out"), log.rfind("sample left out")) << log;
    set.dirf_2d_on = 0;

    // Three components, each with its own samples left out.
    set.xyz = 1;
    spoil("wave_z", 3, 1e30f);
    spoil("wave_z", 5, -std::numeric_limits<float>::infinity());
    host.history.clear();
    ASSERT_EQ(run(), 1);
    const std::string zLine
        = "2 samples left out of wave_z: not finite or far from its neighbours";
    EXPECT_EQ(form.statusShown.back(), line + "; " + zLine);
    EXPECT_TRUE(host.historyContains(line)) << host.historyLog();
    EXPECT_TRUE(host.historyContains(zLine)) << host.historyLog();
    EXPECT_FALSE(host.historyContains("of wave_y")) << host.historyLog();
}

// Averaged over three components, a pixel left out of one of them is masked in the combined
// map, as each component's own map masks it; the rest is the clean average.
TEST_F(RunInversionTest, APixelLeftOutOfOneComponentIsMaskedInTheAverage)
{
    PhantomGrid g;
    g.nx = 96;
    g.ny = 64;
    g.fov[0] = 0.18f;
    g.fov[1] = 0.16f;
    const double lambda = 0.03;
    const int64_t N = g.size();
    setData(g, components(g, { lambda, lambda, lambda }, { 1, 0.8, 0.6 }), 8);
    set.xyz = 1;
    set.wsum = 1;
    ASSERT_EQ(run(), 1);
    const auto clean = image(kStiff, 0, N);
    ASSERT_EQ(clean.size(), size_t(N));
    const int bx = 50, by = 20;
    const int64_t at = int64_t(by) * g.nx + bx;
    static_cast<float*>(space.FindData("wave_y")->GetBuffer())[2 * N + at]
        = std::numeric_limits<float>::quiet_NaN();
    host.history.clear();
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(form.statusShown.back(), "1 sample left out of wave_y: not finite");
    const auto got = image(kStiff, 0, N);
    ASSERT_EQ(got.size(), clean.size());
    EXPECT_EQ(got[size_t(at)], 0.0f);
    const int rx = int(std::ceil(lambda / g.pixel(0))), ry = int(std::ceil(lambda / g.pixel(1)));
    for (int y = 0; y < g.ny; ++y)
        for (int x = 0; x < g.nx; ++x)
            if (std::abs(x - bx) > rx || std::abs(y - by) > ry) {
                const size_t i = size_t(y * g.nx + x);
                ASSERT_NEAR(got[i], clean[i], 0.03 * clean[i]) << x << "," << y;
            }
}

// Without weighted sums each component keeps its own step of every output: a pixel left out
// of the y component reads 0 in every step of each (the stiffness, the certainty, the
// amplitude and phase, the r1i1 images), the x component's step before it too.
TEST_F(RunInversionTest, APixelLeftOutOfOneComponentReadsZeroInEveryStep)
{
    PhantomGrid g;
    g.nx = 64;
    g.ny = 48;
    g.fov[0] = 0.12f;
    g.fov[1] = 0.108f;
    const int64_t N = g.size();
    setData(g, components(g, { 0.03, 0.025, 0.035 }, { 1, 0.8, 0.6 }), 8);
    set.xyz = 1;
    set.wsum = 0;
    form.wantR1i1 = true;
    form.wantCertainty = true;
    form.wantAmplitude = true;
    const int64_t at = int64_t(17) * g.nx + 23;
    static_cast<float*>(space.FindData("wave_y")->GetBuffer())[3 * N + at]
        = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(form.statusShown.back(), "1 sample left out of wave_y: not finite");
    for (const auto& [name, images] :
        { std::pair { kStiff, 3 }, { "lfe_cert01", 3 }, { "amp_01", 6 } })
        for (int k = 0; k < images; ++k) {
            const auto v = image(name, k, N);
            ASSERT_EQ(v.size(), size_t(N)) << name;
            EXPECT_EQ(v[size_t(at)], 0.0f) << name << " image " << k;
            EXPECT_GT(std::count_if(v.begin(), v.end(), [](float x) { return x != 0.0f; }), N / 2)
                << name << " image " << k;
        }
    const COstData* r1i1 = space.FindData("r1i101");
    ASSERT_NE(r1i1, nullptr);
    ASSERT_EQ(r1i1->GetCount(), uint64_t(3 * N));
    const auto* pairs = static_cast<const float*>(r1i1->GetBuffer());
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q)
            EXPECT_EQ(pairs[2 * (k * N + at) + q], 0.0f) << "r1i1 image " << k;
}

TEST_F(RunInversionTest, ALibraryFailureLeavesNothingBehind)
{
    PhantomGrid g;
    g.nx = 40;
    g.ny = 32;
    g.fov[0] = 0.08f;
    g.fov[1] = 0.064f;
    setData(g, components(g, { 0.02, 0.02, 0.02 }, { 1, 1, 1 }), 4);
    set.xyz = 1;
    form.wantCertainty = true;
    StatusWindowRecorder status;
    host_set_status_window(&status);
    int failures = 0;
    for (int64_t after : { 1, 2, 5, 12, 30, 60, 120 }) {
        SCOPED_TRACE(after);
        mem_fail_after(after);
        try {
            run();
        } catch (const mre_out_of_memory&) {
            ++failures;
        }
        mem_fail_after(0);
        EXPECT_EQ(mem_table_count(), 0);
        EXPECT_EQ(sequence_count(), 0);
        EXPECT_EQ(space.FindData(RunInversion::kTempR1i1), nullptr);
        EXPECT_EQ(host_status_line(), "");
        ASSERT_FALSE(status.shown.empty());
        EXPECT_EQ(status.shown.back(), "");
        EXPECT_EQ(form.statusShown.back(), "");
    }
    EXPECT_GE(failures, 3);
    // The next run starts clean and succeeds.
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 3);
    EXPECT_NE(space.FindData(kStiff), nullptr);
    EXPECT_EQ(mem_table_count(), 0);
    host_set_status_window(nullptr);
}

TEST_F(RunInversionTest, MissingInputStopsTheRunAndCleansUp)
{
    PhantomGrid g;
    g.nx = 32;
    g.ny = 24;
    setData(g, components(g, { 0.02, 0.02, 0.02 }, { 1, 1, 1 }), 4);
    set.xyz = 1;
    space.DelData("wave_y");
    EXPECT_THROW(run(), InversionInputError);
    EXPECT_TRUE(host.historyContains("array not found: wave_y"));
    EXPECT_EQ(mem_table_count(), 0);
    EXPECT_EQ(sequence_count(), 0);
    EXPECT_EQ(space.FindData(RunInversion::kTempR1i1), nullptr);

    // A phase array shorter than its offsets.
    set.xyz = 0;
    space.DelData("wave");
    addArray("wave", std::vector<float>(size_t(g.size()) * 3, 0.0f), 32, 24, 1, 3);
    EXPECT_THROW(run(), InversionInputError);
    EXPECT_TRUE(host.historyContains("array too small: wave"));
    EXPECT_EQ(mem_table_count(), 0);
}

TEST_F(RunInversionTest, FailedValidationOrAnImpossibleStepCountRunsNothing)
{
    PhantomGrid g;
    g.nx = 32;
    g.ny = 24;
    setData(g, { planeWave(g, 0.02, 1, 0, 0) }, 4);
    form.failValidation = true;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(stepsRun, 0);
    EXPECT_EQ(space.FindData(kStiff), nullptr);

    // An angle count from the preferences whose steps overflow the step fields.
    form.failValidation = false;
    set.xyz = 1;
    set.dirf_2d_on = 1;
    set.dirf_2d_nangle = 2147483647;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 0);
    EXPECT_EQ(form.statusShown.back(), "too many steps");
    EXPECT_EQ(space.FindData(kStiff), nullptr);
    EXPECT_EQ(space.FindData(RunInversion::kTempR1i1), nullptr);
}

// Three components through a loop of six directions, the amplitudes combined over the
// components and averaged over the directions: a wave 1e20 times as large gives the same
// stiffness, and a combined amplitude 1e20 times as large (no square of it overflows).
TEST_F(RunInversionTest, TheCombinedAmplitudeOfThreeComponentsReadsInTheWavesUnits)
{
    PhantomGrid g;
    g.nx = 48;
    g.ny = 40;
    g.fov[0] = 0.096f;
    g.fov[1] = 0.1f;
    set.xyz = 1;
    set.dirf_2d_on = 1;
    set.dirf_2d_nangle = 6;
    set.dirf_space = 1;
    form.wantAmplitude = true;
    const int64_t N = g.size();
    std::vector<float> stiffness[2], amplitude[2];
    const double scales[2] = { 1.0, 1e20 };
    for (int k = 0; k < 2; ++k) {
        const double a = scales[k];
        for (const char* name : { "wave", "wave_y", "wave_z", "mag" })
            if (space.FindData(name))
                space.DelData(name);
        setData(g, components(g, { 0.02, 0.02, 0.02 }, { a, 0.6 * a, 0.8 * a }), 4);
        ASSERT_EQ(run(), 1);
        EXPECT_EQ(ampCombined, 1);
        stiffness[k] = image(kStiff, 0, N);
        amplitude[k] = image("amp_01", 0, N);
    }
    ASSERT_EQ(stiffness[1].size(), size_t(N));
    ASSERT_EQ(amplitude[1].size(), size_t(N));
    int64_t inside = 0;
    for (int64_t i = 0; i < N; ++i) {
        const float s = stiffness[0][size_t(i)], want = amplitude[0][size_t(i)];
        ASSERT_NEAR(stiffness[1][size_t(i)], s, 1e-4 * std::fabs(s)) << i;
        ASSERT_NEAR(amplitude[1][size_t(i)] / scales[1], want, 1e-5 * std::fabs(want)) << i;
        inside += want > 0.0f;
    }
    EXPECT_GT(inside, N / 2);
}

} // namespace
} // namespace qv::test
