// The language's test driver end to end: NumPy writes the inputs, lang_probe evaluates a text
// over them, and NumPy checks the saved result against its own computation.

#include "tests/support/peer.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <fstream>
#include <memory>

extern char** environ;

namespace qv::test {
namespace {

struct ProbeRun {
    int exitCode = -1;
    std::string err;
};

ProbeRun Probe(const TempDir& dir, const std::string& text)
{
    const std::string errPath = (dir / "probe.stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{QV_LANG_PROBE, dir.path().string(), text};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ProbeRun r;
    if (posix_spawn(&pid, QV_LANG_PROBE, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errPath);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

// Runs NumPy code with the folder as sys.argv[1]; fails the test on a Python error.
void Numpy(const TempDir& dir, const std::string& code)
{
    PeerResult p = runPython("import sys, numpy as np, os\nd = sys.argv[1]\n"
                             "def load(n): return np.load(os.path.join(d, n + '.npy'))\n"
                             "def save(n, a): np.save(os.path.join(d, n + '.npy'), a)\n"
            + code,
        {dir.path().string()});
    ASSERT_EQ(p.exitCode, 0) << p.err << p.out;
}

struct ProbeCase {
    const char* inputs; // NumPy code that saves the inputs
    const char* text;
    const char* expected; // NumPy expression of the result
};

TEST(LangProbe, EvaluatesOverNumpyArrays)
{
    const ProbeCase cases[] = {
        {"save('a', np.arange(10, dtype=np.float32) * 1.5)", "x{a[2:5], {7, 8}}",
            "np.concatenate([load('a')[2:6], np.float32([7, 8])])"},
        {"save('m', np.arange(12, dtype=np.float64).reshape(3, 4) + 0.25)", "m[1:3][2:0]",
            "load('m')[2::-1, 1:4]"},
        {"save('m', np.arange(24, dtype=np.int16).reshape(2, 3, 4))", "m[1:2:3][*][1]",
            "load('m')[1:2, :, 1::2]"},
        {"save('c', np.array([1+2j, -3j, 4], dtype=np.complex64))", "y{c, c}",
            "np.stack([load('c'), load('c')])"},
        {"save('i', np.int16([1, 2, 3])); save('j', np.uint8([10, 20]))", "_x{i, j}",
            "np.float32([1, 10, 2, 20, 3])"},
        {"save('p', np.arange(6, dtype=np.float64).reshape(2, 3))", "z{p, p}",
            "np.stack([load('p'), load('p')])"},
        {"save('q2', np.zeros(3, dtype=[('re', '<i2'), ('im', '<i2')]))", "q2", "load('q2')"},
        {"save('a', np.float32([5]))", "a.nx", "np.uint64([1])"},
    };
    // One NumPy run writes every case's inputs into its own folder, one checks every result.
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::string make = "import sys, numpy as np, os\n", check = make;
    std::vector<std::string> args;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        dirs.push_back(std::make_unique<TempDir>());
        args.push_back(dirs.back()->path().string());
        const std::string head = "d = sys.argv[" + std::to_string(k + 1) + "]\n";
        make += head + cases[k].inputs + "\n";
        check += head + "r = load('result')\ne = " + cases[k].expected
            + "\nassert r.dtype == e.dtype, (d, r.dtype, e.dtype)\n"
              "e = e.reshape(r.shape) if e.size == r.size else e\n"
              "assert r.shape == e.shape, (d, r.shape, e.shape)\n"
              "assert np.array_equal(r, e), (d, r, e)\n";
    }
    const std::string helpers = "def load(n): return np.load(os.path.join(d, n + '.npy'))\n"
                                "def save(n, a): np.save(os.path.join(d, n + '.npy'), a)\n";
    PeerResult made = runPython(helpers + make, args);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        ProbeRun r = Probe(*dirs[k], cases[k].text);
        ASSERT_EQ(r.exitCode, 0) << cases[k].text << ": " << r.err;
    }
    PeerResult checked = runPython(helpers + check, args);
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
}

TEST(LangProbe, FailureIsReportedAndArraysAreStillSaved)
{
    TempDir dir;
    Numpy(dir, "save('a', np.float32([1, 2, 3]))");
    ProbeRun r = Probe(dir, "a[3]");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "IndexXyzt() returned 'index > resolution'\n");
    Numpy(dir, "assert not os.path.exists(os.path.join(d, 'result.npy'))\n"
               "assert np.array_equal(load('a'), np.float32([1, 2, 3]))\n");

    r = Probe(dir, "a # b");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Lex() returned 'unknown token' at: '# b'\n");
}

} // namespace
} // namespace qv::test
