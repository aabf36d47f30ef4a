#pragma once
// The plain part of the x-y plot views: the kind's shared state ("lock_xy_axis="), the points
// of a line (a smaller array repeats its rows and columns), the labelled axis scales, the
// pointer's data position and its limit, the nearest drawn point, the read-out texts and the
// pan step. The margins, the mapping, the axis fits and the zoom are the 1-D view's
// (oned_model.h): an x-y plot is a 1-D plot with one band.

#include "core/option_reader.h"
#include "views/model/oned_model.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CLook;

namespace qv::views {

// The state shared by every x-y view. The mouse mode: 0 pointer, 9 zoom, 13 pan; the define
// kind 9 from the zoom command to the end of the zoom drag, 13 from the pan command.
struct XyState {
    std::uint32_t bgColor = 0;
    std::uint32_t roiColor = 0;
    int mouseMode = 0;
    int defineKind = 0;
    int lockAxis = 0;
    float sharedCursor[2] = { 0.0f, 0.0f };

    // Writes nothing: a lock toggled during a run is not kept.
    void PrintfOptions(std::FILE* file) const;
    // "lock_xy_axis="; false for a key of another block.
    bool ScanfOptions(OptionReader& reader);
};
XyState& xyState();

// Sizes of the two arrays' planes.
struct XySizes {
    std::uint64_t nxX = 0, nyX = 0; // x array: columns, rows
    std::uint64_t nxY = 0, nyY = 0; // y array
    // Lines and points per line: the larger row and column counts (0 when either array is
    // empty).
    std::uint64_t Rows() const;
    std::uint64_t Points() const;
    // Element of point j of line i within a plane of nx columns and ny rows.
    static std::uint64_t Index(
        std::uint64_t i, std::uint64_t j, std::uint64_t nx, std::uint64_t ny);
};

// The scales of the labelled axes: per direction the tickoff, tickscale and range of the last
// shown labelled axis (0, 1 and [0, 1] without one).
struct XyScale {
    float xOffset = 0.0f, yOffset = 0.0f, xScale = 1.0f, yScale = 1.0f;
    float xRange[2] = { 0.0f, 1.0f };
    float yRange[2] = { 0.0f, 1.0f };
};
XyScale FindXyScale(const CLook& look);

// The data position of a client pixel (the plot area starts at the map's L, T); unlimited.
void XyDataAt(const PlotMap& map, int px, int py, float& x, float& y);
// A data position limited to the labelled axis ranges (taken back to data units): below the
// minimum the minimum, at or above the maximum the maximum.
void LimitToAxes(const XyScale& scale, float& x, float& y);

// The point of the drawn lines nearest to (tx, ty); the first of equal distances wins and
// points with a non-finite value are passed over.
struct XyNearest {
    bool found = false;
    std::uint64_t row = 0, column = 0;
    float x = 0.0f, y = 0.0f;
};
// line(i, xs, ys) fills the values of line i (Points() each, components as drawn).
using XyLineValues
    = std::function<void(std::uint64_t i, std::vector<float>& xs, std::vector<float>& ys)>;
XyNearest NearestPoint(const XySizes& sizes, const XyLineValues& line, float tx, float ty);

// The read-out of a point: x component c, y component d, the x array's row count, the point's
// column and row, the position text and the formatted values.
std::string XyReadout(int c, int d, std::uint64_t xRows, std::uint64_t column, std::uint64_t row,
    const std::string& position, const std::string& xValue, const std::string& yValue);
// The zoom corners " (x0, y0) (x1, y1)".
std::string XyZoomText(
    const std::string& x0, const std::string& y0, const std::string& x1, const std::string& y1);

} // namespace qv::views
