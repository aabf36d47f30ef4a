/*
 * Marks the inside of a closed polygon one row at a time: the crossings of the outline with the
 * row are collected, sorted and taken in pairs, and the pixels between the two of a pair are set.
 */
#include "arrayops/roi/roi_polygon.h"

#include <algorithm>
#include <cmath>

namespace qv {

void FillPolygonEvenOdd(
    std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny, const std::vector<PolygonPoint>& points)
{
    const std::size_t n = points.size();
    if (n < 2 || nx == 0 || ny == 0)
        return;
    std::int64_t top = points[0].y, bottom = points[0].y;
    for (const PolygonPoint& p : points) {
        top = std::min<std::int64_t>(top, p.y);
        bottom = std::max<std::int64_t>(bottom, p.y);
    }
    // Rows outside [top, bottom) meet no edge.
    const std::uint64_t first = top < 0 ? 0 : std::uint64_t(top);
    const std::uint64_t last = bottom <= 0 ? 0 : std::min<std::uint64_t>(std::uint64_t(bottom), ny);
    std::vector<double> crossings;
    crossings.reserve(n);
    const double right = double(nx - 1);
    for (std::uint64_t y = first; y < last; ++y) {
        const double yy = double(y);
        crossings.clear();
        // j trails i by one and starts at the last vertex, so the closing edge is included.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = points[i].x, yi = points[i].y;
            const double xj = points[j].x, yj = points[j].y;
            // A horizontal edge never passes this test, so yj - yi is not 0 in the division.
            if ((yi > yy) != (yj > yy))
                crossings.push_back(xi + (yy - yi) * (xj - xi) / (yj - yi));
        }
        std::sort(crossings.begin(), crossings.end());
        std::uint8_t* row = mask + y * nx;
        // Inside: an odd number of crossings at or left of x, i.e. c[2k] <= x < c[2k + 1].
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const double lo = std::max(0.0, std::ceil(crossings[k]));
            // The right crossing itself is excluded: crossings 2.0 and 5.0 mark 2..4, while 2.3
            // and 5.5 mark 3..5.
            const double hi = std::min(right, std::ceil(crossings[k + 1]) - 1.0);
            if (lo > hi)
                continue;
            for (std::uint64_t x = std::uint64_t(lo); x <= std::uint64_t(hi); ++x)
                row[x] |= 1;
        }
    }
}

} // namespace qv
