/*
 * Stretches arrays to a common shape by repeating them, and multiplies two arrays on top of that.
 * An operand that already has the target shape is used through a shared record; otherwise a tiled
 * copy is made, and a flag in the record tells the release step whether there is something to
 * free. The multiply builds its result in a separate product array, runs the element functor over
 * it in parallel ranges and hands it to the destination last.
 */
#include "arrayops/frame/broadcast.h"

#include "arrayops/frame/axes.h"
#include "core/parallel.h"

#include <cstring>

namespace {

constexpr const char* kEmptyOperand = "cannot broadcast an empty array";

// d := s tiled by modulo indexing on every axis; raw copies of es bytes, in memory order.
void tileInto(char* dst, const qv::Sizes& d, const char* src, const qv::Sizes& s, std::uint64_t es)
{
    // The destination is tested first, so an empty target returns quietly even when the source is
    // empty too. The source test after it keeps the modulo operations below from dividing by zero.
    for (int k = 0; k < 6; ++k)
        if (d[k] == 0)
            return;
    for (int k = 0; k < 6; ++k)
        if (s[k] == 0)
            throw kEmptyOperand;
    const qv::Sizes st = qv::StridesOf(s);
    const std::uint64_t rowBytes = d[0] * es;
    const std::uint64_t sxBytes = s[0] * es;
    for (std::uint64_t v = 0; v < d[5]; ++v)
        for (std::uint64_t u = 0; u < d[4]; ++u)
            for (std::uint64_t t = 0; t < d[3]; ++t)
                for (std::uint64_t z = 0; z < d[2]; ++z)
                    for (std::uint64_t y = 0; y < d[1]; ++y) {
                        // For a 2 x 3 source, y = 4 wraps to row 1, at element offset 1 x 2 = 2.
                        // The x axis is left out because whole rows are copied.
                        const std::uint64_t offset = (y % s[1]) * st[1] + (z % s[2]) * st[2]
                            + (t % s[3]) * st[3] + (u % s[4]) * st[4] + (v % s[5]) * st[5];
                        const char* row = src + offset * es;
                        if (sxBytes >= rowBytes) {
                            std::memcpy(dst, row, rowBytes);
                        } else {
                            // One period, then doubling copies of whole periods.
                            std::memcpy(dst, row, sxBytes);
                            // A period of 3 elements in a row of 10 grows 3, 6, 10. Before the
                            // last copy done is a whole number of periods, so copying from the row
                            // start keeps the phase, and n never exceeds done, so the ranges do
                            // not overlap.
                            std::uint64_t done = sxBytes;
                            while (done < rowBytes) {
                                const std::uint64_t n
                                    = done <= rowBytes - done ? done : rowBytes - done;
                                std::memcpy(dst + done, dst, n);
                                done += n;
                            }
                        }
                        dst += rowBytes;
                    }
}

BinaryOpFunctor& multiply(BinaryOpFunctor& f, COstData& destination, const COstData& a,
    const COstData& b, ElementType type)
{
    COstData product;
    product.SetTypeRes(type, 0, 0, 0, 0, 0, 0);
    qv::Sizes n;
    // Sizes 4 x 1 and 1 x 3 give 4 x 3. An axis empty in just one operand takes the other's size,
    // and Broadcast then throws if the product has elements.
    for (int k = 0; k < 6; ++k)
        n[k] = a.GetRes(k) > b.GetRes(k) ? a.GetRes(k) : b.GetRes(k);
    qv::SetSizes(product, n);
    product.AllocateOrThrow();
    f.InitMultiplyTyped(type, a.GetType(), b.GetType(), 1, 1, 1);
    BroadcastOperand ba, bb;
    Broadcast(ba, a, product);
    Broadcast(bb, b, product);
    char* pd = static_cast<char*>(product.GetBuffer());
    const char* pa = static_cast<const char*>(ba.Array().GetBuffer());
    const char* pb = static_cast<const char*>(bb.Array().GetBuffer());
    // The strides are in bytes, and each range derives its own pointers from s.
    qv::ParallelFor(product.GetCount(), qv::kParallelGrain, [&](std::uint64_t s, std::uint64_t e) {
        f.Apply(pd + std::int64_t(s) * f.destinationStride, pa + std::int64_t(s) * f.aStride,
            pb + std::int64_t(s) * f.bStride, e - s);
    });
    BroadcastFree(ba);
    BroadcastFree(bb);
    // The destination is changed only here, after both operands have been read, so it may itself
    // be an operand.
    destination.NewUndo("multiply", &product);
    return f;
}

} // namespace

void Broadcast(BroadcastOperand& out, const COstData& operand, const COstData& target)
{
    out.array.FreeData();
    out.array.CopyNoUndo(operand);
    out.ownsCopy = false;
    if (operand.SameRes(target))
        return;
    // The shape comes from the target and the type from the operand, so the order of these two
    // calls matters.
    out.array.CopyTypeRes(target);
    out.array.CopyType(operand);
    out.array.AllocateOrThrow();
    out.ownsCopy = true;
    tileInto(static_cast<char*>(out.array.GetBuffer()), qv::SizesOf(out.array),
        static_cast<const char*>(operand.GetBuffer()), qv::SizesOf(operand),
        std::uint64_t(operand.GetElementSize()));
}

void BroadcastFree(BroadcastOperand& operand)
{
    // A shared record is left alone, and clearing the flag makes a second call harmless.
    if (operand.ownsCopy)
        operand.array.FreeData();
    operand.ownsCopy = false;
}

void Tile(COstData& destination, const COstData& source)
{
    tileInto(static_cast<char*>(destination.GetBuffer()), qv::SizesOf(destination),
        static_cast<const char*>(source.GetBuffer()), qv::SizesOf(source),
        std::uint64_t(source.GetElementSize()));
}

BinaryOpFunctor& MultiplyArrays(
    BinaryOpFunctor& functor, COstData& destination, const COstData& a, const COstData& b)
{
    return multiply(functor, destination, a, b, a.GetResultType(b));
}

BinaryOpFunctor& MultiplyInto(BinaryOpFunctor& functor, COstData& destination, const COstData& b)
{
    // The destination is read while its new buffer is made; its record stays the operand.
    return multiply(functor, destination, destination, b, b.GetResultType(destination));
}
