// Cursors: conversion through the working types, component selectors, seeks and the range
// test of COstData.

#include "core/cursors.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "tests/core/engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace qv;
using namespace qv::test;

namespace {

// Storing a float into an integer array drops the fraction toward zero, so -2.9 becomes -2 and not
// -3.
TEST(Cursors, WritesTruncateAndKeepLowBytes)
{
    auto i2 = MakeArray(kTypeI2, { 0, 0 });
    FloatCursor f;
    f.Bind(i2.get());
    f.PutAt(2.9f, 0);
    f.PutAt(-2.9f, 1);
    EXPECT_EQ(ComponentAt(*i2, 0), 2);
    EXPECT_EQ(ComponentAt(*i2, 1), -2);
    // No clamping to the target range takes place: 300 is 256 + 44, and the one byte stored holds
    // 44.
    auto i1 = MakeArray(kTypeI1, { 0 });
    f.Bind(i1.get());
    f.PutAt(300.0f, 0);
    EXPECT_EQ(ComponentAt(*i1, 0), 44);
}

TEST(Cursors, RealAndComplexWrites)
{
    auto c = MakeArray(kTypeComplexR4, { 1, 7 });
    FloatCursor f;
    f.Bind(c.get());
    const float v = 3;
    // A real write to a complex element touches its real part only, so the 7 beside it must
    // survive.
    f.Poke(&v);
    EXPECT_EQ(ComponentAt(*c, 0), 3);
    EXPECT_EQ(ComponentAt(*c, 1), 7);
    auto r = MakeArray(kTypeR8, { 0, 5 });
    f.Bind(r.get());
    // On a real array the imaginary part 9 has nowhere to go and is dropped; it must not spill
    // into element 1, which keeps its 5.
    f.PutComplexAt(4, 9, 0);
    EXPECT_EQ(ComponentAt(*r, 0), 4);
    EXPECT_EQ(ComponentAt(*r, 1), 5);
    float pair[2] = { -1, -1 };
    // The result is the size in bytes of one stored element, 8 for this r8 array, and not of the
    // float pair filled. A real source sets the imaginary half to 0, replacing the -1.
    EXPECT_EQ(f.ReadComplexAt(pair, 1), 8);
    EXPECT_EQ(pair[0], 5);
    EXPECT_EQ(pair[1], 0);
}

TEST(Cursors, SelectorsMagnitudeAndPhase)
{
    struct Case {
        ElementType type;
        std::initializer_list<double> value;
        int selector;
        float asFloat;
        std::int32_t asInt32;
    };
    // Selector 1 is the imaginary part, 2 the magnitude and 3 the phase. Real values have phase 0
    // even when negative, while complex -1 gives pi. The int32 column truncates: 2.5 gives 2 and
    // 0.927 gives 0. The magnitude of the lowest i4 stays negative, since 2147483648 does not fit
    // 32 signed bits.
    const Case cases[] = {
        { kTypeI2, { -5 }, 2, 5, 5 },
        { kTypeR4, { -2.5 }, 2, 2.5f, 2 },
        { kTypeR4, { -2.5 }, 3, 0, 0 },
        { kTypeI4, { -2147483648.0 }, 2, -2147483648.0f, -2147483647 - 1 },
        { kTypeComplexI2, { 3, 4 }, 2, 5, 5 },
        { kTypeComplexI2, { 3, 4 }, 3, 0.92729521f, 0 },
        { kTypeComplexI2, { -1, 0 }, 3, 3.14159274f, 3 },
        { kTypeComplexI2, { 3, 4 }, 1, 4, 4 },
        { kTypeI2, { 3 }, 1, 0, 0 },
        // A selector past the four components reads the real part.
        { kTypeComplexI2, { 3, 4 }, 4, 3, 3 },
        { kTypeComplexI2, { 3, 4 }, -1, 3, 3 },
        { kTypeComplexI2, { 3, 4 }, INT32_MAX, 3, 3 },
    };
    for (const auto& c : cases) {
        auto a = MakeArray(c.type, c.value);
        FloatCursor f;
        f.Bind(a.get());
        f.SetComponent(c.selector);
        Int32Cursor i;
        i.Bind(a.get());
        i.SetComponent(c.selector);
        EXPECT_FLOAT_EQ(f.GetAt(0), c.asFloat) << TypeNames[c.type] << " " << c.selector;
        EXPECT_EQ(i.GetAt(0), c.asInt32) << TypeNames[c.type] << " " << c.selector;
    }
    // With no selector set, a complex element reads as its real part.
    auto ci2 = MakeArray(kTypeComplexI2, { 3, 4 });
    UInt64Cursor u;
    u.Bind(ci2.get());
    EXPECT_EQ(u.GetAt(0), 3u);
}

TEST(Cursors, SixtyFourBitWorkingTypes)
{
    auto n8 = MakeArray(kTypeN8, { 0 });
    UInt64Cursor u;
    u.Bind(n8.get());
    // The top bit makes the same eight bytes huge as unsigned and negative as signed. The added 5
    // is lost in the float reading, whose steps near 2^63 are far larger.
    u.Put((std::uint64_t(1) << 63) + 5);
    FloatCursor f;
    f.Bind(n8.get());
    EXPECT_NEAR(f.GetAt(0), 9.223372e18f, 1e12f);
    Int64Cursor s;
    s.Bind(n8.get());
    EXPECT_LT(s.GetAt(0), 0);
    // Signed sources are sign-extended to the full working width, so one byte of -1 becomes 64 set
    // bits.
    auto i1 = MakeArray(kTypeI1, { -1 });
    u.Bind(i1.get());
    EXPECT_EQ(u.GetAt(0), ~std::uint64_t(0));
    auto n4 = MakeArray(kTypeN4, { 4294967295.0 });
    Int32Cursor i;
    i.Bind(n4.get());
    EXPECT_EQ(i.GetAt(0), -1);
    f.Bind(n8.get());
    f.PutAt(-1.5f, 0);
    // Binding another cursor to n8 leaves this one on i1, so it has to be bound again before it
    // can see the value just written.
    EXPECT_EQ(u.Array(), i1.get());
    u.Bind(n8.get());
    EXPECT_EQ(u.GetAt(0), ~std::uint64_t(0));
}

TEST(Cursors, SeeksAndSteps)
{
    COstData a;
    // An element takes 16 bytes here, so a row is 160 bytes and a plane 1600.
    a.SetTypeRes(kTypeComplexR8, 10, 10, 3, 1, 1, 1);
    ASSERT_NE(a.Allocate(), nullptr);
    char* base = static_cast<char*>(a.GetBuffer());
    FloatCursor f;
    f.Bind(&a);
    // Wrapping takes x = 11 modulo 10 to 1 and y = 10 to 0; clamping takes 1000, 1000 to 9, 9,
    // which is element 99.
    EXPECT_EQ(f.SeekWrapped(11, 10, 0, 0, 0, 0), base + 16 * 1);
    EXPECT_EQ(f.SeekXYClamped(1000, 1000), base + 16 * 99);
    EXPECT_EQ(f.Seek(1, 2, 1, 0, 0, 0), base + 16 * (1 + 20 + 100));
    f.SeekIndex(0);
    float v;
    f.ReadNext(&v);
    EXPECT_EQ(f.Position(), base + 16);
    // A plane step keeps the place within the plane, here one element in.
    f.NextPlane();
    EXPECT_EQ(f.Position(), base + 16 + 1600);
    EXPECT_EQ(f.SizeX(), 10u);
}

TEST(Cursors, NullArrayLeavesTheCursorUnbound)
{
    FloatCursor f;
    f.Bind(nullptr);
    EXPECT_EQ(f.Type(), -1);
    EXPECT_EQ(f.Array(), nullptr);
}

TEST(Cursors, ExceedsRange)
{
    COstData none;
    auto big = MakeArray(kTypeR4, { 1, 40000 });
    auto edge = MakeArray(kTypeR4, { 32767, -32768 });
    // An array without a type counts as out of range, and so does a target type of -1 below. The
    // limits themselves, 32767 and -32768, still fit i2.
    EXPECT_EQ(none.ExceedsRange(0, kTypeI2), 1);
    EXPECT_EQ(big->ExceedsRange(0, kTypeR8), 0);
    EXPECT_EQ(big->ExceedsRange(0, kTypeI2), 1);
    EXPECT_EQ(edge->ExceedsRange(0, kTypeI2), 0);
    EXPECT_EQ(edge->ExceedsRange(0, -1), 1);
}

class ShownView : public CMdiView {
public:
    ShownView()
        : CMdiView(kKind1d)
    {
    }
    // Gives selector 2, the magnitude, for index 1 and selector 0, the real part, for the rest, so
    // the test can tell which index was asked for.
    int GetIqmp(int n) override { return n == 1 ? 2 : 0; }
};

TEST(Cursors, ViewCursorFollowsTheView)
{
    COstData a;
    a.SetTypeRes(kTypeComplexI2, 2, 2, 5, 1, 1, 1);
    ASSERT_NE(a.Allocate(), nullptr);
    std::memset(a.GetBuffer(), 0, a.GetBytes());
    ShownView view;
    // The view's position must be set before Bind, which takes the starting plane from it.
    view.m_position[0] = 7;
    view.m_data[0] = &a;
    ViewCursor c;
    c.Bind(&a, &view);
    char* base = static_cast<char*>(a.GetBuffer());
    EXPECT_EQ(c.Position(), base + 2 * 4 * 4); // plane z = 7 mod 5 = 2
    EXPECT_EQ(c.ViewKind(), 0x10000);
    c.PutComplexAt(3, 4, 0);
    // Looks up selector 2 in the view, so 3 + 4i reads as 5; index 0 below brings back the real
    // part.
    c.SetIqmpFromView(1);
    EXPECT_EQ(c.GetAt(0), 5.0f);
    c.SetIqmpFromView(0);
    EXPECT_EQ(c.GetAt(0), 3.0f);
    // With z as the scroll axis a step is a whole plane: 2 x 2 elements of 4 bytes, so step 3
    // starts at byte 48.
    view.m_scrollAxis = CMdiView::kScrollZ;
    EXPECT_EQ(c.SeekStep(3), base + 3 * 4 * 4);
}

} // namespace
