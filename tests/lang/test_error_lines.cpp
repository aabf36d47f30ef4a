// Wrong lines a user might type into the equation bar: each fails with a message that names
// what went wrong, and the status line never shows an internal error or a history trace label.
// Also the fixed numbers that the workers' history traces print.

#include "core/host.h"
#include "tests/lang/lang_fixture.h"
#include "tests/support/recording_host.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <cmath>

namespace qv::test {
namespace {

class ErrorLines : public LangTest {
protected:
    void SetUp() override
    {
        w_ = Ramp("w", 8);
        std::vector<double> m(12);
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = double(i);
        Make("m", kTypeR4, {4, 3}, m);
        Make("c", kTypeComplexR4, {3}, {1, 1, 2, 0, 3, -1});
        Make("k", kTypeI2, {6}, {0, 1, 2, 3, 4, 5});
    }
    COstData* w_ = nullptr;

    // Runs a failing text; the history entry after the trace label (the trace's number), or ""
    // when there is none.
    std::string TraceNumber(const char* text, const char* label)
    {
        RecordingHostScope host;
        EXPECT_EQ(Run(text).status, 1) << text;
        const std::vector<std::string>& h = host->history;
        const auto at = std::find(h.begin(), h.end(), label);
        if (at == h.end() || at + 1 == h.end()) {
            ADD_FAILURE() << text << ": no " << label << " in " << host->historyLog();
            return {};
        }
        return at[1];
    }
};

struct WrongLine {
    const char* text;
    const char* function;
    const char* message;
};

TEST_F(ErrorLines, EachNamesWhatWentWrong)
{
    const WrongLine lines[] = {
        // Bad subscripts inside expressions keep the subscript's own message.
        {"w[8] * 2", "IndexXyzt()", "index > resolution"},
        {"w[-1:3] + 0", "IndexXyzt()", "start index > resolution"},
        {"w[1:9] + 1", "IndexXyzt()", "end index > resolution"},
        {"w[0:9:2] + 1", "IndexXyzt()", "inc > resolution"},
        {"w[0:0:3] + 1", "IndexXyzt()", "invalid increment"},
        {"m[0][3] * 2", "IndexXyzt()", "index > resolution"},
        {"-w[8]", "IndexXyzt()", "index > resolution"},
        {"(r4)w[8]", "IndexXyzt()", "index > resolution"},
        {"w[8] ? 1 : 2", "IndexXyzt()", "index > resolution"},
        {"pow(w, w[9])", "IndexXyzt()", "index > resolution"},
        {"{w, w[8]}", "IndexXyzt()", "index > resolution"},
        {"m *xy w[9]", "IndexXyzt()", "index > resolution"},
        {"w[k[9]]", "IndexXyzt()", "index > resolution"},
        {"w[1:(zz)] + 1", "IndexXyzt()", "null input data set"},
        // ... and in assignments, as the value and as the target.
        {"x = w[8]", "IndexXyzt()", "index > resolution"},
        {"w[2] = w[8] + 1", "IndexXyzt()", "index > resolution"},
        {"w[k[9]] = 1", "IndexXyzt()", "index > resolution"},
        {"w[8] = 1", "Assignment()", "x index invalid"},
        {"m[0][5] = 1", "Assignment()", "y index invalid"},
        {"m[0:2][0] = 1", "Assignment()", "x index invalid"},
        {"m[1][] = w", "Assignment()", "y index invalid"},
        // Wrong types and unknown names.
        {"w << 1", "<<", "invalid data type"},
        {"~w", "~", "invalid data type"},
        {"w <<= 1", "<<=", "invalid data type"},
        {"w &= 1", "&=", "invalid data type"},
        {"w + zz", "+", "invalid data type"},
        {"w = zz", "=", "invalid data type"},
        {"sin(zz)", "CallFunction()", "null input data set"},
        {"([zz])w", "Tile()", "null input data set"},
        {"sin(w, w)", "CallFunction()", "argument number mismatch"},
        {"nosuch(w)", "parse()", "syntax error"},
        {"cast(\"q9\", w)", "cast()", "invalid data type"},
        {"w.type", "DataInfo()", "invalid .suffix"},
        // Wrong directions.
        {"cat(\"q\", w, w)", "cat()", "invalid direction"},
        {"dot(\"q\", w, w)", "dot()", "invalid direction"},
        {"minv(\"x\", m)", "minv()", "invalid direction"},
        {"trans(\"xx\", m)", "trans()", "invalid direction"},
        {"m *yx m", "*yx", "invalid direction"},
        // Sizes that do not fit.
        {"catx(w, m)", "cat('x')", "y resolutions not equal"},
        {"x{w, m}", "InitListX()", "y dimensions inconsistent"},
        {"m *xy m", "*xy", "matrix size incompatible"},
        {"minv(\"xy\", m)", "minv('xy')", "inverse matrix needs to be square"},
        {"cross(\"x\", w, w)", "cross('x')", "x dimension must be 3"},
        {"reshape(w, 100)", "reshape()", "requested size is greater than points in data"},
        {"cut(\"x\", w, 3, 9)", "cut('x')", "x index > resolution"},
        {"select(m, w)", "select()", "x resolutions not equal"},
        {"pnftx(w, 8, 2, 0)", "pnft('x')", "invalid center"},
        {"pnftx(w, 9, 2, 0)", "pnft('x')", "invalid center"},
        // Failures that also write to the history show their reason here too.
        {"rand({0})", "rand()", "resolution must be positive"},
        {"srand({0}, 3)", "srand()", "resolution must be positive"},
        {"noise(\"gauss\", 1, {4, 0})", "noise()", "resolution must be positive"},
        {"noise(\"uniform\", 1, x{4})", "noise()", "unknown distribution: use gauss or normal"},
        {"cmedian(m, 4, {3})", "cmedian()", "invalid i,q,mag,phase; must be between 0 and 3"},
        {"ssd(\"x\", w, rampx(0, 1, 9))", "sse('x')", "kernel larger than data"},
        {"step(\"x\", 2, 0)", "step('x')", "resolution must be at positive"},
        {"stepy(2, 0)", "step('y')", "resolution must be at positive"},
        // Sizes too large to be one, and sizes below 1.
        {"shape(w, {3e9})", "shape()", "resolution must be less than 2^31"},
        {"shape(w, {2, 3e9})", "shape()", "resolution must be less than 2^31"},
        {"reshape(w, 3e9)", "reshape()", "resolution must be less than 2^31"},
        {"reshape(w, 2, 3e9)", "reshape()", "resolution must be less than 2^31"},
        {"reshape(w, 0)", "reshape()", "resolution must be positive"},
        {"cmedian(m, 0, {3e9})", "cmedian()", "box size must be less than 2^31"},
        {"cmedian(m, 0, {1, 0})", "cmedian()", "box size must be at least 1"},
        {"dilate({3e9}, w, 1)", "dilate()", "box size must be less than 2^31"},
        {"erode({1, 3e9}, m, 0)", "erode()", "box size must be less than 2^31"},
        {"dilate({-1}, w, 0)", "dilate()", "box size must be at least 1"},
    };
    for (const WrongLine& l : lines) {
        const RunOutcome o = Run(l.text);
        EXPECT_EQ(o.status, 1) << l.text;
        EXPECT_EQ(o.function, l.function) << l.text;
        EXPECT_EQ(o.message, l.message) << l.text;
        EXPECT_EQ(o.line.rfind(std::string(l.function) + " returned '" + l.message + "'", 0), 0u)
            << l.text << ": " << o.line;
        EXPECT_EQ(o.line.find("internal error"), std::string::npos) << l.text << ": " << o.line;
        EXPECT_EQ(o.line.find("error caught"), std::string::npos) << l.text << ": " << o.line;
    }
    // None of them changed an array.
    EXPECT_EQ(ValuesOf(*w_), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Matrices the decomposition can not take, as a user types them: minv and each division
// refuse at once with the reason, make no result and keep every array. A reciprocal beyond
// the single range gives inf, not NaN.
TEST_F(ErrorLines, MatricesThatAreNotFiniteAreRefusedWithTheReason)
{
    const std::string refused = "matrix to invert holds a value that is not finite";
    for (const char* setUp : {"qn = eye(\"xy\", 3)", "qn[1][1] = 0.0/0", "b = qn * 0 + 1"})
        ASSERT_EQ(Run(setUp).status, 0) << setUp << ": " << Run(setUp).line;
    struct Line {
        const char* text;
        const char* function;
    };
    const Line lines[] = {
        {"r = minv(\"xy\", qn)", "minv('xy')"},
        {"r = b /xy qn", "/xy"},
        {"r = minv(\"xy\", cast(\"r8\", qn))", "minv('xy')"},
        {"r = minv(\"xy\", cast(\"complex r4\", qn))", "minv('xy')"},
        {"r = b /xy cast(\"complex r8\", qn)", "/xy"},
        {"r = minv(\"xy\", eye(\"xy\", 4) / 0)", "minv('xy')"},
        {"r = b /xy (qn * -1.0/0)", "/xy"},
        {"r = minv(\"zt\", eye(\"zt\", 2) * (0.0/0))", "minv('zt')"},
        {"r = eye(\"uv\", 5) /uv (eye(\"uv\", 5) / 0)", "/uv"},
        {"r = eye(\"yz\", 1) /yz (eye(\"yz\", 1) * (0.0/0))", "/yz"},
    };
    for (const Line& l : lines) {
        const RunOutcome o = Run(l.text);
        EXPECT_EQ(o.status, 1) << l.text;
        EXPECT_EQ(o.function, l.function) << l.text;
        EXPECT_EQ(o.message, refused) << l.text;
        EXPECT_EQ(o.line.find("unknown error"), std::string::npos) << l.text << ": " << o.line;
        EXPECT_EQ(space_.FindData("r"), nullptr) << l.text;
    }
    ASSERT_NE(space_.FindData("qn"), nullptr);
    EXPECT_TRUE(std::isnan(ValuesOf(*space_.FindData("qn"))[4]));
    ASSERT_NE(space_.FindData("b"), nullptr);

    // diag(1e-44) in single precision: the reciprocal overflows to inf on the diagonal only.
    const RunOutcome tiny = Run("minv(\"xy\", (r4)(eye(\"xy\", 3) * 1e-44))");
    ASSERT_EQ(tiny.status, 0) << tiny.line;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tiny.values, (std::vector<double>{inf, 0, 0, 0, inf, 0, 0, 0, inf}));
}

// A worker that fails writes "error caught: " with its name, then its fixed number on the
// same history line.
TEST_F(ErrorLines, WorkerTracesPrintTheirFixedNumbers)
{
    struct Trace {
        const char* text;
        const char* label;
        const char* number;
    };
    const Trace traces[] = {
        {"printf(\"%d %n\", w)", "error caught: PrintF:", "836"},
        {"noise(\"uniform\", 1, x{4})", "error caught: NoiseNormal:", "207"},
        {"select(m, w)", "error caught: Select:", "604"},
    };
    for (const Trace& t : traces)
        EXPECT_EQ(TraceNumber(t.text, t.label), t.number) << t.text;
}

// The line of the first occurrence of text in a source file of the tree; 0 when none.
int sourceLine(const char* file, const char* text)
{
    std::ifstream in(std::filesystem::path(QV_TEST_DATA_DIR) / ".." / ".." / file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find(text) != std::string::npos)
            return n;
    return 0;
}

// A worker without a fixed number traces the line where it wraps its body, in its own file.
TEST_F(ErrorLines, TracesWithoutAFixedNumberNameTheWorkersLine)
{
    Make("corners", kTypeComplexR4, {2}, {10, 20, 30, 40});
    const struct {
        const char* text;
        const char* label;
        const char* file;
        const char* call;
    } traces[] = {
        {"dilate({0}, w, 1)", "error caught: Dilate:", "arrayops/filters/box_filters.cpp",
            "CatchThrowingTraced(\"Dilate\""},
        {"erode({0}, w, 1)", "error caught: Erode:", "arrayops/filters/box_filters.cpp",
            "CatchThrowingTraced(\"Erode\""},
        {"set2droi(\"Rect\", corners)", "error caught: Set2dRoi:", "arrayops/roi/roi_set.cpp",
            "CatchThrowingTraced(\"Set2dRoi\""},
        {"rampx(0, 1, -1)", "error caught: RampX:", "arrayops/frame/shift_ramp.cpp",
            "QV_EACH_AXIS(QV_DEFINE_SHIFT_RAMP)"},
    };
    for (const auto& t : traces) {
        const int line = sourceLine(t.file, t.call);
        ASSERT_GT(line, 0) << t.file << ": " << t.call;
        EXPECT_EQ(TraceNumber(t.text, t.label), std::to_string(line)) << t.text;
    }
}

} // namespace
} // namespace qv::test
