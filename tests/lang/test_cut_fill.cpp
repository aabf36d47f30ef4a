// cut, chop, fill and strip against NumPy through lang_probe, and the history lines of their
// failures. NumPy's last axis is x, so x, y, z, t, u, v are the axes -1 .. -6.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>

namespace qv::test {
namespace {

// b: r4 (z 3, y 10, x 4); s: i2 over six axes of differing sizes; c: complex r4 plane 5 x 6;
// e: an even 4 x 4 plane; v: r4 volume (z 5, y 4, x 7) over two t.
const char* kCutFillArrays = R"(
rng = np.random.default_rng(5)
save('b', rng.normal(0, 3, (3, 10, 4)).astype(np.float32))
save('s', rng.integers(-9, 10, (2, 3, 7, 3, 4, 5)).astype(np.int16))
save('c', (rng.normal(size=(5, 6)) + 1j * rng.normal(size=(5, 6))).astype(np.complex64))
save('e', np.arange(1, 17, dtype=np.float32).reshape(4, 4))
save('v', rng.normal(0, 1, (2, 5, 4, 7)).astype(np.float32))
save('one', np.ones(5, np.float32))
def plane_r(shape):
    ny, nx = shape[-2], shape[-1]
    y, x = np.mgrid[0:ny, 0:nx]
    return np.sqrt((y - (ny - 1) / 2) ** 2 + (x - (nx - 1) / 2) ** 2).astype(np.float32)
def volume_r(shape, single):
    nz, ny, nx = shape[-3], shape[-2], shape[-1]
    z, y, x = np.mgrid[0:nz, 0:ny, 0:nx]
    dz, dy, dx = z - (nz - 1) / 2, y - (ny - 1) / 2, x - (nx - 1) / 2
    if single:
        return np.sqrt(np.float32(dx * dx) + np.float32(dy * dy) + np.float32(dz * dz))
    return np.sqrt(dx * dx + dy * dy + dz * dz).astype(np.float32)
def band(r, i, j): return (np.float32(i) <= r) & (r <= np.float32(j))
# The radius bands the checks use, as u1 arrays (1 inside the band).
save('band_c', band(plane_r((5, 6)), 1, 10).astype(np.uint8))
save('band_b', band(plane_r((10, 4)), 0, 1).astype(np.uint8))
save('band_c2', band(plane_r((5, 6)), 1, 2).astype(np.uint8))
save('band_v1', band(volume_r((5, 4, 7), True), 1, 2).astype(np.uint8))
save('band_v2', band(volume_r((5, 4, 7), False), 1, 2).astype(np.uint8))
)";

// A cut keeps both of its bounds, so bounds 2 and 7 give the NumPy slice 2:8, six rows. Each case
// lists Python that saves extra arrays, the expression, a Python check on its result r and, where
// that check is empty, the error text expected instead. A chop multiplies each element by -1 to
// the power of its index along the named axes, so index 0 keeps its sign and chopping twice
// restores the data.
TEST(CutFill, CutAndChopAgainstNumPy)
{
    // The y axis of b has 10 rows, so 9 is the last index that fits: cut(2, b, 9, 8) keeps rows 8
    // and 9, while cuty(b, 3, 10) fails. In the xy case the x range 0 .. 3 already spans all four
    // columns, so only the y step shortens b. An unknown direction letter such as q is no error
    // for cut: b comes back unchanged.
    RunProbeBatch(kCutFillArrays,
        {
            // Swapped bounds keep rows 2 .. 7 in their order.
            { "", "cut(\"y\", b, 7, 2)", "same(r, load('b')[:, 2:8, :])" },
            { "", "cuty(b, 2, 7)", "same(r, load('b')[:, 2:8, :])" },
            // xy cuts x, then y on the result of the first step.
            { "", "cut(\"xy\", b, 0, 3)", "same(r, load('b')[:, 0:4, 0:4])" },
            { "", "cutz(b, 2, 1)", "same(r, load('b')[1:3])" },
            { "", "cutx(b, 3, 3)", "same(r, load('b')[..., 3:4])" },
            { "", "cutt(s, 0, 1)", "same(r, load('s')[:, :, 0:2])" },
            { "", "cut(\"u\", s, 2, 1)", "same(r, load('s')[:, 1:3])" },
            { "", "cut(\"v\", s, 1, 1)", "same(r, load('s')[1:2])" },
            { "", "cut(\"x\", c, 1, 4)", "same(r, load('c')[:, 1:5])" },
            { "", "cut(\"q\", b, 0, 1)", "same(r, load('b'))" },
            // Number directions: the axis code, or 0 for every axis.
            { "", "cut(2, b, 9, 8)", "same(r, load('b')[:, 8:10])" },
            { "", "chop(0, b)",
                "z, y, x = np.indices(load('b').shape); "
                "same(r, load('b') * ((-1.0) ** (x + y + z)).astype(np.float32))" },
            { "", "cuty(b, 3, 10)", "", "cut('y') returned 'y index > resolution'" },
            { "", "cut(\"x\", b, 4, 1)", "", "cut('x') returned 'x index > resolution'" },
            { "", "chop(\"x\", one)", "same(r, np.float32([1, -1, 1, -1, 1]))" },
            { "", "chopx(chopx(b))", "same(r, load('b'))" },
            { "", "chop(\"yz\", b)",
                "z, y, x = np.indices(load('b').shape); "
                "same(r, load('b') * ((-1.0) ** (y + z)).astype(np.float32))" },
            { "", "chopy(c)",
                "same(r, load('c') * ((-1.0) ** np.arange(5)).astype(np.float32)[:, None])" },
            { "", "chop(\"u\", s)",
                "same(r, (load('s') * ((-1) ** np.arange(3))[None, :, None, None, None, None])"
                ".astype(np.int16))" },
            { "", "chopt(s)",
                "same(r, (load('s') * ((-1) ** np.arange(7))[:, None, None, None])"
                ".astype(np.int16))" },
        });
}

// Fill overwrites the elements inside an inclusive range and strip overwrites those outside it, so
// the strip checks start from zeros or use the inverted band. Fill works through every letter of
// its direction, while strip applies a single one. They also differ on an unknown letter:
// strip("q") fails where cut("q") returns its input. Swapped bounds are put in order for an axis
// fill, but a radius fill from 10 to 1 matches nothing and leaves the data as it was.
TEST(CutFill, FillAndStripAgainstNumPy)
{
    // Radii are measured from (n - 1) / 2 on each axis. In the 4 x 4 plane that is 1.5, so the
    // nearest pixels lie at sqrt(0.5), about 0.71, and the next at about 1.58: the band 0 .. 1
    // takes just the middle 2 x 2 block and 0 .. 0 takes nothing. In the xr case the band covers
    // rows 4 and 5 of columns 1 and 2; column 1 was already set by the x range, so the radius step
    // adds only column 2, in each z plane.
    RunProbeBatch(kCutFillArrays,
        {
            // Bounds 5 and 2 set t = 2 .. 5 of an array of 7 t planes.
            { "save('w', np.arange(7 * 3, dtype=np.float32).reshape(7, 1, 1, 3))",
                "fill(\"t\", w, 5, 2, 0)", "e = load('w').copy(); e[2:6] = 0; same(r, e)" },
            { "", "filly(b, 1, 8, -2)", "e = load('b').copy(); e[:, 1:9] = -2; same(r, e)" },
            { "", "fill(\"u\", s, 2, 2, 7)", "e = load('s').copy(); e[:, 2] = 7; same(r, e)" },
            { "", "fillt(b, 0, 1, 0)", "", "fill('t') returned 'fill index > resolution'" },
            { "", "fillx(b, 0, 4, 0)", "", "fill('x') returned 'invalid fill range'" },
            { "", "fillr(c, 1, 10, iq(0, 0))",
                "e = load('c').copy(); e[load('band_c') == 1] = 0; same(r, e)" },
            { "", "fillr(c, 10, 1, 5)", "same(r, load('c'))" },
            // An even plane has its centre between pixels: no radius 0.
            { "", "fill(\"r\", e, 0, 0, 99)", "same(r, load('e'))" },
            { "", "fill(\"r\", e, 0, 1, 99)",
                "e = load('e').copy(); e[1:3, 1:3] = 99; same(r, e)" },
            { "", "fills(v, 1, 2, -1)",
                "e = load('v').copy(); e[:, load('band_v1') == 1] = -1; "
                "same(r, e)" },
            // x range first, then the radius band of that result.
            { "", "fill(\"xr\", b, 0, 1, 3)",
                "e = load('b').copy(); e[..., 0:2] = 3; e[:, load('band_b') == 1] = 3;"
                " same(r, e)" },
            { "", "strip(\"x\", b, 2, 1, 0)",
                "e = np.zeros_like(load('b')); e[..., 1:3] = load('b')[..., 1:3]; same(r, e)" },
            // One axis only: xy keeps the x range, rx takes the radius.
            { "", "strip(\"xy\", b, 1, 2, 0)",
                "e = np.zeros_like(load('b')); e[..., 1:3] = load('b')[..., 1:3]; same(r, e)" },
            { "", "strip(\"rx\", c, 1, 2, iq(0, 0))",
                "e = load('c').copy(); e[load('band_c2') == 0] = 0; same(r, e)" },
            { "", "stripz(b, 0, 1, 8)", "e = load('b').copy(); e[2] = 8; same(r, e)" },
            { "", "strip(\"v\", s, 1, 1, 0)",
                "e = np.zeros_like(load('s')); e[1] = load('s')[1]; same(r, e)" },
            { "", "strips(v, 1, 2, 0)",
                "e = load('v').copy(); e[:, load('band_v2') == 0] = 0; "
                "same(r, e)" },
            { "", "stripr(e, 0, 1, 0)",
                "e = np.zeros_like(load('e')); e[1:3, 1:3] = load('e')[1:3, 1:3]; same(r, e)" },
            { "", "strip(\"q\", b, 0, 1, 0)", "", "strip() returned 'invalid direction'" },
            { "", "stripy(b, 0, 10, 0)", "", "strip('y') returned 'index > resolution'" },
        });
}

// Runs lines in the test process with a recording host, because the checks below need the history
// text as well as the outcome of the line.
class CutFillHistory : public LangTest {
protected:
    // As a member it is built after the LangTest base and destroyed before it, and each test gets
    // a fresh one.
    RecordingHostScope rec_;
};

// The number at the end of a history line tells apart failures that share one message. With bounds
// 3 and 10 only one lies beyond the last row, 9, and the number is 4163; with 12 and 10 both do,
// and it is 4162. The numbers are compared as literal text, so they belong to the expected output.
// The function name carries the axis, except for a direction that strip refuses, which gives a
// bare strip().
TEST_F(CutFillHistory, FailuresWriteTheirCheckLines)
{
    // Sizes are given x first: 4 columns and 10 rows, hence 40 values. The bounds in the cases are
    // chosen against these sizes; the values themselves do not matter, since every line is
    // expected to fail.
    Make("a", kTypeR4, { 4, 10 }, std::vector<double>(40, 1.0));
    struct Case {
        const char* text;
        const char* function;
        const char* message;
        const char* check;
    } cases[] = {
        { "cuty(a, 3, 10)", "cut('y')", "y index > resolution", "error caught: eval_cuty:4163" },
        { "cuty(a, 12, 10)", "cut('y')", "y index > resolution", "error caught: eval_cuty:4162" },
        { "cut(\"x\", a, 9, 0)", "cut('x')", "x index > resolution",
            "error caught: eval_cutx:4110" },
        { "strip(\"q\", a, 0, 1, 0)", "strip()", "invalid direction",
            "error caught: eval_strip:10096" },
    };
    for (const Case& c : cases) {
        // The history grows over the whole test, so it is emptied here to keep the search, and the
        // log printed on a mismatch, to the current line.
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
        // Searches the whole log for a substring, since a trace label and its number can be
        // separate history entries and other text may surround them.
        EXPECT_TRUE(rec_->historyLog().find(c.check) != std::string::npos) << c.text << "\n" << rec_->historyLog();
    }
}

} // namespace
} // namespace qv::test
