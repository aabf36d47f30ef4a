#pragma once
// Even-odd filling of a polygon into a byte mask, row by row.
//
// Pixel (x, y) is inside when a ray from it towards +x crosses the outline an odd number of
// times. An edge from (xi, yi) to (xj, yj) crosses row y when exactly one of its ends lies
// above y (yi > y differs from yj > y), at xc = xi + (y - yi)(xj - xi) / (yj - yi) in double
// precision; the pixel counts the crossing when x < xc. So of two outline points on one row
// the left one is inside and the right one outside, and doubly covered parts of a
// self-crossing outline are outside.

#include <cstdint>
#include <vector>

namespace qv {

struct PolygonPoint {
    std::int32_t x;
    std::int32_t y;
};

// ORs 1 into the mask bytes (nx x ny, row after row) inside the closed polygon.
void FillPolygonEvenOdd(std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny,
    const std::vector<PolygonPoint>& points);

} // namespace qv
