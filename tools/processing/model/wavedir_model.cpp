/*
 * Turns a phase image series or a complex harmonic plane into a stack of wave strengths by
 * direction, and turns that stack into glyph outlines for drawing. ComputeWaveDirections checks
 * the input, converts it to float, takes the angles from WaveDirAngles and hands both to
 * AnalyseDirections, which fills one float plane per angle. The drawing side reads that stack
 * back: a scale, as PixelScale or GlobalScale gives it, goes into GlyphPolyline. That function
 * rebuilds the angles from the options, so these must still hold the angle settings the stack was
 * computed with.
 */
#include "tools/processing/model/wavedir_model.h"

#include "arrayops/fourier/fft_lines.h"
#include "arrayops/unwrap/mask_smooth.h"
#include "core/option_reader.h"
#include "core/parallel.h"
#include "core/type_convert.h"
#include "mrelib/alloc.h"
#include "mrelib/bad_samples.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <utility>
#include <functional>

namespace qv::proc {

void ClampWaveDirCounts(WaveDirOptions& o)
{
    o.angles = std::max(o.angles, 1);
    o.order = std::max(o.order, 1);
    o.gridX = std::max(o.gridX, 1);
    o.gridY = std::max(o.gridY, 1);
}

// Tries the keys in turn and stops at the first one the reader accepts. Two branches have empty
// bodies because the call in the condition has already stored the value. A line that matches no
// key changes nothing apart from the clamp at the end.
void ScanfWaveDirOption(OptionReader& r, WaveDirOptions& o)
{
    unsigned c = 0;
    if (r.ScanInt("wavedir_circle=", o.fullCircle) || r.ScanInt("wavedir_nangle=", o.angles)
        || r.ScanFloat("wavedir_angle0=", o.startAngle)
        || r.ScanFloat("wavedir_anglen=", o.endAngle) || r.ScanInt("wavedir_order=", o.order)
        || r.ScanFloat("wavedir_cutlo=", o.cutLow) || r.ScanFloat("wavedir_cuthi=", o.cutHigh)
        || r.ScanFloat("wavedir_fovx=", o.fovX) || r.ScanFloat("wavedir_fovy=", o.fovY)
        || r.ScanFloat("wavedir_theata_mul=", o.ntheta) || r.ScanInt("wavedir_mask=", o.maskOn)
        || r.ScanFloat("wavedir_thresh=", o.threshold)
        || r.ScanInt("wavedir_smooth=", o.smoothMask)) {
    } else if (r.ScanHex("wavedir_axis=", c)) {
        // Colours are read into c first so that the bits above 0x00BBGGRR can be cleared before
        // they reach the options.
        o.axisColour = c & 0xffffff;
    } else if (r.ScanHex("wavedir_line=", c)) {
        o.lineColour = c & 0xffffff;
    } else if (r.ScanHex("wavedir_back=", c)) {
        o.backColour = c & 0xffffff;
    } else if (r.ScanInt("wavedir_gridx=", o.gridX) || r.ScanInt("wavedir_gridy=", o.gridY)) {
    } else if (r.ScanHex("wavedir_fill=", c)) {
        o.fillColour = c & 0xffffff;
    }
    ClampWaveDirCounts(o);
}

std::string WaveDirFovProblem(const WaveDirOptions& o)
{
    // Both tests are needed: infinity passes v > 0 and is stopped by isfinite, while 0 and
    // negative sizes are finite and are stopped by the comparison.
    const auto good = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!good(o.fovX))
        return "set: fov x > 0";
    if (!good(o.fovY))
        return "set: fov y > 0";
    return {};
}

std::vector<float> WaveDirAngles(const WaveDirOptions& o)
{
    const int n = std::max(o.angles, 1);
    std::vector<float> a(std::size_t(n), 0.0f);
    const double first = o.fullCircle ? 0.0 : o.startAngle;
    // The full circle ends one step short of 360, since 360 would repeat angle 0. With n = 36 the
    // last angle is 360 * (1 - 1/36) = 350, so the steps below are 350 / 35 = 10 degrees. An arc
    // from 0 to 90 with n = 4 includes its end and gives 0, 30, 60, 90.
    const double last = o.fullCircle ? 360.0 * (1.0 - 1.0 / n) : o.endAngle;
    // A single angle is handled apart because n - 1 would then be a division by zero.
    for (int k = 0; k < n; ++k)
        a[std::size_t(k)] = n == 1 ? float(first) : float(first + k * (last - first) / (n - 1));
    return a;
}

namespace {

// The library's wave-direction analysis with the angles spread over the thread pool, each
// piece transforming back through line plans that all pieces share, into out (nx * ny
// floats per angle). kind 1: nz phase images (first harmonic); 3: interleaved complex.
//
// The program's temporal harmonic U stands for u(t) = Re(U exp(i omega t)) (the phase
// offset filter's first harmonic): a wave travelling along +k holds U ~ exp(-i k . r),
// whose spectrum lies at -k. The fan's wedge at -theta keeps the wave vectors at theta
// counted with y up (the rows run down), so the conjugate harmonic is analysed: the glyph
// at theta then shows the waves travelling towards theta, for both input kinds alike.
bool AnalyseDirections(const std::vector<float>& data, int kind, int nx, int ny, int nz,
    const WaveDirOptions& o, const std::vector<float>& angles, float* out, qv::LeftOut& leftOut)
{
    const std::uint64_t count = std::uint64_t(nx) * std::uint64_t(ny);
    // The library's backward transform: x rows, then y columns, scaled by 1 / nx x 1 / ny.
    const std::uint64_t sizes[6] = { std::uint64_t(nx), std::uint64_t(ny), 1, 1, 1, 1 };
    const qv::ft::SharedLinePlan rows(true, qv::ft::LinesOfAxis(sizes, 0));
    const qv::ft::SharedLinePlan columns(true, qv::ft::LinesOfAxis(sizes, 1));
    // Each axis factor is rounded to float before the two are multiplied, and an axis of length 1
    // adds no factor. For 256 x 128 the scale is 1/256 * 1/128 = 1/32768.
    double scale = 1.0;
    for (int e : { nx, ny })
        if (e > 1)
            scale *= double(float(1.0 / double(float(e))));
    const float s = float(scale);
    wave_direction_threads threads;
    threads.out = out;
    // work holds count complex values as float pairs, hence the 2 * count in the scaling loop.
    threads.backward = [&](float* work) {
        rows.Run(work);
        columns.Run(work);
        for (std::uint64_t i = 0; i < 2 * count; ++i)
            work[i] *= s;
    };
    // Stretches n items to n * 64 elements with a grain of 64, then maps each element range back
    // to item indices. With n = 36 the loop covers 2304 elements, and a piece 128 .. 256 becomes
    // items 2 .. 4, end excluded. This relies on pieces starting at multiples of 64: begin rounds
    // down and end rounds up, so a cut inside a unit would give the same item to two pieces.
    threads.spread = [](std::int64_t n,
                         const std::function<void(std::int64_t, std::int64_t)>& body) {
        std::atomic<bool> failed { false };
        constexpr std::uint64_t kUnit = 64;
        qv::ParallelFor(
            std::uint64_t(n) * kUnit, kUnit, [&](std::uint64_t begin, std::uint64_t end) {
                try {
                    body(std::int64_t(begin / kUnit), std::int64_t((end + kUnit - 1) / kUnit));
                } catch (...) {
                    // A piece must not throw: the failure is reported after the loop.
                    failed = true;
                }
            });
        return !failed;
    };
    // The library gets the first angle, the last angle and their number instead of the list, so
    // the angles must be evenly spaced, as WaveDirAngles makes them. A null return is passed on as
    // false.
    return wave_direction_analysis(data.data(), kind, nx, ny, nz, 1, o.fovX, o.fovY, angles.front(),
               angles.back(), 0.0f, int(angles.size()), o.ntheta, o.cutLow, o.cutHigh, o.order, 0,
               0, nullptr, 1, &threads, &leftOut)
        != nullptr;
}

} // namespace

// Works on a local array and touches result at the very end, so a failed run leaves the previous
// result in place. Callers must go by the return value and not by an empty status, because a
// successful run also sets a text when samples were left out.
bool ComputeWaveDirections(const COstData& input, int dataType, int phaseChannel,
    const WaveDirOptions& o, COstData& result, std::string& status)
{
    // Written as a negated less-than so that a NaN start or end angle is refused too.
    if (!(o.startAngle < o.endAngle))
        return false;
    if (std::string fov = WaveDirFovProblem(o); !fov.empty()) {
        status = std::move(fov);
        return false;
    }
    // Sizes are held to INT_MAX because the analysis takes them as int; the casts further down
    // rely on this check.
    const std::uint64_t nx = input.GetRes(0), ny = input.GetRes(1), nz = input.GetRes(2);
    const bool later = input.GetRes(3) > 1 || input.GetRes(4) > 1 || input.GetRes(5) > 1;
    if (nx == 0 || ny == 0 || nx > INT_MAX || ny > INT_MAX || nz > INT_MAX || !input.GetBuffer()) {
        status
            = dataType == 1 ? "select 2d data for phase input" : "select 3d data for phase input";
        return false;
    }
    std::vector<float> data;
    int kind = 0;
    if (dataType == 1) {
        if (nz > 1 || later) {
            status = "select 2d data for phase input";
            return false;
        }
        // Two floats per pixel, real and imaginary part interleaved, while the converter below
        // counts nx * ny complex elements.
        data.resize(2 * nx * ny);
        TypeConverter conv;
        conv.Init(kTypeComplexR4, input.GetType());
        conv.Apply(data.data(), input.GetBuffer(), nx * ny);
        kind = 3;
    } else {
        // An nz of 0 passes this test and is caught by the frame count check that follows.
        if (nz == 1 || later) {
            status = "select 3d data for phase input";
            return false;
        }
        // The first harmonic needs nz / 2 - 1 >= 1.
        if (nz < 4) {
            status = "select at least 4 time frames for phase input";
            return false;
        }
        data.resize(nx * ny * nz);
        ComponentExtractor x;
        x.Init(kTypeR4, input.GetType(), phaseChannel);
        x.Apply(data.data(), input.GetBuffer(), nx * ny * nz);
        kind = 1;
    }
    const std::vector<float> angles = WaveDirAngles(o);
    const int n = int(angles.size());
    status = "calculating wave directions";
    COstData r;
    // One plane per angle, in the order of the angles list; AnalyseDirections writes straight into
    // this buffer.
    r.SetTypeRes(kTypeR4, nx, ny, std::uint64_t(n), 1, 1, 1);
    if (!r.Allocate()) {
        status = "memory error";
        return false;
    }
    bool done = false;
    qv::LeftOut leftOut;
    try {
        done = AnalyseDirections(data, kind, int(nx), int(ny), int(nz), o, angles,
            static_cast<float*>(r.GetBuffer()), leftOut);
    } catch (...) {
        done = false;
        status = "memory error";
    }
    // The end of the library's run: its cached plans and work buffers go.
    cvfft_free_buffers();
    if (!done) {
        // The catch block has already set its own text, which must not be replaced by the general
        // one.
        if (status != "memory error")
            status = "wave direction analysis failed";
        return false;
    }
    result.NewUndo("quilvar.wave_dir", &r);
    // The samples the analysis left out (their pixels hold 0 at every angle).
    status = leftOut.total() > 0 ? left_out_text(leftOut, input.GetName()) : std::string();
    return true;
}

bool BuildWaveMask(const COstData* magnitude, std::uint64_t nx, std::uint64_t ny, int channel,
    const WaveDirOptions& o, std::vector<std::uint8_t>& mask, std::string& status)
{
    if (!magnitude || !magnitude->GetBuffer()) {
        status = "select magnitude data for mask";
        return false;
    }
    if (magnitude->GetRes(0) != nx || magnitude->GetRes(1) != ny) {
        status = "resolution for magnitude data incompatible";
        return false;
    }
    // Reads nx * ny values from the start of the buffer, which is the first plane. The size checks
    // above keep this read inside the magnitude's x and y extent.
    std::vector<float> v(nx * ny);
    ComponentExtractor x;
    x.Init(kTypeR4, magnitude->GetType(), channel);
    x.Apply(v.data(), magnitude->GetBuffer(), nx * ny);
    mask.assign(nx * ny, 0);
    for (std::uint64_t i = 0; i < nx * ny; ++i)
        mask[i] = v[i] > o.threshold ? 1 : 0; // NaN compares false
    // Smoothing comes after the threshold and so works on the 0/1 bytes, not on the magnitudes.
    if (o.smoothMask)
        BoxSum9Plane(mask.data(), nx, ny);
    return true;
}

// The maximum is signed: samples -3 and -1 give -1, not 3. A NaN in the first plane stays, as
// comparisons with it are false, and GlyphPolyline then draws nothing; a NaN in a later plane is
// passed over. x and y are not checked here and must lie inside the result, which needs at least
// one plane.
float PixelScale(const COstData& result, std::uint64_t x, std::uint64_t y)
{
    const std::uint64_t plane = result.GetResXy();
    const float* p = static_cast<const float*>(result.GetBuffer()) + y * result.GetRes(0) + x;
    float s = p[0];
    for (std::uint64_t k = 1; k < result.GetRes(2); ++k)
        s = std::max(s, p[k * plane]);
    return s;
}

// scale is written when at least one sample was considered; otherwise it keeps the caller's value.
bool GlobalScale(const COstData& result, const std::uint8_t* mask, float& scale)
{
    const std::uint64_t plane = result.GetResXy();
    const float* p = static_cast<const float*>(result.GetBuffer());
    bool any = false;
    float s = 0;
    for (std::uint64_t i = 0; i < plane; ++i) {
        if (mask && !mask[i])
            continue;
        for (std::uint64_t k = 0; k < result.GetRes(2); ++k) {
            const float v = p[k * plane + i];
            // The first sample is taken whatever its sign. Comparing with the initial 0 alone
            // would report 0 for a stack of negative values.
            if (!any || v > s)
                s = v;
            any = true;
        }
    }
    if (any)
        scale = s;
    return any;
}

// Negative values are mirrored, rounded and mirrored back: -2.5 becomes -floor(3.0) = -3, where
// floor(v + 0.5) would give -2. The result must fit an int.
int RoundAway(double v)
{
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Places sample k at distance 0.45 * v / s of the cell size from the cell centre, in the direction
// of angle k. The number of angles comes from the stack, but the range they span comes from the
// options.
std::vector<GlyphPoint> GlyphPolyline(const COstData& result, std::uint64_t x, std::uint64_t y,
    const WaveDirOptions& o, float s, double left, double top, double w, double h)
{
    std::vector<GlyphPoint> pts;
    const std::uint64_t n = result.GetRes(2);
    if (!(s != 0) || !std::isfinite(s) || n == 0 || x >= result.GetRes(0) || y >= result.GetRes(1))
        return pts;
    // The same angles as WaveDirAngles, in radians. For 36 planes over the full circle the step is
    // 2 pi / 36, which is 10 degrees.
    const double theta0 = o.fullCircle ? 0.0 : o.startAngle * 2 * M_PI / 360;
    // One angle outside the full circle: no step.
    const double step = o.fullCircle ? 2 * M_PI / double(n)
        : n > 1                      ? (o.endAngle * 2 * M_PI / 360 - theta0) / double(n - 1)
                                     : 0.0;
    const std::uint64_t plane = result.GetResXy();
    const float* p = static_cast<const float*>(result.GetBuffer()) + y * result.GetRes(0) + x;
    for (std::uint64_t k = 0; k < n; ++k) {
        const double v = p[k * plane], th = theta0 + double(k) * step;
        // A sample equal to s ends 5 % short of the cell edge: in a 100 x 100 cell at (0, 0),
        // angle 0 gives (95, 50) and angle 90 gives (50, 5). The minus sign in y turns the angle
        // counter-clockwise, since rows run down. A sample larger than s reaches further and can
        // leave the cell.
        pts.push_back({ RoundAway(left + w * (0.5 + 0.45 * v * std::cos(th) / s)),
            RoundAway(top + h * (0.5 - 0.45 * v * std::sin(th) / s)) });
    }
    // An arc is closed through the centre, like a slice of a pie, so the outline has n + 2 points,
    // against n + 1 for the full circle.
    if (!o.fullCircle)
        pts.push_back({ RoundAway(left + 0.5 * w), RoundAway(top + 0.5 * h) });
    pts.push_back(pts.front());
    return pts;
}

std::vector<GlyphPoint> GlyphGrid(std::uint64_t nx, std::uint64_t ny, int gridX, int gridY)
{
    std::vector<GlyphPoint> at;
    // The lower bound of 1 also keeps the loops finite, since a step of 0 would not advance.
    const std::uint64_t gx = std::uint64_t(std::max(gridX, 1)),
                        gy = std::uint64_t(std::max(gridY, 1));
    // Starting at half a step centres the glyphs: nx = 64 with a step of 16 gives x = 8, 24, 40,
    // 56. A step whose half reaches the image size yields no points.
    for (std::uint64_t y = gy / 2; y < ny; y += gy)
        for (std::uint64_t x = gx / 2; x < nx; x += gx)
            at.push_back({ int(x), int(y) });
    return at;
}

} // namespace qv::proc
