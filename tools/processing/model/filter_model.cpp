/*
 * Turns filter settings into kernels and edge profiles, applies them to arrays, and works out the
 * response curve with its axes. For a plot, ResponseKernel or ApodizeProfile gives samples,
 * TransferPoints turns a kernel into magnitudes, an axes function sets the scale, and CurvePixels
 * maps the values to pixels. For data, BuildKernel comes before a convolution, while the nonlinear
 * and apodizing functions work straight from the settings. Results are computed in separate arrays
 * and put in place through NewUndo, and a run reports failure by returning false with a text in
 * status.
 */
#include "tools/processing/model/filter_model.h"

#include "arrayops/filters/box_filters.h"
#include "arrayops/filters/convolution.h"
#include "arrayops/filters/kernels.h"
#include "arrayops/filters/windows.h"
#include "arrayops/frame/broadcast.h"
#include "arrayops/roi/roi_model.h"
#include "core/functors.h"
#include "core/number_text.h"
#include "core/type_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>

namespace qv::proc {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t RoundHalfAway(float value)
{
    return static_cast<std::int64_t>(std::round(static_cast<double>(value)));
}

// Halving and doubling again makes the tap count odd, so the kernel has a middle sample: 6 points
// give 2 * 3 + 1 = 7 taps, 5 points stay 5. The cap at the axis size comes last and can make it
// even, as 7 taps on 4 samples become 4. The result is at least 1.
std::uint64_t FirKernelSize(float points, std::uint64_t n)
{
    const std::int64_t taps = 2 * (RoundHalfAway(points) / 2) + 1;
    const std::uint64_t size = taps < 1 ? 1 : static_cast<std::uint64_t>(taps);
    return std::max<std::uint64_t>(1, std::min(size, n));
}

// Unlike the FIR size, an even count is kept: 4 points give 4 taps.
std::uint64_t ConvKernelSize(float points, std::uint64_t n)
{
    const std::int64_t taps = RoundHalfAway(points);
    const std::uint64_t size = taps < 1 ? 1 : static_cast<std::uint64_t>(taps);
    return std::max<std::uint64_t>(1, std::min(size, n));
}

// The fraction is cut off, not rounded, so 3.9 gives 3. The negated test also sends NaN to 1, and
// the comparison with n is made in double before the cast, so a huge value never reaches an
// integer conversion it does not fit.
std::uint64_t BoxSize(float points, std::uint64_t n)
{
    const double t = std::trunc(static_cast<double>(points));
    if (!(t > 0))
        return 1;
    if (t >= static_cast<double>(n))
        return std::max<std::uint64_t>(1, n);
    return static_cast<std::uint64_t>(t);
}

float ClampCutoff(float cutoff)
{
    // Written as a negation so that NaN, which fails every comparison, becomes 0 as well.
    if (!(cutoff > 0))
        return 0;
    return cutoff > 1 ? 1.0f : cutoff;
}

// FIR steps move between odd tap counts: from 7, h is 3, so up gives 9 and down gives 5; from 1,
// down stays at 1. The other methods move by one point with no limit here, and the size functions
// bring the value into range later.
float StepPoints(std::int32_t method, float points, bool up)
{
    if (method == kFir) {
        std::int64_t h = std::max<std::int64_t>(0, RoundHalfAway(points) / 2);
        h += up ? 1 : -1;
        return static_cast<float>(std::max<std::int64_t>(1, 2 * h + 1));
    }
    return points + (up ? 1.0f : -1.0f);
}

void ResetForMethod(FilterParams& params, std::int32_t method, const std::uint64_t* sizes)
{
    params.method = method;
    for (int a = 0; a < 6; ++a) {
        float& r1 = params.row1[std::size_t(a)];
        if (method == kApodize) {
            // Centre and width both start at the middle of the axis: 256 samples give 127.5.
            // Without sizes both are 0.
            const float c = sizes ? static_cast<float>(sizes[a] - 1) / 2.0f : 0.0f;
            r1 = c;
            params.row2[std::size_t(a)] = c;
            continue;
        }
        // A fractional value, such as the 127.5 left by apodizing, makes no sense as a number of
        // points and is replaced by 1. A whole value, such as 127 from an axis of 255, is kept.
        if (r1 != std::trunc(r1))
            r1 = 1;
        if (method == kFir)
            params.row2[std::size_t(a)] = 0.5f;
    }
}

// The length for the plot is capped at n - 1, where FirKernelSize caps at n: 9 points on 8 samples
// give 7 here. Shorter kernels keep their odd count, so 6 points on 256 samples give 7.
std::uint64_t FirResponseLength(float points, std::uint64_t n)
{
    const std::int64_t d = RoundHalfAway(points) / 2;
    const std::int64_t m = n <= 1 ? 1 : static_cast<std::int64_t>(n) - 1;
    const std::int64_t taps = 2 * d + 1;
    return static_cast<std::uint64_t>(taps >= 0 && taps < m ? taps : m);
}

// A count below n - 1 is used as it is, with 0 raised to 1; a negative or larger one gives n - 1.
// On 8 samples, 3 points give 3 and 20 points give 7.
std::uint64_t ConvResponseLength(float points, std::uint64_t n)
{
    const std::int64_t d = RoundHalfAway(points);
    const std::int64_t last = static_cast<std::int64_t>(n) - 1;
    const std::int64_t taps = d >= 0 && d < last ? std::max<std::int64_t>(d, 1) : last;
    // A one-sample axis still has its one tap.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(1, taps));
}

// Sums the discrete Fourier transform directly, as if the kernel were padded with zeros to n
// samples, for k from 0 to n/2 - 1. The cost is kernel length times n/2. A kernel whose taps add
// up to 1 starts at magnitude 1, or 0 dB.
std::vector<float> TransferPoints(const std::vector<float>& kernel, std::uint64_t n, bool db)
{
    std::vector<float> points;
    const std::uint64_t half = n / 2;
    points.reserve(half);
    // The magnitude does not depend on where the kernel sits in the n samples.
    for (std::uint64_t k = 0; k < half; ++k) {
        double re = 0, im = 0;
        for (std::size_t j = 0; j < kernel.size(); ++j) {
            const double phase = -2.0 * std::numbers::pi * double(k) * double(j) / double(n);
            re += double(kernel[j]) * std::cos(phase);
            im += double(kernel[j]) * std::sin(phase);
        }
        const double mag = static_cast<float>(std::hypot(re, im));
        if (db) {
            // The logarithm of 0 would be minus infinity, so a zero gives -100, which is also the
            // floor for tiny magnitudes.
            const double v = mag > 0 ? 20.0 * std::log10(mag) : -100.0;
            points.push_back(static_cast<float>(std::max(v, -100.0)));
        } else {
            points.push_back(static_cast<float>(mag));
        }
    }
    return points;
}

// Maps linearly, with lo at bottom and hi at top: for 0..1 between bottom 100 and top 0, the value
// 0.25 lands on 75. Values outside lo..hi are not clipped and fall outside the box. No intervals,
// or a range that is empty or NaN, gives no points.
std::vector<PlotPixel> CurvePixels(const std::vector<float>& values, std::uint64_t intervals,
    int left, int right, int top, int bottom, float lo, float hi)
{
    std::vector<PlotPixel> out;
    if (intervals == 0 || !(hi > lo))
        return out;
    out.reserve(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double x = left + double(k) * double(right - left) / double(intervals);
        const double y = bottom + (double(values[k]) - lo) * double(top - bottom) / double(hi - lo);
        out.push_back({ int(std::lround(x)), int(std::lround(y)) });
    }
    return out;
}

ResponseAxes ApodizeAxes(std::uint64_t n, int ax, int ay, int width, int height,
    TextWidth textWidth, const void* font, int lineHeight)
{
    ResponseAxes a;
    float lo = 0, hi = 0, s = 1;
    NiceRange(0.0f, float(n > 0 ? n - 1 : 0), &lo, &hi, &s);
    // The step is cut to a whole number below and then divides; a step under 1 would become 0.
    if (!(s >= 1))
        s = 1;
    const std::uint64_t whole = std::uint64_t(s);
    // Rounded up so that the last tick lies at or past the last sample: 256 samples with a step of
    // 50 give 6 intervals and ticks from 0 to 300.
    const std::uint64_t intervals = std::max<std::uint64_t>(1, (n + whole - 1) / whole);
    const int x0 = ax + textWidth(".50", font);
    a.tickLength = std::max(1, textWidth(".50", font) / 4);
    const int w = std::max(1, width - textWidth(".500", font));
    const int h = std::max(1, height - lineHeight);
    // The height covers -0.1 to 1.2, a span of 1.3, which leaves room below 0 and above 1. With h
    // = 130 the value 0 lies 120 pixels below ay and the value 1 lies 20 below it.
    const auto y = [&](double v) { return ay + int(std::lround(h - (v + 0.1) * h / 1.3)); };
    a.left = x0;
    a.right = x0 + w;
    a.bottom = y(0);
    a.top = y(1);
    a.lo = 0;
    a.hi = 1;
    a.step = 0.5f;
    a.yTicks = { { y(0), "0" }, { y(0.5), ".5" }, { y(1), "1" } };
    for (std::uint64_t i = 0; i <= intervals; ++i)
        a.xTicks.push_back({ x0 + int(std::lround(double(i) * w / double(intervals))),
            std::to_string(i * whole), i == intervals });
    // Counted in samples, not ticks, since CurvePixels advances one sample at a time. In the
    // example above that is 300, so the curve ends before the right edge.
    a.intervals = intervals * whole;
    // These bounds use the same scale as the ticks but the full height; changing one pair without
    // the other would shift the curve against its labels.
    a.curveTop = y(1.2);
    a.curveBottom = y(-0.1);
    a.curveLo = -0.1f;
    a.curveHi = 1.2f;
    return a;
}

ResponseAxes TransferAxes(std::uint64_t n, bool db, const std::vector<float>& values, int ax,
    int ay, int width, int height, TextWidth textWidth, const void* font, int lineHeight,
    int boldKmaxWidth)
{
    ResponseAxes a;
    float top = db ? 0.0f : 1.0f;
    // The linear scale reaches at least 1 and grows with the highest finite value; infinities and
    // NaN are passed over so they cannot spoil the range. The dB scale is always asked for as -100
    // to 0.
    if (!db)
        for (float v : values)
            if (std::isfinite(v))
                top = std::max(top, v);
    NiceRange(db ? -100.0f : 0.0f, top, &a.lo, &a.hi, &a.step);
    std::string loText, hiText;
    const float magnitude = std::max(std::fabs(a.lo), std::fabs(a.hi));
    FormatAxisValue(loText, a.lo, magnitude, a.step, "default");
    FormatAxisValue(hiText, a.hi, magnitude, a.step, "default");
    a.left = ax
        + std::max({ textWidth("0", font) / 2, textWidth(loText, font), textWidth(hiText, font) });
    // Half the width of the last label is kept free, as that label is centred on the right end of
    // the axis.
    a.right = ax + width - boldKmaxWidth / 2;
    a.bottom = ay + height - lineHeight - 4;
    a.top = ay;
    const char* const labels[] = { "0", ".2", ".4", ".6", ".8" };
    for (int i = 0; i < 5; ++i)
        a.xTicks.push_back({ a.left + int(std::lround(i * 0.2 * (a.right - a.left))), labels[i] });
    a.xTicks.push_back({ a.right, "k-max" });
    // TransferPoints gives n/2 values starting at k = 0, so the last one lies one interval before
    // "k-max": for n = 256 it is at 127/128 of the width.
    a.intervals = std::max<std::uint64_t>(1, n / 2);
    a.curveTop = a.top;
    a.curveBottom = a.bottom;
    a.curveLo = a.lo;
    a.curveHi = a.hi;
    return a;
}

namespace {

// Steps over whole elements and takes the first float of each: with two components it reads floats
// 0, 2, 4 and so on. The buffer must therefore hold floats.
std::vector<float> RealParts(const COstData& a)
{
    const float* p = static_cast<const float*>(a.GetBuffer());
    const int c = a.GetComponents();
    std::vector<float> out(a.GetCount());
    for (std::uint64_t i = 0; i < a.GetCount(); ++i)
        out[i] = p[i * std::uint64_t(c)];
    return out;
}

// Any type outside 0 to 4 falls through to the Fermi edge, the only one that uses trans.
void FillEdge(COstData& p, const FilterParams& params, float center, float width, float trans)
{
    const std::int32_t side = params.option;
    switch (params.type) {
    case 0:
        EdgeBartlett(p, side, center, width);
        break;
    case 1:
        EdgeBlackman(p, side, center, width);
        break;
    case 2:
        EdgeHanning(p, side, center, width);
        break;
    case 3:
        EdgeHamming(p, side, center, width);
        break;
    case 4:
        EdgeGaussian(p, side, center, width);
        break;
    default:
        EdgeFermi(p, side, center, width, trans);
        break;
    }
}

} // namespace

// The kernel is laid along x whichever axis is asked for, with that axis's own points and cutoff,
// because only its one-dimensional shape is plotted. Whether the axis is applied is not looked at.
// Apodizing and the nonlinear filters have no kernel and give an empty result.
std::vector<float> ResponseKernel(const FilterParams& params, int axis, std::uint64_t n)
{
    if (axis < 0 || axis > 5 || n == 0)
        return {};
    const std::size_t a = std::size_t(axis);
    COstData k;
    if (params.method == kFir) {
        k.SetTypeRes(qv::kTypeR4, FirResponseLength(params.row1[a], n), 1, 1, 1, 1, 1);
        k.AllocateOrThrow();
        const float g = ClampCutoff(params.row2[a]);
        if (params.option == 0)
            SincHighPass(k, g, 1, 1, 1, 1, 1);
        else
            SincLowPass(k, g, 1, 1, 1, 1, 1);
        qv::ApplyWindow(k, qv::WindowKindFromFilterTool(params.type));
    } else if (params.method == kConvolution) {
        k.SetTypeRes(qv::kTypeComplexR4, ConvResponseLength(params.row1[a], n), 1, 1, 1, 1, 1);
        k.AllocateOrThrow();
        if (params.type == 1)
            KernelGaussian(k, params.row2[a], 1, 1, 1, 1, 1);
        else
            KernelMean(k);
    } else {
        return {};
    }
    return RealParts(k);
}

std::vector<float> ApodizeProfile(const FilterParams& params, int axis, std::uint64_t n)
{
    if (axis < 0 || axis > 5 || n == 0)
        return {};
    const std::size_t a = std::size_t(axis);
    const float last = static_cast<float>(n - 1);
    float c = params.row1[a];
    // Keeps the centre on the axis: for 256 samples, 300 becomes 255 and -5 becomes 0.
    c = c >= last ? last : (c < 0 ? 0 : c);
    COstData p;
    p.SetTypeRes(qv::kTypeR4, n, 1, 1, 1, 1, 1);
    p.AllocateOrThrow();
    FillEdge(p, params, c, params.row2[a], params.row3[a]);
    return RealParts(p);
}

// An axis that is not applied gets one sample, so the kernel does not reach along it: 5 points on
// x and y of a 256 x 256 x 10 array give 5 x 5 x 1. A failed allocation is thrown as a text, which
// the caller has to catch.
void BuildKernel(COstData& kernel, FilterParams& params, const COstData& array)
{
    std::uint64_t s[6];
    for (int a = 0; a < 6; ++a) {
        const std::size_t i = std::size_t(a);
        const std::uint64_t n = array.GetRes(a);
        if (!params.apply[i])
            s[a] = 1;
        else if (params.method == kFir)
            s[a] = FirKernelSize(params.row1[i], n);
        else
            s[a] = ConvKernelSize(params.row1[i], n);
    }
    const bool fir = params.method == kFir;
    kernel.SetTypeRes(fir ? qv::kTypeR4 : qv::kTypeComplexR4, s[0], s[1], s[2], s[3], s[4], s[5]);
    if (!kernel.Allocate())
        throw "ran out of memory";
    if (fir) {
        auto& g = params.row2;
        // Clamps in the caller's record, for all six axes, applied or not.
        for (float& v : g)
            v = ClampCutoff(v);
        if (params.option == 0)
            SincHighPass(kernel, g[0], g[1], g[2], g[3], g[4], g[5]);
        else
            SincLowPass(kernel, g[0], g[1], g[2], g[3], g[4], g[5]);
        qv::ApplyWindow(kernel, qv::WindowKindFromFilterTool(params.type));
    } else if (params.type == 1) {
        auto& w = params.row2;
        KernelGaussian(kernel, w[0], w[1], w[2], w[3], w[4], w[5]);
    } else {
        KernelMean(kernel);
    }
}

namespace {

// Runs step into a fresh array; on success the array takes it with the undo step "filter".
template <class Step>
bool Commit(COstData& array, std::string& status, const char* fallback, Step step)
{
    // The step puts its result here, so when it throws halfway the array still holds its old data
    // and no undo step is made.
    COstData out;
    try {
        step(out);
    } catch (const char* text) {
        status = text && *text ? text : fallback;
        return false;
    } catch (const std::exception& e) {
        status = *e.what() ? e.what() : fallback;
        return false;
    } catch (...) {
        status = fallback;
        return false;
    }
    // A step can also end without throwing and without a result; that counts as a failure too.
    if (!out.GetBuffer()) {
        status = fallback;
        return false;
    }
    array.NewUndo("filter", &out);
    return true;
}

} // namespace

bool ConvolveArray(COstData& array, const COstData& kernel, int fixResolution, std::string& status)
{
    return Commit(array, status, "filter failed", [&](COstData& out) {
        if (fixResolution)
            CCorr(out, array, kernel);
        else
            Corr(out, array, kernel);
    });
}

namespace {

void RunNonlinear(COstData& out, const COstData& array, const FilterParams& params)
{
    std::int32_t b[6];
    // Axes that are not applied get a box of 1. The limit 0x7fffffff keeps a very long axis within
    // the 32-bit size the filters take.
    for (int a = 0; a < 6; ++a)
        b[a] = params.apply[std::size_t(a)] ? static_cast<std::int32_t>(std::min<std::uint64_t>(
                   BoxSize(params.row1[std::size_t(a)], array.GetRes(a)), 0x7fffffff))
                                            : 1;
    const std::int32_t key = params.option;
    {
        const bool circ = params.fixResolution != 0;
        switch (params.type) {
        case 0:
            (circ ? MaxFilterCircular : MaxFilter)(
                out, array, b[0], b[1], b[2], b[3], b[4], b[5], key);
            break;
        case 1:
            (circ ? MedianFilterCircular : MedianFilter)(
                out, array, b[0], b[1], b[2], b[3], b[4], b[5], key);
            break;
        default:
            (circ ? MinFilterCircular : MinFilter)(
                out, array, b[0], b[1], b[2], b[3], b[4], b[5], key);
            break;
        }
    }
}

// The x-y plane with the given index, sharing the array's buffer.
void PlaneOf(COstData& plane, const COstData& array, std::uint64_t index)
{
    // The index runs through the planes of all higher axes in storage order. No data is copied, so
    // the plane is valid only as long as the array keeps its buffer.
    if (index >= array.GetPlaneCount())
        throw "no such plane";
    char* base = static_cast<char*>(array.GetBuffer()) + index * array.GetBytesXy();
    plane.SetTypeResBuffer(array.GetType(), array.GetRes(0), array.GetRes(1), 1, 1, 1, 1, base);
}

// out := the array in the filtered plane's type with that plane replaced by it.
void PastePlane(COstData& out, const COstData& array, const COstData& filtered, std::uint64_t index)
{
    // Filtering can change the element type, and an array has only one, so the whole output takes
    // the type of the filtered plane.
    out.SetTypeRes(filtered.GetType(), array.GetRes(0), array.GetRes(1), array.GetRes(2),
        array.GetRes(3), array.GetRes(4), array.GetRes(5));
    out.AllocateOrThrow();
    CopyOverlap(out, array);
    // Must follow CopyOverlap, which would otherwise write the old plane back over the new one.
    // The filtered plane has to have the same x-y size, because one full plane of bytes is read
    // from it.
    std::memcpy(static_cast<char*>(out.GetBuffer()) + index * out.GetBytesXy(),
        filtered.GetBuffer(), out.GetBytesXy());
}

// G := the product of the edge profiles of the applied axes (r4).
void BuildCoefficients(COstData& g, const COstData& array, const FilterParams& params)
{
    // A single element of 1 is the neutral start of the product; with no axis applied it stays
    // that way and the data is multiplied by 1.
    g.SetTypeRes(qv::kTypeR4, 1, 1, 1, 1, 1, 1);
    g.AllocateOrThrow();
    *static_cast<float*>(g.GetBuffer()) = 1.0f;
    for (int a = 0; a < 6; ++a) {
        const std::size_t i = std::size_t(a);
        if (!params.apply[i])
            continue;
        std::uint64_t s[6] = { 1, 1, 1, 1, 1, 1 };
        // The profile is long on its own axis only and 1 elsewhere, so multiplying the profiles
        // together gives a coefficient for each combination of positions.
        s[a] = array.GetRes(a);
        COstData p;
        p.SetTypeRes(qv::kTypeR4, s[0], s[1], s[2], s[3], s[4], s[5]);
        p.AllocateOrThrow();
        FillEdge(p, params, params.row1[i], params.row2[i], params.row3[i]);
        BinaryOpFunctor f;
        MultiplyInto(f, g, p);
    }
}

} // namespace

bool NonlinearArray(COstData& array, const FilterParams& params, std::string& status)
{
    return Commit(
        array, status, "filter failed", [&](COstData& out) { RunNonlinear(out, array, params); });
}

bool NonlinearPlane(
    COstData& array, const FilterParams& params, std::uint64_t plane, std::string& status)
{
    return Commit(array, status, "filter failed", [&](COstData& out) {
        COstData r, s;
        PlaneOf(r, array, plane);
        // Works on a copy, so the caller keeps its settings; the plane has only one sample along
        // the axes switched off here.
        FilterParams flat = params;
        for (int a = 2; a < 6; ++a)
            flat.apply[std::size_t(a)] = 0;
        RunNonlinear(s, r, flat);
        PastePlane(out, array, s, plane);
    });
}

bool ConvolvePlane(
    COstData& array, const COstData& kernel, std::uint64_t plane, std::string& status)
{
    return Commit(array, status, "filter failed", [&](COstData& out) {
        COstData r, s;
        PlaneOf(r, array, plane);
        // ConvolveArray can choose between CCorr and Corr; here the result has to fit back into
        // its plane, so there is no choice.
        CCorr(s, r, kernel);
        PastePlane(out, array, s, plane);
    });
}

bool ApodizeArray(COstData& array, const FilterParams& params, COstData& coef, std::string& status)
{
    try {
        COstData g;
        BuildCoefficients(g, array, params);
        COstData work;
        // The product is formed in a copy, so a failure during the multiplication leaves the array
        // as it was.
        ElementCopier::CopyArray(work, array);
        BinaryOpFunctor f;
        MultiplyInto(f, work, g);
        array.NewUndo("multiply", &work);
        ElementCopier::CopyArray(coef, g);
        return true;
    } catch (const char* text) {
        status = text && *text ? text : "ran out of memory";
    } catch (...) {
        status = "ran out of memory";
    }
    return false;
}

bool ApodizePlane(COstData& array, const FilterParams& params, std::uint64_t plane, COstData& coef,
    std::string& status)
{
    // Declared outside the step because it is needed after Commit returns, to fill coef.
    COstData g;
    const bool done = Commit(array, status, "ran out of memory", [&](COstData& out) {
        BuildCoefficients(g, array, params);
        BroadcastOperand b;
        // The coefficients may have one sample along some axes; spread to the array's shape they
        // have a plane for each plane index of the array.
        Broadcast(b, g, array);
        COstData bg;
        PlaneOf(bg, b.Array(), plane);
        COstData r;
        PlaneOf(r, array, plane);
        // This array holds no data and serves only to find the floating-point type that goes with
        // the array's type. The plane is then multiplied in that type, so fractional coefficients
        // are not lost on integer data.
        COstData t;
        t.SetType(array.GetType());
        t.ToFloat();
        COstData sf;
        sf.SetTypeRes(t.GetType(), r.GetRes(0), r.GetRes(1), 1, 1, 1, 1);
        sf.AllocateOrThrow();
        CopyOverlap(sf, r);
        BinaryOpFunctor f;
        MultiplyInto(f, sf, bg);
        PastePlane(out, array, sf, plane);
    });
    // After a failure coef keeps its earlier contents.
    if (done)
        ElementCopier::CopyArray(coef, g);
    return done;
}

} // namespace qv::proc
