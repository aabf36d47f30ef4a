// Gather, scatter and select.

#include "arrayops/frame/gather_scatter.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

using namespace qv::test;

namespace {

COstData Row(ElementType type, std::vector<double> v)
{
    COstData a;
    Fill(a, type, { v.size(), 1, 1, 1, 1, 1 }, v);
    return a;
}

COstData Zeros(ElementType type, Shape n)
{
    COstData a;
    Fill(a, type, n);
    return a;
}

} // namespace

TEST(Gather, IndexArraysWrapAndRepeat)
{
    const COstData in = Row(qv::kTypeR4, { 10, 20, 30 });
    struct Case {
        std::vector<double> index;
        std::uint64_t size;
        std::vector<double> want;
    };
    // The remainder alone is not enough for negative indexes: -7 % 3 is -1 in C++, and adding 3
    // gives element 2, value 30. Six outputs from three indexes repeat the index array as well.
    const Case cases[] = {
        { { 2, 0, 1 }, 3, { 30, 10, 20 } }, { { 2, 0, 1 }, 6, { 30, 10, 20, 30, 10, 20 } },
        { { 5 }, 1, { 30 } }, // 5 mod 3
        { { 1.9 }, 1, { 20 } }, // truncated
        { { -1, -3, -4, -7 }, 4, { 30, 10, 30, 30 } }, // counted from the end for any size
    };
    for (const Case& c : cases) {
        COstData d;
        // IndexArrays holds a pointer, so the index row is a named object that lives until Gather
        // has returned.
        const COstData ix = Row(qv::kTypeR4, c.index);
        IndexArrays ia;
        ia.axis[0] = &ix;
        Gather(d, in, Zeros(qv::kTypeI4, { c.size, 1, 1, 1, 1, 1 }), ia);
        EXPECT_EQ(d.GetType(), qv::kTypeI4);
        EXPECT_EQ(Values(d), c.want);
    }
    COstData plain; // no index arrays: the input wrapped into the init shape
    Gather(plain, Row(qv::kTypeI2, { 1, 2 }), Zeros(qv::kTypeR8, { 5, 1, 1, 1, 1, 1 }), {});
    EXPECT_EQ(Values(plain), (std::vector<double> { 1, 2, 1, 2, 1 }));
}

// No index array is given for x, so each output keeps its own x. The two y indexes lie along x and
// serve both output rows: (x 0, y 2) holds 20 and (x 1, y 0) holds 1, and that pair appears twice.
TEST(Gather, IndexAlongYBroadcastOverX)
{
    COstData in, d;
    Fill(in, qv::kTypeR4, { 2, 3, 1, 1, 1, 1 }, { 0, 1, 10, 11, 20, 21 });
    const COstData yi = Row(qv::kTypeI4, { 2, 0 }); // x = 0 reads y = 2, x = 1 reads y = 0
    IndexArrays ia;
    ia.axis[1] = &yi;
    Gather(d, in, Zeros(qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }), ia);
    EXPECT_EQ(Values(d), (std::vector<double> { 20, 1, 20, 1 }));
}

TEST(Scatter, LastWriterWinsAndUnreachedKeepInit)
{
    COstData d;
    // Inputs 10 and 20 both go to slot 1 and the later one stays; 30 goes to slot 0. Slots 2 and 3
    // are named by no index. The element type comes from the init array, as in Gather.
    const COstData ix = Row(qv::kTypeI4, { 1, 1, 0 });
    IndexArrays ia;
    ia.axis[0] = &ix;
    Scatter(d, Row(qv::kTypeR4, { 10, 20, 30 }), Row(qv::kTypeI2, { 0, 0, 0, 0 }), ia);
    EXPECT_EQ(d.GetType(), qv::kTypeI2);
    EXPECT_EQ(Values(d), (std::vector<double> { 30, 20, 0, 0 }));
    COstData neg;
    // In a scatter a negative index counts from the end of the destination: of three slots, -1
    // names slot 2.
    const COstData back = Row(qv::kTypeI4, { -1 });
    ia.axis[0] = &back;
    Scatter(neg, Row(qv::kTypeR4, { 7 }), Row(qv::kTypeR4, { 0, 0, 0 }), ia);
    EXPECT_EQ(Values(neg), (std::vector<double> { 0, 0, 7 }));
}

// An empty index array, an empty input and an empty init array are refused in turn. Each failure
// adds two history entries, so the third one starts at entry 4.
TEST(GatherScatter, EmptyArraysAreRefusedWithTrace)
{
    qv::test::RecordingHostScope host;
    COstData d1, d2, d3; // a destination is empty when a worker gets it
    const COstData empty = Zeros(qv::kTypeR4, { 0, 1, 1, 1, 1, 1 });
    IndexArrays ia;
    ia.axis[0] = &empty;
    EXPECT_THROW(Gather(d1, Row(qv::kTypeR4, { 1 }), Row(qv::kTypeR4, { 0, 0 }), ia), const char*);
    EXPECT_EQ(host->history.at(0), "error caught: Gather:");
    EXPECT_THROW(Gather(d2, empty, Row(qv::kTypeR4, { 0, 0 }), {}), const char*);
    EXPECT_THROW(Scatter(d3, Row(qv::kTypeR4, { 1 }), empty, {}), const char*);
    EXPECT_EQ(host->history.at(4), "error caught: Scatter:");
}

TEST(Select, PacksAlongTheFirstLongAxis)
{
    COstData mask, data, d;
    std::vector<double> m(16, 0);
    m[1] = 1;
    m[6] = -2; // set: magnitude 2
    m[9] = 0.5; // unset: magnitude below 1
    m[15] = 1;
    // The mask spans x and y, so its three set points are packed along x and y shrinks to 1. Its
    // single z plane is applied to all twelve data planes, so point 6 of plane z holds z * 16 + 6.
    Fill(mask, qv::kTypeR4, { 4, 4, 1, 1, 1, 1 }, m);
    Fill(data, qv::kTypeI2, { 4, 4, 12, 1, 1, 1 }, Iota(192));
    Select(d, mask, data);
    EXPECT_EQ(d.GetType(), qv::kTypeI2);
    EXPECT_EQ(ShapeOf(d), (Shape { 3, 1, 12, 1, 1, 1 }));
    const std::vector<double> v = Values(d);
    for (int z = 0; z < 12; ++z) {
        EXPECT_EQ(v[z * 3 + 0], z * 16 + 1);
        EXPECT_EQ(v[z * 3 + 1], z * 16 + 6);
        EXPECT_EQ(v[z * 3 + 2], z * 16 + 15);
    }
    COstData tmask, tdata, td; // a mask along t keeps whole planes
    Fill(tmask, qv::kTypeN1, { 1, 1, 1, 5, 1, 1 }, { 0, 1, 0, 1, 0 });
    Fill(tdata, qv::kTypeR4, { 8, 8, 1, 5, 1, 1 }, Iota(320));
    Select(td, tmask, tdata);
    EXPECT_EQ(ShapeOf(td), (Shape { 8, 8, 1, 2, 1, 1 }));
    const std::vector<double> tv = Values(td);
    // A plane holds 8 * 8 = 64 values, so the kept planes t = 1 and t = 3 begin with 64 and 192.
    EXPECT_EQ(tv[0], 64);
    EXPECT_EQ(tv[64], 192);
}

TEST(Select, RefusesMasksWithoutLongAxisOrOtherSizes)
{
    COstData d, data;
    Fill(data, qv::kTypeR4, { 5, 4, 1, 1, 1, 1 });
    COstData one, square;
    // The single point is set, yet the mask is refused: it has no axis longer than 1 to pack
    // along.
    Fill(one, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    Fill(square, qv::kTypeR4, { 4, 4, 1, 1, 1, 1 });
    const std::pair<const COstData*, const char*> cases[]
        = { { &one, "invalid mask" }, { &square, "x resolutions not equal" } };
    for (const auto& [mask, text] : cases) {
        try {
            Select(d, *mask, data);
            FAIL();
        } catch (const char* t) {
            EXPECT_STREQ(t, text);
        }
    }
}
