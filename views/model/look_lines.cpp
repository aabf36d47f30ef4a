// The plot lines of 1-D and x-y looks, and the fitting of their axes, plot ranges and legend
// to the data.

#include "views/model/look.h"

#include "core/number_text.h"
#include "core/ost_data.h"
#include "core/mdi_view.h"
#include "views/model/display_options.h"
#include "views/model/oned_model.h"
#include "views/model/pixel_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The axis's nice steps and its range rounded outward to the major step.
void fitAxis(CLookAxis& a, float low, float high)
{
    // As an example of the rounding below, a tick of 20 with low 3 and high 97 gives floor(0.15) *
    // 20 = 0 and ceil(4.85) * 20 = 100, so the axis runs from 0 to 100 and has a major tick at
    // both ends.
    a.tick = NiceStepRange(low, high);
    a.minortick = NiceStep(a.tick);
    if (a.tick > 0.0f && std::isfinite(a.tick)) {
        a.range[0] = std::floor(low / a.tick) * a.tick;
        a.range[1] = std::ceil(high / a.tick) * a.tick;
    } else {
        // A step that is zero, negative or not finite can't be divided by without giving NaN or
        // infinity, so the unrounded range stands.
        a.range[0] = low;
        a.range[1] = high;
    }
}

// The three fitting steps over every axis: x axes from the x data range, y axes from the y
// data range; the plot ranges grow to hold the axis ranges.
void fitAll(CLook& look, float xmin, float xmax, float ymin, float ymax, float& xlo, float& xhi,
    float& ylo, float& yhi)
{
    // The plot range starts as the data range and the loop below can only widen it, so no data
    // point falls outside the plot.
    xlo = xmin;
    xhi = xmax;
    ylo = ymin;
    yhi = ymax;
    for (auto& slot : look.axes) {
        if (!slot)
            continue;
        CLookAxis& a = *slot;
        const bool x = a.IsX();
        const float dlo = x ? xmin : ymin, dhi = x ? xmax : ymax;
        // An axis value is tickscale * data + tickoff, and the plot range is kept in data units,
        // so the rounded range is turned back before it is compared. With tickscale 2, tickoff 10
        // and data 0 to 50, the axis covers 10 to 110. A tick of 20 rounds that to 0 to 120, which
        // is -5 to 55 in data units, and the plot grows to that.
        fitAxis(a, a.tickscale * dlo + a.tickoff, a.tickscale * dhi + a.tickoff);
        const float lo = (a.range[0] - a.tickoff) / a.tickscale;
        const float hi = (a.range[1] - a.tickoff) / a.tickscale;
        float& plo = x ? xlo : ylo;
        float& phi = x ? xhi : yhi;
        plo = std::min(plo, lo);
        phi = std::max(phi, hi);
    }
    // This needs its own pass: a crossing lies on the edge of the plot, and that edge is final
    // only after the first loop has seen every axis. Axes 1 and 3 cross at the low and high y,
    // axes 2 and 4 at the low and high x.
    for (auto& slot : look.axes) {
        if (!slot)
            continue;
        CLookAxis& a = *slot;
        switch (a.xyz) {
        case 1: a.crossat = ylo; break;
        case 2: a.crossat = xlo; break;
        case 3: a.crossat = yhi; break;
        case 4: a.crossat = xhi; break;
        default: break;
        }
        std::snprintf(a.tickformat, sizeof a.tickformat, "%s", "default");
    }
    look.screen.userX[0] = xlo;
    look.screen.userX[1] = xhi;
    look.screen.userY[0] = ylo;
    look.screen.userY[1] = yhi;
    look.screen.pixWidth = 256;
    look.screen.pixHeight = 120;
    look.screen.zoom = 0;
}

} // namespace

// Sets tick, minortick and range through fitAxis, in axis units, and hands back the rounded upper
// end. The plot range is left to the caller, as UpdateAxis does.
float CLookAxis::AutoRange(float low, float high)
{
    fitAxis(*this, low, high);
    return range[1];
}

bool CLookAxis::LabelTick(const CLook& look, const CLookAxis& axis, float value)
{
    if (!axis.label)
        return false;
    if (!axis.skipinter)
        return true;
    // The label is dropped where a shown axis of the other direction crosses, because that axis
    // would run through it. The comparison is exact, so a value that differs from crossat in its
    // last bit still gets its label.
    for (const auto& other : look.axes)
        if (other && other->show && other->IsX() != axis.IsX() && other->crossat == value)
            return false;
    return true;
}

// Throws away the old lines and makes n new ones with the options of the look's kind, so kind must
// be set before the call. Zero or a negative n leaves no lines and still returns true. If memory
// runs out the list is left empty and the result is false. For kinds other than 1-D and x-y the
// lines keep their constructed values.
bool CLook::NewLines(int n)
{
    lines.clear();
    try {
        lines.assign(std::size_t(n > 0 ? n : 0), CLookLine());
    } catch (const std::bad_alloc&) {
        lines.clear();
        return false;
    }
    if (kind == CMdiView::kKind1d) {
        const CNew1d& o = CNew1d::Instance();
        SetLineIqmp(o.iqmp);
        SetLineOverlayStep(o.linesOverlayed);
        SetLineColors(o);
        SetLineThick(o.thick);
        SetLineSymbol(o.symbol);
        SetLineSymsize(o.symsize);
    } else if (kind == CMdiView::kKindXy) {
        const CNewXy& o = CNewXy::Instance();
        SetLineIqmp(o.iqmp);
        SetLineIqmpY(o.iqmpY);
        SetLineColors(o);
        SetLineThick(o.thick);
        SetLineSymbol(o.symbol);
        SetLineSymsize(o.symsize);
    }
    return true;
}

// Makes n lines of which the first kept ones copy the present lines, starting over from the first
// when there are too few. The new list is built aside and moved in at the end, so a failed
// allocation returns false with the present lines untouched.
bool CLook::GrowLines(int kept, int n)
{
    if (n < 0)
        n = 0;
    kept = std::clamp(kept, 0, n);
    std::vector<CLookLine> fresh;
    try {
        fresh.assign(std::size_t(n), CLookLine());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Without old lines the kept ones keep the defaults.
    if (!lines.empty())
        for (int j = 0; j < kept; ++j)
            fresh[std::size_t(j)] = lines[std::size_t(j) % lines.size()];
    const CNew1d& o = CNew1d::Instance();
    for (int i = kept; i < n; ++i) {
        CLookLine& l = fresh[std::size_t(i)];
        l.color = o.linecolor;
        l.iqmp = o.iqmp;
        l.overlay = o.linesOverlayed ? 0.0f : float(i);
    }
    lines = std::move(fresh);
    return true;
}

bool CLook::SetLineCount(int n)
{
    if (n < 0)
        n = 0;
    std::vector<CLookLine> fresh;
    try {
        fresh.assign(std::size_t(n), CLookLine());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Without old lines the new ones keep the defaults.
    if (n > 0 && !lines.empty()) {
        const std::size_t old = lines.size();
        const std::size_t top = std::max(std::size_t(n), old);
        for (std::size_t i = 0; i < top; ++i)
            fresh[i % std::size_t(n)] = lines[i % old];
    }
    lines = std::move(fresh);
    return true;
}

void CLook::SetLineColor(std::uint32_t color)
{
    for (auto& l : lines)
        l.color = color;
}

void CLook::SetLineIqmp(int iqmp)
{
    for (auto& l : lines)
        l.iqmp = iqmp;
}

void CLook::SetLineIqmpY(int iqmp)
{
    for (auto& l : lines)
        l.iqmpy = iqmp;
}

void CLook::SetLineSymbol(int symbol)
{
    for (auto& l : lines)
        l.symbol = symbol;
}

void CLook::SetLineSymsize(int size)
{
    for (auto& l : lines)
        l.symsize = size;
}

void CLook::SetLineThick(int thick)
{
    for (auto& l : lines)
        l.thick = thick;
}

void CLook::SetLineOverlayStep(int overlayed)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].overlay = overlayed ? 0.0f : float(i);
}

void CLook::SetLineOverlay(float delta)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].overlay = float(i) * delta;
}

// A ramp from linecolor to linecolor2 needs two colours and at least two lines; otherwise all
// lines take linecolor. The test on n also keeps the divisor n - 1 from being zero.
void CLook::SetLineColors(const CNew1d& o)
{
    const std::size_t n = lines.size();
    if (n < 2 || o.ncolor != 2) {
        SetLineColor(o.linecolor);
        return;
    }
    const auto d = static_cast<std::int64_t>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            // Each 8-bit channel is interpolated by itself. For three lines going from 200 to 101,
            // the middle one gets 200 + 1 * -99 / 2 = 200 - 49 = 151, and the last lands exactly
            // on 101.
            const std::int64_t c1 = (o.linecolor >> shift) & 0xff;
            const std::int64_t c2 = (o.linecolor2 >> shift) & 0xff;
            // Integer division truncates toward zero, as the ramp wants.
            const std::int64_t v = c1 + static_cast<std::int64_t>(i) * (c2 - c1) / d;
            c |= std::uint32_t(v & 0xff) << shift;
        }
        lines[i].color = c;
    }
}

void CLook::FindRange(const COstData& array, int component, float& maximum, float& minimum)
{
    // The limits start out reversed so that the first finite value replaces both. If there is
    // none, they stay reversed and WidenRange leaves them so.
    maximum = -FLT_MAX;
    minimum = FLT_MAX;
    const std::uint64_t nx = array.GetRes(0);
    const std::uint64_t rows = nx ? array.GetCount() / nx : 0;
    if (array.GetBuffer() && array.GetType() >= 0 && nx) {
        // Rows are gathered one at a time into a single buffer, so memory use depends on the row
        // length and not on the whole array.
        std::vector<float> row(nx);
        const auto* base = static_cast<const char*>(array.GetBuffer());
        const std::uint64_t rowBytes = array.GetBytesX();
        for (std::uint64_t r = 0; r < rows; ++r) {
            qv::views::GatherComponent(base + r * rowBytes, array.GetType(), component, nx, row.data());
            for (float v : row)
                if (std::isfinite(v)) {
                    maximum = std::max(maximum, v);
                    minimum = std::min(minimum, v);
                }
        }
    }
    qv::views::WidenRange(maximum, minimum);
}

// The x data of a 1-D plot are the point indexes 0 to nx - 1. The y range is that of the component
// shown by the first line, or of the option's component while there are no lines.
void CLook::FitAxes1d(const COstData& array)
{
    const int iqmp = lines.empty() ? CNew1d::Instance().iqmp : lines[0].iqmp;
    float ymax = 0.0f, ymin = 0.0f;
    FindRange(array, iqmp, ymax, ymin);
    const std::uint64_t nx = array.GetRes(0);
    const float xmax = nx ? float(nx - 1) : 0.0f;
    float xlo, xhi, ylo, yhi;
    fitAll(*this, 0.0f, xmax, ymin, ymax, xlo, xhi, ylo, yhi);
    screen.background = CNew1d::Instance().backcolor;
    // Legend places are in data units: with 101 points xmax is 100, so the legend starts at 70 and
    // its line samples are 10 long.
    legend.posX = 0.7f * xmax;
    legend.posY = ylo + 0.9f * (yhi - ylo);
    legend.length = 0.1f * xmax;
    legend.spaceX = legend.spaceY = 2;
    legend.font = DefaultLookFont();
}

void CLook::FitAxesXy(const COstData& x, const COstData& y)
{
    const int iqmp = lines.empty() ? CNewXy::Instance().iqmp : lines[0].iqmp;
    const int iqmpy = lines.empty() ? CNewXy::Instance().iqmpY : lines[0].iqmpy;
    float xmax, xmin, ymax, ymin;
    FindRange(x, iqmp, xmax, xmin);
    FindRange(y, iqmpy, ymax, ymin);
    float xlo, xhi, ylo, yhi;
    fitAll(*this, xmin, xmax, ymin, ymax, xlo, xhi, ylo, yhi);
    screen.background = CNewXy::Instance().backcolor;
    // Unlike the 1-D case, the x data need not begin at 0, so the legend is placed by fractions of
    // the plot's width measured from xlo.
    legend.posX = xlo + 0.7f * (xhi - xlo);
    legend.posY = ylo + 0.9f * (yhi - ylo);
    legend.length = 0.1f * (xhi - xlo);
    legend.spaceX = legend.spaceY = 2;
    legend.font = DefaultLookFont();
}
