// Fill and strip along one axis, and the strip by radius.

#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/flip_fill_strip.h"
#include "arrayops/frame/worker_frame.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies the source into the shaped destination, then writes the value over the slabs k of
// every outer block for which replace(k) holds.
template <class Replace>
void overwriteSlabs(
    COstData& d, const COstData& s, int axis, const qv::ElementBytes& value, Replace replace)
{
    // Memory is seen as outer blocks of n slabs, each slab being inner contiguous elements. The
    // sizes come from s, so d must already have the same type and shape.
    const qv::AxisView v = qv::AxisViewOf(s, axis);
    const std::uint64_t es = std::uint64_t(s.GetElementSize());
    const std::uint64_t slab = v.inner * es;
    char* dst = static_cast<char*>(d.GetBuffer());
    // An empty source may have no buffer, so the copy is skipped for it.
    if (s.GetBytes() > 0)
        std::memcpy(dst, s.GetBuffer(), s.GetBytes());
    if (slab == 0)
        return;
    // One filled slab, copied wherever it is needed.
    std::vector<char> filled(slab);
    // The value was converted to d's type by the caller, and that type is also the source's, so es
    // fits both.
    qv::RepeatElement(filled.data(), value.bytes, v.inner, es);
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t k = 0; k < v.n; ++k)
            if (replace(k))
                std::memcpy(dst + (o * v.n + k) * slab, filled.data(), slab);
}

// The range is checked before d is touched, so a refused call leaves the destination as it was.
// Both ends are included: i = 2 and j = 4 on a line of 8 overwrite slabs 2, 3 and 4. With i above
// j no slab matches and the result is a plain copy.
void fillAlong(int axis, const char* rangeText, COstData& d, const COstData& s,
    const COstData& value, std::uint64_t i, std::uint64_t j)
{
    const std::uint64_t n = s.GetRes(axis);
    if (i >= n || j >= n)
        throw rangeText;
    d.CopyTypeRes(s);
    d.AllocateOrThrow();
    const qv::ElementBytes e = qv::FirstElementAs(d.GetType(), value);
    overwriteSlabs(d, s, axis, e, [&](std::uint64_t k) { return i <= k && k <= j; });
}

int stripAlong(int axis, const char* worker, COstData& d, const COstData& s, const COstData& i,
    const COstData& j, const COstData& value)
{
    // The bounds may come in either order: 5 and 2 on a line of 8 keep slabs 2 to 5 and overwrite
    // 0, 1, 6 and 7. An empty bound array throws here instead of giving status 1.
    const std::uint64_t a = qv::FirstAsUInt64(i), b = qv::FirstAsUInt64(j);
    const std::uint64_t lo = a < b ? a : b, hi = a < b ? b : a;
    // Checking the larger bound covers both. A floating bound that no index can hold arrives as a
    // value above every size, so it is refused here too.
    if (hi >= s.GetRes(axis)) {
        qv::TraceCaught(worker, __LINE__);
        eval_err_message = "index > resolution";
        return 1;
    }
    d.CopyTypeRes(s);
    d.AllocateOrThrow();
    const qv::ElementBytes e = qv::FirstElementAs(d.GetType(), value);
    overwriteSlabs(d, s, axis, e, [&](std::uint64_t k) { return k < lo || k > hi; });
    return 0;
}

// The radius pattern of one plane (volume when withZ): true where the element is kept. Radii no
// unsigned 64-bit integer holds (negative, not finite, 2^64 or more) are refused as a worker
// refuses, like an index beyond the line.
int stripByRadius(bool withZ, const char* worker, COstData& d, const COstData& s, const COstData& i,
    const COstData& j, const COstData& value)
{
    std::uint64_t a = 0, b = 0;
    if (!i.ReadIntegerAt(0, &a) || !j.ReadIntegerAt(0, &b)) {
        qv::TraceCaught(worker, __LINE__);
        eval_err_message = qv::kInvalidValue;
        return 1;
    }
    // The bounds become float because the radius below is rounded to float as well, so both sides
    // of the comparison have the same precision. They are not sorted as in stripAlong: with lo
    // above hi no radius passes and every element gets the value.
    const float lo = float(a), hi = float(b);
    d.CopyTypeRes(s);
    d.AllocateOrThrow();
    const qv::ElementBytes e = qv::FirstElementAs(d.GetType(), value);
    const std::uint64_t nx = s.GetRes(0), ny = s.GetRes(1), nz = withZ ? s.GetRes(2) : 1;
    // The centre falls between elements when a size is even: nx = 4 gives 1.5 and distances of
    // 1.5, 0.5, 0.5 and 1.5, while nx = 5 gives 2, an element of its own.
    const double cx = (double(nx) - 1) / 2, cy = (double(ny) - 1) / 2, cz = (double(nz) - 1) / 2;
    const std::uint64_t period = nx * ny * nz;
    // The pattern is worked out once for one plane or volume and reused for all the others, which
    // saves a square root per element on the higher axes.
    std::vector<unsigned char> keep(period);
    std::uint64_t p = 0;
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x, ++p) {
                const double dx = double(x) - cx, dy = double(y) - cy, dz = double(z) - cz;
                const float r = float(std::sqrt(dx * dx + dy * dy + (withZ ? dz * dz : 0.0)));
                // Both ends are kept. In a 5 x 5 plane with bounds 1 and 2, the element at (0, 2)
                // has radius 2 and stays, while the centre (radius 0) and the corners (about 2.83)
                // are replaced.
                keep[p] = lo <= r && r <= hi;
            }
    const std::uint64_t es = std::uint64_t(s.GetElementSize());
    const std::uint64_t count = s.GetCount();
    char* dst = static_cast<char*>(d.GetBuffer());
    const char* src = static_cast<const char*>(s.GetBuffer());
    // A size of 0 in the pattern means the array has no elements, and period could not serve as a
    // divisor below.
    if (period == 0)
        return 0;
    // x runs fastest in memory, so the remainder is the position inside the pattern. With 4 x 4
    // planes, element 21 uses entry 5, which is x = 1, y = 1 of the second plane.
    for (std::uint64_t k = 0; k < count; ++k)
        std::memcpy(dst + k * es, keep[k % period] ? src + k * es : e.bytes, es);
    return 0;
}

} // namespace

#define QV_DEFINE_FILL_STRIP(Ax, ax, AXIS)                                                         \
    void Fill##Ax(COstData& destination, const COstData& source, const COstData& value,            \
        std::uint64_t i, std::uint64_t j)                                                          \
    {                                                                                              \
        fillAlong(AXIS, AXIS == qv::kAxisX ? "invalid fill range" : "fill index > resolution",     \
            destination, source, value, i, j);                                                     \
    }                                                                                              \
    int Strip##Ax(COstData& destination, const COstData& source, const COstData& i,                \
        const COstData& j, const COstData& value)                                                  \
    {                                                                                              \
        return stripAlong(AXIS, "Strip" #Ax, destination, source, i, j, value);                    \
    }
QV_EACH_AXIS(QV_DEFINE_FILL_STRIP)
#undef QV_DEFINE_FILL_STRIP

int StripR(COstData& destination, const COstData& source, const COstData& i, const COstData& j,
    const COstData& value)
{
    return stripByRadius(false, "StripR", destination, source, i, j, value);
}

int StripS(COstData& destination, const COstData& source, const COstData& i, const COstData& j,
    const COstData& value)
{
    // The distance includes z here, so the pattern spans a whole volume and repeats only along the
    // axes above z.
    return stripByRadius(true, "StripS", destination, source, i, j, value);
}
