// Circular shift along one axis and the ramps.

#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "arrayops/frame/worker_frame.h"
#include "core/cursors.h"
#include "core/type_convert.h"

#include <cstring>

namespace {

// Rotates an array along one axis, and fills r4 lines with evenly spaced values; the axis is a
// parameter, and a macro at the end makes the public workers from it. A shift shapes the
// destination like the source, checks the amounts, then treats the data as outer blocks of n
// slabs. A single amount moves whole runs of slabs, while an array of amounts is looked up and
// applied line by line.
constexpr const char* kInvalidAmount = "invalid shift amount";

// The amount reduced into 0 .. n - 1 (n > 0), counting negative amounts from the end.
std::uint64_t reduceAmount(std::int64_t s, std::uint64_t n)
{
    // Negating in unsigned arithmetic keeps the most negative 64-bit amount defined, where -s
    // would overflow.
    const std::uint64_t m = s < 0 ? std::uint64_t(0) - std::uint64_t(s) : std::uint64_t(s);
    const std::uint64_t r = m % n;
    // With n = 5, an amount of -2 becomes 3 and -5 becomes 0; without the r != 0 test, -5 would
    // give 5, outside the range.
    return s < 0 && r != 0 ? n - r : r;
}

void shiftAlong(int axis, COstData& d, const COstData& s, const COstData& amount)
{
    d.CopyTypeRes(s);
    d.AllocateOrThrow();
    if (!qv::IsValidType(amount.GetType()) || !amount.GetBuffer() || amount.GetCount() == 0)
        throw kInvalidAmount;
    // Each amount is a signed 64-bit count: one no such integer holds would wrap to another.
    qv::RequireIntegers<std::int64_t>(amount, amount.GetCount(), false, kInvalidAmount);
    const qv::AxisView v = qv::AxisViewOf(s, axis);
    const std::uint64_t es = std::uint64_t(s.GetElementSize());
    char* dst = static_cast<char*>(d.GetBuffer());
    const char* src = static_cast<const char*>(s.GetBuffer());
    // The modulo in reduceAmount and the coordinate divisions below rely on nonzero sizes, so
    // empty arrays leave here.
    if (v.n == 0 || v.inner == 0 || v.outer == 0)
        return;
    Int64Cursor cursor;
    cursor.Bind(&amount);
    const std::uint64_t slab = v.inner * es, block = slab * v.n;
    if (amount.GetCount() == 1) {
        std::int64_t a = 0;
        cursor.Peek(&a);
        const std::uint64_t k = reduceAmount(a, v.n);
        // D[k ..] = S[0 .. n - k), D[0 .. k) = S[n - k ..]
        for (std::uint64_t o = 0; o < v.outer; ++o) {
            // With n = 5 and k = 2, slabs 0 to 2 land at 2 to 4, and slabs 3 and 4 at 0 and 1; k =
            // 0 makes the second copy empty.
            std::memcpy(dst + o * block + k * slab, src + o * block, (v.n - k) * slab);
            std::memcpy(dst + o * block, src + o * block + (v.n - k) * slab, k * slab);
        }
        return;
    }
    ElementCopier line;
    line.InitStrided(s.GetType(), std::int64_t(v.inner), std::int64_t(v.inner));
    const qv::Sizes n = qv::SizesOf(s);
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t i = 0; i < v.inner; ++i) {
            // c[axis] stays 0, so a line takes its amount from index 0 along the axis; i unfolds
            // into the axes below it and o into those above.
            std::uint64_t c[6] = {};
            std::uint64_t r = i;
            for (int k = 0; k < axis; ++k) {
                c[k] = r % n[k];
                r /= n[k];
            }
            r = o;
            for (int k = axis + 1; k < 6; ++k) {
                c[k] = r % n[k];
                r /= n[k];
            }
            cursor.SeekWrapped(c[0], c[1], c[2], c[3], c[4], c[5]);
            std::int64_t a = 0;
            cursor.Peek(&a);
            const std::uint64_t k = reduceAmount(a, v.n);
            char* dl = dst + o * block + i * es;
            const char* sl = src + o * block + i * es;
            line.Apply(dl + k * slab, sl, v.n - k);
            line.Apply(dl, sl + (v.n - k) * slab, k);
        }
}

void rampAlong(int axis, COstData& d, float a, float b, std::uint64_t n)
{
    qv::Sizes sizes;
    for (int k = 0; k < 6; ++k)
        sizes[k] = 1;
    sizes[axis] = n;
    d.SetTypeRes(qv::kTypeR4, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]);
    const float step = (b - a) / float(n - 1);
    d.AllocateOrThrow();
    float* p = static_cast<float*>(d.GetBuffer());
    for (std::uint64_t i = 0; i < n; ++i) {
        // Each value comes from i, not from the value before it, so rounding does not pile up: a =
        // 0, b = 1, n = 5 gives 0, 0.25, 0.5, 0.75, 1.
        const float scaled = float(i) * step;
        p[i] = scaled + a;
    }
}

} // namespace

// Shift failures leave untraced, while Ramp failures are written to the history before they go on
// to the caller.
#define QV_DEFINE_SHIFT_RAMP(Ax, ax, AXIS)                                                         \
    void Shift##Ax(COstData& destination, const COstData& source, const COstData& amount)          \
    {                                                                                              \
        shiftAlong(AXIS, destination, source, amount);                                             \
    }                                                                                              \
    void Ramp##Ax(COstData& destination, float a, float b, std::uint64_t n)                        \
    {                                                                                              \
        qv::CatchThrowingTraced("Ramp" #Ax, [&] { rampAlong(AXIS, destination, a, b, n); });       \
    }
QV_EACH_AXIS(QV_DEFINE_SHIFT_RAMP)
#undef QV_DEFINE_SHIFT_RAMP
