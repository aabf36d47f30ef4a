/*
 * Does the arithmetic behind 1-D plots: rounding to pixels, margins, the mapping between data and
 * pixels, fitting and zooming of axes, dragging of a region, and the texts that report positions.
 * Most functions work on a CLook handed in and keep nothing themselves; the state behind oneD() is
 * the exception. Axis ranges are in axis units, tickscale * data + tickoff, while the plot range
 * in look.screen and each crossat are in data units, so functions convert between the two. For
 * drawing, SizeBorder gives the margins and OverlayMax the highest row offset, and PlotMap::Set
 * needs both before its other methods can be used. The last part lists which arrays can be joined
 * to a given one, turns a chosen id into a side, and joins them.
 */
#include "views/model/oned_model.h"

#include "arrayops/frame/chop_cat.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "views/model/look.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace qv::views {

// The one state object is made on the first call and lives until the program ends, so the
// reference can be kept.
OneDState& oneD()
{
    static OneDState state;
    return state;
}

void OneDState::PrintfOptions(std::FILE* file) const
{
    std::fprintf(file, "\n//1d options\n");
    std::fprintf(file, "lock_axis= %d\n", lockAxis);
}

bool OneDState::ScanfOptions(OptionReader& reader)
{
    return reader.ScanInt("lock_axis=", lockAxis) != 0;
}

namespace {

// Pixels beyond this are off any bitmap; holding them there keeps the arithmetic in range.
constexpr float kPixelBound = 1.0e7f;

// Converting a float that is outside int's range, or NaN, to int is undefined in C++, so both
// conversions below pass through here first. NaN becomes 0.
float bounded(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, -kPixelBound, kPixelBound);
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, so positions left and
// right of zero are treated alike.
float roundAway(float v)
{
    return v > 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f);
}

} // namespace

int PixelRound(float v)
{
    return static_cast<int>(roundAway(bounded(v)));
}

int PixelTrunc(float v)
{
    return static_cast<int>(std::trunc(bounded(v)));
}

float AxisMagnitude(const CLookAxis& a)
{
    return std::max(std::fabs(a.range[0]), std::fabs(a.range[1]));
}

// Finds the room that ticks and end labels need around the plot. Several axes can claim the same
// side, and the largest claim wins. Hidden axes claim nothing, and without a measure function the
// labels count as having no size.
Margins SizeBorder(const CLook& look, float scale, const TextMeasure& measure)
{
    Margins m;
    for (const auto& slot : look.axes) {
        if (!slot || !slot->show)
            continue;
        const CLookAxis& a = *slot;
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        if (a.label && measure) {
            // Both ends are formatted with the magnitude of the larger one, so the two labels are
            // written on the same basis.
            const float mag = AxisMagnitude(a);
            std::string t1, t2;
            FormatAxisValue(t1, a.range[0], mag, a.tick, a.tickformat);
            FormatAxisValue(t2, a.range[1], mag, a.tick, a.tickformat);
            measure(t1, a, w1, h1);
            measure(t2, a, w2, h2);
        }
        const int wmax = std::max(w1, w2), hmax = std::max(h1, h2);
        switch (a.xyz) {
        case 1:
            // Half of each end label can stick out past the end of the axis, so an x axis claims
            // room at the left and right as well as on its own side.
            m.left = std::max(m.left, w1 / 2);
            m.right = std::max(m.right, w2 / 2);
            // A non-zero textat replaces the computed distance. Otherwise a 12 pixel high label
            // with a tick length of 5 needs 12 + 5 + 2 = 19 pixels, and finish makes that (19 + 5)
            // * scale, or 24 at scale 1.
            m.bottom = std::max(m.bottom, a.textat ? a.textat : hmax + a.ticklen[1] + 2);
            break;
        case 3:
            m.left = std::max(m.left, w1 / 2);
            m.right = std::max(m.right, w2 / 2);
            m.top = std::max(m.top, a.textat ? a.textat : hmax + a.ticklen[0] + 2);
            break;
        case 2:
            m.left = std::max(m.left, a.textat ? a.textat : wmax + a.ticklen[1] + 5);
            m.top = std::max(m.top, hmax / 2);
            m.bottom = std::max(m.bottom, hmax / 2);
            break;
        case 4:
            m.right = std::max(m.right, a.textat ? a.textat : wmax + a.ticklen[0] + 5);
            m.top = std::max(m.top, hmax / 2);
            m.bottom = std::max(m.bottom, hmax / 2);
            break;
        default:
            break;
        }
    }
    auto finish = [scale](int v) { return PixelTrunc(float(v + 5) * scale); };
    m.left = finish(m.left);
    m.right = finish(m.right);
    m.top = finish(m.top);
    m.bottom = finish(m.bottom);
    return m;
}

// Must run before the other methods, which use the values stored here. The margins are taken off
// the window first, then the height left is shared among the stacked rows. A height of 230 with
// margins of 10 and 20 leaves 200, and an overlayMax of 3 gives rows of 200 / 4 = 50 pixels.
void PlotMap::Set(const CLook& look, int width, int height, const Margins& m, float overlayMax)
{
    W = width;
    H = height;
    xmin = look.screen.userX[0];
    xmax = look.screen.userX[1];
    xspan = xmax - xmin;
    ymin = look.screen.userY[0];
    ymax = look.screen.userY[1];
    yspan = ymax - ymin;
    L = m.left;
    AW = W - m.right - L;
    T = m.top;
    AH = H - m.bottom - T;
    omax = overlayMax;
    B = float(AH) / (omax + 1.0f);
}

int PlotMap::X(float v) const
{
    // The result counts from the left edge of the plot area and not of the window. With xmin 0, a
    // span of 100 and a width of 200 pixels, the value 25 lands on 50.
    return PixelRound((v - xmin) * float(AW) / xspan);
}

int PlotMap::XAxisValue(float a, const CLookAxis& axis) const
{
    // Axis units are turned back into data units first, so ticks and data share one mapping.
    return X((a - axis.tickoff) / axis.tickscale);
}

int PlotMap::YRow(float v, float overlay) const
{
    // Pixels grow downward, so a larger value gets a smaller result. With rows of 50 pixels and
    // overlay 1, ymin lies at 100 and ymax at 50; overlay 0 is the topmost row.
    return PixelRound((ymin - v) * B / yspan + (overlay + 1.0f) * B);
}

int PlotMap::Y(float v) const
{
    // The same mapping for the largest overlay, whose row is the lowest: ymin falls on the bottom
    // edge of the plot area.
    return PixelRound((ymin - v) * B / yspan + B * (omax + 1.0f));
}

int PlotMap::YAxisValue(float a, const CLookAxis& axis) const
{
    return Y((a - axis.tickoff) / axis.tickscale);
}

int PlotMap::YTop(float v) const
{
    return PixelRound((ymin - v) * B / yspan + B);
}

std::uint64_t PlotMap::IndexAt(int mx, std::uint64_t nx) const
{
    if (nx == 0)
        return 0;
    // Here mx is a window position, so the left margin comes off first. Adding 0.5 before
    // truncating picks the nearest point: with a margin of 20, a width of 200 and a span of 100
    // from 0, pixel 71 gives 25.5 + 0.5 = 26.
    const float f = std::trunc(float(mx - L) * xspan / float(AW) + xmin + 0.5f);
    if (!(f > 0.0f)) // negative or NaN
        return 0;
    // The limit is tested while the value is still a float, because converting one too large for
    // the integer type would be undefined.
    if (f >= float(nx - 1))
        return nx - 1;
    return static_cast<std::uint64_t>(f);
}

float PlotMap::ValueAt(int my) const
{
    // The inverse of YTop, with my as a window position: my = T + B gives ymin and my = T gives
    // ymax. It reads values on the scale of the topmost row.
    return ymin - (float(my - T) - B) * yspan / B;
}

float OverlayMax(const CLook& look, std::uint64_t ny)
{
    // Starting from 0 means negative overlays don't count, so the divisor omax + 1 in PlotMap::Set
    // is at least 1 when this result is passed to it.
    float o = 0.0f;
    const std::size_t n = look.lines.size();
    if (n == 0)
        return o;
    // ny limits the search to lines that have a row of data; 0 means the number of rows isn't
    // given, and all lines count.
    const std::uint64_t used = ny == 0 ? n : std::min<std::uint64_t>(ny, n);
    for (std::uint64_t r = 0; r < used; ++r)
        o = std::max(o, look.lines[r].overlay);
    return o;
}

std::uint32_t GridColor(std::uint32_t axis, std::uint32_t background)
{
    std::uint32_t c = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Each half is at most 127, so the sum is at most 254 and can't carry into the next
        // channel.
        const std::uint32_t v = ((axis >> shift) & 0xff) / 2 + ((background >> shift) & 0xff) / 2;
        c |= v << shift;
    }
    return c;
}

void WidenRange(float& maximum, float& minimum)
{
    // A reversed range is how FindRange reports that no finite value was found, and it passes
    // through unchanged.
    if (!std::isfinite(maximum) || !std::isfinite(minimum) || maximum < minimum)
        return;
    // From 2^24 on a single-precision 1 is lost in the value it is added to: a range of such
    // values narrower than two millionths of their size (a constant, or one a few units in the
    // last place apart) widens instead on each side of its middle by a thousandth of the power
    // of ten below its size, as 1000 widens to 999 .. 1001 (in double, kept inside the float
    // range): it never has zero width and its axis labels differ. The ends stay a hair inside
    // those steps, so the axis, rounding out to its steps in single precision, keeps a value that
    // float holds only nearly (1e30) in the middle.
    // Smaller values widen by 1 as they always have.
    const double size = std::max(std::fabs(double(maximum)), std::fabs(double(minimum)));
    if (size >= 16777216.0 && double(maximum) - double(minimum) < 2e-6 * size) {
        // A constant 20000000 has a size between 10^7 and 10^8, so step is 9990 and the range
        // becomes 19990010 to 20009990.
        const double step = std::pow(10.0, std::floor(std::log10(size))) * 0.999e-3;
        const double middle = 0.5 * (double(maximum) + double(minimum));
        const double limit = double(FLT_MAX);
        maximum = float(std::min(middle + step, limit));
        minimum = float(std::max(middle - step, -limit));
        return;
    }
    if (maximum == minimum) {
        // A constant 5 becomes 4 to 6, which gives the division by the span in PlotMap a non-zero
        // divisor.
        maximum += 1.0f;
        minimum -= 1.0f;
    } else if (maximum != 0.0f && (maximum - minimum) / maximum < 1e-6f) {
        maximum = roundAway(maximum + 1.0f);
        minimum = roundAway(minimum - 1.0f);
    }
}

void UpdateAxis(CLook& look, bool xAxes, float dlo, float dhi)
{
    float lo = dlo, hi = dhi;
    for (auto& slot : look.axes) {
        if (!slot || !slot->show || slot->IsX() != xAxes)
            continue;
        CLookAxis& a = *slot;
        // Each axis is fitted to the data limits passed in and not to the growing lo and hi, so
        // the result doesn't depend on the order of the axes. Hidden axes keep their old steps and
        // range.
        a.AutoRange(a.tickscale * dlo + a.tickoff, a.tickscale * dhi + a.tickoff);
        lo = std::min(lo, (a.range[0] - a.tickoff) / a.tickscale);
        hi = std::max(hi, (a.range[1] - a.tickoff) / a.tickscale);
    }
    float* user = xAxes ? look.screen.userX : look.screen.userY;
    user[0] = lo;
    user[1] = hi;
}

// Reads the plot range from look.screen, so UpdateAxis has to run first. With xToo false, the axes
// whose crossing is an x value stay where they are.
void PlaceLegendAndCrossings(CLook& look, float dataYmin, float dataYmax, bool xToo)
{
    look.legend.posX = 0.7f * look.screen.userX[1];
    look.legend.posY = dataYmin + 0.9f * (dataYmax - dataYmin);
    look.legend.length = 0.1f * look.screen.userX[1];
    for (auto& slot : look.axes) {
        if (!slot)
            continue;
        switch (slot->xyz) {
        case 1: slot->crossat = look.screen.userY[0]; break;
        case 3: slot->crossat = look.screen.userY[1]; break;
        case 2:
            if (xToo)
                slot->crossat = look.screen.userX[0];
            break;
        case 4:
            if (xToo)
                slot->crossat = look.screen.userX[1];
            break;
        default: break;
        }
    }
}

void DrawNewAxis(CLook& look, float nxm1, float dataYmin, float dataYmax)
{
    const float dataX[2] = { 0.0f, nxm1 };
    const float dataY[2] = { dataYmin, dataYmax };
    DrawNewAxis(look, dataX, dataY);
}

// Takes the plot range from the shown axes as they stand, without fitting them anew. An x axis
// ranging over 0 to 100 that crosses at y = -5, with a y axis ranging over 0 to 10 that crosses at
// x = 0, gives x from 0 to 100 and y from -5 to 10.
void DrawNewAxis(CLook& look, const float dataX[2], const float dataY[2])
{
    float x[2] = { 0, 0 }, y[2] = { 0, 0 };
    bool hasX = false, hasY = false;
    auto take = [](float v, float* r, bool& has) {
        // The first value sets both ends; starting from 0 instead would pull 0 into each range.
        r[0] = has ? std::min(r[0], v) : v;
        r[1] = has ? std::max(r[1], v) : v;
        has = true;
    };
    for (const auto& slot : look.axes) {
        if (!slot || !slot->show)
            continue;
        const CLookAxis& a = *slot;
        const float lo = (a.range[0] - a.tickoff) / a.tickscale;
        const float hi = (a.range[1] - a.tickoff) / a.tickscale;
        if (a.IsX()) {
            take(lo, x, hasX);
            take(hi, x, hasX);
            take(a.crossat, y, hasY);
        } else {
            take(lo, y, hasY);
            take(hi, y, hasY);
            take(a.crossat, x, hasX);
        }
    }
    // A lone x axis gives y just its crossing, a range of no width, so the data range is used for
    // y. The same goes for x with a lone y axis.
    const bool xOk = hasX && x[0] < x[1], yOk = hasY && y[0] < y[1];
    look.screen.userX[0] = xOk ? x[0] : dataX[0];
    look.screen.userX[1] = xOk ? x[1] : dataX[1];
    look.screen.userY[0] = yOk ? y[0] : dataY[0];
    look.screen.userY[1] = yOk ? y[1] : dataY[1];
}

bool ApplyZoom(CLook& look, float zx0, float zy0, float zx1, float zy1)
{
    float x0 = std::min(zx0, zx1), x1 = std::max(zx0, zx1);
    float y0 = std::min(zy0, zy1), y1 = std::max(zy0, zy1);
    // From 2^24 on, rows of pixels apart can come out as one single-precision value: such a
    // rectangle of no height widens as a constant's range does (a small one stays refused).
    if (y0 == y1 && std::fabs(y0) >= 16777216.0f)
        WidenRange(y1, y0);
    // All refusals come before the first change, so false means the look is as it was.
    if (x0 == x1 || y0 == y1 || !std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0)
        || !std::isfinite(y1))
        return false;
    for (auto& slot : look.axes) {
        if (!slot)
            continue;
        CLookAxis& a = *slot;
        // These are references, so each axis widens the rectangle itself, and a later axis of the
        // same direction starts from the widened one.
        float& lo = a.IsX() ? x0 : y0;
        float& hi = a.IsX() ? x1 : y1;
        const float p = lo * a.tickscale + a.tickoff, q = hi * a.tickscale + a.tickoff;
        a.tick = NiceStepRange(p, q);
        a.minortick = NiceStep(a.tick);
        if (a.minortick > 0.0f && std::isfinite(a.minortick)) {
            // Rounding goes to the minor step here, where fitAxis uses the major one, so the view
            // stays closer to the chosen rectangle. With a minor step of 2, 3 to 47 becomes 2 to
            // 48.
            a.range[0] = std::floor(p / a.minortick) * a.minortick;
            a.range[1] = std::ceil(q / a.minortick) * a.minortick;
        } else {
            a.range[0] = p;
            a.range[1] = q;
        }
        lo = std::min(lo, (a.range[0] - a.tickoff) / a.tickscale);
        hi = std::max(hi, (a.range[1] - a.tickoff) / a.tickscale);
        a.clip = 1;
    }
    // The crossings wait for a second pass because the edges are final only once every axis has
    // widened them.
    for (auto& slot : look.axes) {
        if (!slot)
            continue;
        switch (slot->xyz) {
        case 1: slot->crossat = y0; break;
        case 3: slot->crossat = y1; break;
        case 2: slot->crossat = x0; break;
        case 4: slot->crossat = x1; break;
        default: break;
        }
    }
    look.screen.userX[0] = x0;
    look.screen.userX[1] = x1;
    look.screen.userY[0] = y0;
    look.screen.userY[1] = y1;
    look.screen.pixWidth = 256;
    look.screen.pixHeight = 120;
    look.screen.zoom = 0;
    return true;
}

void PanZoom(float zoom[4], int dx, int dy)
{
    // The shift is dx percent of the rectangle's width, so panning feels the same at each zoom.
    // For x from 0 to 50, a dx of 10 moves both ends by 5, to 5 and 55. The y shift is subtracted,
    // so a positive dy lowers the values.
    const float sx = float(dx) * std::fabs(zoom[2] - zoom[0]) / 100.0f;
    const float sy = float(dy) * std::fabs(zoom[1] - zoom[3]) / 100.0f;
    zoom[0] += sx;
    zoom[2] += sx;
    zoom[1] -= sy;
    zoom[3] -= sy;
}

void PlotSizeOfClient(int clientWidth, int clientHeight, int strip, int& width, int& height)
{
    // At least one pixel is left in each direction, however small the window gets.
    width = std::max(1, clientWidth - 4);
    height = std::max(1, clientHeight - strip - 4);
}

int GrabEdge(float a, float b, float i)
{
    const float da = std::fabs(a - i), db = std::fabs(b - i), dm = std::fabs((a + b) / 2.0f - i);
    // Returns -1 for the middle, 0 for a and 1 for b, the edge values DragRoi takes. Ties go to
    // the middle. For a = 10 and b = 20, i = 13 is 3 from a and 2 from the middle, so the whole
    // region is taken; i = 12 takes a.
    if (dm <= da && dm <= db)
        return -1;
    if (da <= dm && da <= db)
        return 0;
    return 1;
}

void DragRoi(std::int64_t& a, std::int64_t& b, int edge, std::int64_t dx, std::uint64_t nx)
{
    if (nx == 0)
        return;
    // The cap on the last index leaves headroom in the signed sums below, even for an enormous nx.
    const std::int64_t top = static_cast<std::int64_t>(std::min<std::uint64_t>(nx - 1, INT64_MAX / 4));
    auto clampIndex = [top](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, top); };
    if (edge < 0) {
        // Both edges move by the same amount, as far as the row allows.
        const std::int64_t lo = std::min(a, b), hi = std::max(a, b);
        // Limiting the shift before it is applied keeps the width of the region. With nx = 100 and
        // a region of 90 to 95, a dx of 10 is cut to 99 - 95 = 4, which gives 94 to 99.
        std::int64_t d = std::clamp<std::int64_t>(dx, -lo, top - hi);
        if (lo < 0 || hi > top) // edges already outside: each one is brought back
            d = dx;
        a = clampIndex(a + d);
        b = clampIndex(b + d);
    } else if (edge == 0) {
        // A single edge may be dragged past the other, so a isn't necessarily the smaller one; the
        // branch above therefore uses min and max.
        a = clampIndex(a + dx);
    } else {
        b = clampIndex(b + dx);
    }
}

const char* ComponentName(int iqmp)
{
    static const char* const kNames[4] = { "i", "q", "mag", "phase" };
    return iqmp >= 0 && iqmp < 4 ? kNames[iqmp] : "?";
}

std::string ReadoutPoint(const std::string& xv, std::uint64_t ny, const std::string& position,
    const std::vector<int>& comps, const std::vector<std::string>& values)
{
    const std::string yl = ny == 1 ? "0" : "*";
    bool same = true;
    for (int c : comps)
        same = same && c == comps.front();
    std::string text;
    // When all lines show one component, its name is written once in front, as in " mag [5][*] =
    // 1, 2". Mixed components name each value, as in " [5][*] = i[1], q[2]", and then comps needs
    // an entry for each value.
    if (same && !comps.empty()) {
        text = std::string(" ") + ComponentName(comps.front()) + " [" + xv + "][" + yl + "]" + position + " = ";
        for (std::size_t r = 0; r < values.size(); ++r)
            text += (r ? ", " : "") + values[r];
    } else {
        text = " [" + xv + "][" + yl + "]" + position + " = ";
        for (std::size_t r = 0; r < values.size(); ++r)
            text += std::string(r ? ", " : "") + ComponentName(comps[r]) + "[" + values[r] + "]";
    }
    return text;
}

std::string ReadoutRoi(std::int64_t a, std::int64_t b, int units, float spacing,
    const std::string& position, float* width)
{
    // Without units the width counts points and includes both ends: 10 to 19 is 10 points. With
    // units it is the distance between the ends: at a spacing of 0.5 the same region is 9 * 0.5 =
    // 4.5.
    const int u = units != 0 ? 1 : 0;
    const float f = u ? spacing : 1.0f;
    const float w = float(std::llabs(a - b) + 1 - u) * f;
    std::string A, B, W;
    FormatFloatDefault(A, float(a) * f);
    FormatFloatDefault(B, float(b) * f);
    FormatFloatDefault(W, w);
    if (width)
        *width = w;
    const std::string unit = u ? std::string(" ") + UnitName(units) : std::string(" points");
    return " [" + A + "]..[" + B + "][*]" + position + "= " + W + unit;
}

std::string ReadoutZoom(const std::string& x0, const std::string& y0, const std::string& x1,
    const std::string& y1)
{
    return " [" + x0 + ", " + y0 + "] [" + x1 + ", " + y1 + "]";
}

namespace {

// Ids of one side's range: first id and last id.
struct SideRange {
    int first, last;
};
// ORDER: front, bottom, top, back, right, left.
constexpr SideRange kSideRanges[6] = { { 1024, 4019 }, { 4020, 7015 }, { 7016, 10011 },
    { 10012, 13007 }, { 13008, 16003 }, { 16004, 18999 } };
// The largest counter whose ids stay inside every range (1498 groups of two).
constexpr int kLastCounter = 2994;

} // namespace

// Offers an array for a side when its type and its sizes in all directions but the joined one
// agree with v. One counter runs through all the lists and steps by two, so both entries of a pair
// share it. If the first array fits everywhere it gets 13008 and 16005, then 7018 and 4023, then
// 1028 and 10017. Once the counter passes its limit, further arrays are left out.
ConcatLists ConcatenateLists(const std::vector<COstData*>& arrays, const COstData& v)
{
    ConcatLists lists;
    const std::uint64_t nx = v.GetRes(0), ny = v.GetRes(1), nz = v.GetRes(2), nt = v.GetRes(3);
    int k = 0;
    for (const COstData* s : arrays) {
        if (!s || s->GetType() != v.GetType())
            continue;
        const std::string name = s->GetName();
        const bool sameT = s->GetRes(2) == nz && s->GetRes(3) == nt;
        if (s->GetRes(1) == ny && sameT && k <= kLastCounter) {
            lists.right.push_back({ 13008 + k, name });
            lists.left.push_back({ 16005 + k, name });
            k += 2;
        }
        if (s->GetRes(0) == nx && sameT && k <= kLastCounter) {
            lists.top.push_back({ 7016 + k, name });
            lists.bottom.push_back({ 4021 + k, name });
            k += 2;
        }
        if (s->GetRes(0) == nx && s->GetRes(1) == ny && s->GetRes(3) == nt && k <= kLastCounter) {
            lists.front.push_back({ 1024 + k, name });
            lists.back.push_back({ 10013 + k, name });
            k += 2;
        }
    }
    return lists;
}

int ConcatSide(int id)
{
    // The result is an index in the order of kSideRanges, 0 for front to 5 for left, which
    // ConcatLabel and Concatenate also use. The order must stay the same in all three. An id
    // outside the ranges gives -1.
    for (int s = 0; s < 6; ++s)
        if (id >= kSideRanges[s].first && id <= kSideRanges[s].last)
            return s;
    return -1;
}

const char* ConcatLabel(int side)
{
    static const char* const kLabels[6] = { "cat front", "cat bottom", "cat top", "cat back",
        "cat right", "cat left" };
    return side >= 0 && side < 6 ? kLabels[side] : "";
}

bool Concatenate(int side, const COstData& v, const COstData& s, COstData& out)
{
    // Opposite sides make the same call with v and s swapped: front and back join along z, top and
    // bottom along y, left and right along x. False means an unknown side or a join that returned
    // non-zero.
    switch (side) {
    case 0: return CatZ(out, s, v) == 0;
    case 3: return CatZ(out, v, s) == 0;
    case 2: return CatY(out, s, v) == 0;
    case 1: return CatY(out, v, s) == 0;
    case 5: return CatX(out, s, v) == 0;
    case 4: return CatX(out, v, s) == 0;
    default: return false;
    }
}

} // namespace qv::views
