// cconv, ccorr, conv, corr and the per-axis chains ccorr1d, corr1d, cssd and ssd against
// explicit rolled sums and scipy.signal through lang_probe (NumPy's last axis is x), and the
// history lines of the steps that report there.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>
#include <vector>

namespace qv::test {
namespace {

// q4: the line 1..4; m: r4 (y 4, x 6); k: r4 kernel (y 2, x 3); w: i2 (y 3, x 7);
// kc: complex kernel (y 1, x 2); t: template data for the squared differences.
const char* kConvolutionArrays = R"(
rng = np.random.default_rng(5)
import scipy.signal as ss
save('q4', np.float32([1, 2, 3, 4]))
save('k100', np.float32([1, 0, 0]))
save('m', rng.normal(0, 2, (4, 6)).astype(np.float32))
save('k', np.float32([[1, -2, 0.5], [3, 0.25, -1]]))
save('w', rng.integers(-50, 50, (3, 7)).astype(np.int16))
save('kc', np.complex64([[1 + 2j, -0.5j]]))
save('t', np.float32([5, 1, 2, 3, 9]))
save('k3', np.float32([1, 2, 3]))
save('kcol', np.float32([[1], [2], [3]]))
save('kx', np.float32([[0.5, -1, 2]]))
)";

// Arrays come back without their leading size-1 axes. Explicit circular sums with the kernel centre K // 2 on every axis (kernel reversed for the
// convolution), as one line of Python.
const char* kRolled = "import scipy.signal as ss\n"
                      "def rolled(x, h, flip):\n"
                      "    d = max(x.ndim, h.ndim)\n"
                      "    x = x.reshape((1,) * (d - x.ndim) + x.shape); h = h.reshape((1,) * (d - h.ndim) + h.shape)\n"
                      "    x = x.astype(np.result_type(x, h, np.float32))\n"
                      "    shape = tuple(np.maximum(x.shape, h.shape)) if flip else x.shape\n"
                      "    hh = h[tuple(slice(None, None, -1) for _ in h.shape)] if flip else h\n"
                      "    out = np.zeros(shape, x.dtype)\n"
                      "    for kk in np.ndindex(h.shape):\n"
                      "        ix = [(np.arange(s) + b - n // 2) % m for s, b, n, m in zip(shape, kk, h.shape, x.shape)]\n"
                      "        out = out + hh[kk] * x[np.ix_(*ix)]\n"
                      "    return out.astype(x.dtype)\n";

std::string withRolled(const std::string& check)
{
    std::string literal;
    for (const char ch : std::string(kRolled)) {
        if (ch == '\\' || ch == '\'')
            literal += '\\';
        if (ch == '\n')
            literal += "\\n";
        else
            literal += ch;
    }
    return "exec('" + literal + "'); " + check;
}

void runWithRolled(std::vector<ProbeCase> cases)
{
    for (ProbeCase& c : cases)
        if (!c.check.empty() && c.check.rfind("exec(", 0) != 0)
            c.check = withRolled(c.check);
    RunProbeBatch(kConvolutionArrays, cases);
}

TEST(ConvolutionCalls, WholeArrayAgainstPeers)
{
    runWithRolled(
        {
            { "", "cconv(q4, k100)", "same(r, np.float32([2, 3, 4, 1]))" },
            { "", "ccorr(q4, k100)", "same(r, np.float32([4, 1, 2, 3]))" },
            { "save('h', np.float32([1, 1]))", "conv(q4, h)", "same(r, np.float32([3, 5, 7]))" },
            { "save('h', np.float32([1, -1]))", "corr(q4, h)", "same(r, np.float32([-1, -1, -1]))" },
            { "save('h', np.float32([2, 1]))", "corr(q4, h)", "same(r, np.float32([4, 7, 10]))" },
            { "save('h', np.float32([2, 1]))", "conv(q4, h)", "same(r, np.float32([5, 8, 11]))" },
            { "", "conv(m, k)", "ulp(r, ss.convolve(load('m'), load('k'), 'valid').astype(np.float32), 64)" },
            { "", "corr(m, k)", "ulp(r, ss.correlate(load('m'), load('k'), 'valid').astype(np.float32), 64)" },
            { "", "cconv(m, k)", withRolled("ulp(r, rolled(load('m'), load('k'), True), 64)") },
            { "", "ccorr(m, k)", withRolled("ulp(r, rolled(load('m'), load('k'), False), 64)") },
            // A kernel longer than the data: the circular convolution takes its length.
            { "save('h', np.float32([1, 0, 0, 0, 0, 2]))", "cconv(q4, h)",
                withRolled("ulp(r, rolled(load('q4'), load('h'), True))") },
            // i2 data with an r4 kernel give r4; a complex kernel gives complex r4.
            { "", "corr(w, k)", "ulp(r, ss.correlate(load('w').astype(np.float32), load('k'), 'valid').astype(np.float32), 64)" },
            { "", "conv(w, kc)", "close(r, ss.convolve(load('w'), load('kc')[None, :], 'valid').astype(np.complex64), 1e-6)" },
            { "", "corr(m, kc)", "close(r, ss.correlate(load('m'), np.conj(load('kc')[None, :]), 'valid').astype(np.complex64), 1e-6)" },
            { "save('h', np.float32([1, 2, 3, 4, 5]))", "conv(q4, h)", "",
                "conv() returned 'kernel larger than data'" },
            { "save('h', np.float32([1, 2, 3, 4, 5]))", "corr(q4, h)", "",
                "corr() returned 'kernel larger than data'" },
        });
}

TEST(ConvolutionCalls, PerAxisChainsAgainstPeers)
{
    runWithRolled(
        {
            { "", "ssdx(t, k3)", "same(r, np.float32([18, 0, 38]))" },
            { "", "ssd(\"x\", t, k3)", "same(r, np.float32([18, 0, 38]))" },
            { "", "cssdx(t, k3)",
                "x = load('t'); same(r, np.float32([sum((x[(o + j - 1) % 5] - (j + 1)) ** 2"
                " for j in range(3)) for o in range(5)]))" },
            { "", "ccorr1d(\"x\", m, kx)",
                withRolled("ulp(r, rolled(load('m'), load('kx'), False), 64)") },
            { "", "ccorr1dx(m, kx)", withRolled("ulp(r, rolled(load('m'), load('kx'), False), 64)") },
            // "xy": along x, then that result along y with the same kernel, which is one long
            // on y: each element times the kernel value at its x (modulo the kernel's length).
            { "save('kk', np.float32([0.5, -1, 2]))", "ccorr1d(\"xy\", m, kk)",
                "h = load('kk'); a = rolled(load('m'), h[None, :], False);"
                " ulp(r, a * h[np.arange(6) % 3], 64)" },
            { "save('kk', np.float32([0.5, -1, 2]))", "corr1d(\"xy\", m, kk)",
                "h = load('kk'); a = ss.correlate(load('m'), h[None, :], 'valid');"
                " ulp(r, (a * h[np.arange(4) % 3]).astype(np.float32), 64)" },
            { "", "corr1dy(m, kcol)",
                "ulp(r, ss.correlate(load('m'), load('kcol'), 'valid').astype(np.float32), 64)" },
            // Along t the kernel is one long: each element times the kernel value at its x.
            { "", "ccorrt(m, k3)", "ulp(r, load('m') * np.float32([1, 2, 3, 1, 2, 3]))" },
            { "", "ssd(\"y\", w, kcol)",
                "x = load('w').astype(np.float64); e = ((x - [[1], [2], [3]]) ** 2).sum(0);"
                " ulp(r, e[None, :].astype(np.float32))" },
            { "", "ssd(\"q\", t, k3)", "same(r, load('t'))" },
            { "", "corr1d(\"q\", m, k)", "same(r, load('m'))" },
            { "", "corr1d(\"x\", q4, t)", "", "corr1d('x') returned 'kernel larger than data'" },
        });
}

// Complex data: the squared differences of the i and q parts are summed each on its own,
// so (3+2i) - 1 gives 4+4i (the complex square would give 8i).
TEST(ConvolutionCalls, SquaredDifferencesOfComplexDataTakeTheirPartsApart)
{
    const std::string parts = "x = load('zd'); sw = np.lib.stride_tricks.sliding_window_view; ";
    RunProbeBatch(R"(
save('zd', np.complex64([[3 + 2j, 1 - 1j, -2 + 0.5j, 4j, 2 + 2j], [1, -1j, 2 - 3j, 0.5, -1 + 1j]]))
save('zk', np.complex64([1 - 1j, 2j]))
save('zkc', np.complex64([[1 - 1j], [2j]]))
save('rk', np.float32([1, -2, 0.5]))
save('z1', np.complex64([3 + 2j]))
save('one', np.float32([1]))
)",
        {
            { "", "ssd(\"x\", z1, one)", "same(r, np.complex64([4 + 4j]))" },
            { "", "cssdx(z1, one)", "same(r, np.complex64([4 + 4j]))" },
            { "", "ssd(\"x\", zd, zk)",
                parts + "h = load('zk'); w = sw(x, 2, axis=-1);"
                        " e = ((w.real - h.real) ** 2).sum(-1) + 1j * ((w.imag - h.imag) ** 2).sum(-1);"
                        " close(r, e.astype(np.complex64), 1e-6)" },
            { "", "ssd(\"y\", zd, zkc)",
                parts + "h = load('zkc')[:, 0]; w = sw(x, 2, axis=0);"
                        " e = ((w.real - h.real) ** 2).sum(-1) + 1j * ((w.imag - h.imag) ** 2).sum(-1);"
                        " close(r, e.astype(np.complex64), 1e-6)" },
            // circular, a real kernel centred at 1: position o pairs tap m with x[(o + m - 1) mod 5]
            { "", "cssd(\"x\", zd, rk)",
                parts + "h = load('rk');"
                        " e = sum((np.roll(x, 1 - m, axis=-1).real - h[m]) ** 2"
                        " + 1j * np.roll(x, 1 - m, axis=-1).imag ** 2 for m in range(3));"
                        " close(r, e.astype(np.complex64), 1e-6)" },
        });
}

class ConvolutionHistory : public LangTest {
protected:
    RecordingHostScope rec_;
};

// cssd and ssd steps write their failures on the history and leave the message alone.
TEST_F(ConvolutionHistory, SquaredDifferenceFailuresGoToTheHistory)
{
    Make("d", kTypeR4, { 3 }, { 1, 2, 3 });
    Make("h", kTypeR4, { 5 }, { 1, 2, 3, 4, 5 });
    struct Case {
        const char* text;
        const char* function;
    } cases[] = {
        { "ssdx(d, h)", "sse('x')" },
        { "ssd(\"xy\", d, h)", "sse('x')" },
    };
    for (const Case& c : cases) {
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_NE(rec_->historyLog().find("kernel larger than data"), std::string::npos)
            << c.text << "\n" << rec_->historyLog();
    }
}

// The step texts, misspellings included.
TEST_F(ConvolutionHistory, StepTextsOfTheSquaredDifferences)
{
    Make("d", kTypeR4, { 3, 2, 2 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    Make("h", kTypeR4, { 1 }, { 1 });
    struct Case {
        const char* text;
        const char* function;
    } cases[] = {
        { "cssdx(d, h)", "cssd('x')" },
        { "cssdy(d, h)", "csse('y')" },
        { "cssd(\"z\", d, h)", "csse('z')" },
        { "cssd(\"xu\", d, h)", "sse('u')" },
        { "cssd(\"v\", d, h)", "ssd('v')" },
        { "ssd(\"xy\", d, h)", "sse('y')" },
        { "ccorr1d(\"yz\", d, h)", "ccorr1d('z')" },
    };
    for (const Case& c : cases) {
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 0) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
    }
}

} // namespace
} // namespace qv::test
