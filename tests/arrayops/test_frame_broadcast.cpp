// Broadcast, Tile, the multiply operations and the catch styles of the worker frame.

#include "arrayops/frame/broadcast.h"
#include "arrayops/frame/worker_frame.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

using namespace qv::test;

// With equal shapes nothing is copied: the operand borrows the buffer of a. BroadcastFree must
// therefore not release it, which the final read of a checks.
TEST(Broadcast, SameShapeSharesTheBufferAndFreeLeavesItAlone)
{
    COstData a;
    Fill(a, qv::kTypeR4, { 3, 2, 1, 1, 1, 1 }, Iota(6));
    BroadcastOperand b;
    Broadcast(b, a, a);
    EXPECT_FALSE(b.ownsCopy);
    EXPECT_EQ(b.Array().GetBuffer(), a.GetBuffer());
    BroadcastFree(b);
    EXPECT_EQ(Values(a), Iota(6));
}

// Each element comes from the source at the target index modulo the source length, axis by axis. A
// source of 3 along x stretched to 5 gives 0, 1, 2, 0, 1; one longer than the target is simply
// cut.
TEST(Broadcast, TilesByModuloOnEveryAxis)
{
    struct Case {
        Shape from;
        std::vector<double> values;
        Shape to;
        std::vector<double> want;
    };
    const Case cases[] = {
        { { 1, 1, 1, 1, 1, 1 }, { 7 }, { 2, 2, 1, 1, 1, 2 }, std::vector<double>(8, 7) },
        { { 3, 1, 1, 1, 1, 1 }, { 0, 1, 2 }, { 5, 1, 1, 1, 1, 1 }, { 0, 1, 2, 0, 1 } },
        // larger than the target along x: only the first elements
        { { 4, 1, 1, 1, 1, 1 }, { 5, 6, 7, 8 }, { 2, 2, 1, 1, 1, 1 }, { 5, 6, 5, 6 } },
        // a column along y repeated along x
        { { 1, 2, 1, 1, 1, 1 }, { 1, 2 }, { 3, 2, 1, 1, 1, 1 }, { 1, 1, 1, 2, 2, 2 } },
        // along t and v
        { { 1, 1, 1, 2, 1, 1 }, { 4, 5 }, { 1, 1, 1, 3, 1, 2 }, { 4, 5, 4, 4, 5, 4 } },
    };
    for (const Case& c : cases) {
        COstData a, target;
        Fill(a, qv::kTypeI2, c.from, c.values);
        // The target supplies only its shape. Its type differs from the source's, so the type
        // check below shows that the copy keeps the source type.
        target.SetTypeRes(qv::kTypeR8, c.to[0], c.to[1], c.to[2], c.to[3], c.to[4], c.to[5]);
        BroadcastOperand b;
        Broadcast(b, a, target);
        EXPECT_TRUE(b.ownsCopy);
        EXPECT_EQ(b.Array().GetType(), qv::kTypeI2);
        EXPECT_EQ(ShapeOf(b.Array()), c.to);
        EXPECT_EQ(Values(b.Array()), c.want);
        BroadcastFree(b);
        // An owned copy is released and its pointer cleared.
        EXPECT_EQ(b.Array().GetBuffer(), nullptr);
    }
}

TEST(Broadcast, EmptyAxisAndMissingTypeAreRefused)
{
    COstData empty, target, untyped;
    // A length of 0 leaves no element to repeat, and an index modulo 0 has no value.
    Fill(empty, qv::kTypeR4, { 0, 1, 1, 1, 1, 1 });
    target.SetTypeRes(qv::kTypeR4, 4, 1, 1, 1, 1, 1);
    BroadcastOperand b;
    // The inner handler compares the text and throws again, so that EXPECT_THROW can still see the
    // exception and check its type.
    EXPECT_THROW(
        try { Broadcast(b, empty, target); } catch (const char* t) {
            EXPECT_STREQ(t, "cannot broadcast an empty array");
            throw;
        },
        const char*);
    untyped.SetRes(2, 1, 1, 1, 1, 1);
    EXPECT_THROW(
        try { Broadcast(b, untyped, target); } catch (const char* t) {
            EXPECT_STREQ(t, "invalid data type");
            throw;
        },
        const char*);
}

TEST(Tile, RepeatsThePairOnEveryRow)
{
    COstData s, d;
    Fill(s, qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 0, 10, 1, 11 });
    // Tile takes the target shape from d, so d needs its type, sizes and buffer before the call.
    d.SetTypeRes(qv::kTypeComplexR4, 5, 3, 1, 1, 1, 1);
    d.AllocateOrThrow();
    Tile(d, s);
    // Five complex elements, the pair 0+10i and 1+11i repeated two and a half times. The third
    // copy is cut after its first element.
    const std::vector<double> row = { 0, 10, 1, 11, 0, 10, 1, 11, 0, 10 };
    std::vector<double> want;
    for (int r = 0; r < 3; ++r)
        want.insert(want.end(), row.begin(), row.end());
    EXPECT_EQ(Values(d), want);
}

TEST(Multiply, PromotesBroadcastsAndUndoes)
{
    qv::test::RecordingHostScope host;
    COstData a, b, d;
    Fill(a, qv::kTypeI2, { 3, 2, 1, 1, 1, 1 }, Iota(6, 1));
    // One factor per row: 1 2 3 times 0.5 and 4 5 6 times 2.
    Fill(b, qv::kTypeR4, { 1, 2, 1, 1, 1, 1 }, { 0.5, 2 });
    // The old content of d differs in type, shape and value from the product, so Undo has
    // something to restore.
    Fill(d, qv::kTypeN1, { 1, 1, 1, 1, 1, 1 }, { 9 });
    BinaryOpFunctor f;
    MultiplyArrays(f, d, a, b);
    EXPECT_EQ(d.GetType(), ResultTypeTable[qv::kTypeI2][qv::kTypeR4]);
    EXPECT_EQ(ShapeOf(d), (Shape { 3, 2, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 0.5, 1, 1.5, 8, 10, 12 }));
    EXPECT_STREQ(d.GetUndoText(), "undo multiply");
    d.Undo();
    EXPECT_EQ(d.GetType(), qv::kTypeN1);
    EXPECT_EQ(Values(d), (std::vector<double> { 9 }));
}

// d is both the left operand and the destination: (1+i) * i = -1+i and 2i * i = -2. The single
// element of b is broadcast over both.
TEST(Multiply, IntoTheDestinationWithComplexProduct)
{
    COstData d, b;
    Fill(d, qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 1, 1, 0, 2 });
    Fill(b, qv::kTypeComplexR8, { 1, 1, 1, 1, 1, 1 }, { 0, 1 });
    BinaryOpFunctor f;
    MultiplyInto(f, d, b);
    // The table is indexed with the type of b first and the original type of d second.
    EXPECT_EQ(d.GetType(), ResultTypeTable[qv::kTypeComplexR8][qv::kTypeComplexR4]);
    EXPECT_EQ(Values(d), (std::vector<double> { -1, 1, -2, 0 }));
    EXPECT_STREQ(d.GetUndoText(), "undo multiply");
}

TEST(WorkerFrame, CatchStylesReportAndTrace)
{
    qv::test::RecordingHostScope host;
    eval_err_message.clear();
    // One worker's two handlers: a thrown text traces the line of the call, any other
    // failure the line after it.
    const int callLine = __LINE__ + 2;
    const auto flipX
        = [](auto&& body) { return qv::CatchStatusTraced("FlipX", "flip('x') failed", body); };
    // The return type is written out because a lambda that only throws would otherwise return
    // void, not a status.
    EXPECT_EQ(flipX([]() -> int { throw "out of memory"; }), 1);
    EXPECT_EQ(eval_err_message, "out of memory");
    ASSERT_EQ(host->history.size(), 2u);
    EXPECT_EQ(host->history[0], "error caught: FlipX:");
    EXPECT_EQ(host->history[1], std::to_string(callLine));
    // An int is not a text, so the fixed message is used and the trace names the following line.
    EXPECT_EQ(flipX([]() -> int { throw 3; }), 1);
    EXPECT_EQ(eval_err_message, "flip('x') failed");
    ASSERT_EQ(host->history.size(), 4u);
    EXPECT_EQ(host->history[2], "error caught: FlipX:");
    EXPECT_EQ(host->history[3], std::to_string(callLine + 1));
    // A null text still goes through the handler for texts: the message becomes empty, not the
    // fixed one, and the trace gives the line of the call.
    EXPECT_EQ(flipX([]() -> int { throw static_cast<const char*>(nullptr); }), 1);
    EXPECT_EQ(eval_err_message, ""); // a null text
    ASSERT_EQ(host->history.size(), 6u);
    EXPECT_EQ(host->history[5], std::to_string(callLine));
    // The quiet style sets the message but adds nothing to the history, which stays at six
    // entries.
    EXPECT_EQ(qv::CatchStatusQuiet("diag('xy') failed", []() -> int { throw 3; }), 1);
    EXPECT_EQ(eval_err_message, "diag('xy') failed");
    EXPECT_EQ(host->history.size(), 6u);
    // Here the thrown text itself goes to the history, not the fallback text passed as the first
    // argument.
    EXPECT_EQ(
        qv::CatchPrinted("CatX failed\r\n", []() -> int { throw "z resolutions not equal"; }), 1);
    EXPECT_EQ(host->history.back(), "z resolutions not equal");
    // This style writes a line built from the name and then lets the exception continue to the
    // caller.
    EXPECT_THROW(
        qv::CatchThrowingFailureLine("LineX", []() { throw "out of memory"; }), const char*);
    EXPECT_EQ(host->history.back(), "LineX() failed\r\n");
}

TEST(WorkerFrame, ClosedHistoryStillSetsTheMessage)
{
    eval_err_message.clear();
    // No recording host is set up here. This style replaces the thrown "x" with its own fixed
    // message.
    EXPECT_EQ(qv::CatchStatusMemory("TransposeXy", []() -> int { throw "x"; }), 1);
    EXPECT_EQ(eval_err_message, "out of memory");
}
