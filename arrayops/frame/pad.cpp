// Zero padding along one axis, centred copies and the padded copies of an axis-span layout.

#include "arrayops/frame/shift_ramp_pad.h"
#include "core/byte_swap.h"
#include "core/elementwise.h"
#include "core/type_convert.h"

#include <cstring>

namespace {

constexpr const char* kBadLayout = "invalid layout";

// a * b + c with overflow turned into the text.
std::uint64_t mulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, const char* text)
{
    // The size checks below are built from these two helpers, so a product or sum that wraps round
    // to a small number cannot pass a comparison with the buffer size.
    std::uint64_t r;
    if (__builtin_mul_overflow(a, b, &r) || __builtin_add_overflow(r, c, &r))
        throw text;
    return r;
}

// a + b + c with overflow turned into the text.
std::uint64_t sum3(std::uint64_t a, std::uint64_t b, std::uint64_t c, const char* text)
{
    std::uint64_t r;
    if (__builtin_add_overflow(a, b, &r) || __builtin_add_overflow(r, c, &r))
        throw text;
    return r;
}

// A null buffer is accepted as long as the array has no elements. The copies call this first,
// before they use element sizes or form pointers.
void requireBuffers(const COstData& d, const COstData& s)
{
    if (!qv::IsValidType(d.GetType()) || !qv::IsValidType(s.GetType()))
        throw "invalid data type";
    if ((d.GetCount() && !d.GetBuffer()) || (s.GetCount() && !s.GetBuffer()))
        throw "invalid data type";
}

// Zero elements of the destination's type, advancing the pointer.
void zeros(const TypedZeroFill& zero, char*& p, std::uint64_t count, std::uint64_t es)
{
    // Clear gets the pointer by value of its position only, so the step past the cleared run is
    // made here; es must be the element size of the type zero was set up with.
    zero.Clear(p, count);
    p += count * es;
}

} // namespace

// Fills counts and strides for the four named axes and resets all padding to 0. Callers must
// therefore set zerosBefore and zerosAfter after this call, or their values are lost.
void GetAxisSpans(const COstData& array, AxisSpanLayout& layout)
{
    for (int i = 0; i < 4; ++i) {
        // The eleventh byte stays 0, so the name is terminated even when it fills all 10 bytes of
        // the layout's field.
        char name[11] = {};
        std::memcpy(name, layout.axisName[i], 10);
        const AxisSpan span = array.GetAxisSpan(name);
        layout.count[i] = span.count;
        layout.stride[i] = span.stride;
        layout.zerosBefore[i] = 0;
        layout.zerosAfter[i] = 0;
    }
}

// Sees the source as [outer][n][inner] and the destination as [outer][before + n + after][inner],
// and writes each outer block as three runs. With before 1, n 2, after 1, inner 3 and outer 2,
// each block is 3 zeros, 6 copied elements and 3 zeros; the destination needs 24 elements and the
// source 12.
void PadCore(COstData& d, const COstData& s, std::uint64_t before, std::uint64_t after,
    std::uint64_t inner, std::uint64_t n, std::uint64_t outer)
{
    requireBuffers(d, s);
    // Only the element sizes are compared, so two different types of equal size pass.
    if (d.GetElementSize() != s.GetElementSize())
        throw "invalid data type";
    const std::uint64_t line = sum3(before, n, after, "invalid pad size");
    // The counts are upper bounds, not exact matches: a larger destination is accepted and its
    // elements past the last block are left as they were.
    if (line < n
        || mulAdd(mulAdd(line, inner, 0, "invalid pad size"), outer, 0, "invalid pad size")
            > d.GetCount()
        || mulAdd(mulAdd(n, inner, 0, "invalid pad size"), outer, 0, "invalid pad size")
            > s.GetCount())
        throw "invalid pad size";
    const std::int64_t es = d.GetElementSize();
    const FillLoop zero = SetupZeroFill(d, es);
    const UnaryLoop copy = SetupCopy(d, es, es);
    char* dst = static_cast<char*>(d.GetBuffer());
    char* src = static_cast<char*>(s.GetBuffer());
    // The loops take the addresses of the pointers and move them on, so the three calls must stay
    // in memory order.
    for (std::uint64_t o = 0; o < outer; ++o) {
        zero(&dst, before * inner);
        copy(&dst, &src, n * inner);
        zero(&dst, after * inner);
    }
}

// The view is taken from the source, so the destination must already be allocated with room for
// the longer axis; these functions do not resize it.
#define QV_DEFINE_PAD(Ax, ax, AXIS)                                                                \
    void Pad##Ax(                                                                                  \
        COstData& destination, const COstData& source, std::uint64_t before, std::uint64_t after)  \
    {                                                                                              \
        const qv::AxisView v = qv::AxisViewOf(source, AXIS);                                       \
        PadCore(destination, source, before, after, v.inner, v.n, v.outer);                        \
    }
QV_EACH_AXIS(QV_DEFINE_PAD)
#undef QV_DEFINE_PAD

void CopyCentred(COstData& d, const COstData& s)
{
    requireBuffers(d, s);
    // The whole destination is cleared first and the overlap then written over it, which leaves
    // the margins zero without handling them separately.
    TypedZeroFill zero;
    zero.Init(d.GetType());
    zero.ClearArray(d);
    TypeConverter convert;
    convert.Init(d.GetType(), s.GetType());
    const qv::Sizes dn = qv::SizesOf(d), sn = qv::SizesOf(s);
    qv::Sizes len, dOff, sOff;
    for (int k = 0; k < 6; ++k) {
        // On each axis the smaller size is copied and the larger side gets the offset. Sizes 8 and
        // 5 (destination, source) give length 5 at destination offset 1, with margins of 1 and 2;
        // sizes 5 and 8 read source elements 1 to 5. An odd difference leaves the extra element at
        // the high end.
        len[k] = dn[k] < sn[k] ? dn[k] : sn[k];
        dOff[k] = dn[k] > sn[k] ? (dn[k] - sn[k]) >> 1 : 0;
        sOff[k] = dn[k] > sn[k] ? 0 : (sn[k] - dn[k]) >> 1;
    }
    // Comes after the clearing, so a destination with elements ends up all zero when the source is
    // empty.
    for (int k = 0; k < 6; ++k)
        if (len[k] == 0)
            return;
    const qv::Sizes ds = qv::StridesOf(dn), ss = qv::StridesOf(sn);
    const std::uint64_t de = std::uint64_t(d.GetElementSize()),
                        se = std::uint64_t(s.GetElementSize());
    char* dst = static_cast<char*>(d.GetBuffer());
    const char* src = static_cast<const char*>(s.GetBuffer());
    for (std::uint64_t v = 0; v < len[5]; ++v)
        for (std::uint64_t u = 0; u < len[4]; ++u)
            for (std::uint64_t t = 0; t < len[3]; ++t)
                for (std::uint64_t z = 0; z < len[2]; ++z)
                    for (std::uint64_t y = 0; y < len[1]; ++y) {
                        // Indices count elements and are scaled by de and se separately, because
                        // the two types can differ in size. A whole x run goes through one Apply,
                        // so x contributes only its offset.
                        const std::uint64_t di = dOff[0] + (y + dOff[1]) * ds[1]
                            + (z + dOff[2]) * ds[2] + (t + dOff[3]) * ds[3] + (u + dOff[4]) * ds[4]
                            + (v + dOff[5]) * ds[5];
                        const std::uint64_t si = sOff[0] + (y + sOff[1]) * ss[1]
                            + (z + sOff[2]) * ss[2] + (t + sOff[3]) * ss[3] + (u + sOff[4]) * ss[4]
                            + (v + sOff[5]) * ss[5];
                        convert.Apply(dst + di * de, src + si * se, len[0]);
                    }
}

namespace {

// The checked end of a source walk: start + (count - 1) x stride + element bytes.
void checkRead(const COstData& s, std::uint64_t start, std::uint64_t count, std::uint64_t stride)
{
    // An empty walk reads nothing, and count - 1 would wrap.
    if (count == 0)
        return;
    // Start and stride are in bytes. Start 8, count 3, stride 16 and 4-byte elements end at 2 x 16
    // + 8 + 4 = 44, which must not exceed the source's bytes.
    const std::uint64_t end = mulAdd(count - 1, stride,
        mulAdd(start, 1, std::uint64_t(s.GetElementSize()), kBadLayout), kBadLayout);
    if (end > s.GetBytes())
        throw kBadLayout;
}

// One line: zeros before[0], count[0] converted elements, zeros after[0].
void paddedLine(const TypedZeroFill& zero, const TypeConverter& convert, char*& dst,
    const char* src, const AxisSpanLayout& l, std::uint64_t de)
{
    zeros(zero, dst, l.zerosBefore[0], de);
    convert.Apply(dst, src, l.count[0]);
    // dst is a reference and ends up after the padded line, ready for the next one; src is a copy,
    // so callers step through the source themselves.
    dst += l.count[0] * de;
    zeros(zero, dst, l.zerosAfter[0], de);
}

// Layout strides are in bytes, but the converter takes element steps: stride 12 with 4-byte
// elements becomes step 3. A stride that is not a whole number of elements is refused. The
// destination side is dense, with step 1.
TypeConverter lineConverter(const COstData& d, const COstData& s, const AxisSpanLayout& l)
{
    const std::uint64_t se = std::uint64_t(s.GetElementSize());
    if (l.stride[0] % se != 0)
        throw kBadLayout;
    TypeConverter c;
    c.InitStrided(d.GetType(), 1, s.GetType(), std::int64_t(l.stride[0] / se));
    return c;
}

std::uint64_t lineElements(const AxisSpanLayout& l)
{
    return sum3(l.zerosBefore[0], l.count[0], l.zerosAfter[0], kBadLayout);
}

} // namespace

// Writes one padded line at byte offset in the destination, reading from source position (i1, i2,
// i3) along spans 1 to 3. All checks, including the one in lineConverter, come before the first
// write, so a refused layout leaves the destination unchanged.
void CopyLinePadded(COstData& d, std::uint64_t offset, const COstData& s, std::uint64_t i1,
    std::uint64_t i2, std::uint64_t i3, const AxisSpanLayout& l)
{
    requireBuffers(d, s);
    const std::uint64_t de = std::uint64_t(d.GetElementSize());
    const std::uint64_t start = mulAdd(i1, l.stride[1],
        mulAdd(i2, l.stride[2], mulAdd(i3, l.stride[3], 0, kBadLayout), kBadLayout), kBadLayout);
    checkRead(s, start, l.count[0], l.stride[0]);
    if (mulAdd(lineElements(l), de, offset, kBadLayout) > d.GetBytes())
        throw kBadLayout;
    const TypeConverter convert = lineConverter(d, s, l);
    TypedZeroFill zero;
    zero.Init(d.GetType());
    char* dst = static_cast<char*>(d.GetBuffer()) + offset;
    paddedLine(zero, convert, dst, static_cast<const char*>(s.GetBuffer()) + start, l, de);
}

void CopyPlanePadded(COstData& d, std::uint64_t offset, const COstData& s, std::uint64_t i2,
    std::uint64_t i3, const AxisSpanLayout& l)
{
    requireBuffers(d, s);
    const std::uint64_t de = std::uint64_t(d.GetElementSize());
    const std::uint64_t nx = d.GetRes(0);
    const std::uint64_t base
        = mulAdd(i2, l.stride[2], mulAdd(i3, l.stride[3], 0, kBadLayout), kBadLayout);
    // Strides are unsigned, so the last row reaches furthest and checking it covers the others.
    // With no rows, count[1] - 1 would wrap; nothing is read then and the plane is only zeros.
    if (l.count[1] > 0) {
        checkRead(
            s, mulAdd(l.count[1] - 1, l.stride[1], base, kBadLayout), l.count[0], l.stride[0]);
        // Rows are written back to back with no realignment, so a padded line of another length
        // than nx would shift each row after it.
        if (lineElements(l) != nx)
            throw kBadLayout;
    }
    // Padding rows count as full rows of nx: 2 before, 3 copied and 1 after with nx = 8 make 48
    // elements from offset on.
    const std::uint64_t rows = sum3(l.zerosBefore[1], l.count[1], l.zerosAfter[1], kBadLayout);
    if (mulAdd(mulAdd(rows, nx, 0, kBadLayout), de, offset, kBadLayout) > d.GetBytes())
        throw kBadLayout;
    const TypeConverter convert = lineConverter(d, s, l);
    TypedZeroFill zero;
    zero.Init(d.GetType());
    char* dst = static_cast<char*>(d.GetBuffer()) + offset;
    const char* src = static_cast<const char*>(s.GetBuffer());
    zeros(zero, dst, l.zerosBefore[1] * nx, de);
    for (std::uint64_t j = 0; j < l.count[1]; ++j)
        paddedLine(zero, convert, dst, src + base + j * l.stride[1], l, de);
    zeros(zero, dst, l.zerosAfter[1] * nx, de);
}

// Pads axes 0 to 3 and repeats that for each block of the source's axes 4 and 5. Unlike the line
// and plane copies it reads the source as one continuous walk: only stride[0] is used, and strides
// 1 to 3 play no part.
void CopyVolumePadded(COstData& d, const COstData& s, const AxisSpanLayout& l)
{
    requireBuffers(d, s);
    const std::uint64_t de = std::uint64_t(d.GetElementSize());
    const std::uint64_t line = d.GetRes(0), plane = line * d.GetRes(1),
                        volume = plane * d.GetRes(2);
    const std::uint64_t blocks = s.GetRes(4) * s.GetRes(5);
    // Every level must add up to the destination's size there and the source must hold
    // every element read.
    const std::uint64_t levels[3] = { line, d.GetRes(1), d.GetRes(2) };
    for (int k = 0; k < 3; ++k)
        if (sum3(l.zerosBefore[k], l.count[k], l.zerosAfter[k], kBadLayout) != levels[k])
            throw kBadLayout;
    // Axis 3 is not compared with the destination's own size there; it only has to fit, together
    // with the blocks, into the total element count.
    const std::uint64_t perBlock = sum3(l.zerosBefore[3], l.count[3], l.zerosAfter[3], kBadLayout);
    if (mulAdd(mulAdd(perBlock, volume, 0, kBadLayout), blocks, 0, kBadLayout) > d.GetCount())
        throw kBadLayout;
    const std::uint64_t reads
        = mulAdd(mulAdd(mulAdd(l.count[0], l.count[1], 0, kBadLayout), l.count[2], 0, kBadLayout),
            mulAdd(l.count[3], blocks, 0, kBadLayout), 0, kBadLayout);
    // One check covers the whole walk, since each line starts where the previous one ended.
    checkRead(s, 0, reads, l.stride[0]);
    const TypeConverter convert = lineConverter(d, s, l);
    TypedZeroFill zero;
    zero.Init(d.GetType());
    char* dst = static_cast<char*>(d.GetBuffer());
    const char* src = static_cast<const char*>(s.GetBuffer());
    for (std::uint64_t b = 0; b < blocks; ++b) {
        // Each level pads in units of the level below: volumes here, then planes, then lines, and
        // single elements in paddedLine.
        zeros(zero, dst, l.zerosBefore[3] * volume, de);
        for (std::uint64_t k3 = 0; k3 < l.count[3]; ++k3) {
            zeros(zero, dst, l.zerosBefore[2] * plane, de);
            for (std::uint64_t k2 = 0; k2 < l.count[2]; ++k2) {
                zeros(zero, dst, l.zerosBefore[1] * line, de);
                for (std::uint64_t k1 = 0; k1 < l.count[1]; ++k1) {
                    paddedLine(zero, convert, dst, src, l, de);
                    // The step is in bytes and leaves out the padding, which exists only in the
                    // destination: 4 elements at stride 8 advance 32 bytes.
                    src += l.count[0] * l.stride[0];
                }
                zeros(zero, dst, l.zerosAfter[1] * line, de);
            }
            zeros(zero, dst, l.zerosAfter[2] * plane, de);
        }
        zeros(zero, dst, l.zerosAfter[3] * volume, de);
    }
}
