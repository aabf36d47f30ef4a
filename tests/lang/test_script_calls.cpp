// Script calls end to end: lang_probe lists a temporary script folder as the default one (the
// current script folder stays empty) and runs lines that call its scripts.

#include "tests/lang/probe_util.h"

#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

class ScriptCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeText(scripts / "run.txt", "script (d, s) { d = s * 2; }\r\n");
        writeText(scripts / "one.txt", "script (d) { d = d + 1; }\n");
        writeText(scripts / "sum.txt", "script (d, s, t) { d = s - t; }\n");
        writeText(scripts / "lines.txt", "qa = 5;\nwa = qa * 2 + 1;\n");
        writeText(scripts / "local.txt", "script (d) { tmp = 7; d = tmp; }\n");
        writeText(scripts / "self.txt", "script (d) { self.txt(d); }\n");
        writeText(scripts / "bare.txt", "bare.txt\n");
        writeText(scripts / "shl.txt", "script (d, s) {\n  d = s;\n  d = s << 1;\n}\n");
        writeText(scripts / "cutter.txt", "script (d) { d = cut(\"x\", d, 3, 9); }\n");
        writeText(scripts / "outer.txt", "script (d) {\n  one.txt(d);\n  shl.txt(d, d);\n}\n");
        writeText(scripts / "peek.txt", "script (d) { d[1]; d = d + 1; }\n");
        writeText(scripts / "badpeek.txt", "script (d) { d[5]; d = d + 1; }\n");
        writeText(scripts / "badlines.txt", "qa = {1.5, 2};\nqb = -qa;\nqb = ~qa;\nqc = 1;\n");
        std::filesystem::create_directory(scripts / "folder.txt");
        std::filesystem::create_symlink(scripts / "nowhere", scripts / "ghost.txt");
    }

    // Runs text; answers the exit code and the error line.
    ProbeRun run(const std::string& text) { return Probe(dir, text, scripts.path().string()); }

    // Checks the saved arrays of dir with NumPy code (load(name) reads one).
    void check(const std::string& code)
    {
        PeerResult r = runPython(std::string(kProbeHelpers) + "d = sys.argv[1]\n" + code,
            {dir.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    TempDir scripts, dir;
};

TEST_F(ScriptCalls, ArgumentsAreAliasesOfTheCallersArrays)
{
    ProbeRun r = run("a = {1.5, -2, 4}; b = {9, 9, 9}; run.txt(b, a);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert np.array_equal(load('b'), np.float32([3, -4, 8])), load('b')\n"
          "assert np.array_equal(load('a'), np.float32([1.5, -2, 4]))\n");

    // A new name as the first argument becomes the result; the formals are not left behind.
    r = run("a = {1, 2, 3}; run.txt(fresh, a + 1);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert np.array_equal(load('fresh'), np.float32([4, 6, 8])), load('fresh')\n"
          "assert not os.path.exists(os.path.join(d, 's.npy'))\n");

    r = run("c = {10, 20}; one.txt(c); one.txt(c);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert np.array_equal(load('c'), np.float32([12, 22])), load('c')\n");

    // The order of the formals follows the order of the arguments.
    r = run("x = {10}; y = {3}; sum.txt(z, x, y); sum.txt(w, y, x);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert load('z')[0] == 7 and load('w')[0] == -7, (load('z'), load('w'))\n");

    // A subscripted argument passes its selection: as input it is read, as output the
    // script writes into the selected copy and the caller's array stays as it was.
    r = run("a = {1, 2, 3, 4}; run.txt(b, a[1:2]); run.txt(a[1:2], a);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert np.array_equal(load('b'), np.float32([4, 6])), load('b')\n"
          "assert np.array_equal(load('a'), np.float32([1, 2, 3, 4])), load('a')\n");

    // A statement of a subscripted value reads it and goes on.
    r = run("c = {10, 20}; peek.txt(c);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert np.array_equal(load('c'), np.float32([11, 21])), load('c')\n");

    // Names made in the body die with the call.
    r = run("local.txt(k);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert load('k')[0] == 7\nassert not os.path.exists(os.path.join(d, 'tmp.npy'))\n");
}

TEST_F(ScriptCalls, BareScriptRunsItsLinesInTheGlobalSpace)
{
    ProbeRun r = run("lines.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    check("assert load('qa')[0] == 5 and load('wa')[0] == 11, (load('qa'), load('wa'))\n");
}

TEST_F(ScriptCalls, FailuresStopTheCallerWithTheirReason)
{
    struct Row {
        const char* text;
        std::string error;
    };
    const Row rows[] = {
        {"a = {1}; run.txt(a);",
            "in file run.txt: PassArgs() returned 'argument number mismatch' at: ') { d = s * 2; }'"},
        {"a = {1}; sum.txt(a, a, a, a);",
            "in file sum.txt: PassArgs() returned 'argument number mismatch' at: ') { d = s - t; }'"},
        // An empty argument list has no list marker to pair with the formals.
        {"a = {1}; run.txt();",
            "in file run.txt: PassArgs() returned 'internal error, data not on stack' at: ') { d = s * 2; }'"},
        // A call leaves no value for an assignment.
        {"a = {1}; b = one.txt(a);", "Assignment() returned 'one.txt() gives no value' at: ';'"},
        {"a = {1}; run.txt(a, printf(\"\", a));",
            "in file run.txt: PassArgs() returned 'printf() gives no value' at: ') { d = s * 2; }'"},
        // A folder under a script's name is no script: the reason names it.
        {"a = {1}; folder.txt(a);",
            "LoadScript() returned 'can not open script file: " + (scripts / "folder.txt").string()
                + " is a folder' at: ');'"},
        {"a = {1}; ghost.txt(a);", "LoadScript() returned 'can not open script file' at: ');'"},
        {"a = {1}; self.txt(a);",
            "in file self.txt: RunScript() returned 'script nesting too deep' at: '); }'"},
        {"bare.txt", "in file bare.txt: RunScriptLines() returned 'script nesting too deep'"},
        // Operators and built-ins that fail inside a script name it and the place too.
        {"a = {1.5}; shl.txt(b, a);",
            "in file shl.txt: << returned 'invalid data type' at: ';'"},
        {"a = {1, 2}; cutter.txt(a);",
            "in file cutter.txt: cut('x') returned 'x index > resolution' at: '); }'"},
        {"badlines.txt", "in file badlines.txt: ~ returned 'invalid data type' at: ';'"},
        // A failure in a script called by a script keeps the inner script's place.
        {"a = {1.5}; outer.txt(a);",
            "in file shl.txt: << returned 'invalid data type' at: ';'"},
        {"a = {1, 2}; badpeek.txt(a);",
            "in file badpeek.txt: IndexXyzt() returned 'index > resolution' at: '; d = d + 1; }'"},
        // ... and the typed line that names no script has no file part.
        {"a = {1.5}; a << 1", "<< returned 'invalid data type'"},
        // A subscripted argument is applied in the caller; a bad subscript keeps its reason.
        {"a = {1, 2, 3, 4}; run.txt(a[7:9], a);",
            "IndexXyzt() returned 'end index > resolution' at: ');'"},
        {"a = {1, 2}; run.txt(a, a[5]);", "IndexXyzt() returned 'index > resolution' at: ');'"},
    };
    for (const Row& row : rows) {
        ProbeRun r = run(row.text);
        EXPECT_EQ(r.exitCode, 1) << row.text;
        EXPECT_EQ(r.err, row.error + "\n") << row.text;
    }
}

} // namespace
} // namespace qv::test
