// Chop (copying and in place) and concatenation of two arrays and of a run of the data space.

#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/worker_frame.h"
#include "core/data_space.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

using namespace qv::test;

TEST(Chop, CopyingNegatesOddSlabsInPlaceNegatesEvenFlatSlabs)
{
    COstData s, d;
    Fill(s, qv::kTypeR4, { 5, 1, 1, 1, 1, 1 }, Iota(5, 1));
    EXPECT_EQ(ChopX(d, s), 0);
    EXPECT_EQ(Values(d), (std::vector<double> { 1, -2, 3, -4, 5 }));
    ChopInPlaceX(s);
    EXPECT_EQ(Values(s), (std::vector<double> { -1, 2, -3, 4, 5 }));

    COstData two; // n = 3, outer = 2: the alternation runs on across the blocks
    Fill(two, qv::kTypeI2, { 3, 2, 1, 1, 1, 1 }, Iota(6, 1));
    ChopInPlaceX(two);
    EXPECT_EQ(Values(two), (std::vector<double> { -1, 2, -3, 4, 5, 6 }));

    COstData rows, chopped; // along y with even n: rows 1 and 3 negated, complex both parts
    Fill(rows, qv::kTypeComplexR4, { 1, 4, 1, 1, 1, 1 }, { 1, 1, 2, 2, 3, 3, 4, 4 });
    EXPECT_EQ(ChopY(chopped, rows), 0);
    EXPECT_EQ(Values(chopped), (std::vector<double> { 1, 1, -2, -2, 3, 3, -4, -4 }));
    ChopInPlaceY(rows);
    EXPECT_EQ(Values(rows), (std::vector<double> { -1, -1, 2, 2, -3, -3, 4, 4 }));
}

TEST(Chop, SizeOneUnchangedAndUnsignedWraps)
{
    COstData s, d;
    Fill(s, qv::kTypeN1, { 2, 1, 1, 1, 1, 1 }, { 1, 1 });
    EXPECT_EQ(ChopT(d, s), 0);
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 1 }));
    ChopInPlaceT(s);
    EXPECT_EQ(Values(s), (std::vector<double> { 1, 1 }));
    COstData x;
    EXPECT_EQ(ChopX(x, s), 0);
    EXPECT_EQ(Values(x), (std::vector<double> { 1, 255 }));
}

TEST(Chop, FailureIsReportedAsOutOfMemory)
{
    qv::test::RecordingHostScope host;
    COstData untyped, d;
    eval_err_message.clear();
    EXPECT_EQ(ChopZ(d, untyped), 1);
    EXPECT_EQ(eval_err_message, "out of memory");
    EXPECT_EQ(host->history.at(0), "error caught: ChopZ:");
}

TEST(Cat, ConvertsIntoTheFirstTypeAndChecksTheOtherSizes)
{
    qv::test::RecordingHostScope host;
    COstData a, b, d;
    Fill(a, qv::kTypeI2, { 2, 2, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    Fill(b, qv::kTypeR4, { 3, 2, 1, 1, 1, 1 }, { 5.7, 6, 7, 8, 9, -10.2 });
    EXPECT_EQ(CatX(d, a, b), 0);
    EXPECT_EQ(d.GetType(), qv::kTypeI2);
    EXPECT_EQ(ShapeOf(d), (Shape { 5, 2, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 2, 5, 6, 7, 3, 4, 8, 9, -10 }));

    COstData c, bad;
    Fill(c, qv::kTypeI2, { 2, 2, 3, 1, 1, 1 });
    eval_err_message = "untouched";
    EXPECT_EQ(CatY(bad, a, c), 1);
    EXPECT_EQ(host->history.back(), "z resolutions not equal");
    EXPECT_EQ(eval_err_message, "untouched");
    COstData yz;
    EXPECT_EQ(CatZ(yz, a, a), 0);
    EXPECT_EQ(Values(yz), (std::vector<double> { 1, 2, 3, 4, 1, 2, 3, 4 }));
}

TEST(CatMultiple, JoinsTheListRunInEitherDirection)
{
    qv::test::RecordingHostScope host;
    CDataSpace space;
    space.InitReservedData();
    space.SetUniqueNames();
    qv::ScopedGlobalDataSpace scope(space);
    COstData* a = space.NewData(qv::kTypeR4, 1, 1, 1, 1, 1, 1, "a");
    COstData* b = space.NewData(qv::kTypeR4, 1, 1, 1, 2, 1, 1, "b");
    COstData* c = space.NewData(qv::kTypeI4, 1, 1, 1, 1, 1, 1, "c");
    Fill(*a, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    Fill(*b, qv::kTypeR4, { 1, 1, 1, 2, 1, 1 }, { 2, 3 });
    Fill(*c, qv::kTypeI4, { 1, 1, 1, 1, 1, 1 }, { 4 });
    COstData d;
    EXPECT_EQ(CatMultipleT(d, *c, *a), 0);
    EXPECT_EQ(d.GetType(), qv::kTypeI4);
    EXPECT_EQ(Values(d), (std::vector<double> { 4, 2, 3, 1 }));
    COstData one;
    EXPECT_EQ(CatMultipleZ(one, *b, *b), 0);
    EXPECT_EQ(Values(one), (std::vector<double> { 2, 3 }));
    COstData bad;
    EXPECT_EQ(CatMultipleX(bad, *a, *c), 1);
    EXPECT_EQ(host->history.back(), "t resolutions not compatible");
    COstData outside, none;
    Fill(outside, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 });
    EXPECT_EQ(CatMultipleX(none, outside, *a), 1);
    EXPECT_EQ(host->history.back(), "internal error, invalid data");
}
