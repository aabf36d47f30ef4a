// Every failure of a built-in or an operator shows its reason on the status line. The
// calls go through the equation bar's own evaluation (EvaluateStatement) with the recording
// host taking the status texts; every row of the built-in table is called with arguments of
// wrong types, shapes, values and counts, and every failing call must leave a reason after
// " returned '" (no empty one, and none that only says the operation failed).

#include "tests/lang/lang_fixture.h"

#include "core/window_space.h"
#include "lang/functions.h"
#include "tools/processing/model/equation_eval.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {
namespace {

class StatusReasonTest : public LangTest {
protected:
    RecordingHostScope rec_;
    CWindowSpace windows_;
    ScopedGlobalWindowSpace windowScope_ { windows_ };

    // The arrays every call starts from: r4 5 x 3 (values 3 ..), complex r4 4 x 2 x 2, i2
    // 3 x 4, r8 7 and an n1 text.
    void reset()
    {
        while (space_.GetCount() > 0)
            space_.DelData(space_.GetCount() - 1);
        std::vector<double> values(15);
        for (int k = 0; k < 15; ++k)
            values[k] = 3 + k % 4;
        Make("a", kTypeR4, { 5, 3 }, values);
        std::vector<double> complex(32);
        for (int k = 0; k < 32; ++k)
            complex[k] = 1 + k % 3;
        Make("c", kTypeComplexR4, { 4, 2, 2 }, complex);
        Make("m", kTypeI2, { 3, 4 }, std::vector<double>(12, 2));
        Make("v", kTypeR8, { 7 }, { 2, 3, 1, 4, 2, 5, 3 });
        Make("s", kTypeN1, { 3 }, { 'z', 'z', 0 });
    }

    // Runs the line through the equation bar; "" when it succeeded, else the status line.
    std::string evaluate(const std::string& line)
    {
        reset();
        rec_->status.clear();
        std::string text = line;
        if (qv::proc::EvaluateStatement(text))
            return {};
        return rec_->status.empty() ? std::string("(no status)") : rec_->status.back();
    }

    // The reason of a status line: what follows " returned '" up to its closing quote.
    static std::string reason(const std::string& status)
    {
        const std::string key = " returned '";
        const std::size_t at = status.find(key);
        if (at == std::string::npos)
            return {};
        const std::size_t from = at + key.size();
        const std::size_t end = status.find("'", from);
        return status.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }

    // Checks one line; answers whether it failed. A failure without a proper reason is
    // collected in bad.
    bool check(const std::string& line, std::vector<std::string>& bad)
    {
        const std::string status = evaluate(line);
        if (status.empty())
            return false;
        const std::string why = reason(status);
        if (why.empty() || why == kNoReason)
            bad.push_back(line + "  ->  " + status);
        return true;
    }
};

std::string joined(const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& l : lines)
        out << "\n  " << l;
    return out.str();
}

TEST_F(StatusReasonTest, EveryBuiltInFailureNamesItsReason)
{
    // Arguments of every kind a call can get wrong: other types, shapes and ranks, a text,
    // sizes out of range, a temporary instead of a named array, too many list entries.
    const std::vector<std::string> data = { "a", "c", "m", "v", "s", "\"q\"", "{0}", "{-1}",
        "{1, 2, 3, 4, 5, 6, 7}", "1.5", "a > 4", "a + 0", "{40000, 40000, 40000}" };
    const std::vector<std::string> directions
        = { "\"q\"", "\"x\"", "\"y\"", "\"z\"", "\"t\"", "\"u\"", "\"r\"", "\"s\"", "\"xy\"", "0",
              "7", "a" };
    std::vector<std::string> bad, neverFailed;
    for (int row = 0; row < eval_function_count; ++row) {
        const EvalFunc& f = eval_functions[row];
        if (!f.handler)
            continue;
        const std::string name = f.name;
        bool failed = false;
        // Counts: none, the least, the most (capped), one too many.
        std::vector<int> counts = { 0, f.minArgs, std::min(f.maxArgs, f.minArgs + 2) };
        if (f.maxArgs < 8)
            counts.push_back(f.maxArgs + 1);
        std::sort(counts.begin(), counts.end());
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
        for (int count : counts) {
            std::vector<std::string> args(static_cast<std::size_t>(count), "a");
            if (f.dirKind != kDirNone && count > 0)
                args[0] = "\"x\"";
            for (int k = 0; k < std::max(count, 1); ++k) {
                const auto& pool = (k == 0 && f.dirKind != kDirNone) ? directions : data;
                for (const std::string& value : pool) {
                    std::vector<std::string> call = args;
                    if (k < count)
                        call[static_cast<std::size_t>(k)] = value;
                    std::string line = "r = " + name + "(";
                    for (std::size_t j = 0; j < call.size(); ++j)
                        line += (j ? ", " : "") + call[j];
                    line += ");";
                    failed |= check(line, bad);
                    if (count == 0)
                        break;
                }
            }
        }
        if (!failed)
            neverFailed.push_back(name);
    }
    EXPECT_TRUE(bad.empty()) << bad.size() << " failures without a reason:" << joined(bad);
    EXPECT_TRUE(neverFailed.empty()) << "rows never made to fail:" << joined(neverFailed);
}

TEST_F(StatusReasonTest, EveryOperatorFailureNamesItsReason)
{
    const std::vector<std::string> operands
        = { "a", "c", "m", "v", "s", "\"q\"", "a[1:2]", "{1, 2}", "2", "0" };
    const std::vector<std::string> binary = { "+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
        "&&", "||", "==", "!=", "<", ">", "<=", ">=", "*xy", "*yx", "/xy", "*zt" };
    const std::vector<std::string> assignments = { "=", "+=", "-=", "*=", "/=", "<<=", ">>=" };
    std::vector<std::string> bad;
    int failures = 0;
    for (const std::string& x : operands) {
        for (const std::string& y : operands) {
            for (const std::string& op : binary)
                failures += check("r = " + x + " " + op + " " + y + ";", bad);
            for (const std::string& op : assignments)
                failures += check("a " + op + " " + y + ";", bad);
            failures += check("r = " + x + " ? " + y + " : a;", bad);
        }
        for (const char* op : { "-", "!", "~", "++", "--" })
            failures += check(std::string("r = ") + op + x + ";", bad);
        for (const char* cast : { "(i2)", "(cr4)", "(n1)", "(quad)" })
            failures += check(std::string("r = ") + cast + x + ";", bad);
        for (const char* index : { "[9]", "[0:9]", "[2:1:0]", "[0,7]", ".nz" })
            failures += check("r = " + x + index + ";", bad);
        failures += check(x + "[0, 9] = 1;", bad);
    }
    EXPECT_GT(failures, 0);
    EXPECT_TRUE(bad.empty()) << bad.size() << " failures without a reason:" << joined(bad);
}

// The equation form's "this" stands for the array it works on while its statement runs:
// free and catmd leave that array, with a reason.
TEST_F(StatusReasonTest, TheEquationFormsArrayIsNotFreedUnderIt)
{
    for (const char* text : { "free(this)", "r = catmd(\"x\", this, m)", "r = catmd(\"x\", s, a)" }) {
        reset();
        COstData* a = space_.FindData("a");
        std::string status;
        EXPECT_FALSE(qv::proc::EvaluateForArray(text, *a, 0, status)) << text;
        EXPECT_EQ(reason(status), "can not free data in use") << text << ": " << status;
        EXPECT_EQ(space_.FindData("a"), a) << text;
        EXPECT_EQ(space_.FindData("this"), nullptr) << text;
    }
}

// A worker whose allocation fails says "out of memory". The statement runs in a child process
// whose address space is limited to little more than it already uses: interp's result (800 MB,
// never written) is reserved, its table of sample positions (1.6 GB) is not.
TEST_F(StatusReasonTest, AWorkerShortOfMemorySaysSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's reserved shadow memory admits no address limit";
#else
    reset();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1200) << 20);
        const rlimit lim { limit, limit };
        std::string status = "(no limit)";
        if (pages > 0 && setrlimit(RLIMIT_AS, &lim) == 0)
            status = evaluate("r = interp(\"x\", (r4) v, 200000000);");
        const ssize_t written = write(fds[1], status.data(), status.size());
        _exit(written == ssize_t(status.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string status;
    char chunk[256];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        status.append(chunk, std::size_t(n));
    close(fds[0]);
    int code = -1;
    waitpid(pid, &code, 0);
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << code;
    EXPECT_EQ(status, "interp() returned 'out of memory'");
#endif
}

// A host whose default script folder is a folder of the test.
class ScriptFolderHost final : public RecordingHost {
public:
    std::string folder;
    std::string appPath(Path which) override
    {
        return which == Path::ScriptFolder ? folder : std::string();
    }
};

// A script that fails keeps its status line on one line: the place shown ends with the line
// of the failing statement, not with the line feeds of the script after it.
TEST_F(StatusReasonTest, AFailingScriptsPlaceStaysOnOneLine)
{
    TempDir scripts;
    std::ofstream(scripts / "lines.txt", std::ios::binary) << "qa = {1.5, 2};\nqb = ~qa;\nqc = 1;\n";
    std::ofstream(scripts / "call.txt", std::ios::binary) << "script (d) {\n  d = ~d;\n}\n";
    std::ofstream(scripts / "crlf.txt", std::ios::binary) << "qa = {1.5};\r\nqb = qa[7];\r\n";
    ScriptFolderHost h;
    h.folder = scripts.path().string();
    ScopedHost scope(h);
    scriptSpace().ReadDirectory(); // as the program lists the folder's scripts
    const struct {
        const char* text;
        const char* status;
    } rows[] = {
        { "lines.txt", "in file lines.txt: ~ returned 'invalid data type' at: ';'" },
        { "r = {1.5}; call.txt(r);", "in file call.txt: ~ returned 'invalid data type' at: ';'" },
        { "crlf.txt", "in file crlf.txt: IndexXyzt() returned 'index > resolution' at: ';'" },
    };
    for (const auto& row : rows) {
        reset();
        h.status.clear();
        std::string text = row.text;
        EXPECT_FALSE(qv::proc::EvaluateStatement(text)) << row.text;
        ASSERT_FALSE(h.status.empty()) << row.text;
        EXPECT_EQ(h.status.back(), row.status) << row.text;
    }
    h.folder.clear();
    scriptSpace().ReadDirectory();
}

// A script folder of the kernel's files: a name of it called as a script is not read (such a
// file may wait for ever), and the status says the script could not be opened.
TEST_F(StatusReasonTest, AKernelFileIsNoScriptToRun)
{
    ScriptFolderHost h;
    h.folder = "/proc/self";
    ScopedHost scope(h);
    scriptSpace().ReadDirectory();
    std::string text = "status";
    EXPECT_FALSE(qv::proc::EvaluateStatement(text));
    ASSERT_FALSE(h.status.empty());
    EXPECT_NE(h.status.back().find("can not open script file"), std::string::npos)
        << h.status.back();
    h.folder.clear();
    scriptSpace().ReadDirectory();
}

} // namespace
} // namespace qv::test
