#pragma once
// Headers of device-independent bitmaps: the 40-byte header record with the fields the
// bitmap file format fixes, and the three forms the views and forms ask for.

#include <cstdint>
#include <memory>

// The 40-byte bitmap information header (every field little-endian in a file).
struct BitmapInfoHeader {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: rows top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0; // none
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// An 8-bit header followed by 256 palette indices 0..255 (drawing with the colours of the
// selected palette).
struct BitmapInfo8Indexed {
    BitmapInfoHeader header;
    std::uint16_t colorIndices[256];
};

// Bytes of one row of a bitmap of the given width and bits per pixel: rounded up to a multiple
// of 4; 0 when width is not positive.
std::uint64_t BitmapRowBytes(std::int64_t width, int bitsPerPixel);

// Each answers a new header, or null when the sizes are unusable (width <= 0, height 0) or the
// image size does not fit the header's 32-bit field. Image sizes count |height| rows.
std::unique_ptr<BitmapInfoHeader> NewBitmapInfo24(std::int32_t width, std::int32_t height);
std::unique_ptr<BitmapInfoHeader> NewBitmapInfo32(std::int32_t width, std::int32_t height);
std::unique_ptr<BitmapInfo8Indexed> NewBitmapInfo8Indexed(std::int32_t width, std::int32_t height);
