// pad, padsim, shift, flip, tile and stuff1d against NumPy through lang_probe, and the history
// lines of their failures. NumPy's last axis is x, so x, y, z, t, u, v are the axes -1 .. -6.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>

namespace qv::test {
namespace {

// l: a line of 200; m: r4 (z 2, y 5, x 3); s: i2 over six axes; c: complex r4 (y 3, x 4);
// w: two t planes of a 2 x 3 plane.
const char* kPadShiftArrays = R"(
rng = np.random.default_rng(8)
save('l', np.arange(1, 201, dtype=np.float32))
save('m', rng.normal(0, 3, (2, 5, 3)).astype(np.float32))
save('s', rng.integers(-9, 10, (2, 3, 2, 3, 4, 5)).astype(np.int16))
save('c', (rng.normal(size=(3, 4)) + 1j * rng.normal(size=(3, 4))).astype(np.complex64))
save('w', np.arange(12, dtype=np.float32).reshape(2, 1, 2, 3))
save('q4', np.float32([1, 2, 3, 4]))
)";

// New points are zeros. pad puts them all at the high end, while padsim splits them with the odd
// one last: 200 to 257 adds 57, 28 before and 29 after. With several letters every named axis
// grows, so xy takes m from 3 x 5 to 6 x 6. A target equal to the present size changes nothing,
// and one below it, 199 for 200 or 4 for 5, is refused with the same message as a size that is not
// positive.
TEST(PadShift, PadAndPadsimAgainstNumPy)
{
    RunProbeBatch(kPadShiftArrays,
        {
            { "", "pad(\"x\", l, 256)", "same(r, np.pad(load('l'), (0, 56)))" },
            { "", "padsim(\"x\", l, 256)", "same(r, np.pad(load('l'), (28, 28)))" },
            { "", "padsimx(l, 257)", "same(r, np.pad(load('l'), (28, 29)))" },
            { "", "padx(l, 200)", "same(r, load('l'))" },
            { "", "pad(\"xy\", m, 6)", "same(r, np.pad(load('m'), ((0, 0), (0, 1), (0, 3))))" },
            { "", "padsimz(m, 5)", "same(r, np.pad(load('m'), ((1, 2), (0, 0), (0, 0))))" },
            { "", "pady(c, 4)", "same(r, np.pad(load('c'), ((0, 1), (0, 0))))" },
            { "", "padsim(\"u\", s, 6)", "same(r, np.pad(load('s'), ((0, 0), (1, 2)) + ((0, 0),) * 4))" },
            { "", "pad(\"v\", s, 3)", "same(r, np.pad(load('s'), ((0, 1),) + ((0, 0),) * 5))" },
            { "", "padx(l, 199)", "", "pad('x') returned 'resolution must be positive'" },
            { "", "padsim(\"y\", m, 4)", "",
                "padsim('y') returned 'resolution must be positive'" },
        });
}

// A positive shift moves elements to higher indices and counts modulo the size, so 5 on four
// points equals 1. tile reads source index i modulo the size, which repeats w's two planes as 0,
// 1, 0, 1, 0 and also cuts when the new size is smaller. stuff1d overwrites d0 from the offset on
// and keeps its type and shape: three values at offset 2 replace elements 2, 3 and 4. Two values
// at offset 2 would need 4 points where m has 3 along x, so that call fails.
TEST(PadShift, ShiftFlipTileStuffAgainstNumPy)
{
    RunProbeBatch(kPadShiftArrays,
        {
            { "", "shift(\"x\", q4, 1)", "same(r, np.float32([4, 1, 2, 3]))" },
            { "", "shiftx(q4, -1)", "same(r, np.float32([2, 3, 4, 1]))" },
            { "", "shiftx(q4, 5)", "same(r, np.float32([4, 1, 2, 3]))" },
            // An amount array [1][2]: even rows by its first element, odd rows by its second.
            { "save('k', np.int32([[1], [-2]]))", "shiftx(m, k)",
                "e = load('m').copy(); e[:, 0::2] = np.roll(e[:, 0::2], 1, axis=-1);"
                " e[:, 1::2] = np.roll(e[:, 1::2], -2, axis=-1); same(r, e)" },
            { "", "shift(\"yz\", m, 2)", "same(r, np.roll(np.roll(load('m'), 2, 1), 2, 0))" },
            { "", "shiftt(s, -1)", "same(r, np.roll(load('s'), -1, 2))" },
            { "", "shift(\"v\", s, 3)", "same(r, np.roll(load('s'), 3, 0))" },
            { "", "flipt(w)", "same(r, load('w')[::-1])" },
            { "", "flip(\"t\", flip(\"t\", w))", "same(r, load('w'))" },
            { "", "flip(\"xy\", m)", "same(r, load('m')[:, ::-1, ::-1])" },
            { "", "flip(\"u\", s)", "same(r, load('s')[:, ::-1])" },
            { "", "flipx(c)", "same(r, load('c')[:, ::-1])" },
            { "", "flip(3, m)", "same(r, load('m')[::-1])" },
            { "", "flip(\"a\", s)", "same(r, load('s')[::-1, ::-1, ::-1, ::-1, ::-1, ::-1])" },
            { "", "tile(\"t\", w, 5)", "same(r, load('w')[[0, 1, 0, 1, 0]])" },
            { "", "tile(\"t\", w, 1)", "same(r, load('w')[0:1])" },
            { "", "tile(\"xy\", m, 2)", "same(r, load('m')[:, 0:2, 0:2])" },
            { "", "tile(\"x\", m, 7)", "same(r, load('m')[..., [0, 1, 2, 0, 1, 2, 0]])" },
            { "", "tile(\"t\", w, 0)", "", "tile('t') returned 'resolution must be positive'" },
            { "save('d0', np.arange(8, dtype=np.float32)); save('d1', np.int16([-1, -2, -3]))",
                "stuff1d(\"x\", d0, d1, 2)", "same(r, np.float32([0, 1, -1, -2, -3, 5, 6, 7]))" },
            { "save('d1', np.arange(18, dtype=np.float64).reshape(2, 3, 3))", "stuff1dy(m, d1, 1)",
                "e = load('m').copy(); e[:, 1:4, :] = load('d1'); same(r, e)" },
            // One axis only: yx stuffs along x.
            { "save('d1', np.arange(20, dtype=np.int8).reshape(2, 5, 2))",
                "stuff1d(\"yx\", m, d1, 1)",
                "e = load('m').copy(); e[..., 1:3] = load('d1'); same(r, e)" },
            // A d1 that does not fit fails instead of writing past the result.
            { "save('d1', np.float32([1, 2]))", "stuff1dx(m, d1, 2)", "",
                "stuff1d('x') returned 'stuff range > resolution'" },
            { "save('d1', np.float32([1, 2]))", "stuff1dy(m, d1, 0)", "",
                "stuff1d('y') returned 'x resolutions not equal'" },
            { "", "stuff1d(\"q\", m, m, 0)", "", "stuff1d() returned 'invalid direction'" },
        });
}

class PadShiftHistory : public LangTest {
protected:
    // Collects the history lines that the test searches; googletest builds a new fixture, and so a
    // new recorder, for each TEST_F.
    RecordingHostScope rec_;
};

// The reported names depend on how far the direction was resolved. tile("z", ...) fails as
// tile('z') and logs the name eval_tilez, just as padsimy reports padsim('y'). Direction q selects
// no axis, so stuff1d reports empty parentheses.
TEST_F(PadShiftHistory, FailuresWriteTheirCheckLines)
{
    Make("a", kTypeR4, { 3, 2 }, { 1, 2, 3, 4, 5, 6 });
    struct Case {
        const char* text;
        const char* function;
        const char* message;
        // The number after the colon is part of the expected text, so a change to it in the logged
        // line fails the row.
        const char* check;
    } cases[] = {
        { "padsimy(a, 1)", "padsim('y')", "resolution must be positive",
            "error caught: eval_padsimy:8165" },
        { "tile(\"z\", a, 0)", "tile('z')", "resolution must be positive",
            "error caught: eval_tilez:10584" },
        { "stuff1d(\"q\", a, a, 0)", "stuff1d()", "invalid direction",
            "error caught: EvalStuff1d:10270" },
    };
    for (const Case& c : cases) {
        // Drops the lines of the previous row, so that a match can only come from the expression
        // run next.
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        // A row may hold a null message to leave this comparison out, since it needs a real
        // string; the function name and the history line are checked either way.
        if (c.message) {
            EXPECT_EQ(o.message, c.message) << c.text;
        }
        // The whole log is printed on a mismatch, because the search alone would not tell what was
        // written instead.
        EXPECT_NE(rec_->historyLog().find(c.check), std::string::npos)
            << c.text << "\n" << rec_->historyLog();
    }
}

} // namespace
} // namespace qv::test
