// Byte swapping per component and typed zero filling.

#include "core/byte_swap.h"
#include "core/ost_data.h"
#include "tests/core/engine_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv::test;

namespace {

TEST(ByteSwap, ReversesEachComponentAndKeepsTheirOrder)
{
    std::uint16_t i2 = 0x1234;
    float r4 = 1.0f;
    std::int32_t ci4[2] = { 1, 2 };
    ByteSwapper s;
    s.InitForType(qv::kTypeI2);
    // The count is in elements, not bytes or components: below, one complex element swaps two
    // integers.
    s.Swap(&i2, 1);
    EXPECT_EQ(i2, 0x3412);
    s.InitForType(qv::kTypeR4);
    s.Swap(&r4, 1);
    // 1.0f is 0x3f800000, stored low byte first on a little-endian host, so the swapped bytes read
    // in written order.
    EXPECT_EQ(ToHex(&r4, 4), "3f800000");
    s.Swap(&r4, 1);
    EXPECT_EQ(r4, 1.0f);
    s.InitForType(qv::kTypeComplexI4);
    s.Swap(ci4, 1);
    // 1 becomes 0x01000000 = 16777216 and 2 becomes 0x02000000 = 33554432; real and imaginary
    // parts do not change places.
    EXPECT_EQ(ci4[0], 16777216);
    EXPECT_EQ(ci4[1], 33554432);
    double r8 = 1.0;
    s.InitForType(qv::kTypeR8);
    s.Swap(&r8, 1);
    EXPECT_EQ(ToHex(&r8, 8), "3ff0000000000000");
}

TEST(ByteSwap, ArraysAndCopies)
{
    auto n1 = MakeArray(qv::kTypeN1, { 1, 2, 3 });
    ByteSwapper s;
    // No InitForType comes first: the array forms take the type from the array.
    s.SwapArray(*n1);
    EXPECT_EQ(ComponentAt(*n1, 2), 3);
    auto src = MakeArray(qv::kTypeI2, { 0x1234, 1 });
    // Two elements in one column, so that the copied sizes can be told from a flat run of two.
    src->SetRes(1, 2, 1, 1, 1, 1);
    COstData dst;
    s.SwapCopy(dst, *src);
    EXPECT_EQ(dst.GetType(), qv::kTypeI2);
    EXPECT_EQ(dst.GetRes(1), 2u);
    EXPECT_EQ(ComponentAt(dst, 0), 0x3412);
    EXPECT_EQ(ComponentAt(dst, 1), 256);
    EXPECT_EQ(ComponentAt(*src, 0), 0x1234);
    COstData untyped;
    s.SwapArray(untyped); // no type, no elements: nothing happens
}

TEST(ZeroFill, ClearsWholeElements)
{
    unsigned char bytes[64];
    std::memset(bytes, 0xff, sizeof bytes);
    TypedZeroFill z;
    z.Init(qv::kTypeComplexR8);
    // Three elements of 16 bytes are 48 bytes, so byte 47 is the last one cleared.
    z.Clear(bytes, 3);
    EXPECT_EQ(bytes[47], 0);
    EXPECT_EQ(bytes[48], 0xff);
    auto a = MakeArray(qv::kTypeR4, { 1, 2 });
    z.ClearArray(*a);
    EXPECT_EQ(ComponentAt(*a, 1), 0.0);
}

} // namespace
