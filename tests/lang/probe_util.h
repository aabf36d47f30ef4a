#pragma once
// Running lang_probe from a test, alone or as a batch of cases checked by NumPy.

#include "tests/support/peer.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace qv::test {

struct ProbeRun {
    int exitCode = -1;
    std::string err;
};

// scripts, when given, is the default script folder of the run (lang_probe --scripts).
inline ProbeRun Probe(const TempDir& dir, const std::string& text, const std::string& scripts = {})
{
    const std::string errPath = (dir / "probe.stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{QV_LANG_PROBE};
    if (!scripts.empty()) {
        args.push_back("--scripts");
        args.push_back(scripts);
    }
    args.push_back(dir.path().string());
    args.push_back(text);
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

// NumPy helpers every batch script has: d is the case's folder; load(name) and save(name, a)
// read and write its .npy files.
inline const char* kProbeHelpers = "import sys, os, numpy as np\n"
                                   "def load(n): return np.load(os.path.join(d, n + '.npy'))\n"
                                   "def save(n, a): np.save(os.path.join(d, n + '.npy'), a)\n";

// A case: NumPy code that writes its inputs (may be empty: the batch's common inputs only),
// the text, and either a NumPy check (code that may use r = the result and load) or the
// expected status line of a failure.
struct ProbeCase {
    std::string inputs;
    std::string text;
    std::string check;        // e.g. "same(r, load('a') + 1)"
    std::string failure = {}; // the stderr line when the run must fail
};

inline std::vector<ProbeRun> ProbeMany(
    const std::vector<std::unique_ptr<TempDir>>& dirs, const std::vector<ProbeCase>& cases)
{
    TempDir io;
    const std::string inPath = (io / "cases").string(), outPath = (io / "codes").string();
    {
        std::ofstream in(inPath, std::ios::binary);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            in << dirs[k]->path().string();
            in.put('\0');
            in << cases[k].text;
            in.put('\0');
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = QV_LANG_PROBE, flag = "--batch";
    char* argv[] = { program.data(), flag.data(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, QV_LANG_PROBE, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::vector<ProbeRun> runs;
    std::ifstream out(outPath);
    for (int code = 0; runs.size() < cases.size() && out >> code;) {
        ProbeRun r;
        r.exitCode = code;
        std::ifstream err(dirs[runs.size()]->path() / "probe.stderr");
        r.err.assign(std::istreambuf_iterator<char>(err), {});
        runs.push_back(std::move(r));
    }
    return runs;
}

// Runs every case in its own folder: one NumPy run writes the inputs (common, then the
// case's), lang_probe evaluates each text, one NumPy run checks every result.
inline void RunProbeBatch(const std::string& common, const std::vector<ProbeCase>& cases)
{
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::string> args;
    std::string make = kProbeHelpers, check = kProbeHelpers;
    check += "def same(r, e):\n"
             "    assert r.dtype == e.dtype, ('dtype', r.dtype, e.dtype)\n"
             "    e = e.reshape(r.shape) if e.size == r.size else e\n"
             "    assert r.shape == e.shape, ('shape', r.shape, e.shape)\n"
             "    ok = np.array_equal(r, e, equal_nan=True) if r.dtype.names is None"
             " else np.array_equal(r, e)\n"
             "    assert ok, (r, e)\n"
             // Within n units in the last place of the expected values (per part of complex
             // values), NaN matching NaN.
             "def ulp(r, e, n=2):\n"
             "    e = np.asarray(e)\n"
             "    assert r.dtype == e.dtype, ('dtype', r.dtype, e.dtype)\n"
             "    e = e.reshape(r.shape) if e.size == r.size else e\n"
             "    assert r.shape == e.shape, ('shape', r.shape, e.shape)\n"
             "    if np.iscomplexobj(r):\n"
             "        ulp(r.real, e.real, n); ulp(r.imag, e.imag, n); return\n"
             "    tol = n * np.spacing(np.abs(e)).astype(np.float64)\n"
             "    ok = (r == e) | (np.isnan(r) & np.isnan(e))"
             " | (np.abs(r.astype(np.float64) - e) <= tol)\n"
             "    assert ok.all(), (r[~ok], e[~ok])\n"
             "def close(r, e, rtol, atol=0):\n"
             "    e = np.asarray(e)\n"
             "    assert r.dtype == e.dtype, ('dtype', r.dtype, e.dtype)\n"
             "    e = e.reshape(r.shape) if e.size == r.size else e\n"
             "    assert r.shape == e.shape, ('shape', r.shape, e.shape)\n"
             "    assert np.allclose(r, e, rtol=rtol, atol=atol, equal_nan=True), (r, e)\n"
             "bad = []\n";
    for (std::size_t k = 0; k < cases.size(); ++k) {
        dirs.push_back(std::make_unique<TempDir>());
        args.push_back(dirs.back()->path().string());
        const std::string head = "d = sys.argv[" + std::to_string(k + 1) + "]\n";
        make += head + common + "\n" + cases[k].inputs + "\n";
        if (cases[k].failure.empty())
            check += head + "try:\n    r = load('result')\n    with np.errstate(all='ignore'):\n"
                "        " + cases[k].check + "\nexcept Exception as x:\n    bad.append(("
                + std::to_string(k) + ", repr(x)))\n";
    }
    check += "print(bad)\nsys.exit(1 if bad else 0)\n";
    PeerResult made = runPython("import numpy as np\n" + make, args);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::vector<ProbeRun> runs = ProbeMany(dirs, cases);
    ASSERT_EQ(runs.size(), cases.size()) << "lang_probe --batch ended early";
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const ProbeRun& r = runs[k];
        if (cases[k].failure.empty()) {
            EXPECT_EQ(r.exitCode, 0) << k << " " << cases[k].text << ": " << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 1) << cases[k].text;
            EXPECT_EQ(r.err, cases[k].failure + "\n") << cases[k].text;
        }
    }
    PeerResult checked = runPython(check, args);
    EXPECT_EQ(checked.exitCode, 0) << "failing cases (index, reason): " << checked.out
                                   << checked.err;
    for (std::size_t k = 0; k < cases.size() && checked.exitCode != 0; ++k)
        if (checked.out.find("(" + std::to_string(k) + ",") != std::string::npos)
            ADD_FAILURE() << "case " << k << ": " << cases[k].text;
}

} // namespace qv::test
