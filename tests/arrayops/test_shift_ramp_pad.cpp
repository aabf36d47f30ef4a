// Shift, ramp, padding, centred copies and the padded copies of an axis-span layout.

#include "arrayops/frame/shift_ramp_pad.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace qv::test;

namespace {

// The shift functions take their amount as an array, which may vary over the lines, so even a
// single number has to be wrapped in one.
COstData Amount(ElementType type, Shape n, std::vector<double> v)
{
    COstData a;
    Fill(a, type, n, v);
    return a;
}

} // namespace

TEST(Shift, CircularWithAnyAmount)
{
    COstData s;
    Fill(s, qv::kTypeR4, { 4, 1, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    struct Case {
        ElementType type;
        double amount;
        std::vector<double> want;
    };
    // A positive amount moves values towards higher x, and those pushed off the end come back at
    // the start: an amount of 1 turns 1 2 3 4 into 4 1 2 3.
    const Case cases[] = {
        { qv::kTypeI4, 1, { 4, 1, 2, 3 } }, { qv::kTypeI4, -1, { 2, 3, 4, 1 } },
        { qv::kTypeI4, 4, { 1, 2, 3, 4 } },
        { qv::kTypeI4, 9, { 4, 1, 2, 3 } }, // beyond the size: reduced modulo n
        { qv::kTypeI8, -9, { 2, 3, 4, 1 } },
        { qv::kTypeR4, 1.7, { 4, 1, 2, 3 } }, // truncated towards zero
        { qv::kTypeR4, -1.7, { 2, 3, 4, 1 } },
        { qv::kTypeComplexR4, 2, { 3, 4, 1, 2 } }, // real part
    };
    for (const Case& c : cases) {
        COstData d;
        // The 5 is the imaginary part in the complex case. Used by mistake it would shift by 5 mod
        // 4 = 1 and give 4 1 2 3, not the wanted 3 4 1 2.
        ShiftX(d, s, Amount(c.type, { 1, 1, 1, 1, 1, 1 }, { c.amount, 5 }));
        EXPECT_EQ(Values(d), c.want) << c.amount;
    }
    // size 3 (not a power of two) with a large negative amount
    COstData three, d3;
    Fill(three, qv::kTypeI2, { 3, 1, 1, 1, 1, 1 }, { 1, 2, 3 });
    // -7 is the same as 2 modulo 3, so the 1 lands at index 2 and the result is 2 3 1.
    ShiftX(d3, three, Amount(qv::kTypeI4, { 1, 1, 1, 1, 1, 1 }, { -7 }));
    EXPECT_EQ(Values(d3), (std::vector<double> { 2, 3, 1 }));
}

TEST(Shift, AmountArrayIsBroadcastOverTheLines)
{
    // t lines at x = 0, 2 shifted by 0 and at x = 1, 3 by 1
    COstData s, d;
    // Each value 10x + t names the place it came from, so a wrong line or a wrong step shows in
    // the number itself.
    std::vector<double> v;
    for (int t = 0; t < 3; ++t)
        for (int x = 0; x < 4; ++x)
            v.push_back(10 * x + t);
    Fill(s, qv::kTypeR8, { 4, 1, 1, 3, 1, 1 }, v);
    // The amount has two values along x for four lines, so it repeats: 0, 1, 0, 1.
    ShiftT(d, s, Amount(qv::kTypeI2, { 2, 1, 1, 1, 1, 1 }, { 0, 1 }));
    const std::vector<double> got = Values(d);
    for (int x = 0; x < 4; ++x)
        for (int t = 0; t < 3; ++t) {
            // (t + 2) % 3 is t - 1 wrapped into 0 to 2, so at t = 0 an odd line holds the value
            // from t = 2.
            const int from = x % 2 ? (t + 2) % 3 : t;
            EXPECT_EQ(got[t * 4 + x], 10 * x + from) << x << "," << t;
        }
}

TEST(Shift, EmptyAmountIsRefused)
{
    COstData s, d, empty;
    Fill(s, qv::kTypeR4, { 4, 1, 1, 1, 1, 1 });
    Fill(empty, qv::kTypeI4, { 0, 1, 1, 1, 1, 1 });
    // The y axis has one element, so no shift could move anything, yet an amount array without a
    // value is still refused.
    EXPECT_THROW(ShiftY(d, s, empty), const char*);
}

TEST(Ramp, EvenlySpacedSinglePrecision)
{
    COstData d;
    // Start, end and count, with both ends included: the step is (1 - 0) / (5 - 1) = 0.25.
    RampX(d, 0, 1, 5);
    EXPECT_EQ(d.GetType(), qv::kTypeR4);
    EXPECT_EQ(ShapeOf(d), (Shape { 5, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 0, 0.25, 0.5, 0.75, 1 }));
    COstData one;
    // With one point, count - 1 is 0 and no spacing exists. The value is then NaN and not the
    // start value 2.
    RampY(one, 2, 3, 1);
    EXPECT_EQ(ShapeOf(one), (Shape { 1, 1, 1, 1, 1, 1 }));
    EXPECT_TRUE(std::isnan(Values(one)[0]));
    COstData t;
    // The end may lie below the start, and the points run along the axis named in the function,
    // here t.
    RampT(t, 1, -1, 3);
    EXPECT_EQ(ShapeOf(t), (Shape { 1, 1, 1, 3, 1, 1 }));
    EXPECT_EQ(Values(t), (std::vector<double> { 1, 0, -1 }));
}

TEST(Pad, ZeroSlabsBeforeAndAfter)
{
    COstData s, d;
    Fill(s, qv::kTypeI2, { 2, 2, 1, 1, 1, 1 }, { 5, 6, 7, 8 });
    // The caller sizes and allocates the destination before padding. One zero before, two values
    // and two zeros after make 5 in x.
    d.SetTypeRes(qv::kTypeI2, 5, 2, 1, 1, 1, 1);
    d.AllocateOrThrow();
    PadX(d, s, 1, 2);
    EXPECT_EQ(Values(d), (std::vector<double> { 0, 5, 6, 0, 0, 0, 7, 8, 0, 0 }));
    COstData y;
    y.SetTypeRes(qv::kTypeI2, 2, 3, 1, 1, 1, 1);
    y.AllocateOrThrow();
    // Along y a slab is a whole row, so one slab before puts two zeros in front.
    PadY(y, s, 1, 0);
    EXPECT_EQ(Values(y), (std::vector<double> { 0, 0, 5, 6, 7, 8 }));
    COstData small; // a destination too small for the padding is refused
    small.SetTypeRes(qv::kTypeI2, 4, 2, 1, 1, 1, 1);
    small.AllocateOrThrow();
    EXPECT_THROW(PadX(small, s, 1, 2), const char*);
    COstData other; // another element size is refused
    // The resolutions fit this time, so the element type alone causes the refusal.
    other.SetTypeRes(qv::kTypeR4, 5, 2, 1, 1, 1, 1);
    other.AllocateOrThrow();
    EXPECT_THROW(PadX(other, s, 1, 2), const char*);
    // ~0ull - 3 is 2^64 - 4, so adding 10 wraps to 6 in 64 bits. A check on the plain sum would
    // see a small number in place of a huge one.
    EXPECT_THROW(PadX(d, s, 10, ~0ull - 3), const char*); // counts that wrap around
    EXPECT_THROW(PadCore(d, s, 0, 0, 1, 4, ~0ull / 2), const char*);
}

TEST(CopyCentred, CentresCutsAndConverts)
{
    COstData s;
    Fill(s, qv::kTypeR4, { 4, 4, 1, 1, 1, 1 }, Iota(16, 1));
    COstData big;
    big.SetTypeRes(qv::kTypeR4, 8, 8, 1, 1, 1, 1);
    big.AllocateOrThrow();
    CopyCentred(big, s);
    const std::vector<double> b = Values(big);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The margin is (8 - 4) / 2 = 2 on each side, so the source fills 2 to 5 on both axes
            // and the rest must be 0.
            const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            EXPECT_EQ(b[y * 8 + x], inside ? (y - 2) * 4 + (x - 2) + 1 : 0);
        }
    // Cutting 8 to 4 starts at the same index 2, which brings back the original values. The
    // destination type differs, so each real value gains an imaginary part of 0.
    COstData back;
    back.SetTypeRes(qv::kTypeComplexR4, 4, 4, 1, 1, 1, 1);
    back.AllocateOrThrow();
    CopyCentred(back, big);
    std::vector<double> want;
    for (double v : Iota(16, 1)) {
        want.push_back(v);
        want.push_back(0);
    }
    EXPECT_EQ(Values(back), want);
    COstData line, seven; // 4 in 7 lands at 1..4; 7 cut to 4 keeps 1..4
    Fill(line, qv::kTypeI4, { 4, 1, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    seven.SetTypeRes(qv::kTypeI4, 7, 1, 1, 1, 1, 1);
    seven.AllocateOrThrow();
    CopyCentred(seven, line);
    EXPECT_EQ(Values(seven), (std::vector<double> { 0, 1, 2, 3, 4, 0, 0 }));
    Fill(seven, qv::kTypeI4, { 7, 1, 1, 1, 1, 1 }, Iota(7));
    COstData four;
    four.SetTypeRes(qv::kTypeI4, 4, 1, 1, 1, 1, 1);
    four.AllocateOrThrow();
    CopyCentred(four, seven);
    EXPECT_EQ(Values(four), (std::vector<double> { 1, 2, 3, 4 }));
}

TEST(PaddedCopies, LinePlaneAndVolume)
{
    COstData s;
    // An element holds 1 + x + 3y + 6z, which gives the expected numbers below.
    Fill(s, qv::kTypeI2, { 3, 2, 2, 1, 1, 1 }, Iota(12, 1));
    AxisSpanLayout l;
    const char* names[4] = { "x", "y", "z", "t" };
    for (int k = 0; k < 4; ++k)
        std::strcpy(l.axisName[k], names[k]);
    // The axis names are set before this call, so entries 0 to 3 stand for x, y, z and t. Strides
    // are in bytes: three i2 values of 2 bytes make 6.
    GetAxisSpans(s, l);
    EXPECT_EQ(l.count[0], 3u);
    EXPECT_EQ(l.stride[1], 6u); // one row of i2
    // The same layout serves all the copies below, and each step adds to its zeros. The plane and
    // the volume therefore keep this zero at both ends of every line.
    l.zerosBefore[0] = 1;
    l.zerosAfter[0] = 1;
    // one line (y = 1, z = 1) into a 5-element destination
    COstData line;
    line.SetTypeRes(qv::kTypeR4, 5, 1, 1, 1, 1, 1);
    line.AllocateOrThrow();
    // The line starts at 1 + 3 + 6 = 10, and the copy converts i2 to r4.
    CopyLinePadded(line, 0, s, 1, 1, 0, l);
    EXPECT_EQ(Values(line), (std::vector<double> { 0, 10, 11, 12, 0 }));
    // a plane (z = 0) with one zero row before
    l.zerosBefore[1] = 1;
    COstData plane;
    plane.SetTypeRes(qv::kTypeR4, 5, 3, 1, 1, 1, 1);
    plane.AllocateOrThrow();
    CopyPlanePadded(plane, 0, s, 0, 0, l);
    EXPECT_EQ(Values(plane), (std::vector<double> { 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 4, 5, 6, 0 }));
    // the volume, one zero plane after
    l.zerosAfter[2] = 1;
    COstData volume;
    volume.SetTypeRes(qv::kTypeR4, 5, 3, 3, 1, 1, 1);
    volume.AllocateOrThrow();
    CopyVolumePadded(volume, s, l);
    const std::vector<double> v = Values(volume);
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 15), Values(plane));
    // Index 15 skips the first plane, 5 more the zero row and 1 the leading zero. That is the
    // source element (0, 0, 1), which holds 1 + 6 = 7.
    EXPECT_EQ(v[15 + 6], 7);
    EXPECT_EQ(std::vector<double>(v.begin() + 30, v.end()), std::vector<double>(15, 0));
    // a layout that reads outside the source or writes past the destination is refused
    EXPECT_THROW(CopyLinePadded(line, 0, s, 2, 1, 0, l), const char*);
    // Source line (0, 0) exists, so the destination position 4 is what gets refused: the padded
    // line already took all five elements when it began at 0.
    EXPECT_THROW(CopyLinePadded(line, 4, s, 0, 0, 0, l), const char*);
}
