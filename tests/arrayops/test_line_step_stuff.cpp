// Lines, the unit step and stuffing along an axis.

#include "arrayops/frame/line_step_stuff.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

using namespace qv::test;

TEST(Line, PointsAlongTheAxis)
{
    COstData d;
    // The arguments are slope, intercept and count: 0.5 * i + 1 for i = 0 to 3.
    LineT(d, 0.5f, 1.0f, 4);
    EXPECT_EQ(d.GetType(), qv::kTypeR4);
    EXPECT_EQ(ShapeOf(d), (Shape { 1, 1, 1, 4, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 1.5, 2, 2.5 }));
    COstData x;
    LineX(x, -2.0f, 0.0f, 3);
    EXPECT_EQ(Values(x), (std::vector<double> { 0, -2, -4 }));
}

TEST(Step, ZerosThenOnesAlongXForEveryAxis)
{
    COstData d;
    StepX(d, 2, 5);
    EXPECT_EQ(d.GetType(), qv::kTypeN1);
    EXPECT_EQ(ShapeOf(d), (Shape { 5, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 0, 0, 1, 1, 1 }));
    COstData all, none;
    StepX(all, 0, 3);
    EXPECT_EQ(Values(all), (std::vector<double> { 1, 1, 1 }));
    // A step position beyond the end is no error and gives only zeros, whereas a length of 0 is
    // refused below.
    StepX(none, 9, 3);
    EXPECT_EQ(Values(none), (std::vector<double> { 0, 0, 0 }));
    qv::test::RecordingHostScope host;
    COstData zero;
    try {
        StepX(zero, 2, 0);
        FAIL();
    } catch (const char* t) {
        EXPECT_STREQ(t, "resolution must be at positive");
    }
    EXPECT_EQ(host->history.at(0), "error caught: StepX:");
}

TEST(Stuff, RunsReplaceTheLineConvertedAndTiled)
{
    COstData d0, d1, d;
    Fill(d0, qv::kTypeI2, { 5, 3, 1, 1, 1, 1 }, Iota(15));
    Fill(d1, qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 70.6, -80.2 });
    // The result keeps the type of d0, so the r4 values are cut toward zero: 70.6 becomes 70 and
    // -80.2 becomes -80. Offset 1 puts them at x = 1 and x = 2.
    Stuff1dX(d, d0, d1, 1);
    EXPECT_EQ(d.GetType(), qv::kTypeI2);
    // one row of d1 written into all three rows
    EXPECT_EQ(Values(d),
        (std::vector<double> { 0, 70, -80, 3, 4, 5, 70, -80, 8, 9, 10, 70, -80, 13, 14 }));
    COstData whole, full;
    Fill(whole, qv::kTypeI2, { 5, 1, 1, 1, 1, 1 }, Iota(5, 20));
    // A run as long as the line fits only at offset 0. It replaces each value of d0, which then
    // supplies just the type and shape.
    Stuff1dX(full, d0, whole, 0);
    const std::vector<double> v = Values(full);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(v[y * 5 + x], 20 + x);
    COstData rows, ry; // along y: rows 1..2 from d1 with x tiled modulo 2
    Fill(rows, qv::kTypeI2, { 2, 2, 1, 1, 1, 1 }, { 100, 101, 200, 201 });
    // Two rows from offset 1 end exactly at the last of the three.
    Stuff1dY(ry, d0, rows, 1);
    EXPECT_EQ(Values(ry),
        (std::vector<double> { 0, 1, 2, 3, 4, 100, 101, 100, 101, 100, 200, 201, 200, 201, 200 }));
}

TEST(Stuff, RunThatDoesNotFitIsRefused)
{
    qv::test::RecordingHostScope host;
    COstData d0, d1, d;
    Fill(d0, qv::kTypeR4, { 5, 1, 1, 1, 1, 1 });
    Fill(d1, qv::kTypeR4, { 3, 1, 1, 1, 1, 1 });
    EXPECT_THROW(Stuff1dX(d, d0, d1, 3), const char*);
    EXPECT_EQ(host->history.at(0), "error caught: Stuff1dX:");
    // ~0ull + 3 wraps round to 2, which a plain test of offset plus length against 5 would accept.
    EXPECT_THROW(Stuff1dX(d, d0, d1, ~0ull), const char*);
    COstData ok;
    // 2 + 3 = 5 reaches the last point, so the limit itself is allowed.
    EXPECT_NO_THROW(Stuff1dX(ok, d0, d1, 2));
}
