// Whole runs through the library on arrays of a data space: LFE stiffness of analytic plane
// shear waves (truth rho (f lambda)^2 with rho = 1000 kg/m^3, in kPa), weighted sums over
// components and directional-filter angles, appending, and the clean-up of failed runs.

#include "tests/inversion/model/inversion_fixture.h"

#include "mrelib/alloc.h"
#include "mrelib/direction.h"
#include "mrelib/sequence.h"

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
    std::vector<WaveField> c;
    for (int k = 0; k < 3; ++k) {
        WaveField w = planeWave(g, lambda[k], 1, 0.3, 0);
        for (float& x : w.re)
            x = float(x * amp[k]);
        for (float& x : w.im)
            x = float(x * amp[k]);
        c.push_back(w);
    }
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
    ASSERT_EQ(run(), 1);
    const int64_t N = g.size();
    COstData* amp = space.FindData("amp_01");
    ASSERT_NE(amp, nullptr);
    ASSERT_EQ(amp->GetCount(), uint64_t(2 * N)); // amplitude and phase of the one step
    const auto single = image("amp_01", 0, N);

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
            for (int64_t i = 0; i < N; i += 5)
                ASSERT_NEAR(
                    a[size_t(i)], 4.0f * single[size_t(i)], 1e-4f * (1 + single[size_t(i)]));
        } else {
            ASSERT_EQ(amp->GetCount(), uint64_t(2 * N * c.steps));
            const auto a = image("amp_01", 2 * (c.steps - 1), N);
            for (int64_t i = 0; i < N; i += 5)
                ASSERT_NEAR(a[size_t(i)], single[size_t(i)], 1e-5f * (1 + single[size_t(i)]));
        }
        // The stiffness is the weighted average of identical steps.
        EXPECT_EQ(space.FindData(kStiff)->GetCount(), uint64_t(N));
        EXPECT_EQ(space.FindData(RunInversion::kTempR1i1), nullptr);
    }
}

TEST_F(RunInversionTest, VolumesTakeTheirDirectionsFromAnglesOrTheLibrarySet)
{
    PhantomGrid g;
    g.nx = 24;
    g.ny = 20;
    g.nz = 4;
    g.fov[0] = 0.048f;
    g.fov[1] = 0.05f;
    g.fov[2] = 0.02f;
    setData(g, { planeWave(g, 0.02, 1, 0.5, 0.2) }, 4);
    form.lfeOn = false;
    form.wantR1i1 = true;

    // The 2-D angles on a volume: the last angle, 270 degrees, points along -y.
    set.dirf_2d_on = 1;
    set.dirf_2d_nangle = 4;
    set.dirf_space = 1;
    set.dirf_angle = 0;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 4);
    EXPECT_NEAR(rec.direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(rec.direction[1], -1.0f, 1e-6f);
    EXPECT_EQ(rec.direction[2], 0.0f);
    // The windowed r1i1 output keeps one volume per step.
    EXPECT_EQ(space.FindData("r1i101")->GetRes(kAxisT), 4u);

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
    EXPECT_EQ(space.FindData("r1i101")->GetRes(kAxisT), 6u);

    // On 2-D data the direction loop does not run.
    set.dimension = 2;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(stepsRun, 1);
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

} // namespace
} // namespace qv::test
