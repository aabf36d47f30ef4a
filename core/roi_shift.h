#pragma once
// Moving the region-of-interest and measuring arrays ("roi_x", "roi_rect", "roi_ellip",
// "roi_draw", "ost_profile", "ost_angle", "ost_line") with the arrow keys and the mouse.

#include <cstdint>

class COstData;

// The array holds nx x ny points, each one element read and written as a complex pair of
// unsigned 64-bit values (x in the real part, y in the imaginary part). Adds dx to every x and
// dy to every y and marks the array modified, unless some point would leave the width x
// height image, in which case nothing changes. An array without type or elements is left
// alone.
void ShiftRoiPoints(
    COstData* points, std::int64_t dx, std::int64_t dy, std::uint64_t width, std::uint64_t height);
