// Wrong lines a user might type into the equation bar: each fails with a message that names
// what went wrong, and the status line never shows an internal error or a history trace label.
// Also the fixed numbers that the workers' history traces print.

#include "core/host.h"
#include "tests/lang/lang_fixture.h"
#include "tests/support/recording_host.h"

#include <algorithm>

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
    for (const Trace& t : traces) {
        RecordingHostScope host;
        EXPECT_EQ(Run(t.text).status, 1) << t.text;
        const std::vector<std::string>& h = host->history;
        const auto at = std::find(h.begin(), h.end(), t.label);
        ASSERT_NE(at, h.end()) << t.text << ": " << host->historyLog();
        ASSERT_NE(at + 1, h.end()) << t.text;
        EXPECT_EQ(at[1], t.number) << t.text;
    }
}

} // namespace
} // namespace qv::test
