// Profile and through-plane sampling, and the plot and append operations.

#include "views/model/profile.h"

#include "core/cursors.h"
#include "core/data_space.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "views/model/stack_scroll.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"
#include "views/tool_hooks.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qv::views {

// On failure the four outputs are left unset, so callers must test the result before reading them.
bool ProfileEnds(float& x0, float& y0, float& x1, float& y1)
{
    const COstData* a = RoiArrayOf(10);
    if (!a || a->GetRes(0) != 2)
        return false;
    std::vector<double> xs, ys;
    ReadRoiPoints(*a, 2, xs, ys);
    if (xs.size() != 2)
        return false;
    x0 = float(xs[0]), y0 = float(ys[0]), x1 = float(xs[1]), y1 = float(ys[1]);
    return true;
}

// Samples lie about one pixel apart with both ends included: (0,0) to (3,4) has length 5 and gives
// 6 samples. Coinciding ends give 1, so 0 unambiguously means that there is no profile.
std::uint64_t ProfileLength()
{
    float x0, y0, x1, y1;
    if (!ProfileEnds(x0, y0, x1, y1))
        return 0;
    const double len = std::sqrt(double(x0 - x1) * (x0 - x1) + double(y0 - y1) * (y0 - y1));
    return static_cast<std::uint64_t>(std::trunc(len + 0.5)) + 1;
}

// Tests only the four corners of the band, which is enough because band and plane are both convex.
// The band reaches (width - 1) / 2 to each side: width 3 along a horizontal line needs one more
// row above and below.
bool ProfileInside(float x0, float y0, float x1, float y1, int width, std::uint64_t nx,
    std::uint64_t ny)
{
    const float theta = std::atan2(y1 - y0, x1 - x0);
    const float h = float(width) * 0.5f - 0.5f;
    const float ox = h * std::sin(theta), oy = h * std::cos(theta);
    const float xmax = float(nx) - 1.0f, ymax = float(ny) - 1.0f;
    const float xs[] = { x0 - ox, x0 + ox, x1 - ox, x1 + ox };
    const float ys[] = { y0 + oy, y0 - oy, y1 + oy, y1 - oy };
    // Written as a negated "inside" test so that NaN coordinates count as outside.
    for (int i = 0; i < 4; ++i)
        if (!(xs[i] >= 0.0f && xs[i] <= xmax && ys[i] >= 0.0f && ys[i] <= ymax))
            return false;
    return true;
}

// Weights the four pixels around the point. At (2.25, 3.5) the pixels (2,3), (3,3), (2,4) and
// (3,4) weigh 0.375, 0.125, 0.375 and 0.125. Skipped neighbours add nothing and the remaining
// weights are not rescaled.
void SampleBilinear(const FloatCursor& plane, std::uint64_t nx, std::uint64_t ny, float sx,
    float sy, double& re, double& im)
{
    // The lower bound of 0 keeps the conversion to an unsigned index below valid.
    const float X = std::floor(std::max(sx, 0.0f)), Y = std::floor(std::max(sy, 0.0f));
    const float fx = sx - X, fy = sy - Y;
    const double w[4] = { (1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy };
    const std::uint64_t ix = static_cast<std::uint64_t>(X), iy = static_cast<std::uint64_t>(Y);
    re = im = 0.0;
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k steps in x and bit 1 in y, matching the order of w.
        const std::uint64_t x = ix + (k & 1), y = iy + (k >> 1);
        // Skipping zero weights also keeps a NaN or infinite neighbour from spoiling a point that
        // lies exactly on a pixel, since 0 times either is NaN.
        if (x >= nx || y >= ny || w[k] == 0.0)
            continue;
        float v[2] = { 0.0f, 0.0f };
        plane.ReadComplexAt(v, x + y * nx);
        re += w[k] * v[0];
        im += w[k] * v[1];
    }
}

// Steps evenly from end to end and, at each step, averages w points across the line. Real and
// imaginary parts are averaged separately. The cursor must already stand at the wanted plane.
void SampleProfile(const FloatCursor& plane, std::uint64_t nx, std::uint64_t ny, float x0,
    float y0, float x1, float y1, int width, std::uint64_t n, float* out)
{
    const float theta = std::atan2(y1 - y0, x1 - x0);
    const float s = std::sin(theta), c = std::cos(theta);
    const int w = std::max(1, width);
    for (std::uint64_t i = 0; i < n; ++i) {
        // A single sample would divide by zero, so it takes t = 0.
        const float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
        const float cx = x0 + (x1 - x0) * t, cy = y0 + (y1 - y0) * t;
        double sr = 0, si = 0;
        for (int j = 0; j < w; ++j) {
            // Offsets are centred on the line: width 3 gives 1, 0, -1 and width 2 gives 0.5, -0.5.
            // They run at right angles to the profile and span the same band that ProfileInside
            // checks.
            const float d = (float(w) * 0.5f - 0.5f) - float(j);
            double re, im;
            SampleBilinear(plane, nx, ny, cx - d * s, cy + d * c, re, im);
            sr += re;
            si += im;
        }
        out[2 * i] = float(sr / w);
        out[2 * i + 1] = float(si / w);
    }
}

// An even width puts the points between pixels: x = 10 with width 2 samples 9.5 and 10.5.
void SampleThruPlane(ViewCursor& cursor, std::uint64_t m, std::uint64_t nx, std::uint64_t ny,
    std::uint64_t x, std::uint64_t y, int width, float* out)
{
    const int w = std::max(1, width);
    const float e = float(w) * 0.5f - 0.5f;
    const float xmax = nx ? float(nx - 1) : 0.0f, ymax = ny ? float(ny - 1) : 0.0f;
    for (std::uint64_t k = 0; k < m; ++k) {
        // The step must be set before sampling, because SampleBilinear indexes only within the
        // cursor's current plane.
        cursor.SeekStep(k);
        double sr = 0, si = 0;
        for (int a = 0; a < w; ++a)
            for (int b = 0; b < w; ++b) {
                // Points beyond an edge are moved onto it and still count, so x = 0 with width 3
                // samples 0, 0 and 1. The divisor can therefore stay w * w.
                const float sx = std::clamp(float(x) - e + float(b), 0.0f, xmax);
                const float sy = std::clamp(float(y) - e + float(a), 0.0f, ymax);
                double re, im;
                SampleBilinear(cursor, nx, ny, sx, sy, re, im);
                sr += re;
                si += im;
            }
        out[2 * k] = float(sr / (double(w) * w));
        out[2 * k + 1] = float(si / (double(w) * w));
    }
}

// Returned by reference because showPlot assigns to it; the static makes one entry serve all
// views.
qv::WindowRef& LastPlotEntry()
{
    static qv::WindowRef entry;
    return entry;
}

// The null test must come first, as the array's sizes are read for the band check. On success
// status is left as it was.
bool CheckProfile(const CMdiView& view, std::string& status)
{
    float x0, y0, x1, y1;
    const COstData* a = view.m_data[0];
    if (!a || !ProfileEnds(x0, y0, x1, y1)
        || !ProfileInside(x0, y0, x1, y1, twoD().profileWidth, a->GetRes(0), a->GetRes(1))) {
        status = "invalid profile";
        qv::host().statusText(status);
        return false;
    }
    return true;
}

namespace {

bool usable(const COstData* a) { return a && a->GetType() >= 0 && a->GetBuffer(); }

// The counter advances on each call, so a plot whose allocation then fails has still used up its
// number.
std::string plotName(const COstData& a, int& counter)
{
    std::string name;
    ExpandNameTemplate(name, "%s_p%02d", a.GetName(), counter);
    ++counter;
    return name;
}

// Without a valid profile nothing is written to out. With atStep false the cursor stays where
// binding it to the view put it; otherwise it moves to the given step of the scroll axis.
void loadProfile(CMdiView& view, const COstData& a, float* out, std::uint64_t n, bool atStep,
    std::uint64_t step)
{
    float x0, y0, x1, y1;
    if (!ProfileEnds(x0, y0, x1, y1))
        return;
    ViewCursor c;
    c.Bind(&a, &view);
    if (atStep)
        c.SeekStep(step);
    SampleProfile(c, a.GetRes(0), a.GetRes(1), x0, y0, x1, y1, twoD().profileWidth, n, out);
}

void history(const std::string& line)
{
    qv::host().historyStartLine();
    qv::host().historyText(line);
}

// r.plot must be set before the call, since it is the array handed to the new window. done becomes
// true even when no window opens, but then the history and the last plot entry stay unchanged, so
// later appends still go to the earlier plot.
void showPlot(CMdiView& view, PlotOutcome& r, const std::string& line)
{
    r.window = toolLink().OpenPlot1d(r.plot, view.GetIqmp(0));
    r.done = true;
    if (!r.window)
        return;
    r.status.clear();
    history(line);
    LastPlotEntry() = r.window;
    qv::host().updateViews();
}

// Makes a complex array of n samples by 1 row by m planes, one plane for each scroll step when
// allPlanes is set. The check runs before a name is taken or an array is made, so an invalid
// profile leaves neither behind.
PlotOutcome profilePlot(CMdiView& view, int& counter, bool allPlanes)
{
    PlotOutcome r;
    COstData* a = view.m_data[0];
    if (!usable(a) || !CheckProfile(view, r.status))
        return r;
    const std::uint64_t n = ProfileLength();
    if (n == 0)
        return r;
    const std::uint64_t m = allPlanes ? std::max<std::uint64_t>(1, view.AxisLength()) : 1;
    const std::string name = plotName(*a, counter);
    COstData* plot = qv::globalDataSpace().NewData(kTypeComplexR4, n, 1, m, 1, 1, 1, name.c_str());
    if (!usable(plot)) {
        r.warning = "allocation failed";
        return r;
    }
    auto* out = static_cast<float*>(plot->GetBuffer());
    // Each plane holds n complex pairs, so plane k starts 2 * n * k floats in: with n = 6, plane 2
    // starts at float 24.
    if (allPlanes)
        for (std::uint64_t k = 0; k < m; ++k)
            loadProfile(view, *a, out + 2 * n * k, n, true, k);
    else
        loadProfile(view, *a, out, n, false, 0);
    r.plot = plot;
    char tail[64];
    std::snprintf(tail, sizeof tail, " = %" PRIu64 " in ", n);
    showPlot(view, r,
        std::string(" ") + a->GetName() + " profile " + PositionText(view, false) + tail
            + a->GetName() + "\r\n");
    return r;
}

// The plot array of the last plot's window while it is open.
COstData* plotOf(const qv::WindowRef& lastPlot)
{
    const WindowItem* entry = lastPlot.get();
    if (!entry || !entry->view)
        return nullptr;
    COstData* p = entry->view->m_data[0];
    return usable(p) ? p : nullptr;
}

bool multiPlane(const COstData& p)
{
    return p.GetRes(2) > 1 || p.GetRes(3) > 1 || p.GetRes(4) > 1 || p.GetRes(5) > 1;
}

// A copy of the plot with one more row, row ny filled by fill(row pointer cursor, nx).
template <class Fill> PlotOutcome appendRow(COstData& plot, Fill fill)
{
    PlotOutcome r;
    const std::uint64_t nx = plot.GetRes(0), ny = plot.GetRes(1);
    COstData grown;
    grown.SetTypeRes(plot.GetType(), nx, ny + 1, 1, 1, 1, 1);
    if (!grown.Allocate()) {
        r.warning = "uh ohh, out of memory";
        return r;
    }
    // x varies fastest, so the old rows keep their offsets and one block copy is enough. With nx =
    // 6 and ny = 2 the new row starts at element 12.
    const std::size_t bytes = std::size_t(nx * ny) * std::size_t(TypeElementSize[plot.GetType()]);
    std::memcpy(grown.GetBuffer(), plot.GetBuffer(), bytes);
    // Starts at zero because fill may write fewer than nx pairs, or none.
    std::vector<float> row(2 * nx, 0.0f);
    fill(row.data(), nx);
    FloatCursor c;
    c.Bind(&grown);
    c.SeekIndex(0);
    // Goes through a cursor instead of copying floats, since AppendProfile and AppendThruZ also
    // accept plots of other element types.
    for (std::uint64_t i = 0; i < nx; ++i)
        c.PutComplexAt(row[2 * i], row[2 * i + 1], ny * nx + i);
    plot.NewUndo("append", &grown);
    plot.SetModified(1);
    qv::host().updateViews();
    r.done = true;
    r.plot = &plot;
    return r;
}

} // namespace

PlotOutcome PlotProfile(CMdiView& view, int& counter) { return profilePlot(view, counter, false); }

PlotOutcome PlotProfileThruZ(CMdiView& view, int& counter) { return profilePlot(view, counter, true); }

// Unlike the profile plots, this one refuses a scroll axis of length 1, and it reports a failed
// allocation in status rather than as a warning. The samples run along the first dimension of the
// new array, one per scroll step.
PlotOutcome PlotThruZ(CMdiView& view, int& counter, std::uint64_t cx, std::uint64_t cy)
{
    PlotOutcome r;
    COstData* a = view.m_data[0];
    if (!usable(a))
        return r;
    const std::uint64_t m = view.AxisLength();
    if (m <= 1) {
        r.status = "scroll dimension is 1";
        return r;
    }
    const std::string name = plotName(*a, counter);
    COstData* plot = qv::globalDataSpace().NewData(kTypeComplexR4, m, 1, 1, 1, 1, 1, name.c_str());
    if (!usable(plot)) {
        r.status = "allocation failed";
        return r;
    }
    ViewCursor c;
    c.Bind(a, &view);
    SampleThruPlane(c, m, a->GetRes(0), a->GetRes(1), cx, cy, twoD().profileWidth,
        static_cast<float*>(plot->GetBuffer()));
    plot->SetSpacing(a->GetSpacingOf(2), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    r.plot = plot;
    char line[160];
    std::snprintf(line, sizeof line, " %s[%" PRIu64 ",%" PRIu64 "] through plane\r\n", a->GetName(), cx, cy);
    showPlot(view, r, line);
    r.status.clear();
    return r;
}

// The plot's row length sets the number of samples, so a profile of another length is stretched or
// squeezed onto nx points. AppendLastProfile demands equal lengths before it calls this.
PlotOutcome AppendProfile(CMdiView& view, COstData& plot)
{
    COstData* a = view.m_data[0];
    if (!usable(a) || !usable(&plot))
        return {};
    return appendRow(plot, [&](float* row, std::uint64_t nx) { loadProfile(view, *a, row, nx, false, 0); });
}

PlotOutcome AppendThruZ(CMdiView& view, COstData& plot, std::uint64_t cx, std::uint64_t cy)
{
    COstData* a = view.m_data[0];
    if (!usable(a) || !usable(&plot))
        return {};
    return appendRow(plot, [&](float* row, std::uint64_t nx) {
        ViewCursor c;
        c.Bind(a, &view);
        // A longer axis is cut at the row length and a shorter one leaves zeros at the end: nx =
        // 20 with 12 steps gives 12 values and 8 zeros.
        const std::uint64_t m = std::min<std::uint64_t>(nx, std::max<std::uint64_t>(1, view.AxisLength()));
        SampleThruPlane(c, m, a->GetRes(0), a->GetRes(1), cx, cy, twoD().profileWidth, row);
    });
}

// Without a profile it returns quietly, with neither status nor warning. The plot must match in
// sample count and be single-precision complex; a different element type gets the same warning as
// a different length.
PlotOutcome AppendLastProfile(CMdiView& view)
{
    PlotOutcome r;
    const std::uint64_t n = ProfileLength();
    if (n == 0)
        return r;
    COstData* p = plotOf(LastPlotEntry());
    if (!p)
        r.warning = "previous profile no longer exists";
    else if (multiPlane(*p))
        r.warning = "multi-plane append not implemented";
    else if (p->GetRes(0) == n && p->GetType() == kTypeComplexR4)
        return AppendProfile(view, *p);
    else
        r.warning = "profile has changed length";
    return r;
}

// The length to match is the view's scroll axis, not the profile. An axis shorter than 2 returns
// without a message, where PlotThruZ would report it.
PlotOutcome AppendLastThruZ(CMdiView& view, std::uint64_t cx, std::uint64_t cy)
{
    PlotOutcome r;
    const std::uint64_t m = view.AxisLength();
    if (m < 2)
        return r;
    COstData* p = plotOf(LastPlotEntry());
    if (!p)
        r.warning = "previous profile no longer exists";
    else if (multiPlane(*p))
        r.warning = "can not append to multi-plane plot";
    else if (p->GetRes(0) == m && p->GetType() == kTypeComplexR4)
        return AppendThruZ(view, *p, cx, cy);
    else
        r.warning = "profile has changed length";
    return r;
}

} // namespace qv::views
