// Quarter turns, 2-D crop and power-of-two sizes.

#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/worker_frame.h"
#include "core/diagnostics.h"
#include "core/value_convert.h"

#include <cstring>

namespace {

// Elements are moved as plain byte blocks chosen by size, so one template instance serves each
// type of that size.
template <int Bytes> struct Raw {
    char b[Bytes];
};

// Turns every plane; minus selects rotmxy.
template <int Bytes>
void turnPlanes(char* dst, const char* src, std::uint64_t nx, std::uint64_t ny,
    std::uint64_t planes, bool minus)
{
    using E = Raw<Bytes>;
    const std::uint64_t plane = nx * ny;
    for (std::uint64_t p = 0; p < planes; ++p) {
        const E* s = reinterpret_cast<const E*>(src) + p * plane;
        E* d = reinterpret_cast<E*>(dst) + p * plane;
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x) {
                // destination x size is ny
                const std::uint64_t at = minus ? y + ny * (nx - 1 - x) : (ny - 1 - y) + ny * x;
                // With nx = 3 and ny = 2, source element (0, 0) goes to index 1 for rotxy, which
                // is destination (1, 0), and to index 4 for rotmxy, which is (0, 2).
                std::memcpy(&d[at], &s[y * nx + x], Bytes);
            }
    }
}

// Destination and source must be different arrays, because the source's sizes and elements are
// read after the destination has been given its new shape.
int turn(const char* worker, bool minus, COstData& d, const COstData& s)
{
    d.CopyTypeRes(s);
    const std::uint64_t nx = s.GetRes(0), ny = s.GetRes(1);
    d.SetRes(ny, nx, s.GetRes(2), s.GetRes(3), s.GetRes(4), s.GetRes(5));
    if (!d.Allocate()) {
        qv::TraceCaught(worker, __LINE__);
        eval_err_message = "out of memory";
        return 1;
    }
    const std::uint64_t planes = s.GetPlaneCount();
    // An empty array is a success: the destination keeps the swapped sizes and no buffer is
    // touched.
    if (nx == 0 || ny == 0 || planes == 0)
        return 0;
    char* dst = static_cast<char*>(d.GetBuffer());
    const char* src = static_cast<const char*>(s.GetBuffer());
    switch (s.GetElementSize()) {
    case 1:
        turnPlanes<1>(dst, src, nx, ny, planes, minus);
        break;
    case 2:
        turnPlanes<2>(dst, src, nx, ny, planes, minus);
        break;
    case 4:
        turnPlanes<4>(dst, src, nx, ny, planes, minus);
        break;
    case 8:
        turnPlanes<8>(dst, src, nx, ny, planes, minus);
        break;
    // Takes whatever is not 1, 2, 4 or 8 bytes as 16, so a new element size needs its own case.
    default:
        turnPlanes<16>(dst, src, nx, ny, planes, minus);
        break;
    }
    return 0;
}

} // namespace

int rotxy(COstData& destination, const COstData& source)
{
    return turn("rotxy", false, destination, source);
}

int rotmxy(COstData& destination, const COstData& source)
{
    return turn("rotmxy", true, destination, source);
}

int crop2d(COstData& d, const COstData& s, std::uint64_t x0, std::uint64_t x1, std::uint64_t y0,
    std::uint64_t y1)
{
    try {
        SetLastLocation("func_crop2d");
        const std::uint64_t nx = s.GetRes(0), ny = s.GetRes(1);
        // Tested before the destination changes. An empty x or y axis is refused too, as no index
        // is below 0, and once past this test x1 - x0 + 1 is at least 1.
        if (x0 > x1 || x1 >= nx || y0 > y1 || y1 >= ny) {
            qv::TraceCaught("crop2d", __LINE__);
            eval_err_message = "index > resolution";
            return 1;
        }
        d.CopyTypeRes(s);
        d.SetRes(x1 - x0 + 1, y1 - y0 + 1, s.GetRes(2), s.GetRes(3), s.GetRes(4), s.GetRes(5));
        if (!d.Allocate()) {
            qv::TraceCaught("crop2d", __LINE__);
            eval_err_message = "out of memory";
            return 1;
        }
        const std::uint64_t es = std::uint64_t(s.GetElementSize());
        const std::uint64_t run = (x1 - x0 + 1) * es;
        const std::uint64_t planes = s.GetPlaneCount();
        char* dst = static_cast<char*>(d.GetBuffer());
        const char* src = static_cast<const char*>(s.GetBuffer());
        // Kept rows are packed one after another while the source is addressed afresh for each.
        // With x0 = 2, x1 = 4 and 4-byte elements, each row copies 12 bytes from byte 8 on.
        for (std::uint64_t p = 0; p < planes; ++p)
            for (std::uint64_t y = y0; y <= y1; ++y, dst += run)
                std::memcpy(dst, src + ((p * ny + y) * nx + x0) * es, run);
        return 0;
    } catch (...) {
        ReportFlaky(qv::LastLocation());
        // The copy did not finish: the caller must not take the destination as a result.
        eval_err_message = "crop2d failed";
        return 1;
    }
}

std::uint64_t PrevPow2(std::uint64_t n)
{
    if (n <= 1)
        return 1;
    std::uint64_t p = 1;
    // The strict comparison gives 4 for n = 8 and 8 for n = 9. The second test ends the loop at
    // 2^63, where p * 2 wraps to 0 and would still be below n.
    while (p * 2 < n && p < (std::uint64_t(1) << 63))
        p *= 2;
    return p;
}

std::uint64_t NextPow2(std::uint64_t n)
{
    // Beyond 2^63 the doubling would wrap p to 0 and the loop would not end. Otherwise 5 gives 8,
    // and 8 stays 8.
    if (n > (std::uint64_t(1) << 63))
        return 0;
    std::uint64_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

std::uint64_t ScalePow2(std::uint64_t n, std::int32_t k)
{
    // Returned as it is, without rounding to a power of two; a negative k, by contrast, rounds
    // down and doubles nothing.
    if (k == 0)
        return n;
    if (n == 0)
        return 0;
    std::uint64_t p = 1;
    // Comparing with n / 2 avoids overflow in p * 2. For n = 5 this stops at 4, and k = 1 then
    // gives 8; n = 8 with k = 1 gives 16.
    while (p <= n / 2)
        p *= 2;
    for (std::int32_t i = 0; i < k; ++i) {
        // From 2^63 another doubling would leave 64 bits, so 0 reports it.
        if (p > (std::uint64_t(1) << 62))
            return 0;
        p *= 2;
    }
    return p;
}
