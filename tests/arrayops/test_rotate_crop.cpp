// Quarter turns, the 2-D crop and the power-of-two sizes.

#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/worker_frame.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

using namespace qv::test;

TEST(Rotate, QuarterTurnsBothWaysUndoEachOther)
{
    COstData s, r, m, back;
    Fill(s, qv::kTypeI2, { 3, 2, 1, 1, 1, 1 }, { 1, 2, 3, 4, 5, 6 });
    // The turn sends (x, y) to (ny - 1 - y, x). The rows 1 2 3 / 4 5 6 become 4 1 / 5 2 / 6 3,
    // with x and y resolutions swapped; rotmxy turns the other way.
    EXPECT_EQ(rotxy(r, s), 0);
    EXPECT_EQ(ShapeOf(r), (Shape { 2, 3, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(r), (std::vector<double> { 4, 1, 5, 2, 6, 3 }));
    EXPECT_EQ(rotmxy(m, s), 0);
    EXPECT_EQ(Values(m), (std::vector<double> { 3, 6, 2, 5, 1, 4 }));
    EXPECT_EQ(rotmxy(back, r), 0);
    EXPECT_EQ(Values(back), Values(s));
    COstData half;
    // r is already turned once, so this second turn makes a half turn, which reverses the order of
    // the elements.
    EXPECT_EQ(rotxy(half, r), 0);
    EXPECT_EQ(Values(half), (std::vector<double> { 6, 5, 4, 3, 2, 1 }));
}

TEST(Rotate, EveryPlaneOnItsOwnForEveryElementSize)
{
    for (ElementType type : { qv::kTypeN1, qv::kTypeI4, qv::kTypeR8, qv::kTypeComplexR8 }) {
        COstData s, r;
        // The three planes lie along t. 2 * 2 * 3 = 12 elements need 24 numbers when complex, and
        // real types use the first 12.
        Fill(s, type, { 2, 2, 1, 3, 1, 1 }, Iota(24));
        EXPECT_EQ(rotxy(r, s), 0);
        const std::vector<double> v = Values(r);
        // A complex element holds two numbers that must move together, so the index below counts
        // elements first and then parts. For a real type, plane 1 and source (1, 0), the value 5
        // is expected at 4 + 2 + 1 = 7.
        const int parts = type >= 10 ? 2 : 1;
        for (int p = 0; p < 3; ++p) {
            // (x, y) -> (1 - y, x) within plane p
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    for (int c = 0; c < parts; ++c)
                        ASSERT_EQ(v[((p * 4) + x * 2 + (1 - y)) * parts + c],
                            ((p * 4) + y * 2 + x) * parts + c);
        }
    }
}

TEST(Crop2d, RectangleOfEveryPlaneAndBoundsChecked)
{
    qv::test::RecordingHostScope host;
    COstData s;
    Fill(s, qv::kTypeR4, { 4, 3, 2, 1, 1, 1 }, Iota(24));
    COstData c;
    // The bounds are x0, x1, y0, y1 with both ends included, so 1 to 2 is two pixels wide.
    EXPECT_EQ(crop2d(c, s, 1, 2, 1, 2), 0);
    EXPECT_EQ(ShapeOf(c), (Shape { 2, 2, 2, 1, 1, 1 }));
    EXPECT_EQ(Values(c), (std::vector<double> { 5, 6, 9, 10, 17, 18, 21, 22 }));
    COstData one;
    EXPECT_EQ(crop2d(one, s, 3, 3, 0, 0), 0);
    EXPECT_EQ(Values(one), (std::vector<double> { 3, 15 }));
    COstData whole;
    EXPECT_EQ(crop2d(whole, s, 0, 3, 0, 2), 0);
    EXPECT_EQ(Values(whole), Iota(24));
    struct Bad {
        std::uint64_t x0, x1, y0, y1;
    };
    // Two ranges run backwards and two end exactly at the resolution, 4 in x and 3 in y, which is
    // one past the last index.
    for (const Bad& b :
        { Bad { 2, 1, 0, 0 }, Bad { 0, 4, 0, 0 }, Bad { 0, 0, 1, 0 }, Bad { 0, 0, 0, 3 } }) {
        COstData d;
        // The message is shared by all calls, so it is emptied to make each refusal set it anew.
        eval_err_message.clear();
        EXPECT_EQ(crop2d(d, s, b.x0, b.x1, b.y0, b.y1), 1);
        EXPECT_EQ(eval_err_message, "index > resolution");
        EXPECT_EQ(d.GetBuffer(), nullptr);
    }
    EXPECT_EQ(host->history.at(0), "error caught: crop2d:");
}

TEST(Pow2, PreviousNextAndScaled)
{
    // The result is strictly below n, so 8 gives 4 while 9 gives 8. 0 and 1 have no smaller power
    // and give 1.
    const std::pair<std::uint64_t, std::uint64_t> prev[]
        = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 8, 4 }, { 9, 8 } };
    for (auto [n, want] : prev)
        EXPECT_EQ(PrevPow2(n), want) << n;
    // Here n itself counts, so 8 stays 8.
    const std::pair<std::uint64_t, std::uint64_t> next[]
        = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 8, 8 }, { 9, 16 } };
    for (auto [n, want] : next)
        EXPECT_EQ(NextPow2(n), want) << n;
    EXPECT_EQ(NextPow2((1ull << 63) + 1), 0u); // no 64-bit power of two is large enough
    // Exponent 0 returns n unchanged, even when it is no power of two. Exponent 1 gives the first
    // power strictly above n: 5 gives 8, and 8 gives 16.
    EXPECT_EQ(ScalePow2(12, 0), 12u);
    EXPECT_EQ(ScalePow2(12, 1), 16u);
    EXPECT_EQ(ScalePow2(5, 1), 8u);
    EXPECT_EQ(ScalePow2(8, 1), 16u);
    EXPECT_EQ(ScalePow2(0, 1), 0u);
    EXPECT_EQ(ScalePow2(8, 2), 32u);
    // A result that does not fit 64 bits is 0, also when the exponent exceeds the word width.
    EXPECT_EQ(ScalePow2(8, 70), 0u);
    // All 64 bits count.
    EXPECT_EQ(ScalePow2((1ull << 32) + 5, 1), 1ull << 33);
    EXPECT_EQ(ScalePow2((1ull << 62) + 1, 1), 1ull << 63);
    EXPECT_EQ(ScalePow2(1ull << 63, 1), 0u);
    EXPECT_EQ(ScalePow2(~0ull, 0), ~0ull);
}
