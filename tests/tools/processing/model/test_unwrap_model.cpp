// The phase-unwrap tool's plain part: wrapped ramps and a hill come back up to whole cycles
// (the hill against skimage.restoration.unwrap_phase), masks with a magnitude threshold and
// a ROI, the shown plane alone, volumes by the 3-D graph cut, steep ramps by the graph cut,
// cancel, a refused range, and the options block.

#include "tools/processing/model/unwrap_model.h"
#include "tests/support/peer.h"

#include "core/option_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::proc;
using namespace qv::test;

namespace {

// Feeds RunUnwrap phases folded from known surfaces and checks that the surfaces come back.
// MakeWrapped samples a function and folds it with Wrap; RunUnwrap returns an empty string on
// success or the text of its refusal. Folding loses the absolute level, so ExpectWholeCycles
// accepts one common offset of whole cycles but no difference between pixels. The other tests
// cover what surrounds the unwrapping: which pixels and planes are touched, what is left after a
// refusal or a cancel, and whether the settings survive being written and read back.
constexpr double kTwoPi = 2 * M_PI;

float Wrap(double v)
{
    // Folds into -pi up to but not including pi. floor rounds down for negative values too: 4
    // becomes 4 - 2 pi = -2.28, and -4 becomes 2.28.
    return float(v - kTwoPi * std::floor((v + M_PI) / kTwoPi));
}

// An r4 array of wrapped values of f(x, y, plane).
template <class F>
void MakeWrapped(COstData& a, std::uint64_t nx, std::uint64_t ny, std::uint64_t planes, F f)
{
    a.SetTypeRes(qv::kTypeR4, nx, ny, planes, 1, 1, 1);
    a.AllocateOrThrow();
    float* p = static_cast<float*>(a.GetBuffer());
    for (std::uint64_t k = 0; k < planes; ++k)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                p[(k * ny + y) * nx + x] = Wrap(f(double(x), double(y), double(k)));
}

const float* FloatData(const COstData& a) { return static_cast<const float*>(a.GetBuffer()); }

// The result minus truth is one and the same whole number of cycles at every pixel.
void ExpectWholeCycles(
    const float* got, const std::vector<double>& truth, double cycle, const char* what)
{
    // The offset is taken from pixel 0 and then demanded of all the others, so a region one cycle
    // off fails. The loop runs over truth, which must therefore cover every plane to be checked.
    // The ASSERT leaves only this helper; the calling test goes on.
    const double k0 = std::round((got[0] - truth[0]) / cycle);
    for (std::size_t i = 0; i < truth.size(); ++i)
        ASSERT_NEAR(got[i] - truth[i], k0 * cycle, 1e-3) << what << " pixel " << i;
}

} // namespace

TEST(Unwrap, WrappedRampReturnsByEveryMethod)
{
    // 64 x 64 as well: there the minimum-discontinuity method once left corner pixels a cycle
    // off.
    auto ramp = [](double x, double y, double) { return 0.45 * x - 0.3 * y + 1.0; };
    const std::uint64_t sizes[][2] = { { 24, 16 }, { 64, 64 } };
    for (const auto& size : sizes) {
        const std::uint64_t nx = size[0], ny = size[1];
        std::vector<double> truth;
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                truth.push_back(ramp(double(x), double(y), 0));
        for (int method : { 0, 1, 2 }) {
            COstData a;
            MakeWrapped(a, nx, ny, 1, ramp);
            UnwrapSettings s;
            s.method = method;
            UnwrapInput in;
            in.phase = &a;
            COstData out;
            SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny) + ", method "
                + std::to_string(method));
            // The false asks for the result in place of the input; true, used further down, asks
            // for a separate output.
            ASSERT_EQ(RunUnwrap(in, s, false, out, nullptr, nullptr), "");
            ExpectWholeCycles(FloatData(out), truth, kTwoPi, "ramp");
            // Pins the offset that ExpectWholeCycles leaves open: the mean, in cycles counted from
            // -pi, must lie between 0 and 1. For 24 x 16 the ramp's mean is 3.925, or 1.12 cycles,
            // so the result has to come back one cycle lower, at 0.12.
            double mean = 0;
            for (std::uint64_t i = 0; i < nx * ny; ++i)
                mean += (FloatData(out)[i] + M_PI) / kTwoPi;
            EXPECT_LE(std::fabs(mean / double(nx * ny) - 0.5), 0.5);
        }
    }
}

TEST(Unwrap, HillMatchesScikitImageUpToWholeCycles)
{
    const std::uint64_t nx = 48, ny = 40;
    // Rises from about -3 to 37, several cycles, but its steepest slope is 40 / 14 * exp(-0.5) =
    // 1.73 per pixel, still below pi.
    auto hill = [](double x, double y, double) {
        const double dx = x - 20, dy = y - 22;
        return 40 * std::exp(-(dx * dx + dy * dy) / (2 * 14.0 * 14.0)) - 3;
    };
    COstData a;
    MakeWrapped(a, nx, ny, 1, hill);
    TempDir dir;
    // The script reshapes to 40 rows of 48, so its numbers must change together with nx and ny.
    writeFileBytes(dir / "w", a.GetBuffer(), nx * ny * sizeof(float));
    const PeerResult r = runPython("import numpy as np\n"
        "from skimage.restoration import unwrap_phase\n"
        "w=np.fromfile('" + (dir / "w").string() + "',dtype=np.float32).astype(float)"
        ".reshape(40,48)\n"
        "print(' '.join(repr(float(t)) for t in unwrap_phase(w).ravel()))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream values(r.out);
    std::vector<double> peer;
    double v = 0;
    while (values >> v)
        peer.push_back(v);
    // The comparison runs over the peer's values, so a short list would leave pixels unchecked and
    // an empty one would be read past its end.
    ASSERT_EQ(peer.size(), nx * ny);
    for (int method : { 0, 1, 2 }) {
        UnwrapSettings s;
        s.method = method;
        UnwrapInput in;
        in.phase = &a;
        COstData out;
        ASSERT_EQ(RunUnwrap(in, s, true, out, nullptr, nullptr), "");
        SCOPED_TRACE(method);
        ExpectWholeCycles(FloatData(out), peer, kTwoPi, "hill");
    }
}

TEST(Unwrap, MaskedPixelsRoiAndShownPlane)
{
    const std::uint64_t nx = 10, ny = 8;
    // "0 ... 4095" units: a ramp in counts wrapped at 4095, magnitude below 30 on the left
    // three columns.
    COstData a;
    a.SetTypeRes(qv::kTypeR4, nx, ny, 3, 1, 1, 1);
    a.AllocateOrThrow();
    float* p = static_cast<float*>(a.GetBuffer());
    for (std::uint64_t i = 0; i < a.GetCount(); ++i) {
        // i / 80 is the plane, so each plane is the same ramp raised by one count. The largest
        // value, 3600 + 1050 + 2 = 4652, folds once to 557.
        const double c = 400.0 * double(i % nx) + 150.0 * double((i / nx) % ny) + double(i / 80);
        p[i] = float(std::fmod(c, 4095.0));
    }
    COstData mag;
    mag.SetTypeRes(qv::kTypeR4, nx, ny, 1, 1, 1, 1);
    mag.AllocateOrThrow();
    float* m = static_cast<float*>(mag.GetBuffer());
    // One magnitude plane for three phase planes: the checks below expect the same three columns
    // to be masked out in every plane.
    for (std::uint64_t i = 0; i < nx * ny; ++i)
        m[i] = i % nx < 3 ? 10.0f : 100.0f + float(i);
    // These settings and the input are carried through the whole test, each part changing only
    // some fields, so the parts depend on their order.
    UnwrapSettings s;
    float lo = 0, hi = 0;
    ASSERT_TRUE(UnwrapRangePreset(2, lo, hi));
    s.phaseMin = lo;
    s.phaseMax = hi;
    s.applyMask = 1;
    s.method = 0;
    UnwrapInput in;
    in.phase = &a;
    in.magnitude = &mag;
    COstData out;
    ASSERT_EQ(RunUnwrap(in, s, false, out, nullptr, nullptr), "");
    for (std::uint64_t k = 0; k < 3; ++k)
        for (std::uint64_t i = 0; i < nx * ny; ++i) {
            const float got = FloatData(out)[k * nx * ny + i];
            // Pixels outside the mask get the middle of the range, (0 + 4095) / 2.
            if (i % nx < 3)
                EXPECT_EQ(got, 2047.5f) << i;
            else
                EXPECT_NEAR(std::fmod(double(got) + 4095.0 * 8, 4095.0), p[k * nx * ny + i], 0.05);
        }
    // "blend" keeps the input outside the mask.
    s.outside = 1;
    ASSERT_EQ(RunUnwrap(in, s, false, out, nullptr, nullptr), "");
    EXPECT_EQ(FloatData(out)[1], p[1]);

    // A magnitude of other x and y sizes is not read: uniform quality, every pixel masked in.
    COstData wrongMag;
    wrongMag.SetTypeRes(qv::kTypeR4, 3, 3, 1, 1, 1, 1);
    wrongMag.AllocateOrThrow();
    // Zeros lie below the threshold, so if this array were read, every pixel would come out as
    // 2047.5.
    std::fill_n(static_cast<float*>(wrongMag.GetBuffer()), 9, 0.0f);
    in.magnitude = &wrongMag;
    // With "blend" still on, a masked pixel 0 would keep its input 0 and the check would pass even
    // if the magnitude had been used.
    s.outside = 0;
    ASSERT_EQ(RunUnwrap(in, s, false, out, nullptr, nullptr), "");
    EXPECT_NE(FloatData(out)[0], 2047.5f);

    // A ROI over columns 4 .. 7 without a magnitude: outside it the input stays.
    std::vector<std::uint8_t> roi(nx * ny, 0);
    for (std::uint64_t i = 0; i < nx * ny; ++i)
        roi[i] = i % nx >= 4 && i % nx <= 7;
    in.magnitude = nullptr;
    in.roi = roi.data();
    ASSERT_EQ(RunUnwrap(in, s, false, out, nullptr, nullptr), "");
    for (std::uint64_t i = 0; i < nx * ny; ++i) {
        if (!roi[i]) {
            // The input stays here although outside is 0; the fill with 2047.5 seen above is not
            // applied outside a ROI.
            EXPECT_EQ(FloatData(out)[i], p[i]) << i;
        }
    }

    // Only the shown plane (z 1) in place: the others are the input as r4.
    in.roi = nullptr;
    in.shown = { 1, 0, 0, 0 };
    s.allPlanes = 0;
    ASSERT_EQ(RunUnwrap(in, s, false, out, nullptr, nullptr), "");
    ASSERT_EQ(out.GetRes(2), 3u);
    int changed = 0;
    for (std::uint64_t i = 0; i < out.GetCount(); ++i) {
        // Dividing by the plane size gives the plane index. Plane 1 contains folded counts, so
        // unwrapping must change at least one of its pixels.
        if (i / (nx * ny) != 1)
            EXPECT_EQ(FloatData(out)[i], p[i]) << i;
        else
            changed += FloatData(out)[i] != p[i];
    }
    EXPECT_GT(changed, 0);
    // Into an output: one plane.
    ASSERT_EQ(RunUnwrap(in, s, true, out, nullptr, nullptr), "");
    // The same settings that kept three planes in place give just the shown plane in a separate
    // output.
    EXPECT_EQ(out.GetRes(2), 1u);
}

TEST(Unwrap, VolumesByTheGraphCutInThreeDimensions)
{
    const std::uint64_t nx = 12, ny = 10, nz = 6;
    auto ramp = [](double x, double y, double z) { return 0.5 * x + 0.35 * y - 0.6 * z; };
    COstData a;
    MakeWrapped(a, nx, ny, nz, ramp);
    // Holds all six planes, so one offset must fit the whole volume; planes unwrapped separately
    // could each end on a different cycle.
    std::vector<double> truth;
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                truth.push_back(ramp(double(x), double(y), double(z)));
    UnwrapSettings s;
    s.method = 2;
    s.do3d = 1;
    UnwrapInput in;
    in.phase = &a;
    COstData out;
    int steps = 0;
    ASSERT_EQ(RunUnwrap(in, s, true, out, [&](const std::string&) { ++steps; }, nullptr), "");
    ASSERT_EQ(out.GetRes(2), nz);
    EXPECT_GE(steps, 1);
    ExpectWholeCycles(FloatData(out), truth, kTwoPi, "volume");
}

TEST(Unwrap, SteepRampsReturnByTheGraphCut)
{
    // Nearly half a cycle per pixel: far more cycles than a fixed count of cuts could take
    // out, in planes and as a volume.
    struct Case {
        const char* name;
        std::uint64_t nx, ny, nz;
        int do3d;
        // Each rate must stay below 0.5 in size, or the step to a neighbour folds to the other
        // side and the ramp cannot be recovered. Here 0.45 over 63 steps makes 28 cycles.
        double rx, ry, rz; // cycles per pixel
    };
    const Case cases[] = {
        { "64 x 64 plane, 0.45 along x", 64, 64, 1, 0, 0.45, 0.0, 0.0 },
        { "40 x 28 x 6 volume, oblique", 40, 28, 6, 1, -0.21, 0.43, 0.3 },
    };
    for (const Case& c : cases) {
        auto ramp = [&c](double x, double y, double z) {
            return kTwoPi * (c.rx * x + c.ry * y + c.rz * z);
        };
        COstData a;
        MakeWrapped(a, c.nx, c.ny, c.nz, ramp);
        std::vector<double> truth;
        for (std::uint64_t z = 0; z < c.nz; ++z)
            for (std::uint64_t y = 0; y < c.ny; ++y)
                for (std::uint64_t x = 0; x < c.nx; ++x)
                    truth.push_back(ramp(double(x), double(y), double(z)));
        UnwrapSettings s;
        s.method = 2;
        s.do3d = c.do3d;
        UnwrapInput in;
        in.phase = &a;
        COstData out;
        ASSERT_EQ(RunUnwrap(in, s, true, out, nullptr, nullptr), "") << c.name;
        ASSERT_EQ(out.GetRes(2), c.nz) << c.name;
        ExpectWholeCycles(FloatData(out), truth, kTwoPi, c.name);
    }
}

TEST(Unwrap, CancelAndRefusedRange)
{
    COstData a;
    MakeWrapped(a, 8, 6, 4, [](double x, double, double z) { return x + z; });
    UnwrapSettings s;
    UnwrapInput in;
    in.phase = &a;
    COstData out;
    int planes = 0;
    // The progress callback runs once per plane and the cancel question is asked after it, so the
    // run stops after two of the four planes. The text is compared as it is returned, spelling
    // included.
    EXPECT_EQ(RunUnwrap(in, s, false, out, [&](const std::string&) { ++planes; },
                  [&] { return planes == 2; }),
        "user interupt");
    EXPECT_EQ(planes, 2);
    // The planes already done are not handed over as a partial result.
    EXPECT_EQ(out.GetBuffer(), nullptr);
    // Equal limits give a cycle of length 0, with nothing to fold by.
    s.phaseMin = s.phaseMax = 1;
    EXPECT_EQ(RunUnwrap(in, s, false, out, nullptr, nullptr), "invalid phase range");
}

// An array without elements (a 0 on any axis, or no buffer) is refused by its name whatever
// the method, plane choice and target; no step runs and the result stays without a buffer.
TEST(Unwrap, AnArrayWithoutElementsIsRefusedByItsName)
{
    // Puts the 0 on each of the six axes in turn, then on all of them.
    const std::uint64_t shapes[][6] = { { 0, 1, 1, 1, 1, 1 }, { 5, 0, 1, 1, 1, 1 },
        { 5, 5, 0, 1, 1, 1 }, { 5, 5, 2, 0, 1, 1 }, { 5, 5, 1, 1, 0, 1 }, { 5, 5, 1, 1, 1, 0 },
        { 0, 0, 0, 0, 0, 0 } };
    for (const auto& r : shapes)
        for (int method : { 0, 1, 2 })
            for (const bool all : { false, true })
                for (const bool intoOutput : { false, true }) {
                    COstData a;
                    a.SetName("phase7");
                    a.SetTypeRes(qv::kTypeR4, r[0], r[1], r[2], r[3], r[4], r[5]);
                    // Allocate and not AllocateOrThrow, because these arrays have nothing to
                    // allocate and the test has to reach RunUnwrap either way.
                    a.Allocate();
                    UnwrapSettings s;
                    s.method = method;
                    s.allPlanes = all;
                    // The volume mode goes with the graph cut, method 2, so it is switched on for
                    // that method alone.
                    s.do3d = method == 2;
                    UnwrapInput in;
                    in.phase = &a;
                    COstData out;
                    int steps = 0;
                    SCOPED_TRACE(std::to_string(r[0]) + " " + std::to_string(r[1]) + " "
                        + std::to_string(r[2]) + " " + std::to_string(r[3]) + " "
                        + std::to_string(r[4]) + " " + std::to_string(r[5]) + ", method "
                        + std::to_string(method) + (all ? ", all planes" : "")
                        + (intoOutput ? ", into an output" : ""));
                    EXPECT_EQ(RunUnwrap(in, s, intoOutput, out,
                                  [&](const std::string&) { ++steps; }, nullptr),
                        "phase7 has no elements: nothing to unwrap");
                    EXPECT_EQ(steps, 0);
                    EXPECT_EQ(out.GetBuffer(), nullptr);
                }
    // An array with sizes but no buffer alike.
    COstData bare;
    bare.SetName("bare");
    // Twelve elements by its sizes, but never allocated: the sizes alone are not enough to pass
    // the check.
    bare.SetTypeRes(qv::kTypeR4, 4, 3, 1, 1, 1, 1);
    UnwrapInput in;
    in.phase = &bare;
    COstData out;
    EXPECT_EQ(RunUnwrap(in, UnwrapSettings {}, false, out, nullptr, nullptr),
        "bare has no elements: nothing to unwrap");
}

TEST(Unwrap, OptionsBlockRoundTrips)
{
    UnwrapSettings s;
    s.threshold = 45;
    s.allPlanes = 0;
    s.do3d = 1;
    s.method = 2;
    s.smooth = 1;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    PrintfUnwrapOptions(f, s);
    // A stream that was just written must be repositioned before it is read.
    std::rewind(f);
    char text[256] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    // Fixes the block byte for byte, including the empty first line and the space after each
    // equals sign. Only these five settings are written; the phase range, the mask switch and the
    // outside choice are not.
    EXPECT_EQ(std::string(text, n),
        "\n// unwrap options\nunwrap_thresh= 45\nunwrap_stack= 0\nunwrap_do_3d= 1\n"
        "unwrap_method= 2\nunwrap_smooth= 1\n");
    // The fread above used up the text, so the reader needs the start again.
    std::rewind(f);
    OptionReader reader(f, 1);
    UnwrapSettings back;
    // Each token is offered to the scanner, which fills in the setting it names. The reader works
    // on f, so the file is closed only after this loop.
    while (reader.NextToken(0))
        ScanfUnwrapOption(reader, back);
    std::fclose(f);
    EXPECT_EQ(back.threshold, 45);
    EXPECT_EQ(back.allPlanes, 0);
    EXPECT_EQ(back.do3d, 1);
    EXPECT_EQ(back.method, 2);
    EXPECT_EQ(back.smooth, 1);
}
