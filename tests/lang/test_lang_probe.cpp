// The language's test driver end to end: NumPy writes the inputs, lang_probe evaluates a text
// over them, and NumPy checks the saved result against its own computation.

#include "tests/lang/probe_util.h"

namespace qv::test {
namespace {

// Each row of the batch holds NumPy code that saves the inputs, a text for the language and a
// NumPy check in which r is the saved result. The second test calls Probe itself on a directory of
// its own, so that it can compare the exit code and the whole error output and then look at the
// files a failed run leaves.
TEST(LangProbe, EvaluatesOverNumpyArrays)
{
    // Subscripts start with x, NumPy's last axis, and ranges include their end: a[2:5] is four
    // elements, load('a')[2:6]. A range may run down, as 2:0 does, and in 1:2:3 the step stands in
    // the middle, giving 1 and 3. Interleaving goes on after the shorter operand ends: 1, 10, 2,
    // 20, 3.
    RunProbeBatch("", {
        {"save('a', np.arange(10, dtype=np.float32) * 1.5)", "x{a[2:5], {7, 8}}",
            "same(r, np.concatenate([load('a')[2:6], np.float32([7, 8])]))"},
        {"save('m', np.arange(12, dtype=np.float64).reshape(3, 4) + 0.25)", "m[1:3][2:0]",
            "same(r, load('m')[2::-1, 1:4])"},
        {"save('m', np.arange(24, dtype=np.int16).reshape(2, 3, 4))", "m[1:2:3][*][1]",
            "same(r, load('m')[1:2, :, 1::2])"},
        {"save('c', np.array([1+2j, -3j, 4], dtype=np.complex64))", "y{c, c}",
            "same(r, np.stack([load('c'), load('c')]))"},
        {"save('i', np.int16([1, 2, 3])); save('j', np.uint8([10, 20]))", "_x{i, j}",
            "same(r, np.float32([1, 10, 2, 20, 3]))"},
        {"save('p', np.arange(6, dtype=np.float64).reshape(2, 3))", "z{p, p}",
            "same(r, np.stack([load('p'), load('p')]))"},
        {"save('q2', np.zeros(3, dtype=[('re', '<i2'), ('im', '<i2')]))", "q2",
            "same(r, load('q2'))"},
        {"save('a', np.float32([5]))", "a.nx", "same(r, np.uint64([1]))"},
    });
}

TEST(LangProbe, FailureIsReportedAndArraysAreStillSaved)
{
    TempDir dir;
    PeerResult made = runPython("import numpy as np, sys\n"
                                "np.save(sys.argv[1] + '/a.npy', np.float32([1, 2, 3]))\n",
        {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The array has three elements, so 3 is the first index beyond it.
    ProbeRun r = Probe(dir, "a[3]");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "IndexXyzt() returned 'index > resolution'\n");
    // Inside an expression the subscript keeps its own message.
    r = Probe(dir, "a[3] * 2");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "IndexXyzt() returned 'index > resolution'\n");
    r = Probe(dir, "a # b");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Lex() returned 'unknown token' at: '# b'\n");
    // All three runs shared the directory, so one look shows that none of them left a result.
    PeerResult checked = runPython("import numpy as np, sys, os\n"
                                   "d = sys.argv[1]\n"
                                   "assert not os.path.exists(d + '/result.npy')\n"
                                   "assert np.array_equal(np.load(d + '/a.npy'), np.float32([1, 2, 3]))\n",
        {dir.path().string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
}

} // namespace
} // namespace qv::test
