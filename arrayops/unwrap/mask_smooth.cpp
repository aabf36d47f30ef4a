#include "arrayops/unwrap/mask_smooth.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr std::uint64_t kHalf = 4; // the window reaches four pixels to each side

bool planeBytes(std::uint64_t nx, std::uint64_t ny, std::size_t& bytes)
{
    if (nx != 0 && ny > std::numeric_limits<std::size_t>::max() / 2 / nx)
        return false;
    bytes = static_cast<std::size_t>(nx * ny);
    return true;
}

} // namespace

void BoxSum9Plane(std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny)
{
    std::size_t bytes = 0;
    if (!mask || !planeBytes(nx, ny, bytes) || bytes == 0)
        return;
    // The work plane plus one row of running column sums.
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[bytes + nx]);
    if (!work)
        return;
    std::uint8_t* acc = work.get() + bytes;

    // Horizontal pass: running sums along each row; sums are 8-bit and wrap modulo 256.
    for (std::uint64_t y = 0; y < ny; ++y) {
        const std::uint8_t* src = mask + y * nx;
        std::uint8_t* dst = work.get() + y * nx;
        std::memset(dst, 0, nx);
        if (nx < 2 * kHalf + 1)
            continue;
        std::uint8_t sum = 0;
        for (std::uint64_t x = 0; x < 2 * kHalf + 1; ++x)
            sum = static_cast<std::uint8_t>(sum + src[x]);
        dst[kHalf] = sum;
        for (std::uint64_t x = kHalf + 1; x + kHalf < nx; ++x) {
            sum = static_cast<std::uint8_t>(sum + src[x + kHalf] - src[x - kHalf - 1]);
            dst[x] = sum;
        }
    }

    // Vertical pass, written back into the mask: the running sum is kept for a whole row at
    // once (the same sums as a column-by-column walk, in memory order).
    std::memset(mask, 0, bytes);
    if (ny >= 2 * kHalf + 1) {
        std::memset(acc, 0, nx);
        for (std::uint64_t y = 0; y < 2 * kHalf + 1; ++y) {
            const std::uint8_t* row = work.get() + y * nx;
            for (std::uint64_t x = 0; x < nx; ++x)
                acc[x] = static_cast<std::uint8_t>(acc[x] + row[x]);
        }
        std::memcpy(mask + kHalf * nx, acc, nx);
        for (std::uint64_t y = kHalf + 1; y + kHalf < ny; ++y) {
            const std::uint8_t* in = work.get() + (y + kHalf) * nx;
            const std::uint8_t* out = work.get() + (y - kHalf - 1) * nx;
            std::uint8_t* dst = mask + y * nx;
            for (std::uint64_t x = 0; x < nx; ++x) {
                acc[x] = static_cast<std::uint8_t>(acc[x] + in[x] - out[x]);
                dst[x] = acc[x];
            }
        }
    }

    for (std::size_t i = 0; i < bytes; ++i)
        mask[i] = mask[i] > 40 ? 1 : 0;
}

void BoxSum9(std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    std::size_t plane = 0;
    if (!mask || !planeBytes(nx, ny, plane))
        return;
    for (std::uint64_t k = 0; k < nz; ++k)
        BoxSum9Plane(mask + k * plane, nx, ny);
}
