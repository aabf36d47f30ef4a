// Chop (copying and in place) and concatenation of two arrays and of a run of the data space.

#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/worker_frame.h"
#include "core/data_space.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::test;

TEST(Chop, BothFormsMultiplyByMinusOneToTheIndexOnEveryLine)
{
    // Even and odd lengths along x, y and t, with several lines (outer blocks) and slabs.
    struct Case {
        ElementType type;
        Shape shape;
        // Indexes the shape as well as both function tables below, so the tables must stay in the
        // order x to v.
        int axis; // x, y, z, t, u, v
    } cases[] = {
        { qv::kTypeR4, { 5, 1, 1, 1, 1, 1 }, 0 },
        { qv::kTypeI2, { 3, 2, 1, 1, 1, 1 }, 0 }, // odd n, two lines
        { qv::kTypeR8, { 4, 3, 1, 1, 1, 1 }, 0 },
        { qv::kTypeComplexR4, { 2, 4, 3, 1, 1, 1 }, 1 },
        { qv::kTypeComplexR4, { 3, 5, 2, 1, 1, 1 }, 1 }, // odd n, inner 3, outer 2
        { qv::kTypeR4, { 2, 1, 1, 3, 2, 1 }, 3 },
        { qv::kTypeR4, { 2, 1, 1, 4, 1, 2 }, 3 },
    };
    using CopyChop = int (*)(COstData&, const COstData&);
    using InPlaceChop = void (*)(COstData&);
    const CopyChop copying[] = { ChopX, ChopY, ChopZ, ChopT, ChopU, ChopV };
    const InPlaceChop inPlace[]
        = { ChopInPlaceX, ChopInPlaceY, ChopInPlaceZ, ChopInPlaceT, ChopInPlaceU, ChopInPlaceV };
    for (const Case& c : cases) {
        const bool complex = c.type == qv::kTypeComplexR4;
        std::uint64_t count = 1;
        for (std::uint64_t n : c.shape)
            count *= n;
        // Counting from 1 leaves no zero in the data; a zero would look the same whether or not
        // its sign was changed.
        const std::vector<double> start = Iota(count * (complex ? 2 : 1), 1);
        COstData s, copy;
        Fill(s, c.type, c.shape, start);
        // The expected values: element k along the axis times (-1)^k.
        std::uint64_t inner = 1;
        // The product of the sizes before the axis is the distance between neighbors along it, 3
        // for the y axis of a 3 by 5 by 2 array.
        for (int a = 0; a < c.axis; ++a)
            inner *= c.shape[a];
        std::vector<double> want = start;
        // The modulo restarts the signs on each line. With inner 3 and length 5, element 4 has
        // index 1 and is negated, while element 15 has 15 / 3 % 5 = 0 and keeps its sign, which a
        // sign carried over from an odd length would get wrong. Both parts of a complex element
        // change sign.
        for (std::uint64_t e = 0; e < count; ++e)
            if ((e / inner) % c.shape[c.axis] % 2)
                for (int part = 0; part < (complex ? 2 : 1); ++part)
                    want[e * (complex ? 2 : 1) + part] *= -1;
        const std::string what = std::to_string(c.shape[0]) + "x" + std::to_string(c.shape[1])
            + " axis " + std::to_string(c.axis);
        ASSERT_EQ(copying[c.axis](copy, s), 0) << what;
        EXPECT_EQ(Values(copy), want) << "copying " << what;
        EXPECT_EQ(Values(s), start) << "source kept " << what;
        // The in-place form has to run last, since it overwrites the source that the copying form
        // and the check before it need.
        inPlace[c.axis](s);
        EXPECT_EQ(Values(s), want) << "in place " << what;
    }
}

TEST(Chop, SizeOneUnchangedAndUnsignedWraps)
{
    COstData s, d;
    Fill(s, qv::kTypeN1, { 2, 1, 1, 1, 1, 1 }, { 1, 1 });
    // t has size 1, so the only index is 0 and the factor is 1.
    EXPECT_EQ(ChopT(d, s), 0);
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 1 }));
    ChopInPlaceT(s);
    EXPECT_EQ(Values(s), (std::vector<double> { 1, 1 }));
    COstData x;
    EXPECT_EQ(ChopX(x, s), 0);
    // The element at x = 1 becomes -1, which is stored in an unsigned byte as 256 - 1 = 255.
    EXPECT_EQ(Values(x), (std::vector<double> { 1, 255 }));
}

TEST(Chop, FailureIsReportedAsOutOfMemory)
{
    qv::test::RecordingHostScope host;
    COstData untyped, d;
    // The message is a global, so text left by an earlier test could otherwise satisfy the check
    // below.
    eval_err_message.clear();
    // An array without a type makes the chop fail; the caller sees the return value 1 and no
    // exception.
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
    // The rows are joined one by one: 1, 2 is followed by 5.7, 6, 7. Conversion to the integer
    // type drops the fraction toward zero, so 5.7 gives 5 and -10.2 gives -10.
    EXPECT_EQ(Values(d), (std::vector<double> { 1, 2, 5, 6, 7, 3, 4, 8, 9, -10 }));

    COstData c, bad;
    Fill(c, qv::kTypeI2, { 2, 2, 3, 1, 1, 1 });
    // A marker that the failing call must replace.
    eval_err_message = "untouched";
    // Only the y sizes may differ here, and z is 1 against 3.
    EXPECT_EQ(CatY(bad, a, c), 1);
    EXPECT_EQ(host->history.back(), "z resolutions not equal");
    // The reason also goes to the interpreter's message, so the status line can show it.
    EXPECT_EQ(eval_err_message, "z resolutions not equal");
    COstData yz;
    // The same array may serve as both operands; along z its whole plane is repeated.
    EXPECT_EQ(CatZ(yz, a, a), 0);
    EXPECT_EQ(Values(yz), (std::vector<double> { 1, 2, 3, 4, 1, 2, 3, 4 }));
}

TEST(CatMultiple, JoinsTheListRunInEitherDirection)
{
    qv::test::RecordingHostScope host;
    CDataSpace space;
    space.InitReservedData();
    space.SetUniqueNames();
    // CatMultiple takes no data space argument, so the space under test must be the global one
    // while the calls run.
    qv::ScopedGlobalDataSpace scope(space);
    // The order of creation, a, b, c, is the order of the list that the runs below walk.
    COstData* a = space.NewData(qv::kTypeR4, 1, 1, 1, 1, 1, 1, "a");
    COstData* b = space.NewData(qv::kTypeR4, 1, 1, 1, 2, 1, 1, "b");
    COstData* c = space.NewData(qv::kTypeI4, 1, 1, 1, 1, 1, 1, "c");
    Fill(*a, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    Fill(*b, qv::kTypeR4, { 1, 1, 1, 2, 1, 1 }, { 2, 3 });
    Fill(*c, qv::kTypeI4, { 1, 1, 1, 1, 1, 1 }, { 4 });
    COstData d;
    EXPECT_EQ(CatMultipleT(d, *c, *a), 0);
    EXPECT_EQ(d.GetType(), qv::kTypeI4);
    // The run goes backward from c over b to a, giving 4, then 2 and 3, then 1, in the type of the
    // array named first.
    EXPECT_EQ(Values(d), (std::vector<double> { 4, 2, 3, 1 }));
    COstData one;
    // The same array at both ends is a run of one.
    EXPECT_EQ(CatMultipleZ(one, *b, *b), 0);
    EXPECT_EQ(Values(one), (std::vector<double> { 2, 3 }));
    COstData bad;
    // b lies between the two ends and has t size 2, so a join along x is refused even though a and
    // c agree.
    EXPECT_EQ(CatMultipleX(bad, *a, *c), 1);
    EXPECT_EQ(host->history.back(), "t resolutions not compatible");
    COstData outside, none;
    Fill(outside, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 });
    // An end that is not in the data space cannot start a run.
    EXPECT_EQ(CatMultipleX(none, outside, *a), 1);
    EXPECT_EQ(host->history.back(), "internal error, invalid data");
}
