/*
 * Shifts a list of points in two passes through one cursor: the first tests each point and returns
 * at the first misfit, the second writes, so a refused move never leaves the list half shifted.
 */
#include "core/roi_shift.h"

#include "core/cursors.h"
#include "core/ost_data.h"

namespace {

// True when coordinate c moved by d stays inside 0 .. size - 1.
bool staysInside(std::uint64_t c, std::int64_t d, std::uint64_t size)
{
    if (d < 0)
        return c >= static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(d);
    const auto step = static_cast<std::uint64_t>(d);
    // Subtracting from size avoids a sum that could wrap: with size 100 and d 5, c may reach 94.
    return step < size && c < size - step;
}

} // namespace

void ShiftRoiPoints(
    COstData* points, std::int64_t dx, std::int64_t dy, std::uint64_t width, std::uint64_t height)
{
    if (!points || points->GetType() < 0 || !points->GetBuffer())
        return;
    const std::uint64_t n = points->GetResXy();
    if (n == 0 || n > points->GetCount())
        return;
    UInt64Cursor cursor;
    cursor.Bind(points);
    std::uint64_t p[2];
    for (std::uint64_t i = 0; i < n; ++i) {
        cursor.ReadComplexAt(p, i);
        if (!staysInside(p[0], dx, width) || !staysInside(p[1], dy, height))
            return;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        cursor.ReadComplexAt(p, i);
        // A negative dx wraps: 10 plus the cast of -3 gives 7.
        cursor.PutComplexAt(
            p[0] + static_cast<std::uint64_t>(dx), p[1] + static_cast<std::uint64_t>(dy), i);
    }
    points->SetModified(1);
}
