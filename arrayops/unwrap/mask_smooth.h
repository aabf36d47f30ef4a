#pragma once
// Mask smoothing by a 9 x 9 majority: a pixel of a 0/1 byte mask stays set only where more
// than 40 of the 81 pixels of its window are set; a frame of four pixels is cleared.

#include <cstdint>

// Smooths one plane of nx * ny bytes (x fastest) in place. When the work plane cannot be
// allocated the mask is left unchanged.
void BoxSum9Plane(std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny);

// BoxSum9Plane on each of nz planes stored one after another.
void BoxSum9(std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);
