/*
 * Does the arithmetic and the texts of the x-y plots without drawing. A pointer pixel becomes a
 * data position in XyDataAt and is held within the labelled ranges by LimitToAxes, using the
 * scales FindXyScale collected. NearestPoint then searches the lines that a callback supplies,
 * sized by XySizes, and the text functions format the outcome. The one shared object is the state
 * behind xyState.
 */
#include "views/model/xy_model.h"

#include "views/model/look.h"

#include <algorithm>
#include <cmath>

namespace qv::views {

XyState& xyState()
{
    static XyState state;
    return state;
}

void XyState::PrintfOptions(std::FILE*) const { }

bool XyState::ScanfOptions(OptionReader& reader)
{
    return reader.ScanInt("lock_xy_axis=", lockAxis) != 0;
}

std::uint64_t XySizes::Rows() const
{
    return std::max(nyX, nyY);
}

std::uint64_t XySizes::Points() const
{
    if (nxX == 0 || nyX == 0 || nxY == 0 || nyY == 0)
        return 0;
    return std::max(nxX, nxY);
}

// Wraps both indices, so the smaller array repeats: i = 3, j = 5 with nx = 4, ny = 2 gives 1 * 4 +
// 1 = 5. Neither nx nor ny may be 0, which callers can rule out by testing Points first.
std::uint64_t XySizes::Index(std::uint64_t i, std::uint64_t j, std::uint64_t nx, std::uint64_t ny)
{
    return (i % ny) * nx + j % nx;
}

XyScale FindXyScale(const CLook& look)
{
    XyScale s;
    // The loop runs to the end, so a later matching axis overwrites an earlier one of the same
    // direction.
    for (const auto& slot : look.axes) {
        if (!slot || !slot->show || !slot->label)
            continue;
        const CLookAxis& a = *slot;
        if (a.IsX()) {
            s.xOffset = a.tickoff;
            s.xScale = a.tickscale;
            s.xRange[0] = a.range[0];
            s.xRange[1] = a.range[1];
        } else {
            s.yOffset = a.tickoff;
            s.yScale = a.tickscale;
            s.yRange[0] = a.range[0];
            s.yRange[1] = a.range[1];
        }
    }
    return s;
}

void XyDataAt(const PlotMap& m, int px, int py, float& x, float& y)
{
    // With L = 50, AW = 200, xspan = 10 and xmin = 0, pixel 150 gives 5. The y formula subtracts
    // because pixel rows grow downwards from ymax at T.
    x = float(px - m.L) * m.xspan / float(m.AW) + m.xmin;
    y = m.ymax - float(py - m.T) * m.yspan / float(m.AH);
}

namespace {

// v limited to the label range [lo, hi] of an axis taken back to data units.
float limited(float v, const float range[2], float offset, float scale)
{
    // Undoes label = data * scale + offset: the range 10 to 30 with offset 10 and scale 2 becomes
    // 0 to 10. A negative scale reverses the ends, hence the swap; a scale of 0 is not handled
    // here.
    float lo = (range[0] - offset) / scale, hi = (range[1] - offset) / scale;
    if (lo > hi)
        std::swap(lo, hi);
    if (!(v >= lo)) // also NaN
        return lo;
    if (v >= hi)
        return hi;
    return v;
}

} // namespace

void LimitToAxes(const XyScale& s, float& x, float& y)
{
    x = limited(x, s.xRange, s.xOffset, s.xScale);
    y = limited(y, s.yRange, s.yOffset, s.yScale);
}

XyNearest NearestPoint(const XySizes& sizes, const XyLineValues& line, float tx, float ty)
{
    XyNearest best;
    const std::uint64_t rows = sizes.Rows(), points = sizes.Points();
    if (points == 0 || !line)
        return best;
    std::vector<float> xs, ys;
    double bestDistance = 0.0;
    for (std::uint64_t i = 0; i < rows; ++i) {
        // Refilled with zeros for every line, so values the callback leaves unset do not carry
        // over from the line before.
        xs.assign(points, 0.0f);
        ys.assign(points, 0.0f);
        line(i, xs, ys);
        for (std::uint64_t j = 0; j < points; ++j) {
            const double dx = double(xs[j]) - tx, dy = double(ys[j]) - ty;
            // Doubles keep the squares of large float differences finite: 1e30 squared overflows a
            // float.
            const double d = dx * dx + dy * dy;
            // A NaN accepted as the first distance would never be beaten, because comparing with
            // it is false.
            if (!std::isfinite(d))
                continue;
            if (!best.found || d < bestDistance) {
                best.found = true;
                bestDistance = d;
                best.row = i;
                best.column = j;
                best.x = xs[j];
                best.y = ys[j];
            }
        }
    }
    return best;
}

std::string XyReadout(int c, int d, std::uint64_t xRows, std::uint64_t column, std::uint64_t row,
    const std::string& position, const std::string& xValue, const std::string& yValue)
{
    std::string text(" ");
    text.append(ComponentName(c)).append(" [").append(std::to_string(column)).append("]");
    // The row index appears only when the x array has several rows. With equal components, column
    // 12 and one row, the text ends in "[12] = (3, 4)" for an empty position; differing components
    // put a name before each value.
    if (xRows >= 2)
        text.append("[").append(std::to_string(row)).append("]");
    text.append(position).append(" = (");
    if (c != d)
        text.append(ComponentName(c)).append(" ");
    text.append(xValue).append(", ");
    if (c != d)
        text.append(ComponentName(d)).append(" ");
    return text.append(yValue).append(")");
}

std::string XyZoomText(
    const std::string& x0, const std::string& y0, const std::string& x1, const std::string& y1)
{
    std::string text(" (");
    text.append(x0).append(", ").append(y0).append(") (").append(x1).append(", ").append(y1).append(
        ")");
    return text;
}

} // namespace qv::views
