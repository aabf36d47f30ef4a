// delta, step, line, ramp and the windowed sinc kernels through lang_probe against NumPy
// (NumPy's last axis is x), and the history lines of their failures.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>
#include <vector>

namespace qv::test {
namespace {

// The low-pass sinc factor of an axis of N samples: sin(cut t) / t at t = pi (i - (N-1)/2).
const char* kSinc = "def lp(n, c):\n"
                    "    return c * np.sinc(c * (np.arange(n) - (n - 1) / 2)) if n > 1 else np.ones(1)\n";

// Turns a check into one line that defines lp first and then runs the check. A Python def cannot
// share a line with statements joined by semicolons, but a call to exec can, so the definition
// travels as a string literal: exec('def lp(n, c):\n ...'); same(r, e).
std::string withSinc(const std::string& check)
{
    std::string literal;
    // Only line feeds are escaped here. kSinc must therefore stay free of single quotes and
    // backslashes, since a quote would end the Python literal early and a backslash would change
    // what follows it.
    for (const char ch : std::string(kSinc)) {
        // A single-quoted Python literal may not span lines, so the line feed is written as a
        // backslash and an n. Python turns the pair back into a line feed before exec sees the
        // text.
        if (ch == '\n')
            literal += "\\n";
        else
            literal += ch;
    }
    // The definition has to come first, because the check may call lp as soon as it starts.
    return "exec('" + literal + "'); " + check;
}

// Takes the cases by value, so that the checks can be rewritten in place without touching the
// caller's list.
void runWithSinc(std::vector<ProbeCase> cases)
{
    // Rows that expect a failure have an empty check and name the expected error line instead.
    // They stay empty: a prefix would give them a check to run on a result that does not exist.
    for (ProbeCase& c : cases)
        if (!c.check.empty())
            c.check = withSinc(c.check);
    // These rows share no inputs, hence the empty common script. Each expression brings its own
    // arguments.
    RunProbeBatch("", cases);
}

// Expected shapes carry a trailing 1 for every axis inside the one that is filled: four samples
// along t are (4, 1, 1, 1), and two along v are (2, 1, 1, 1, 1, 1). A result on the wrong axis
// thus fails even if its numbers are right.
TEST(Generators, AgainstNumPy)
{
    // Edge cases sit beside the plain ones. A delta at 7 on an axis of 5 is all zeros, and a ramp
    // includes both ends, so 3 to -1 in 5 samples steps by -1, while a ramp of one sample is NaN.
    // For the direction "q" the window kernels give a single 1, whereas delta and ramp fail.
    runWithSinc(
        {
            { "", "delta(\"x\", 32, 256)", "e = np.zeros(256, np.uint8); e[32] = 1; same(r, e)" },
            { "", "deltat(2, 4)", "same(r, np.uint8([0, 0, 1, 0]).reshape(4, 1, 1, 1))" },
            { "", "delta(\"zy\", 7, 5)", "same(r, np.zeros((5, 1), np.uint8))" },
            { "", "delta(\"v\", 0, 2)", "same(r, np.uint8([1, 0]).reshape(2, 1, 1, 1, 1, 1))" },
            { "", "step(\"x\", 10, 256)", "same(r, (np.arange(256) >= 10).astype(np.uint8))" },
            { "", "stept(1, 3)", "same(r, np.uint8([0, 1, 1]).reshape(3, 1, 1, 1))" },
            { "", "step(\"u\", 2, 3)", "same(r, np.uint8([0, 0, 1]).reshape(3, 1, 1, 1, 1))" },
            { "", "line(\"t\", 2, 6.28, 256)",
                "same(r, (np.arange(256, dtype=np.float32) * np.float32(2) + np.float32(6.28))"
                ".reshape(256, 1, 1, 1))" },
            { "", "liney(-0.5, 1, 3)", "same(r, np.float32([[1], [0.5], [0]]))" },
            { "", "ramp(\"x\", 0, 6.28, 256)",
                "ulp(r, np.linspace(0, 6.28, 256).astype(np.float32), 4)" },
            { "", "rampv(3, -1, 5)",
                "same(r, np.float32([3, 2, 1, 0, -1]).reshape(5, 1, 1, 1, 1, 1))" },
            { "", "rampx(2, 5, 1)", "same(r, np.float32([np.nan]))" },
            { "", "hann(\"z\", 0.2, 31, 1)",
                "e = (lp(31, 0.2) * np.hanning(31)).astype(np.float32).reshape(31, 1, 1);"
                " close(r, e, 1e-5, 1e-7); assert abs(r[15, 0, 0] - 0.2) < 1e-7"
                " and r[0, 0, 0] == 0 and r[30, 0, 0] == 0" },
            // Non-square: 9 along x and y; the kernel is the product of the axis factors.
            { "", "bart(\"xy\", 0.5, 9, 1)",
                "f = lp(9, 0.5) * np.bartlett(9); close(r, np.outer(f, f).astype(np.float32), 1e-5, 1e-7)" },
            { "", "black(\"x\", 0.3, 12, 1)",
                "close(r, (lp(12, 0.3) * np.blackman(12)).astype(np.float32), 1e-5, 1e-6)" },
            { "", "hamm(\"t\", 1, 7, 1)",
                "close(r, (lp(7, 1.0) * np.hamming(7)).astype(np.float32).reshape(7, 1, 1, 1), 1e-5, 1e-7)" },
            { "", "hann(\"q\", 0.4, 9, 0)", "same(r, np.float32([1]))" },
            { "", "bart(\"q\", 0.4, 9, 1)", "same(r, np.float32([1]))" },
            { "", "bart(\"x\", 1.5, 9, 1)", "", "bart() returned 'cutoff must be between 0 and 1'" },
            { "", "delta(\"q\", 1, 4)", "", "delta returned 'invalid direction'" },
            { "", "ramp(\"q\", 1, 2, 4)", "", "ramp() returned 'invalid direction'" },
        });
}

// select against NumPy boolean indexing; rand, srand and noise against their distributions
// (no exact sequence is assumed, only reproducibility and the statistics).
TEST(RandomAndSelect, AgainstNumPy)
{
    // Inputs shared by all rows. m marks single pixels of the 4 x 4 planes of d with real,
    // negative and complex values of magnitudes 1, 2, 0.7, 3, 5 and 2. mz has one value per plane
    // and marks planes 0 and 2. one and wide are masks that do not fit d.
    const std::string common
        = "save('d', (np.arange(48, dtype=np.float32) * 1.5 - 7).reshape(3, 4, 4))\n"
          "m = np.zeros((4, 4), np.complex64); m[0, 1] = 1; m[2, 3] = -2; m[3, 0] = 0.7\n"
          "m[1, 1] = 3j; m[3, 3] = 3 + 4j; m[0, 0] = 2\n"
          "save('m', m); save('mz', np.float32([1, 0, 2]).reshape(3, 1, 1))\n"
          "save('one', np.float32([1])); save('wide', np.ones((5, 4), np.float32))\n";
    // Marked where the magnitude cut to an integer is not zero (0.7 is not).
    const std::string kept = "k = np.trunc(np.abs(load('m'))) != 0; assert k.sum() == 5; ";
    // Pools real and imaginary parts into one sample, checks the half-open range from 0 to 1 and
    // then the shape of the distribution with a Kolmogorov-Smirnov test. Because equal calls
    // repeat their numbers, the p-value is the same on each run and the limit of 1e-3 does not
    // fail at random.
    const std::string uniform = "import scipy.stats as st; v = np.concatenate([r.real.ravel(),"
                                " r.imag.ravel()]); assert r.dtype == np.complex64; "
                                "assert (v >= 0).all() and (v < 1).all(); "
                                "assert st.kstest(v, 'uniform').pvalue > 1e-3; ";
    // A pixel mask collapses y and x into one row, so the five marked pixels of three planes give
    // (3, 1, 5). In the gauss row, 96 * 64 * 5 complex numbers give 61440 values. The standard
    // error of their deviation is about 0.2 / sqrt(2 * 61440) = 0.0006, so the tolerance of 0.004
    // leaves ample room.
    RunProbeBatch(common,
        {
            { "", "select(m, d)", kept + "same(r, load('d')[:, k].reshape(3, 1, 5))" },
            { "", "select(mz, d)", "same(r, load('d')[[0, 2]])" },
            { "", "select(one, d)", "", "select() returned 'invalid mask'" },
            { "", "select(wide, d)", "", "select() returned 'y resolutions not equal'" },
            // Nothing marked: no planes, the other axes kept; such an array has no index on
            // its empty axis, and its empty axis taken whole is still empty.
            { "", "select(mz * 0, d)",
                "e = load('d')[np.zeros(3, bool)]; assert r.shape == e.shape == (0, 4, 4), r.shape; "
                "assert r.dtype == e.dtype" },
            { "", "n = select(mz * 0, d); w = n[*][2];",
                "w = load('w'); e = load('d')[np.zeros(3, bool)][:, 2:3, :]; "
                "assert w.shape == e.shape == (0, 1, 4) and w.dtype == e.dtype, w.shape" },
            { "", "n = select(mz * 0, d); w = n[1][2][0];", "",
                "IndexXyzt() returned 'index > resolution' at: ';'" },
            // Equal calls give equal numbers; rand seeds 777.
            { "", "rand({4})",
                "assert r.shape == (4,) and r.dtype == np.complex64; "
                "assert ((r.real >= 0) & (r.real < 1) & (r.imag >= 0) & (r.imag < 1)).all()" },
            { "", "rand({4}) - rand({4})", "same(r, np.zeros(4, np.complex64))" },
            { "", "rand({4}) - srand({4}, 777)", "same(r, np.zeros(4, np.complex64))" },
            { "", "srand({4}, 10023) - rand({4})", "assert (r != 0).all()" },
            // At most six sizes are read.
            { "", "rand({64, 32, 3, 2, 1, 2, 9})", uniform + "assert r.shape == (2, 1, 2, 3, 32, 64)" },
            { "", "srand(x{96, 40}, -5)", uniform + "assert r.shape == (40, 96)" },
            { "", "rand({4, -2})", "", "rand() returned 'resolution must be positive'" },
            { "", "noise(\"gauss\", .2, x{96, 64, 5})",
                "import scipy.stats as st; assert r.dtype == np.complex64 and r.shape == (5, 64, 96); "
                "v = np.concatenate([r.real.ravel(), r.imag.ravel()]).astype(np.float64); "
                "assert st.kstest(v, 'norm', args=(0, 0.2)).pvalue > 1e-3; "
                "assert abs(v.std() - 0.2) < 0.004 and abs(v.mean()) < 0.004" },
            { "", "noise(\"gauss\", .2, x{8, 4}) - noise(\"normal\", .2, x{8, 4})",
                "same(r, np.zeros((4, 8), np.complex64))" },
            // One standard deviation per element, the list repeated along x.
            { "", "noise(\"gauss\", {1, 100}, x{6000})",
                "assert abs(np.abs(r[0::2]).std() / np.abs(r[1::2]).std() - 0.01) < 0.002" },
            { "", "noise(\"uniform\", .2, x{8})", "",
                "noise() returned 'unknown distribution: use gauss or normal'" },
        });
}

// Differs from the low-pass rows in the last argument, 0 instead of 1. The final assertion
// compares with the low-pass product, so a kernel that ignored that argument would fail although
// it is symmetric and zero at both ends.
TEST(Generators, HighPassKernelsAreWindowedAndCentred)
{
    // The high-pass factor is left open; check the window and the symmetry around the centre.
    runWithSinc(
        {
            { "", "hann(\"x\", 0.25, 15, 0)",
                "assert r.dtype == np.float32 and r.shape == (15,);"
                " assert np.allclose(r, r[::-1], atol=1e-6) and r[0] == 0 and r[14] == 0;"
                " assert not np.allclose(r, (lp(15, 0.25) * np.hanning(15)).astype(np.float32))" },
        });
}

class GeneratorHistory : public LangTest {
protected:
    // Built after the LangTest base and destroyed before it, so the recording host is in place for
    // the whole test body.
    RecordingHostScope rec_;
};

// Below 0 and above 1 the window functions return the same message, but the expected history lines
// differ in their number, as 5868 and 5869 do for hann. The history is thus what tells the two
// failures apart.
TEST_F(GeneratorHistory, FailuresWriteTheirLines)
{
    struct Case {
        const char* text;
        // Compared exactly, so the spelling matters: some built-ins report themselves with
        // parentheses, delta and line without, and stepx as step('x').
        const char* function;
        const char* message;
        const char* history; // null: nothing written
    } cases[] = {
        { "black(\"x\", -0.1, 9, 1)", "black()", "cutoff must be between 0 and 1",
            "error caught: eval_black:5821" },
        { "black(\"x\", 1.1, 9, 1)", "black()", "cutoff must be between 0 and 1",
            "error caught: eval_black:5822" },
        { "hann(\"x\", -1, 9, 1)", "hann()", "cutoff must be between 0 and 1",
            "error caught: eval_hann:5868" },
        { "hann(\"x\", 2, 9, 1)", "hann()", "cutoff must be between 0 and 1",
            "error caught: eval_hann:5869" },
        { "hamm(\"x\", -1, 9, 1)", "hamm()", "cutoff must be between 0 and 1",
            "error caught: eval_hamm:5950" },
        { "hamm(\"x\", 3, 9, 1)", "hamm()", "cutoff must be between 0 and 1",
            "error caught: eval_hamm:5951" },
        { "bart(\"x\", 1.5, 9, 1)", "bart()", "cutoff must be between 0 and 1", nullptr },
        { "delta(\"q\", 1, 4)", "delta", "invalid direction", "error caught: eval_delta:4637" },
        { "step(\"q\", 1, 4)", "step()", "invalid direction", "error caught: eval_step:9875" },
        { "line(\"q\", 1, 4, 5)", "line", "invalid direction", "error caught: eval_line:6455" },
        { "ramp(\"q\", 1, 4, 5)", "ramp()", "invalid direction", "error caught: EvalRamp:9008" },
        { "stepx(1, 0)", "step('x')", "resolution must be at positive",
            "resolution must be at positive" },
        { "step(\"z\", 1, 0)", "step('z')", "resolution must be at positive",
            "resolution must be at positive" },
    };
    for (const Case& c : cases) {
        // Emptied before each run. Otherwise a line from an earlier case could satisfy the search,
        // and the row that expects no history would see old text.
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
        // A given history text is searched for as a part of the log, so other text may surround
        // it. A null pointer is the stricter case: the log must be entirely empty.
        if (c.history) {
            EXPECT_NE(rec_->historyLog().find(c.history), std::string::npos)
                << c.text << "\n" << rec_->historyLog();
        } else {
            EXPECT_EQ(rec_->historyLog(), "") << c.text;
        }
    }
}

} // namespace
} // namespace qv::test
