// reshape, shape, squeeze, permute, trans, rotxy, rotmxy, gather, scatter, eflip and esort
// against NumPy through lang_probe, and the history lines of their failures. NumPy's last axis
// is x, so x, y, z, t, u, v are the axes -1 .. -6.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>

namespace qv::test {
namespace {

// b: r4 (z 2, y 3, x 4) of distinct values; s: i2 over six axes; c: complex r4 (y 3, x 4);
// g: r4 (y 5, x 4) for the index moves; e16: 16 rows of 3 for eflip, e8: 8 rows of 2.
const char* kReshapeArrays = R"(
rng = np.random.default_rng(3)
save('b', np.arange(24, dtype=np.float32).reshape(2, 3, 4) * 1.5 - 7)
save('s', rng.integers(-99, 100, (2, 3, 2, 3, 4, 5)).astype(np.int16))
save('c', (rng.normal(size=(3, 4)) + 1j * rng.normal(size=(3, 4))).astype(np.complex64))
save('g', rng.normal(0, 2, (5, 4)).astype(np.float32))
save('e16', np.arange(2 * 16 * 3, dtype=np.int32).reshape(2, 16, 3))
save('e8', np.arange(8 * 2, dtype=np.float32).reshape(8, 2))
def flat(a): return a.reshape(-1)
)";

// A smaller request keeps the leading elements, so reshape(b, 5) is the first 5 of 24, and a
// larger one fails: 256 x 256 x 4 asks for twice what z holds. Sizes are checked one by one, since
// -2 and -3 would otherwise multiply to a valid 6. shape uses the first six entries of its list,
// so the trailing 7 and 9 do not count. squeeze drops axes of size 1 and closes the gaps; u1 input
// is read back as signed bytes, 200 as -56.
TEST(Reshape, ReshapeSqueezePermuteTransAgainstNumPy)
{
    // permute's letters name the source axis for each result axis from x up: xzy puts the old z on
    // y and the old y on z. The letters must be exactly the first axes in some order, so zx fails
    // for lacking y, and repeats, unknown letters and a seventh letter fail too. trans swaps the
    // first two axes named and ignores the z in xyz; a star after them also conjugates.
    RunProbeBatch(kReshapeArrays,
        {
            // Storage order: x fastest, so NumPy's C order of the reversed sizes.
            { "", "reshape(b, 6, 2, 2)", "same(r, load('b').reshape(2, 2, 6))" },
            { "", "reshape(b, 5)", "same(r, load('b').reshape(-1)[:5])" },
            { "", "reshape(s, 4, 2, 1, 3)", "same(r, load('s').reshape(-1)[:24].reshape(3, 1, 2, 4))" },
            { "save('z', np.arange(256 * 256 * 2, dtype=np.int8).reshape(2, 256, 256))",
                "reshape(z, 256, 256, 2, 1)", "same(r, load('z'))" },
            { "save('z', np.arange(256 * 256 * 2, dtype=np.int8).reshape(2, 256, 256))",
                "reshape(z, 16, 16)", "same(r, load('z').reshape(-1)[:256].reshape(16, 16))" },
            { "save('z', np.arange(256 * 256 * 2, dtype=np.int8).reshape(2, 256, 256))",
                "reshape(z, 256, 256, 4)", "",
                "reshape() returned 'requested size is greater than points in data'" },
            { "", "reshape(b, 4, 0)", "", "reshape() returned 'resolution must be positive'" },
            { "", "reshape(b, -2, -3)", "", "reshape() returned 'resolution must be positive'" },
            // A product past 64 bits is refused, not wrapped.
            { "", "reshape(b, 65536, 65536, 65536, 65536)", "",
                "reshape() returned 'requested size is greater than points in data'" },
            { "", "shape(b, {3, 8})", "same(r, load('b').reshape(8, 3))" },
            { "", "shape(b, {2, 3, 2, 2, 1, 1, 7, 9})", "same(r, load('b').reshape(2, 2, 3, 2))" },
            { "", "shape(b, {3, 0})", "", "shape() returned 'resolution must be positive'" },
            { "", "shape(b, {5, 5})", "",
                "shape() returned 'requested size is greater than points in data'" },
            { "save('n', np.uint8([[200], [1], [2], [3], [4]] * 3).reshape(3, 1, 5, 1))",
                "squeeze(n)", "same(r, load('n').reshape(3, 5).view(np.int8))" },
            { "", "squeeze(c)", "same(r, load('c'))" },
            { "", "permute(\"xzy\", b)", "same(r, load('b').transpose(1, 0, 2))" },
            { "", "permute(\"yx\", b)", "same(r, load('b').transpose(0, 2, 1))" },
            { "", "permute(\"tzyx\", s)", "same(r, load('s').transpose(0, 1, 5, 4, 3, 2))" },
            { "", "permute(\"653421\", s)", "same(r, np.transpose(load('s'), (5, 4, 2, 3, 1, 0)))" },
            { "", "permute(\"zx\", b)", "", "permute() returned 'invalid direction'" },
            { "", "permute(\"xx\", b)", "", "permute() returned 'invalid direction'" },
            { "", "permute(\"xyzq\", b)", "", "permute() returned 'invalid direction'" },
            { "", "permute(\"xyztuvx\", b)", "", "permute() returned 'invalid direction'" },
            { "", "trans(\"yt\", s)", "same(r, np.swapaxes(load('s'), 2, 4))" },
            { "", "trans(\"xyz\", b)", "same(r, np.swapaxes(load('b'), 1, 2))" },
            { "", "trans(\"uz\", s)", "same(r, np.swapaxes(load('s'), 1, 3))" },
            { "", "trans(\"xy*\", c)", "same(r, load('c').T.conj())" },
            { "", "trans(\"xy\", c)", "same(r, load('c').T)" },
            { "", "trans(\"x\", b)", "", "trans() returned 'invalid direction'" },
        });
}

// gather and scatter take the result's size and type from init, and an index of -1 wraps to the
// last element. Index arrays of size 1 along an axis are repeated over it: ix 3, -1, 0 with iy 4,
// 1 fills two rows of three. scatter leaves untouched places at init's value and lets the later
// write win: 7, 8, 9 sent to 1, -1, 1 leave 9 at index 1 and 8 at index 4.
TEST(Reshape, RotationsIndexMovesAndEchoOrderAgainstNumPy)
{
    // eflip splits the y rows into as many groups as its argument says and reverses x in the odd
    // groups, except for the first column: a row a, b, c becomes a, c, b. For 16 rows, 4 gives
    // groups of four rows and 16 single rows, while 0 changes nothing. esort with train length n
    // sends row i to i / n + (ny / n) * (i % n): for 8 rows and n = 2, row 3 goes to 1 + 4 = 5. So
    // n must divide ny, and 0 and 3 are refused.
    RunProbeBatch(kReshapeArrays,
        {
            // rotxy puts (x, y) at (ny - 1 - y, x): a clockwise rot90 of NumPy's (y, x) plane.
            { "", "rotxy(b)", "same(r, np.rot90(load('b'), -1, axes=(1, 2)))" },
            { "", "rotmxy(b)", "same(r, np.rot90(load('b'), 1, axes=(1, 2)))" },
            { "", "rotmxy(rotxy(c))", "same(r, load('c'))" },
            { "", "rotxy(rotxy(rotxy(rotxy(b))))", "same(r, load('b'))" },
            { "save('init', np.zeros((3, 4), np.float64)); save('iy', np.int32([[2], [0], [1]]))",
                "gather(\"y\", g, init, iy)", "same(r, load('g')[[2, 0, 1]].astype(np.float64))" },
            { "save('init', np.zeros((2, 3), np.float32)); save('ix', np.int32([[3, -1, 0]]));"
              "save('iy', np.int32([[4], [1]]))",
                "gather(\"xy\", g, init, ix, iy)", "same(r, load('g')[[4, 1]][:, [3, 3, 0]])" },
            { "save('init', np.full((5, 4), 9, np.float32)); save('iy', np.int32([[2], [0], [1]]))",
                "scatter(\"y\", g[*][0:2], init, iy)",
                "e = np.full((5, 4), 9, np.float32); e[[2, 0, 1]] = load('g')[0:3]; same(r, e)" },
            { "save('init', np.zeros(5, np.int16)); save('ix', np.int32([1, -1, 1]))",
                "scatter(\"x\", {7, 8, 9}, init, ix)", "same(r, np.int16([0, 9, 0, 0, 8]))" },
            { "", "scatter(\"y\", g, g)", "", "scatter returned 'scatter must have at least 4 arguments'" },
            { "", "eflip(e16, 4)",
                "e = load('e16').copy(); odd = [4, 5, 6, 7, 12, 13, 14, 15];"
                " e[:, odd, 1:] = e[:, odd, 1:][..., ::-1]; same(r, e)" },
            { "", "eflip(e16, 0)", "same(r, load('e16'))" },
            { "", "eflip(e16, 16)",
                "e = load('e16').copy(); e[:, 1::2, 1:] = e[:, 1::2, 1:][..., ::-1]; same(r, e)" },
            { "", "esort(e8, 2)",
                "e = np.empty_like(load('e8')); e[[0, 4, 1, 5, 2, 6, 3, 7]] = load('e8'); same(r, e)" },
            { "", "esort(e16, 4)",
                "i = np.arange(16); e = np.empty_like(load('e16'));"
                " e[:, (i // 4) + 4 * (i % 4)] = load('e16'); same(r, e)" },
            { "", "esort(e8, 0)", "", "esor('t') returned 'echo train length must divide the y size'" },
            { "", "esort(e8, 3)", "", "esor('t') returned 'echo train length must divide the y size'" },
        });
}

class ReshapeHistory : public LangTest {
protected:
    // Holds the history that each row's check text is searched in.
    RecordingHostScope rec_;
};

// The array a has 6 elements, so the requests for 7 and for 4 x 2 = 8 are both too large. trans
// fails because one letter does not give a pair to swap, and scatter because three arguments are
// one short of the minimum.
TEST_F(ReshapeHistory, FailuresWriteTheirCheckLines)
{
    Make("a", kTypeR4, { 3, 2 }, { 1, 2, 3, 4, 5, 6 });
    struct Case {
        const char* text;
        // Compared in full, so the spelling counts: scatter's argument count failure reports the
        // bare name, without the parentheses that the other rows carry.
        const char* function;
        const char* message;
        const char* check;
    } cases[] = {
        { "reshape(a, 7)", "reshape()", "requested size is greater than points in data",
            "error caught: eval_reshape:12244" },
        { "shape(a, {4, 2})", "shape()", "requested size is greater than points in data",
            "error caught: eval_shape:12288" },
        { "trans(\"t\", a)", "trans()", "invalid direction", "error caught: EvalTranspose:10847" },
        { "scatter(\"x\", a, a)", "scatter", "scatter must have at least 4 arguments",
            "error caught: eval_scatter:11210" },
    };
    for (const Case& c : cases) {
        // Both size rows share one message, so old lines are dropped to tie each match to its own
        // expression.
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
        // expression tells which row it was.
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
        // The check text may stand anywhere in the log, so other lines written by the same failure
        // do not disturb the match.
        EXPECT_NE(rec_->historyLog().find(c.check), std::string::npos)
            << c.text << "\n" << rec_->historyLog();
    }
}

} // namespace
} // namespace qv::test
