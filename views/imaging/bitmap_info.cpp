/*
 * Builds bitmap headers in memory for 24, 32 and 8 bits per pixel. The public constructors take
 * the padded row length from BitmapRowBytes and pass it to makeHeader, which checks the sizes and
 * fills the record. The 8-bit form then copies that header into a larger record with a palette
 * index table.
 */
#include "views/imaging/bitmap_info.h"

#include "core/ost_data.h"

#include <cstdlib>
#include <limits>
#include <new>

std::uint64_t BitmapRowBytes(std::int64_t width, int bitsPerPixel)
{
    if (width <= 0 || bitsPerPixel <= 0)
        return 0;
    // Five pixels at 24 bits are 120 bits; (120 + 31) / 32 gives 4 words, so 16 bytes instead of
    // 15.
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * bitsPerPixel;
    return (bits + 31) / 32 * 4;
}

namespace {

// A header of the given depth and sizes, or null.
std::unique_ptr<BitmapInfoHeader> makeHeader(
    std::int32_t width, std::int32_t height, int bits, std::uint64_t rowBytes)
{
    if (width <= 0 || height == 0)
        return nullptr;
    // Widened to 64 bits first, because the most negative 32-bit height has no positive 32-bit
    // counterpart.
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(std::int64_t { height }));
    std::uint64_t size = 0;
    if (!qv::MultiplyChecked(rows, rowBytes, &size)
        || size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    std::unique_ptr<BitmapInfoHeader> h(new (std::nothrow) BitmapInfoHeader);
    if (!h)
        return nullptr;
    h->width = width;
    h->height = height;
    h->bitCount = static_cast<std::uint16_t>(bits);
    h->imageSize = static_cast<std::uint32_t>(size);
    return h;
}

} // namespace

std::unique_ptr<BitmapInfoHeader> NewBitmapInfo24(std::int32_t width, std::int32_t height)
{
    return makeHeader(width, height, 24, BitmapRowBytes(width, 24));
}

std::unique_ptr<BitmapInfoHeader> NewBitmapInfo32(std::int32_t width, std::int32_t height)
{
    return makeHeader(width, height, 32, BitmapRowBytes(width, 32));
}

std::unique_ptr<BitmapInfo8Indexed> NewBitmapInfo8Indexed(std::int32_t width, std::int32_t height)
{
    auto h = makeHeader(width, height, 8, BitmapRowBytes(width, 8));
    if (!h)
        return nullptr;
    std::unique_ptr<BitmapInfo8Indexed> info(new (std::nothrow) BitmapInfo8Indexed);
    if (!info)
        return nullptr;
    info->header = *h;
    info->header.colorsUsed = 256;
    // An identity table: pixel value i selects entry i of the palette.
    for (int i = 0; i < 256; ++i)
        info->colorIndices[i] = static_cast<std::uint16_t>(i);
    return info;
}
