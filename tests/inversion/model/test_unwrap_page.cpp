// The unwrap page's driver over the array operations' unwrappers: wrapped ramps and a tall
// Gaussian hill come back as the truth up to whole cycles, as the peer's unwrapper returns
// them; the whole-cycle shift of the result, the status line per plane, the magnitude of one
// offset serving every offset, the graph cut over volumes, and the output names and windows.

#include "arrayops/unwrap/min_discontinuity.h"
#include "inversion/model/mu_form_model.h"
#include "inversion/model/page_wrap.h"
#include "tests/inversion/model/inversion_fixture.h"
#include "tests/support/peer.h"

#include <cstdint>
#include <cstring>
#include <sstream>

namespace qv::test {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double wrap(double v)
{
    return v - kTwoPi * std::floor((v + std::numbers::pi) / kTwoPi);
}

class UnwrapPageTest : public ::testing::Test {
protected:
    UnwrapPageTest()
    {
        form.outputs.baseName = "run";
        form.outputs.count = 1;
        form.set.phase_name_x = "wave";
        form.set.phase_range[0] = -std::numbers::pi_v<float>;
        form.set.phase_range[1] = std::numbers::pi_v<float>;
        form.set.pdif_iqmp[0] = 0;
        form.magName = "mag";
        form.rec.mag_name = form.magName.c_str();
    }
    ~UnwrapPageTest() override { host_set_status_window(nullptr); }

    // The phase of nz slices x nt offsets (planes t x nz + z), and a magnitude of mt offsets.
    void setData(int nx, int ny, int nz, int nt, int mt, const std::vector<float>& phase,
        const std::vector<float>& magnitude)
    {
        COstData* p = space.NewData(kTypeR4, uint64_t(nx), uint64_t(ny), uint64_t(nz),
            uint64_t(nt), 1, 1, "wave");
        std::copy(phase.begin(), phase.end(), static_cast<float*>(p->GetBuffer()));
        COstData* m = space.NewData(kTypeR4, uint64_t(nx), uint64_t(ny), uint64_t(nz),
            uint64_t(mt), 1, 1, "mag");
        std::copy(magnitude.begin(), magnitude.end(), static_cast<float*>(m->GetBuffer()));
        form.rec.nx = nx;
        form.rec.ny = ny;
        form.rec.nz = nz;
        form.rec.n_offsets = nt;
        form.rec.n_mag = mt;
    }
    std::vector<float> result(const char* name)
    {
        COstData* a = space.FindData(name);
        if (!a || a->GetType() != kTypeR4)
            return {};
        const float* v = static_cast<const float*>(a->GetBuffer());
        return { v, v + a->GetCount() };
    }
    // The largest distance of out - truth from its nearest whole number of cycles, and that
    // number of cycles at the first value.
    static double offWholeCycles(
        const std::vector<float>& out, const std::vector<double>& truth, double& cycles)
    {
        cycles = std::round((out[0] - truth[0]) / kTwoPi);
        double worst = 0;
        for (size_t i = 0; i < truth.size(); ++i)
            worst = std::max(worst, std::abs(out[i] - truth[i] - cycles * kTwoPi));
        return worst;
    }

    CDataSpace space;
    ScopedGlobalDataSpace useSpace { space };
    WindowHost host;
    ScopedHost useHost { host };
    MuFormModel form { &space };
};

struct Field {
    const char* what;
    int nx, ny;
    std::function<double(int x, int y)> truth;
};

TEST_F(UnwrapPageTest, MethodsReturnTheTruthUpToWholeCyclesAsThePeerDoes)
{
    const Field fields[] = {
        { "oblique ramp", 48, 40, [](int x, int y) { return 0.9 * x - 0.55 * y + 0.3; } },
        { "40 rad Gaussian hill", 56, 44,
            [](int x, int y) {
                const double dx = (x - 30.0) / 11.0, dy = (y - 20.0) / 9.0;
                return 40.0 * std::exp(-0.5 * (dx * dx + dy * dy)) - 5.0;
            } },
    };
    // The peer unwraps every field in one call.
    TempDir dir;
    std::vector<std::vector<double>> truths;
    std::vector<std::vector<float>> wrappedFields;
    std::ostringstream code;
    code << "import numpy as np, sys\n"
            "from skimage.restoration import unwrap_phase\n"
            "shapes = [";
    std::vector<std::string> args;
    for (size_t k = 0; k < std::size(fields); ++k) {
        const Field& f = fields[k];
        const size_t n = size_t(f.nx) * size_t(f.ny);
        std::vector<double> truth(n);
        std::vector<float> wrapped(n);
        for (int y = 0; y < f.ny; ++y)
            for (int x = 0; x < f.nx; ++x) {
                const size_t i = size_t(y) * size_t(f.nx) + size_t(x);
                truth[i] = f.truth(x, y);
                wrapped[i] = float(wrap(truth[i]));
            }
        const std::string in = (dir / ("in" + std::to_string(k))).string();
        writeFileBytes(in, wrapped.data(), n * sizeof(float));
        args.push_back(in);
        args.push_back((dir / ("out" + std::to_string(k))).string());
        code << "(" << f.ny << ", " << f.nx << "),";
        truths.push_back(std::move(truth));
        wrappedFields.push_back(std::move(wrapped));
    }
    code << "]\n"
            "for k, s in enumerate(shapes):\n"
            "    a = np.fromfile(sys.argv[1 + 2 * k], dtype=np.float32).reshape(s)\n"
            "    unwrap_phase(a.astype(np.float64)).astype(np.float32).tofile(sys.argv[2 + 2 * k])\n";
    const PeerResult peer = runPython(code.str(), args);
    ASSERT_EQ(peer.exitCode, 0) << peer.err;

    for (size_t k = 0; k < std::size(fields); ++k) {
        const Field& f = fields[k];
        SCOPED_TRACE(f.what);
        const size_t n = size_t(f.nx) * size_t(f.ny);
        const std::vector<double>& truth = truths[k];
        const std::vector<float>& wrapped = wrappedFields[k];
        const std::vector<char> bytes = readFileBytes(dir / ("out" + std::to_string(k)));
        ASSERT_EQ(bytes.size(), n * sizeof(float));
        std::vector<float> skimage(n);
        std::memcpy(skimage.data(), bytes.data(), bytes.size());
        double cycles = 0;
        ASSERT_LT(offWholeCycles(skimage, truth, cycles), 1e-3);

        for (int method = 1; method <= 3; ++method) {
            SCOPED_TRACE(MuWrapPage::MethodText(method));
            space.DelData("wave");
            space.DelData("mag");
            space.DelData("quilvar.unwrap");
            // A magnitude that falls off from the middle: the quality differs from pixel to
            // pixel and is 0 only at the four corners.
            std::vector<float> mag(n);
            for (size_t i = 0; i < n; ++i) {
                const double dx = double(i % size_t(f.nx)) - (f.nx - 1) / 2.0;
                const double dy = double(i / size_t(f.nx)) - (f.ny - 1) / 2.0;
                mag[i] = float(3000.0 - dx * dx - dy * dy);
            }
            setData(f.nx, f.ny, 1, 1, 1, wrapped, mag);
            // The data page points the phase name at its array again before each run.
            form.set.phase_name_x = "wave";
            MuWrapPage page(form);
            page.Load();
            page.method = method;
            ASSERT_EQ(page.Validate(), 0) << page.Message();
            auto out = result("quilvar.unwrap");
            ASSERT_EQ(out.size(), n);
            EXPECT_LT(offWholeCycles(out, truth, cycles), 2e-3);
            // The peer's result up to whole cycles.
            EXPECT_LT(offWholeCycles(out, std::vector<double>(skimage.begin(), skimage.end()), cycles),
                2e-3);
            EXPECT_EQ(form.set.phase_name_x, "quilvar.unwrap");
        }
    }
}

TEST_F(UnwrapPageTest, ResultShiftsByWholeCyclesTowardsTheMiddleOfTheRange)
{
    form.set.phase_range[0] = 0.0f;
    form.set.phase_range[1] = 4095.0f;
    MuWrapPage page(form);
    struct Case {
        float value; // cycles
        float expected; // units
    };
    // Mean 2.7 cycles above 0.5: three cycles down; -1.2 below: two up; inside: none.
    const Case cases[] = { { 3.2f, 0.2f * 4095 }, { -1.7f, 0.3f * 4095 }, { 0.9f, 0.9f * 4095 } };
    for (const Case& c : cases) {
        std::vector<float> v(12, c.value);
        page.RescaleOutput(nullptr, v.data(), v.size());
        EXPECT_NEAR(v[5], c.expected, 0.05) << c.value;
    }
    // With the mask applied only the pixels inside count for the shift (the wild ones outside
    // would pull the mean 50 cycles up) and those outside take the middle of the range.
    {
        std::vector<float> v = { 2.25f, 60.0f, 2.75f, 60.0f, 2.5f, 60.0f };
        const std::uint8_t mask[] = { 1, 0, 1, 0, 1, 0 };
        page.applyMask = 1;
        page.RescaleOutput(mask, v.data(), v.size());
        page.applyMask = 0;
        const float expected[] = { 0.25f * 4095, 2047.5f, 0.75f * 4095, 2047.5f, 0.5f * 4095,
            2047.5f };
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], expected[i], 0.05) << "masked, pixel " << i;
    }
    // Equal bounds: nothing to divide by, the run refuses.
    form.set.phase_range[1] = 0.0f;
    setData(4, 3, 1, 1, 1, std::vector<float>(12, 1.0f), std::vector<float>(12, 1.0f));
    page.method = 1;
    page.BuildOutputNames();
    EXPECT_FALSE(page.RunUnwrap());
    EXPECT_EQ(host.history.back(), "alloc failed\r\n");
}

TEST_F(UnwrapPageTest, StatusPerPlaneAndOneMagnitudeOffsetServesAll)
{
    // Two offsets of three slices; each plane a ramp of its own slope.
    const int nx = 20, ny = 12, nz = 3, nt = 2;
    const size_t slice = size_t(nx) * ny;
    std::vector<float> phase(slice * nz * nt);
    std::vector<double> truth(phase.size());
    for (size_t s = 0; s < size_t(nz * nt); ++s)
        for (size_t i = 0; i < slice; ++i) {
            truth[s * slice + i] = (0.5 + 0.3 * double(s)) * double(i % nx) + 0.2 * double(i / nx);
            phase[s * slice + i] = float(wrap(truth[s * slice + i]));
        }
    setData(nx, ny, nz, nt, 1, phase, std::vector<float>(slice * nz, 10.0f));
    StatusWindowRecorder status;
    host_set_status_window(&status);
    MuWrapPage page(form);
    page.Load();
    page.method = 1;
    ASSERT_EQ(page.Validate(), 0) << page.Message();
    std::vector<std::string> plane;
    for (const std::string& s : status.shown)
        if (s.rfind("unwrap ", 0) == 0)
            plane.push_back(s);
    ASSERT_EQ(plane.size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(plane[size_t(k)], "unwrap " + std::to_string(k) + " out of 6");
    EXPECT_EQ(status.shown.back(), "");
    const auto out = result("quilvar.unwrap");
    ASSERT_EQ(out.size(), phase.size());
    for (size_t s = 0; s < size_t(nz * nt); ++s) {
        double cycles = 0;
        std::vector<float> o(out.begin() + long(s * slice), out.begin() + long((s + 1) * slice));
        std::vector<double> t(truth.begin() + long(s * slice), truth.begin() + long((s + 1) * slice));
        EXPECT_LT(offWholeCycles(o, t, cycles), 2e-3) << "plane " << s;
    }
    EXPECT_EQ(host.history.back(), "Unwrap wave to quilvar.unwrap by quality guided:\r\n");
}

TEST_F(UnwrapPageTest, GraphCutOverVolumesAndPlaneModeForTheOthers)
{
    const int nx = 64, ny = 64, nz = 8, nt = 1;
    const size_t n = size_t(nx) * ny * nz;
    std::vector<float> phase(n);
    std::vector<double> truth(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = double(i % nx), y = double((i / nx) % ny), z = double(i / (size_t(nx) * ny));
        truth[i] = 0.35 * x + 0.2 * y + 0.9 * z;
        phase[i] = float(wrap(truth[i]));
    }
    setData(nx, ny, nz, nt, 1, phase, std::vector<float>(n, 10.0f));
    StatusWindowRecorder status;
    host_set_status_window(&status);
    MuWrapPage page(form);
    page.Load();
    page.method = 3;
    page.threeD = 1;
    ASSERT_EQ(page.Validate(), 0) << page.Message();
    // One volume: the status counts it as one.
    EXPECT_NE(std::find(status.shown.begin(), status.shown.end(), "unwrap 0 out of 1"),
        status.shown.end());
    auto out = result("quilvar.unwrap");
    ASSERT_EQ(out.size(), n);
    double cycles = 0;
    // One volume: the slices agree with each other too.
    EXPECT_LT(offWholeCycles(out, truth, cycles), 2e-3);

    // Quality guided with "3d" goes plane by plane and equals plane mode.
    page.method = 1;
    page.threeD = 1;
    page.changed = 1;
    ASSERT_EQ(page.Validate(), 0);
    const auto threeD = result("quilvar.unwrap");
    page.threeD = 0;
    page.changed = 1;
    ASSERT_EQ(page.Validate(), 0);
    const auto planes = result("quilvar.unwrap");
    ASSERT_EQ(threeD.size(), n);
    EXPECT_EQ(threeD, planes);
    // Every slice unwrapped: not the value left by an unwritten block.
    std::vector<float> lastSlice(planes.end() - nx * ny, planes.end());
    std::vector<double> lastTruth(truth.end() - nx * ny, truth.end());
    EXPECT_LT(offWholeCycles(lastSlice, lastTruth, cycles), 2e-3);
}

// A 41 x 31 oblique ramp with one sample of 1e6 rad: every method, plane by plane and over a
// volume, gives the ramp at every other pixel (one whole number of turns off at most); the
// far sample comes back as one that cannot be unwrapped. Minimum discontinuity stopped by its
// bound on the passes says so on the status line and in the history.
TEST_F(UnwrapPageTest, OneFarSampleLeavesTheRestAndThePassBoundIsReported)
{
    const int nx = 41, ny = 31;
    const size_t n = size_t(nx) * ny, bad = 12 * size_t(nx) + 17;
    std::vector<double> truth(n);
    std::vector<float> phase(n);
    for (size_t i = 0; i < n; ++i) {
        truth[i] = 0.9 * double(i % size_t(nx)) - 0.55 * double(i / size_t(nx)) + 0.3;
        phase[i] = float(wrap(truth[i]));
    }
    phase[bad] = 1e6f;
    struct Case {
        int method;
        int threeD;
    };
    for (const Case& c : { Case { 1, 0 }, Case { 2, 0 }, Case { 3, 0 }, Case { 3, 1 } }) {
        SCOPED_TRACE(std::string(MuWrapPage::MethodText(c.method)) + (c.threeD ? " 3d" : ""));
        space.DelData("wave");
        space.DelData("mag");
        setData(nx, ny, 1, 1, 1, phase, std::vector<float>(n, 10.0f));
        form.set.phase_name_x = "wave";
        MuWrapPage page(form);
        page.Load();
        page.method = c.method;
        page.threeD = c.threeD;
        page.changed = 1;
        ASSERT_EQ(page.Validate(), 0) << page.Message();
        const auto out = result("quilvar.unwrap");
        ASSERT_EQ(out.size(), n);
        const double turns = std::round((out[0] - truth[0]) / kTwoPi);
        for (size_t i = 0; i < n; ++i) {
            if (i == bad)
                EXPECT_TRUE(std::isnan(out[i]) || std::abs(out[i] - 1e6f) <= 1.0f) << out[i];
            else
                ASSERT_NEAR(out[i] - truth[i], turns * kTwoPi, 1e-4) << i % size_t(nx) << ", " << i / size_t(nx);
        }
    }

    struct Bound {
        explicit Bound(std::uint64_t passes) { UnwrapMinDiscontinuity::defaultMaxPasses = passes; }
        ~Bound() { UnwrapMinDiscontinuity::defaultMaxPasses = UnwrapMinDiscontinuity::kDefaultMaxPasses; }
    };
    const std::string line
        = "minimum discontinuity stopped after 1 pass: the phase may still hold wraps";
    StatusWindowRecorder status;
    host_set_status_window(&status);
    form.set.phase_name_x = "wave";
    MuWrapPage page(form);
    page.Load();
    page.method = 2;
    page.changed = 1;
    {
        const Bound bound(1);
        ASSERT_EQ(page.Validate(), 0) << page.Message();
    }
    ASSERT_FALSE(status.shown.empty());
    EXPECT_EQ(status.shown.back(), line);
    EXPECT_TRUE(host.historyContains(line + "\r\n"));
    // The program's own bound: the plane settles and the status line is cleared.
    form.set.phase_name_x = "wave";
    page.changed = 1;
    ASSERT_EQ(page.Validate(), 0) << page.Message();
    EXPECT_EQ(status.shown.back(), "");
}

TEST_F(UnwrapPageTest, NamesWindowsAndMasks)
{
    const int nx = 16, ny = 10;
    std::vector<float> phase(size_t(nx) * ny, 0.5f);
    setData(nx, ny, 1, 1, 1, phase, std::vector<float>(phase.size(), 3.0f));
    MuWrapPage page(form);
    page.Load();
    // "no unwrapping": nothing is touched.
    page.method = 0;
    ASSERT_EQ(page.Validate(), 0);
    EXPECT_EQ(form.set.phase_name_x, "wave");
    EXPECT_EQ(space.FindData("quilvar.unwrap"), nullptr);
    // ... and the "unwrap" button copies to the fixed name.
    page.OnUnwrap();
    ASSERT_NE(space.FindData("quilvar.unwrap"), nullptr);
    EXPECT_EQ(result("quilvar.unwrap"), phase);

    // Switch off: the fixed name, no window.
    page.method = 2;
    page.changed = 1;
    ASSERT_EQ(page.Validate(), 0);
    EXPECT_TRUE(host.windows.empty());
    // Switch on: the user's name and an "awave" window.
    page.out[0] = 1;
    page.pattern[0] = "%s_uw%02d";
    ASSERT_EQ(page.Validate(), 0);
    EXPECT_EQ(form.set.phase_name_x, "run_uw01");
    ASSERT_EQ(host.windows.size(), 1u);
    EXPECT_EQ(host.windows[0].name, "run_uw01");
    EXPECT_EQ(host.windows[0].palette, "awave");

    // A mask array that is not one volume of bytes is not read: every pixel counts.
    COstData* bad = space.NewData(kTypeN1, 4, 4, 1, 1, 1, 1, "quilvar.mask");
    ASSERT_NE(bad, nullptr);
    form.set.mask_name = "quilvar.mask";
    page.applyMask = 1;
    page.changed = 1;
    ASSERT_EQ(page.Validate(), 0);
    const auto out = result("run_uw01");
    EXPECT_NEAR(out[0], 0.5f, 1e-5);
    EXPECT_NEAR(out.back(), 0.5f, 1e-5);
    // ... and the history says that no mask was applied, as when the mask is missing or the
    // mask page made none.
    EXPECT_TRUE(host.historyContains("no mask applied: quilvar.mask is not one byte per voxel\r\n"));
    const struct {
        const char* name;
        const char* line;
    } missing[] = { { "other.mask", "no mask applied: other.mask not found\r\n" },
        { "", "no mask applied: no mask was made\r\n" } };
    for (const auto& m : missing) {
        form.set.mask_name = m.name;
        page.changed = 1;
        ASSERT_EQ(page.Validate(), 0);
        EXPECT_TRUE(host.historyContains(m.line)) << m.line;
    }
    // Without "apply mask" nothing is said.
    page.applyMask = 0;
    page.changed = 1;
    const size_t said = host.history.size();
    ASSERT_EQ(page.Validate(), 0);
    for (size_t i = said; i < host.history.size(); ++i)
        EXPECT_EQ(host.history[i].find("no mask applied"), std::string::npos);

    // A magnitude of other planes than the phase's is not read past its end.
    space.DelData("mag");
    space.NewData(kTypeR4, 8, 10, 1, 1, 1, 1, "mag");
    page.changed = 1;
    const size_t lines = host.history.size();
    page.RunUnwrap();
    ASSERT_EQ(host.history.size(), lines + 1);
    EXPECT_EQ(host.history.back(), "alloc failed\r\n");

    // Harmonic input has nothing to unwrap.
    form.rec.harmonic_input = 1;
    EXPECT_EQ(page.Validate(), 1);
    EXPECT_EQ(page.Message(), "phase unwrap not implemented for temporal harmonic data");
}

} // namespace
} // namespace qv::test
