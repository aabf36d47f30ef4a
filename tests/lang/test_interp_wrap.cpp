// interp and wrap1d against NumPy through lang_probe, and the history line of a wrap1d
// without an axis. NumPy's last axis is x, so x .. v are the axes -1 .. -6.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>

namespace qv::test {
namespace {

// a: i2 (t 8, z 1, y 8, x 4); f: r4 (y 3, x 5); c: complex r4 (y 2, x 6); ph: wrapped phases
// of a fast ramp (steps well inside (-2 pi, 2 pi), none equal to pi), r4 (z 3, y 4, x 40).
// lin(a, axis, m): the expected resampling, positions in single precision.
const char* kInterpWrapArrays = R"(
rng = np.random.default_rng(4)
save('a', rng.integers(-50, 50, (8, 1, 8, 4)).astype(np.int16))
save('f', rng.normal(0, 3, (3, 5)).astype(np.float32))
save('c', (rng.normal(size=(2, 6)) + 1j * rng.normal(size=(2, 6))).astype(np.complex64))
ramp = np.cumsum(rng.uniform(-2.5, 2.5, (3, 4, 40)), axis=-1)
save('ph', np.angle(np.exp(1j * ramp)).astype(np.float32))
def lin(a, axis, m):
    a = np.moveaxis(np.asarray(a), axis, -1)
    a = a.astype(np.complex64 if np.iscomplexobj(a) else (np.float64 if a.dtype == np.float64 else np.float32))
    n = a.shape[-1]
    out = np.empty(a.shape[:-1] + (m,), a.dtype)
    for j in range(m):
        p = np.float32(0) if m == 1 else np.float32(j) * np.float32(n - 1) / np.float32(m - 1)
        k = min(int(np.floor(p)), n - 1)
        f = np.float32(p - k)
        v = (np.float32(1) - f) * a[..., k]
        if j < m - 1:
            v = v + f * a[..., k + 1]
        out[..., j] = v
    return np.ascontiguousarray(np.moveaxis(out, -1, axis))
)";

TEST(InterpWrap, InterpAgainstNumPy)
{
    RunProbeBatch(kInterpWrapArrays,
        {
            { "save('want', lin(lin(load('a'), -2, 16), -4, 16))", "interp(\"yt\", a, 16)",
                "close(r, load('want'), 1e-5, 1e-5)" },
            { "save('l', np.float32([0, 10]))", "interp(\"x\", l, 3)",
                "same(r, np.float32([0, 5, 10]))" },
            { "save('l', np.int8([1, 2, 3]))", "interp(\"x\", l, 1)", "same(r, np.float32([1]))" },
            { "save('want', lin(load('f'), -1, 9))", "interp(\"x\", f, 9)",
                "close(r, load('want'), 1e-5, 1e-5)" },
            { "save('want', lin(lin(load('f'), -1, 7), -2, 7))", "interp(\"xy\", f, 7)",
                "close(r, load('want'), 1e-5, 1e-5)" },
            { "save('want', lin(load('c'), -2, 5))", "interp(\"y\", c, 5)",
                "close(r, load('want'), 1e-5, 1e-5)" },
            { "save('want', lin(load('f'), -1, 4))", "interp(\"x\", f, 4)",
                "close(r, load('want'), 1e-5, 1e-5)" },
            { "", "interp(\"q\", f, 4)", "same(r, load('f'))" },
            { "", "interp(\"x\", f, 0)", "", "interp() returned 'resolution must be positive'" },
            { "", "interp(\"y\", f, -3)", "", "interp() returned 'resolution must be positive'" },
        });
}

TEST(InterpWrap, Wrap1dAgainstNumPy)
{
    RunProbeBatch(kInterpWrapArrays,
        {
            { "save('l', np.float32([3, -3]))", "wrap1d(\"x\", l)",
                "close(r, np.float32([3, -3 + 2 * np.pi]), 1e-6)" },
            { "save('l', np.float32([0, 3]))", "wrap1d(\"x\", l)", "same(r, np.float32([0, 3]))" },
            { "", "wrap1d(\"x\", ph)",
                "close(r, np.unwrap(load('ph').astype(np.float64), axis=-1).astype(np.float32),"
                " 1e-5, 1e-4)" },
            { "", "wrap1d(\"zx\", ph)",
                "close(r, np.unwrap(load('ph').astype(np.float64), axis=-1).astype(np.float32),"
                " 1e-5, 1e-4)" },
            { "", "wrap1d(\"y\", ph)",
                "close(r, np.unwrap(load('ph').astype(np.float64), axis=-2).astype(np.float32),"
                " 1e-5, 1e-4)" },
            { "", "wrap1d(\"y\", trans(\"xy\", ph))",
                "close(r, np.swapaxes(np.unwrap(load('ph').astype(np.float64), axis=-1), -1, -2)"
                ".astype(np.float32), 1e-5, 1e-4)" },
            // r8 phases: the unwrapping turn is a single-precision 2 pi.
            { "save('d', np.angle(np.exp(1j * np.cumsum(np.full(9, 2.0)))))", "wrap1d(\"x\", d)",
                "close(r, np.unwrap(load('d')), 1e-6)" },
            { "", "wrap1d(\"q\", ph)", "", "wrap1d() returned 'invalid direction'" },
        });
}

class InterpWrapHistory : public LangTest {
protected:
    RecordingHostScope rec_;
};

TEST_F(InterpWrapHistory, Wrap1dWithoutAxisWritesItsCheckLine)
{
    Make("a", kTypeR4, { 3 }, { 1, 2, 3 });
    RunOutcome o = Run("wrap1d(\"\", a)");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "wrap1d()");
    EXPECT_EQ(o.message, "invalid direction");
    EXPECT_NE(rec_->historyLog().find("error caught: EvalWrap1d:10994"), std::string::npos)
        << rec_->historyLog();
}

} // namespace
} // namespace qv::test
