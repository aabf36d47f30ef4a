// dot, cross, diag, minv and eye through lang_probe against NumPy (NumPy's last axis is x),
// and their direction failures.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>

namespace qv::test {
namespace {

// b: r4 (t 3, z 1, y 1, x 2); c: i2 (t 3) tiled along x; v3: r4 3-vectors along x (y 4);
// w3: complex 3-vectors along x (y 1); yt: (t 4, z 1, y 4, x 1); sq: an asymmetric 3 x 3.
const char* kVectorMatrixArrays = R"(
rng = np.random.default_rng(11)
save('b', rng.normal(size=(3, 1, 1, 2)).astype(np.float32))
save('c', np.int16([2, -3, 5]).reshape(3, 1, 1, 1))
save('v3', rng.normal(size=(4, 3)).astype(np.float32))
save('w3', (rng.normal(size=(1, 3)) + 1j * rng.normal(size=(1, 3))).astype(np.complex64))
save('yt', rng.normal(size=(4, 1, 4, 1)).astype(np.float32))
save('col', np.float32([1, 2, 3, 4]).reshape(4, 1))
save('sq', np.float32([[2, 1, 0], [0.5, 3, 1], [1, 0, 4]]))
save('cs', (rng.normal(size=(2, 2)) + 1j * rng.normal(size=(2, 2))).astype(np.complex64))
)";

TEST(VectorMatrix, AgainstNumPy)
{
    RunProbeBatch(kVectorMatrixArrays,
        {
            // t: the second operand is tiled along x.
            { "", "dot(\"t\", b, c)",
                "ulp(r, np.sum(load('b') * load('c').astype(np.float32), axis=0, keepdims=True))" },
            { "", "dotx(v3, v3)", "ulp(r, np.sum(load('v3') ** 2, axis=1, keepdims=True), 4)" },
            { "", "dot(\"x\", w3, w3)", "close(r, np.sum(load('w3') * load('w3')).reshape(1, 1), 1e-6)" },
            { "save('e1', np.float32([1, 0, 0])); save('e2', np.float32([0, 1, 0]))",
                "crossx(e1, e2)", "same(r, np.float32([0, 0, 1]))" },
            { "save('u', np.float32([1.5, -2, 0.25]))", "cross(\"x\", v3, u)",
                "ulp(r, np.cross(load('v3'), load('u')).astype(np.float32), 8)" },
            // Along y: the 3-vectors are the columns of the planes.
            { "", "crossy(sq, sq * 0 + 1)", "ulp(r, np.cross(load('sq').T, np.ones(3, np.float32)).T.astype(np.float32), 8)" },
            { "", "diag(\"yt\", yt)", "same(r, np.diagonal(load('yt')[:, 0, :, 0]).copy())" },
            // tx is the pair xt: the x size 1 and t size 1 copy the input.
            { "", "diag(\"tx\", col)", "same(r, load('col'))" },
            // A vector along the first axis of the pair becomes a diagonal matrix; along the
            // second it is a 1 x 4 matrix whose diagonal is its first element.
            { "save('row', np.float32([1, 2, 3, 4]))", "diag(\"xy\", row)", "same(r, np.diag(load('row')))" },
            { "", "diag(\"xy\", col)", "same(r, np.float32([1]))" },
            { "", "diag(\"zyx\", sq)", "same(r, np.diag(load('sq')))" },
            { "", "diag(0, sq)", "same(r, np.diag(load('sq')))" },
            { "save('one', np.float32([[7]]))", "diag(\"xy\", one)", "same(r, np.float32([7]))" },
            { "", "minv(\"xy\", sq)", "ulp(r, np.linalg.pinv(load('sq')), 64)" },
            { "", "minv(\"yx\", cs)",
                "close(r, np.linalg.pinv(load('cs')).astype(np.complex64), 1e-5)" },
            { "save('d', np.int16([[2, 0], [0, 4]]))", "minv(\"xy\", d)",
                "same(r, np.float32([[0.5, 0], [0, 0.25]]))" },
            { "", "eye(\"yt\", 6)", "same(r, np.eye(6, dtype=np.float32).reshape(6, 1, 6, 1))" },
            { "", "eye(\"xz\", 3)", "same(r, np.eye(3, dtype=np.float32).reshape(3, 1, 3))" },
            { "", "dotx(v3, col)", "", "dot('x') returned 'x resolution must match'" },
            { "save('z2', np.zeros((2, 1, 1), np.float32))", "cross(\"z\", z2, z2)", "",
                "cross('z') returned 'z dimension must be 3'" },
            { "", "cross(\"q\", v3, v3)", "", "cross returned 'direction invalid'" },
            { "save('r23', np.zeros((2, 3), np.float32))", "minv(\"xy\", r23)", "",
                "minv('xy') returned 'inverse matrix needs to be square'" },
            { "", "minv(\"y\", sq)", "", "minv() returned 'invalid direction'" },
            { "", "minv(2, sq)", "", "minv() returned 'invalid direction'" },
            { "", "eye(\"x\", 4)", "", "eye() returned 'invalid direction'" },
            { "", "eye(3, 4)", "", "eye() returned 'invalid direction'" },
        });
}

class VectorHistory : public LangTest {
protected:
    RecordingHostScope rec_;
};

TEST_F(VectorHistory, DirectionFailuresWriteTheirLines)
{
    Make("a", kTypeR4, { 3, 3 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    struct Case {
        const char* text;
        const char* function;
        const char* history;
    } cases[] = {
        { "dot(\"q\", a, a)", "dot()", "error caught: eval_dot:4806" },
        { "diag(\"y\", a)", "trace()", "error caught: eval_diag:10747" },
    };
    for (const Case& c : cases) {
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_EQ(o.message, "invalid direction") << c.text;
        EXPECT_NE(rec_->historyLog().find(c.history), std::string::npos)
            << c.text << "\n" << rec_->historyLog();
    }
}

} // namespace
} // namespace qv::test
