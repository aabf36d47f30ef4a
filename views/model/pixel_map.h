#pragma once
// Value to palette index: each element's component goes through the window, level and scale
// of a look plane to one of 256 indices. The typed loops read a row of any element type into
// floats and map it branch-free (linear scale), giving exactly the index of MapValueToIndex.

#include "core/cursors.h"
#include "core/element_type.h"
#include "views/model/look.h"

#include <cstddef>
#include <cstdint>

class COstData;

namespace qv::views {

// The index of one value (window and level given: they may come from the companions).
std::uint8_t MapValueToIndex(float v, float window, float level, const WindowLevel& wl);

// Component (0 value, 1 imaginary, 2 magnitude, 3 phase) of n elements of the type from src,
// as floats; the same values the float cursor reads.
void GatherComponent(const void* src, ElementType type, int component, std::uint64_t n, float* out);

// Indices of n values under one window and level.
void MapRow(const float* v, std::uint64_t n, float window, float level, const WindowLevel& wl,
    std::uint8_t* out);

// Per-pixel window and level: arrays named after the window with ".window" / ".level"; their
// element at the pixel (clamped into their sizes, plane z) replaces W or L.
struct MapCompanions {
    const COstData* window = nullptr;
    const COstData* level = nullptr;
    std::uint64_t z = 0;
};

// The window and level at each pixel: the companions' elements where a companion is usable
// (a buffer of a known type holding elements), else the plain window and level.
class CompanionLevels {
public:
    CompanionLevels(const MapCompanions& companions, const WindowLevel& wl);
    bool PerPixel() const { return useWindow_ || useLevel_; }
    float Window(std::uint64_t x, std::uint64_t y, std::uint64_t z);
    float Level(std::uint64_t x, std::uint64_t y, std::uint64_t z);

private:
    const MapCompanions& c_;
    const WindowLevel& wl_;
    bool useWindow_;
    bool useLevel_;
    FloatCursor window_;
    FloatCursor level_;
};

// Maps an nx x ny plane (elements of the type, row after row) into out, image row y at
// out + y * stride (top-down).
void MapPlane(const void* plane, ElementType type, int component, std::uint64_t nx,
    std::uint64_t ny, const WindowLevel& wl, std::uint8_t* out, std::size_t stride,
    const MapCompanions& companions = {});

} // namespace qv::views
