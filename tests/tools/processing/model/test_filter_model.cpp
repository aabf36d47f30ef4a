// The filter tool's arithmetic: kernel and box sizes, stepping, the method reset, the response
// points, and the convolution and nonlinear steps against NumPy and scipy.ndimage (wrap).

#include "arrayops/roi/roi_model.h"
#include "core/type_convert.h"
#include "tests/support/peer.h"
#include "tests/tools/processing/model/model_arrays.h"
#include "tools/processing/model/filter_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::proc;
using namespace qv::test;

namespace {

// Checks the filter model against hand-worked numbers and against a Python reference. Tests that
// need a reference fill an array with seeded random floats, hand it and the kernel to Python
// through files, then run the model on the same array and compare within a tolerance. The filter
// steps work in place, so the reference has to be computed before the step and a fresh array is
// needed for each variant. Random writes through a float pointer, so it suits only types stored as
// 32-bit floats.
void Random(COstData& a, std::int32_t type, std::uint64_t nx, std::uint64_t ny, unsigned seed)
{
    a.SetTypeRes(type, nx, ny, 1, 1, 1, 1);
    a.AllocateOrThrow();
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-2.0f, 3.0f);
    float* p = static_cast<float*>(a.GetBuffer());
    // The bound counts floats, not elements: a complex element has two components, so both its
    // real and imaginary parts are filled.
    for (std::uint64_t i = 0; i < a.GetCount() * std::uint64_t(a.GetComponents()); ++i)
        p[i] = d(gen);
}

// Writes the arrays as float32 files a0, a1, .. and runs code with them loaded as complex
// (or real) 2-D NumPy arrays a[0], a[1], ... of shape (ny, nx); code prints the floats.
std::vector<float> Peer(const std::vector<const COstData*>& arrays, const std::string& code)
{
    TempDir dir;
    std::ostringstream load;
    load << "import numpy as np, scipy.ndimage as nd, sys\na=[]\n";
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        const COstData& x = *arrays[i];
        const std::vector<float> v = Floats(x);
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'a');
        const std::string f = (dir / name).string();
        writeFileBytes(f, v.data(), v.size() * sizeof(float));
        // The samples are widened to float64 so that rounding in the reference stays far below the
        // tolerances used by the tests.
        load << "v=np.fromfile('" << f << "',dtype=np.float32).astype(np.float64)\n";
        if (x.IsComplex())
            load << "v=v[0::2]+1j*v[1::2]\n";
        // The x index runs fastest in the buffer and NumPy's default order runs the last axis
        // fastest, so y has to come first in the shape.
        load << "a.append(v.reshape(" << x.GetRes(1) << "," << x.GetRes(0) << "))\n";
    }
    const PeerResult r = runPython(load.str() + code);
    // An ASSERT would not compile here, since it returns without a value. After a failed run the
    // function goes on and returns whatever floats could be read, and the caller's size check
    // reports the shortfall.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<float> out;
    std::istringstream in(r.out);
    float f;
    while (in >> f)
        out.push_back(f);
    return out;
}

// The sizes are compared first because the loop indexes both vectors by the length of got. An
// ASSERT leaves only this helper, so the calling test carries on after a mismatch.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, float tol)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol) << "at " << i;
}

// Circular correlation (kernel not flipped, offsets from -floor(k/2)) of a[0] with a[1];
// with valid, only the positions where the kernel lies inside (offsets from 0).
const char* kCorrelate = R"(
x, k = a[0], a[1]
ky, kx = k.shape
valid = len(sys.argv) > 1 and sys.argv[1] == 'valid'
out = np.zeros(x.shape, dtype=complex)
for j in range(ky):
    for i in range(kx):
        dy, dx = (j, i) if valid else (j - ky // 2, i - kx // 2)
        out += k[j, i] * np.roll(x, (-dy, -dx), axis=(0, 1))
if valid:
    out = out[:x.shape[0] - ky + 1, :x.shape[1] - kx + 1]
cplx = np.iscomplexobj(x) or np.iscomplexobj(k)
vals = np.stack([out.real, out.imag], -1).ravel() if cplx else out.real.ravel()
print(' '.join(repr(float(f)) for f in vals))
)";

} // namespace

TEST(FilterSizes, KernelBoxAndStepTable)
{
    struct Case {
        float points;
        std::uint64_t n;
        std::uint64_t fir, conv, box;
    };
    // FIR sizes are made odd where the axis allows it: 4 points give 5, but 9 points on an axis of
    // 4 give 4. The convolution kernel keeps even sizes. At 2.5 points both kernels take 3 while
    // the box takes 2. Results stay between 1 and n, as -3 and 300 show.
    const Case cases[] = {
        { 4, 64, 5, 4, 4 },
        { 5, 64, 5, 5, 5 },
        { 6, 64, 7, 6, 6 },
        { 1, 64, 1, 1, 1 },
        { 9, 5, 5, 5, 5 },
        { 9, 4, 4, 4, 4 },
        { 0.7f, 64, 1, 1, 1 },
        { 2.5f, 64, 3, 3, 2 },
        { 300, 7, 7, 7, 7 },
        { -3, 8, 1, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(FirKernelSize(c.points, c.n), c.fir);
        EXPECT_EQ(ConvKernelSize(c.points, c.n), c.conv);
        EXPECT_EQ(BoxSize(c.points, c.n), c.box);
    }
    // FIR sizes step from odd to odd: 3 goes up to 5, an even 4 goes down to 3, and 1 is the
    // floor. The nonlinear filter steps by one, so 2 goes up to 3.
    EXPECT_EQ(StepPoints(kFir, 3, true), 5);
    EXPECT_EQ(StepPoints(kFir, 1, false), 1);
    EXPECT_EQ(StepPoints(kFir, 4, false), 3);
    EXPECT_EQ(StepPoints(kNonlinear, 2, true), 3);
    EXPECT_EQ(StepPoints(kConvolution, 0, false), -1); // no lower bound outside the FIR filter
    EXPECT_EQ(ClampCutoff(1.7f), 1.0f);
    EXPECT_EQ(ClampCutoff(-0.2f), 0.0f);
    EXPECT_EQ(ClampCutoff(0.3f), 0.3f);
}

TEST(FilterSizes, MethodReset)
{
    const std::uint64_t sizes[6] = { 256, 128, 1, 1, 1, 1 };
    FilterParams p;
    p.row1 = { 2.5f, 3, 1, 1, 1, 1 };
    p.row2 = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    FilterParams apod = p;
    ResetForMethod(apod, kApodize, sizes);
    // Apodizing starts from the middle of each axis, (n - 1) / 2: 255 / 2 = 127.5 for x, 127 / 2 =
    // 63.5 for y, and 0 for an axis of one sample.
    EXPECT_EQ(apod.row1[0], 127.5f);
    EXPECT_EQ(apod.row2[0], 127.5f);
    EXPECT_EQ(apod.row1[1], 63.5f);
    EXPECT_EQ(apod.row2[1], 63.5f);
    EXPECT_EQ(apod.row1[2], 0.0f);
    FilterParams fir = p;
    ResetForMethod(fir, kFir, sizes);
    // The FIR reset turns 2.5 points into 1 but keeps the 3, and replaces the fourth cut-off 0.4
    // with 0.5. The convolution reset further down leaves that 0.4 alone.
    EXPECT_EQ(fir.row1[0], 1.0f);
    EXPECT_EQ(fir.row1[1], 3.0f);
    EXPECT_EQ(fir.row2[3], 0.5f);
    FilterParams conv = p;
    ResetForMethod(conv, kConvolution, sizes);
    EXPECT_EQ(conv.row1[0], 1.0f);
    EXPECT_EQ(conv.row2[3], 0.4f);
}

TEST(FilterApply, DefaultsGiveOneTapKernelAndUndoStep)
{
    COstData a;
    Random(a, qv::kTypeR4, 6, 5, 1);
    const std::vector<float> before = Floats(a);
    FilterParams p;
    COstData k;
    BuildKernel(k, p, a);
    EXPECT_EQ(k.GetCount(), 1u);
    EXPECT_EQ(k.GetResX(), 1u);
    std::string status;
    ASSERT_TRUE(ConvolveArray(a, k, p.fixResolution, status));
    EXPECT_STREQ(a.GetUndoText(), "undo filter");
    a.Undo();
    // Compared exactly, without a tolerance: undo has to give back the former values, not
    // something recomputed from the filtered ones.
    EXPECT_EQ(Floats(a), before);
}

TEST(FilterApply, FirMatchesCircularAndValidCorrelation)
{
    COstData src;
    Random(src, qv::kTypeR4, 11, 7, 2);
    FilterParams p;
    p.row1 = { 5, 3, 1, 1, 1, 1 };
    // The y cut-off 1.7 is out of range on purpose, so that BuildKernel has to limit it to 1.0.
    p.row2 = { 0.3f, 1.7f, 0.5f, 0.5f, 0.5f, 0.5f };
    p.type = 1; // blackman
    // With 1 the array keeps its size and the kernel wraps round the edges; with 0 only positions
    // where the whole kernel fits remain. p outlives the loop, so the second pass starts with the
    // cut-off already limited.
    for (int fix : { 1, 0 }) {
        SCOPED_TRACE(fix);
        // Each pass needs its own copy, because ConvolveArray changes the values and, with fix 0,
        // the sizes too.
        COstData own;
        own.CopyTypeRes(src);
        own.AllocateOrThrow();
        const std::vector<float> values = Floats(src);
        std::copy(values.begin(), values.end(), static_cast<float*>(own.GetBuffer()));
        p.fixResolution = fix;
        COstData k;
        BuildKernel(k, p, own);
        EXPECT_EQ(p.row2[1], 1.0f); // the cut-off written back
        EXPECT_EQ(k.GetResX(), 5u);
        EXPECT_EQ(k.GetRes(1), 3u);
        // The script picks its mode from sys.argv[1], so the argument is appended before the
        // script text. Only 'valid' is tested for; 'wrap' merely stands for anything else. The sys
        // import comes from the loading code that Peer puts in front.
        std::string code = fix ? "sys.argv.append('wrap')\n" : "sys.argv.append('valid')\n";
        code += kCorrelate;
        const std::vector<float> want = Peer({ &own, &k }, code);
        std::string status;
        ASSERT_TRUE(ConvolveArray(own, k, fix, status)) << status;
        if (!fix) {
            // A kernel of k taps loses k - 1 positions: 5 taps leave 7 of 11 along x, and 3 taps
            // leave 5 of 7 along y.
            EXPECT_EQ(own.GetResX(), 11u - 4u);
            EXPECT_EQ(own.GetRes(1), 7u - 2u);
        }
        ExpectNear(Floats(own), want, 2e-5f);
    }
}

TEST(FilterApply, MeanAndGaussianMatchCircularCorrelation)
{
    for (int type : { 0, 1 }) {
        SCOPED_TRACE(type);
        COstData a;
        Random(a, qv::kTypeR4, 9, 6, 3);
        FilterParams p;
        p.method = kConvolution;
        p.type = type;
        // Four taps have no middle one. The reference places them at offsets -2 to 1, so a model
        // that centred them differently would come out shifted by a sample.
        p.row1 = { 4, 3, 1, 1, 1, 1 }; // an even kernel along x
        p.row2 = { 1.5f, 0.7f, 1, 1, 1, 1 };
        COstData k;
        BuildKernel(k, p, a);
        EXPECT_TRUE(k.IsComplex());
        // No argument is appended here, so the script wraps. The complex kernel makes it print
        // real and imaginary pairs, 9 * 6 * 2 = 108 floats, which matches the array only once that
        // has become complex as well.
        const std::vector<float> want = Peer({ &a, &k }, kCorrelate);
        std::string status;
        ASSERT_TRUE(ConvolveArray(a, k, 1, status)) << status;
        EXPECT_TRUE(a.IsComplex());
        ExpectNear(Floats(a), want, 2e-5f);
    }
}

TEST(FilterApply, NonlinearMatchesNdimageWrap)
{
    // The order has to follow the model's type numbers, since type indexes this table: 0 is the
    // maximum, 1 the median and 2 the minimum.
    const char* names[] = { "maximum_filter", "median_filter", "minimum_filter" };
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        COstData a;
        Random(a, qv::kTypeR4, 10, 7, 4);
        FilterParams p;
        p.method = kNonlinear;
        p.type = type;
        p.option = 0; // sort on i
        p.row1 = { 3, 2, 1, 1, 1, 1 };
        std::string code = "print(' '.join(repr(float(f)) for f in nd.";
        code += names[type];
        // The size is given as (y, x), the reverse of row1. The box holds 2 * 3 = 6 values, and
        // for an even count scipy's median takes the upper of the two middle values, not their
        // mean, so the model has to choose the same one.
        code += "(a[0], size=(2, 3), mode='wrap').ravel()))\n";
        const std::vector<float> want = Peer({ &a }, code);
        std::string status;
        ASSERT_TRUE(NonlinearArray(a, p, status)) << status;
        EXPECT_STREQ(a.GetUndoText(), "undo filter");
        ExpectNear(Floats(a), want, 1e-6f);
    }
}

TEST(FilterApply, FailedStepLeavesArrayAndSaysSo)
{
    COstData a;
    Random(a, qv::kTypeR4, 4, 3, 5);
    const std::vector<float> before = Floats(a);
    COstData k;
    k.SetTypeRes(qv::kTypeR4, 6, 1, 1, 1, 1, 1); // longer than the data
    k.AllocateOrThrow();
    std::string status;
    // With fix 0 a kernel of 6 on 4 samples has no position where it fits. The refusal must come
    // before the array is touched, so neither a changed value nor an undo step may remain.
    EXPECT_FALSE(ConvolveArray(a, k, 0, status));
    EXPECT_EQ(status, "kernel larger than data");
    EXPECT_FALSE(a.HasUndo());
    EXPECT_EQ(Floats(a), before);

    FilterParams p;
    p.method = kNonlinear;
    p.type = 1;
    p.option = 7; // a sort key the workers refuse
    // Cleared so that the text found afterwards can only come from the second failure.
    status.clear();
    EXPECT_FALSE(NonlinearArray(a, p, status));
    EXPECT_FALSE(status.empty());
    EXPECT_FALSE(a.HasUndo());
    EXPECT_EQ(Floats(a), before);
}

TEST(FilterResponse, LengthsAndPoints)
{
    // The length is the number of points limited to n - 1, but at least 1: 9 points on 5 samples
    // give 4, 80 on 64 give 63, and an axis of one sample still gives 1.
    EXPECT_EQ(FirResponseLength(9, 5), 4u);
    EXPECT_EQ(FirResponseLength(9, 1), 1u);
    EXPECT_EQ(FirResponseLength(3, 64), 3u);
    EXPECT_EQ(ConvResponseLength(3, 1), 1u); // one tap, not none
    EXPECT_EQ(ConvResponseLength(0, 64), 1u);
    EXPECT_EQ(ConvResponseLength(80, 64), 63u);

    EXPECT_EQ(TransferPoints({ 1, 1, 1 }, 7, false).size(), 3u);
    // A kernel of zeros has magnitude 0, whose logarithm is minus infinity; the decibel values are
    // held at -100 instead. Eight samples give 8 / 2 = 4 points.
    const std::vector<float> zero = TransferPoints({ 0, 0 }, 8, true);
    ASSERT_EQ(zero.size(), 4u);
    for (float v : zero)
        EXPECT_EQ(v, -100.0f);

    FilterParams p;
    p.method = kConvolution;
    p.type = 1;
    p.row1 = { 1, 5, 1, 1, 1, 1 };
    p.row2 = { 1, 1.3f, 1, 1, 1, 1 };
    const std::vector<float> k = ResponseKernel(p, 1, 12);
    ASSERT_EQ(k.size(), 5u);
    COstData kk;
    kk.SetTypeRes(qv::kTypeR4, 5, 1, 1, 1, 1, 1);
    kk.AllocateOrThrow();
    std::copy(k.begin(), k.end(), static_cast<float*>(kk.GetBuffer()));
    // The five taps are padded with zeros to 12 and the first half of the spectrum is kept. One
    // run prints six magnitudes and then the same six in decibels, hence the 12 values split
    // below.
    const std::vector<float> want = Peer({ &kk },
        "h = np.abs(np.fft.fft(a[0].ravel(), 12))[:6]\n"
        "print(' '.join(repr(float(f)) for f in h))\n"
        "print(' '.join(repr(float(max(-100.0, 20*np.log10(f)))) for f in h))\n");
    ASSERT_EQ(want.size(), 12u);
    ExpectNear(
        TransferPoints(k, 12, false), std::vector<float>(want.begin(), want.begin() + 6), 1e-5f);
    // The tolerance is wider than for the magnitudes because the logarithm enlarges small errors
    // where the response is weak.
    ExpectNear(
        TransferPoints(k, 12, true), std::vector<float>(want.begin() + 6, want.end()), 1e-3f);

    p.method = kNonlinear;
    // A maximum, median or minimum is not a linear operation, so it has no kernel whose response
    // could be drawn.
    EXPECT_TRUE(ResponseKernel(p, 0, 12).empty());
}

TEST(FilterResponse, ApodizeCentreIsLimitedToTheAxis)
{
    FilterParams p;
    p.method = kApodize;
    p.type = 3;
    p.option = 2;
    p.row1 = { 300, 1, 1, 1, 1, 1 };
    p.row2 = { 40, 1, 1, 1, 1, 1 };
    const std::vector<float> far = ApodizeProfile(p, 0, 256);
    p.row1[0] = 255;
    const std::vector<float> last = ApodizeProfile(p, 0, 256);
    ASSERT_EQ(far.size(), 256u);
    EXPECT_EQ(far, last);
    // A centre inside the axis must give another profile; otherwise the equality above would also
    // hold if the centre were ignored.
    p.row1[0] = 100;
    EXPECT_NE(ApodizeProfile(p, 0, 256), last);
}

// Axes of the response plot with a font of 6 pixels per character and 10-pixel lines.
TEST(FilterResponse, AxesTicksAndCurvePlacement)
{
    const TextWidth six = [](const std::string& t, const void*) { return int(t.size()) * 6; };
    const ResponseAxes ap = ApodizeAxes(256, 0, 0, 400, 168, six, nullptr, 10);
    EXPECT_EQ(ap.left, 18);
    EXPECT_EQ(ap.right, 18 + 376);
    std::vector<std::string> labels;
    for (const AxisTick& t : ap.xTicks)
        labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<std::string> { "0", "64", "128", "192", "256" }));
    // 128 lies halfway along 256 intervals, so it falls at half of the 376 pixel width.
    EXPECT_EQ(ap.xTicks[2].pos, 18 + 188);
    EXPECT_FALSE(ap.xTicks[3].rightAligned);
    EXPECT_TRUE(ap.xTicks[4].rightAligned);
    ASSERT_EQ(ap.yTicks.size(), 3u);
    EXPECT_EQ(ap.yTicks[0].pos, 146); // 158 - 0.1 * 158 / 1.3
    // The tick for 1.0 lies at 158 - 1.1 * 158 / 1.3 = 24.3, rounded to 24. The flat profile of
    // ones drawn below has to meet the same pixel.
    EXPECT_EQ(ap.yTicks[2].pos, 24);
    EXPECT_EQ(ap.bottom, 146);
    // The profile's last sample (the limited centre 255) sits one 256th short of the end.
    const std::vector<PlotPixel> px = CurvePixels(std::vector<float>(256, 1.0f), ap.intervals,
        ap.left, ap.right, ap.curveTop, ap.curveBottom, ap.curveLo, ap.curveHi);
    // 255 * 376 / 256 is 374.5, which rounds to 375, one pixel before the right end.
    EXPECT_EQ(px.back().x, 18 + int(std::lround(255.0 * 376 / 256)));
    EXPECT_EQ(px.back().y, 24);

    // Small axes: every tick label ascends and the last one covers the last sample.
    for (std::uint64_t n : { 1u, 2u, 5u, 100u }) {
        const ResponseAxes a = ApodizeAxes(n, 0, 0, 300, 120, six, nullptr, 10);
        // Even an axis of one sample needs two ticks. Strictly rising positions also rule out two
        // ticks on the same pixel.
        ASSERT_GE(a.xTicks.size(), 2u) << n;
        EXPECT_GE(std::stoull(a.xTicks.back().label), n - 1) << n;
        for (std::size_t i = 1; i < a.xTicks.size(); ++i)
            EXPECT_GT(a.xTicks[i].pos, a.xTicks[i - 1].pos) << n;
    }

    const ResponseAxes lin
        = TransferAxes(9, false, { 0.5f, 1.0f, 0.2f, 0.1f }, 8, 8, 380, 150, six, nullptr, 10, 40);
    labels.clear();
    for (const AxisTick& t : lin.xTicks)
        labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<std::string> { "0", ".2", ".4", ".6", ".8", "k-max" }));
    EXPECT_EQ(lin.intervals, 4u); // an odd n: (n - 1) / 2 points
    EXPECT_EQ(lin.right, 8 + 380 - 20);
    EXPECT_EQ(lin.bottom, 8 + 150 - 10 - 4);
    // The linear scale starts at 0 although the smallest point is 0.1; the top equals the largest
    // point.
    EXPECT_EQ(lin.lo, 0.0f);
    EXPECT_EQ(lin.hi, 1.0f);
    const ResponseAxes db
        = TransferAxes(8, true, { -100, -3 }, 8, 8, 380, 150, six, nullptr, 10, 40);
    EXPECT_EQ(db.lo, -100.0f);
    // The decibel scale reaches up to 0 although the highest point here is only -3.
    EXPECT_EQ(db.hi, 0.0f);
    EXPECT_EQ(db.left, 8 + 6 * 4); // the "-100" label's width
    // A magnitude of 0 (-100 dB) lands on the baseline.
    const std::vector<PlotPixel> floor = CurvePixels({ -100.0f }, db.intervals, db.left, db.right,
        db.curveTop, db.curveBottom, db.curveLo, db.curveHi);
    EXPECT_EQ(floor[0].y, db.bottom);
}

TEST(FilterApply, ApodizeMultipliesLinesByProfiles)
{
    COstData src;
    Random(src, qv::kTypeR4, 8, 5, 6);
    const std::vector<float> v = Floats(src);
    FilterParams p;
    p.method = kApodize;
    p.type = 3;
    p.option = 2;
    p.row1 = { 3, 2, 1, 1, 1, 1 };
    p.row2 = { 2, 1.5f, 1, 1, 1, 1 };
    const std::vector<float> px = ApodizeProfile(p, 0, 8);
    const std::vector<float> py = ApodizeProfile(p, 1, 5);
    // With both at 0 only x is applied, so the coefficients are a single line of 8; with 1 they
    // are the 8 by 5 product of the two profiles.
    for (int both : { 0, 1 }) {
        SCOPED_TRACE(both);
        COstData a;
        ElementCopier::CopyArray(a, src);
        p.apply = { 1, both, 0, 0, 0, 0 };
        COstData coef;
        std::string status;
        ASSERT_TRUE(ApodizeArray(a, p, coef, status)) << status;
        EXPECT_STREQ(a.GetUndoText(), "undo multiply");
        EXPECT_EQ(coef.GetRes(0), 8u);
        EXPECT_EQ(coef.GetRes(1), both ? 5u : 1u);
        const std::vector<float> got = Floats(a);
        for (std::size_t y = 0; y < 5; ++y)
            for (std::size_t x = 0; x < 8; ++x)
                ASSERT_NEAR(got[y * 8 + x], v[y * 8 + x] * px[x] * (both ? py[y] : 1.0f), 1e-5f);
    }
}

TEST(FilterApply, ShownPlaneKeepsTheWholeArrayStepsType)
{
    FilterParams p;
    p.method = kConvolution;
    p.type = 0;
    p.row1 = { 3, 2, 1, 1, 1, 1 };
    for (std::int32_t type : { qv::kTypeI2, qv::kTypeR4 }) {
        SCOPED_TRACE(type);
        COstData a;
        a.SetTypeRes(type, 5, 4, 2, 1, 1, 1);
        a.AllocateOrThrow();
        COstData r4;
        r4.SetTypeRes(qv::kTypeR4, 5, 4, 2, 1, 1, 1);
        r4.AllocateOrThrow();
        // The values are whole numbers from -3 to 7, so the 16-bit integer array holds them
        // exactly and the exact comparison at the end works for both types.
        for (std::uint64_t i = 0; i < a.GetCount(); ++i)
            static_cast<float*>(r4.GetBuffer())[i] = float((i * 7) % 11) - 3.0f;
        CopyOverlap(a, r4);
        COstData whole;
        ElementCopier::CopyArray(whole, a);
        COstData k;
        BuildKernel(k, p, a);
        std::string status;
        ASSERT_TRUE(ConvolveArray(whole, k, 1, status)) << status;
        COstData shown;
        ElementCopier::CopyArray(shown, a);
        ASSERT_TRUE(ConvolvePlane(shown, k, 1, status)) << status;
        // The complex kernel turns the result complex. An array has one type for its two planes,
        // so the unfiltered plane must be converted too.
        EXPECT_EQ(shown.GetType(), whole.GetType());
        EXPECT_STREQ(shown.GetUndoText(), "undo filter");
        const std::vector<float> s = Floats(shown), w = Floats(whole), o = Floats(r4);
        const std::size_t plane = 5 * 4 * 2; // complex: two floats an element
        for (std::size_t i = 0; i < plane; ++i) {
            ASSERT_NEAR(s[plane + i], w[plane + i], 1e-5f); // the shown plane filtered
            // In the converted plane even floats are real parts equal to the source value i / 2,
            // and odd floats are imaginary parts of 0.
            ASSERT_EQ(s[i], i % 2 ? 0.0f : o[i / 2]); // the other plane as it was
        }
    }
}
