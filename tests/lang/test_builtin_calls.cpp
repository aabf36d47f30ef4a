// The built-in table and calls: rows, names, argument counts, the reversed argument list, the
// direction argument and its axis tests, and the concatenation of named ranges with views.

#include "core/elementwise.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "lang/builtins.h"
#include "lang/functions.h"
#include "lang/palette_source.h"
#include "arrayops/roi/roi_model.h"
#include "lang/tokens.h"
#include "tests/lang/lang_fixture.h"
#include "tests/support/recording_host.h"

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace qv::test {
namespace {

// Tests the built-in functions from the table that describes them down to their effects. The table
// tests walk eval_functions by index; the call tests run expression text with Run, and
// RecorderInRow can swap a row's handler for Recorder, which notes what it was given in the shared
// g_seen, so counts and order are checked without the real function. Later fixtures put fake views
// into a window space to watch what freeing an array does to them, and capture the history to
// compare printed text and error lines. Row turns a name into its table index, or -1 when no row
// has it.
int Row(const char* name)
{
    for (int i = 0; i < eval_function_count; ++i)
        if (std::strcmp(eval_functions[i].name, name) == 0)
            return i;
    return -1;
}

// What the recording handler saw: the argument count and each argument's values, in the
// order the handler received them.
struct Seen {
    // Calls since the last reset; count and values describe the latest call only.
    int calls = 0;
    int count = 0;
    std::vector<std::vector<double>> values;
} g_seen;

// Takes the place of a real handler. Handing back the first argument it received, which is the
// last one written in the call, gives the expression a result, so that the run can end with status
// 0.
int Recorder(COstData** result, CDataSpace*, COstData** arguments, int count)
{
    ++g_seen.calls;
    g_seen.count = count;
    g_seen.values.clear();
    for (int k = 0; k < count; ++k)
        g_seen.values.push_back(ValuesOf(*arguments[k]));
    *result = arguments[0];
    return 0;
}

// Puts the recorder into a row for the life of the object.
class RecorderInRow {
public:
    // Saves the row's handler before replacing it and empties g_seen, so that a test starts
    // counting from zero. The table is global: while the object lives, calls of that row go to
    // Recorder.
    explicit RecorderInRow(int row)
        : row_(row)
        , saved_(eval_functions[row].handler)
    {
        eval_functions[row].handler = Recorder;
        g_seen = {};
    }
    // Puts the real handler back even when an ASSERT leaves the test early, so later tests find
    // the table unchanged.
    ~RecorderInRow() { eval_functions[row_].handler = saved_; }
    // A copy would write the saved handler back a second time, at a moment of its own.
    RecorderInRow(const RecorderInRow&) = delete;
    RecorderInRow& operator=(const RecorderInRow&) = delete;

private:
    int row_;
    EvalHandler saved_;
};

class BuiltinCallTest : public LangTest {
protected:
    RecordingHostScope rec_;

    // The one-element arrays a1 .. a10 holding 1 .. 10.
    void MakeNumbered()
    {
        // Ten are needed because gather takes up to 9 arguments and the count test also tries one
        // more than the maximum.
        const char* names[] = { "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10" };
        for (int k = 1; k <= 10; ++k)
            Make(names[k - 1], kTypeR4, { 1 }, { double(k) });
    }

    // CallText("pow", 2) gives pow(a1, a2). The names are those of MakeNumbered in rising order,
    // so an argument's value is also its position in the call.
    static std::string CallText(const char* name, int n)
    {
        std::string text = name;
        text += '(';
        for (int k = 1; k <= n; ++k) {
            text += k > 1 ? ", a" : "a";
            text += std::to_string(k);
        }
        text += ')';
        return text;
    }
};

TEST_F(BuiltinCallTest, TableRowsHaveBoundedNamesAndHandlers)
{
    // A new row changes this count, and with it the checks on fixed row numbers below.
    ASSERT_EQ(eval_function_count, 251);
    for (int i = 0; i < eval_function_count; ++i) {
        const EvalFunc& f = eval_functions[i];
        // strnlen stops at the size of the array, so a name without its closing NUL fails here
        // instead of being read past its end.
        EXPECT_LT(strnlen(f.name, sizeof f.name), sizeof f.name) << i;
        EXPECT_LE(f.minArgs, f.maxArgs) << f.name;
        EXPECT_GE(f.minArgs, 1) << f.name;
        // The first seven rows have no handler to call, which is why the loops of the other table
        // tests start at 7.
        if (i < 7) {
            EXPECT_EQ(f.handler, nullptr) << f.name;
            EXPECT_EQ(f.minArgs, 2) << f.name;
        } else {
            EXPECT_NE(f.handler, nullptr) << f.name;
        }
    }
    EXPECT_STREQ(eval_functions[7].name, "iqdiv");
    EXPECT_STREQ(eval_functions[250].name, "wrap1d");
    EXPECT_EQ(eval_functions[Row("reshape")].maxArgs, 7);
    EXPECT_EQ(eval_functions[Row("gather")].maxArgs, 9);
    EXPECT_EQ(eval_functions[Row("trans")].dirKind, kDirPair);
}

TEST_F(BuiltinCallTest, EveryBuiltinNameLexesAsItsOwnRow)
{
    // One lexer object serves all names, restarted by StartText. Both cat and catz are rows, so
    // matching only the first letters of a name would give the wrong row.
    CEvalLines eval;
    for (int i = 7; i < eval_function_count; ++i) {
        eval.StartText(eval_functions[i].name);
        EXPECT_EQ(eval.Lex(), tok::FUNC) << eval_functions[i].name;
        EXPECT_EQ(eval.TokenValue(), i) << eval_functions[i].name;
    }
    // The t row of ccorr1d is named ccorrt, so the name formed by the usual rule is an ordinary
    // identifier.
    eval.StartText("ccorr1dt");
    EXPECT_EQ(eval.Lex(), tok::ID);
}

// Each row with a direction is followed by its per-axis rows: one argument fewer, no
// direction, no help.
TEST_F(BuiltinCallTest, PerAxisRowsFollowTheirBaseRow)
{
    int followers = 0;
    for (int i = 7; i < eval_function_count; ++i) {
        const EvalFunc& base = eval_functions[i];
        // The axis letters of the rows expected behind the base row, in table order. It stays
        // empty for rows without a direction, for a direction pair such as that of trans, and for
        // the six names excluded below.
        std::string suffixes;
        const std::string name = base.name;
        if (base.dirKind == kDirRadial)
            suffixes = "xyztrs";
        else if (base.dirKind == kDirAxis && (name == "ramp" || name == "stuff1d"))
            suffixes = "xyztuv";
        else if (base.dirKind == kDirAxis
            && !(name == "interp" || name == "mean" || name == "max" || name == "min"
                || name == "sd" || name == "wrap1d"))
            suffixes = "xyzt";
        for (std::size_t k = 0; k < suffixes.size(); ++k) {
            ASSERT_LT(i + 1 + int(k), eval_function_count);
            const EvalFunc& row = eval_functions[i + 1 + int(k)];
            // For ccorr1d at row i this expects ccorr1dx, ccorr1dy, ccorr1dz and ccorrt at i + 1
            // to i + 4.
            const std::string expected
                = name == "ccorr1d" && suffixes[k] == 't' ? "ccorrt" : name + suffixes[k];
            EXPECT_EQ(row.name, expected);
            // The per-axis row carries the axis in its name, so the direction argument drops out
            // of both limits.
            EXPECT_EQ(row.minArgs, base.minArgs - 1) << expected;
            EXPECT_EQ(row.maxArgs, base.maxArgs - 1) << expected;
            EXPECT_EQ(row.dirKind, kDirNone) << expected;
            EXPECT_EQ(row.help, nullptr) << expected;
            ++followers;
        }
        // Catches a per-axis row that the suffixes do not foresee: a row meanx right after mean,
        // say, would be the base name plus one axis letter. The bound keeps the look ahead inside
        // the table for wrap1d, which is the last row.
        if (base.dirKind != kDirNone && i + int(suffixes.size()) + 1 < eval_function_count) {
            // The row after the last follower is no follower of this base.
            const std::string next = eval_functions[i + suffixes.size() + 1].name;
            EXPECT_FALSE(next.size() == name.size() + 1 && next.compare(0, name.size(), name) == 0
                && std::strchr("xyzt", next.back()))
                << next;
        }
    }
    // Fails if no row had followers, in which case the loop above would have compared none.
    EXPECT_GT(followers, 0);
}

// Every row's handler is reached with the minimum and the maximum count, the arguments last
// first; one more, or one fewer above a minimum of 1, is refused before the handler runs.
TEST_F(BuiltinCallTest, ArgumentCountsAreCheckedAndArgumentsReversed)
{
    MakeNumbered();
    for (int i = 7; i < eval_function_count; ++i) {
        const EvalFunc& f = eval_functions[i];
        RecorderInRow recorder(i);
        // Where both limits are equal, the same call simply runs twice.
        for (int n : { f.minArgs, f.maxArgs }) {
            g_seen = {};
            RunOutcome o = Run(CallText(f.name, n));
            ASSERT_EQ(o.status, 0) << CallText(f.name, n) << ": " << o.line;
            ASSERT_EQ(g_seen.calls, 1) << f.name;
            ASSERT_EQ(g_seen.count, n) << f.name;
            // For n = 3 the handler gets 3, 2, 1: argument k holds n - k.
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(g_seen.values[k], std::vector<double> { double(n - k) }) << f.name;
        }
        // A call without any argument is not tried, so the smaller count needs a minimum above 1.
        std::vector<int> wrong { f.maxArgs + 1 };
        if (f.minArgs > 1)
            wrong.push_back(f.minArgs - 1);
        for (int n : wrong) {
            g_seen = {};
            RunOutcome o = Run(CallText(f.name, n));
            EXPECT_EQ(o.status, 1) << CallText(f.name, n);
            EXPECT_EQ(o.function, "CallFunction()") << f.name;
            EXPECT_EQ(o.message, "argument number mismatch") << f.name;
            // The recorder is still in the row, so zero calls show that the count is tested before
            // the handler is reached.
            EXPECT_EQ(g_seen.calls, 0) << f.name;
        }
    }
}

TEST_F(BuiltinCallTest, DirectionTextAndSubscriptedArgumentsAsTheHandlerSeesThem)
{
    Make("a", kTypeR4, { 3 }, { 10, 20, 30 });
    Make("b", kTypeR4, { 2 }, { 5, 6 });
    {
        RecorderInRow recorder(Row("cat"));
        RunOutcome o = Run("cat(\"z\", a, b)");
        ASSERT_EQ(o.status, 0) << o.line;
        ASSERT_EQ(g_seen.count, 3);
        // The arguments arrive as b, a, "z". The text is an array of its own with the closing NUL
        // as an element, hence two values for one letter.
        EXPECT_EQ(g_seen.values[0], (std::vector<double> { 5, 6 }));
        EXPECT_EQ(g_seen.values[1], (std::vector<double> { 10, 20, 30 }));
        EXPECT_EQ(g_seen.values[2], (std::vector<double> { 'z', 0 }));
    }
    {
        RecorderInRow recorder(Row("catz"));
        ASSERT_EQ(Run("catz(a, b)").status, 0);
        ASSERT_EQ(g_seen.count, 2);
        EXPECT_EQ(g_seen.values[0], (std::vector<double> { 5, 6 }));
    }
    {
        // ccorrt is the t row of ccorr1d.
        RecorderInRow recorder(Row("ccorr1d") + 4);
        ASSERT_EQ(Run("ccorrt(a, b)").status, 0);
        EXPECT_EQ(g_seen.calls, 1);
    }
    {
        // A subscripted argument counts once and arrives as the selected elements; the
        // subscripts' own values are not arguments.
        RecorderInRow recorder(Row("pow"));
        // b[0] is 5, so the range is a[1:2], which includes both ends and gives 20 and 30. b[1] is
        // 6 and, written last, arrives first.
        RunOutcome o = Run("pow(a[b[0] - 4:2], b[1])");
        ASSERT_EQ(o.status, 0) << o.line;
        ASSERT_EQ(g_seen.count, 2);
        EXPECT_EQ(g_seen.values[0], std::vector<double> { 6 });
        EXPECT_EQ(g_seen.values[1], (std::vector<double> { 20, 30 }));
    }
}

TEST_F(BuiltinCallTest, CallsThroughTheRealHandlers)
{
    Make("a", kTypeR4, { 3 }, { 0.5, 1, 2 });
    Make("b", kTypeR4, { 1 }, { 2 });
    // Expected values are worked out with the float functions, as the arrays are r4, and compared
    // with a tolerance of a few units in the last place. With b[0] = 2, a[b[0]] is 2 and its
    // square 4; the atan2 case pairs a[1:2] = {1, 2} with a[0:1] = {0.5, 1}.
    struct Case {
        const char* text;
        std::vector<double> values;
    } cases[] = {
        { "sin(a[2])", { double(std::sin(2.0f)) } },
        { "pow(sin(a), b)",
            { double(std::pow(std::sin(0.5f), 2.0f)), double(std::pow(std::sin(1.0f), 2.0f)),
                double(std::pow(std::sin(2.0f), 2.0f)) } },
        { "sqrt(pow(a, 2)) - a", { 0, 0, 0 } },
        // Subscripts that are subscripted names themselves count as one argument each.
        { "pow(a[b[0]], b)", { 4 } },
        { "atan2(a[b[0] - 1:b[0]], a[b[0] - 2:b[0] - 1])",
            { double(std::atan2(1.0f, 0.5f)), double(std::atan2(2.0f, 1.0f)) } },
    };
    for (const Case& c : cases) {
        RunOutcome o = Run(c.text);
        ASSERT_EQ(o.status, 0) << c.text << ": " << o.line;
        // An ASSERT, because the loop below indexes both vectors with one count.
        ASSERT_EQ(o.values.size(), c.values.size()) << c.text;
        for (std::size_t k = 0; k < c.values.size(); ++k)
            EXPECT_FLOAT_EQ(float(o.values[k]), float(c.values[k])) << c.text << " " << k;
    }
}

TEST_F(BuiltinCallTest, CallFailuresBeforeTheHandler)
{
    Make("a", kTypeR4, { 2 }, { 1, 2 });
    Make("b", kTypeR4, { 2 }, { 3, 4 });
    // The function field shows which stage refused: a wrong count or an undefined name is found by
    // CallFunction(), but the subscript in sin(a[5]) is worked out before the call and fails in
    // IndexXyzt().
    struct Case {
        const char* text;
        const char* function;
        const char* message;
    } cases[] = {
        { "sin(a, b)", "CallFunction()", "argument number mismatch" },
        { "reshape(a)", "CallFunction()", "argument number mismatch" },
        { "sin(newname)", "CallFunction()", "null input data set" },
        { "cat(\"z\", a, newname)", "CallFunction()", "null input data set" },
        { "sin(a[5])", "IndexXyzt()", "index > resolution" },
    };
    for (const Case& c : cases) {
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
    }
}

TEST_F(BuiltinCallTest, SkipModeCallsNothing)
{
    Make("a", kTypeR4, { 2 }, { 1, 2 });
    RecorderInRow recorder(Row("sin"));
    // The second argument switches skip mode on: the text is gone through with status 0, yet the
    // recorder must see no call.
    RunOutcome o = Run("sin(a)", true);
    EXPECT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(BuiltinCallTest, AxisTestsOfTextsAndNumbers)
{
    // As a number, 2 gives y, 4 gives t and 6 gives v, while 0 gives all six from x to v but
    // neither r nor s. In text the letter a has the effect of 0, and the digit 3 means z.
    struct Case {
        ElementType type;
        std::vector<double> values;
        const char* axes; // the selected axes among x y z t u v r s
    } cases[] = {
        { kTypeN1, { 'x', 0 }, "x" }, { kTypeN1, { 'y', 'x', 0 }, "xy" },
        { kTypeN1, { 'a', 0 }, "xyztuv" }, { kTypeN1, { '3', 'v', 0 }, "zv" },
        { kTypeN1, { 'q', 0 }, "" }, { kTypeN1, { 0 }, "" }, { kTypeN1, { 'X', 'Y', 0 }, "" },
        { kTypeN1, { 'r', 's', 't' }, "trs" }, // no NUL: the end of the array ends it
        { kTypeN1, { 'z', 0, 'x', 'y' }, "z" }, // nothing past the first NUL
        { kTypeI2, { 0 }, "xyztuv" }, { kTypeI2, { 4 }, "t" },
        { kTypeR4, { 2.75 }, "y" }, // cut toward zero
        { kTypeR8, { 6, 1 }, "v" }, // the first element only
        { kTypeI4, { 7 }, "" }, { kTypeI4, { -1 }, "" },
        { kTypeI1, { 'x' }, "" }, // only n1 is text: 120 is no axis
    };
    // Same order as letters below: tests[t] answers for letters[t].
    int (*const tests[8])(const COstData*)
        = { IsAxisX, IsAxisY, IsAxisZ, IsAxisT, IsAxisU, IsAxisV, IsRadial, IsSpherical };
    const char* letters = "xyztuvrs";
    int k = 0;
    // Each case gets an array name of its own. There are 18 names for 16 cases, so a third added
    // case needs another name.
    const char* names[] = { "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10",
        "d11", "d12", "d13", "d14", "d15", "d16", "d17" };
    for (const Case& c : cases) {
        COstData* d = Make(names[k++], c.type, { std::uint64_t(c.values.size()) }, c.values);
        // strchr would also find the closing NUL of axes, but letters[t] is a real letter for
        // every t below 8.
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(tests[t](d) != 0, std::strchr(c.axes, letters[t]) != nullptr)
                << "case " << k - 1 << " axis " << letters[t];
    }
}

TEST_F(BuiltinCallTest, CastReadsItsTypeTextUpToTheEnd)
{
    Make("a", kTypeR4, { 2 }, { 1.5, -2.5 });
    Make("t1", kTypeN1, { 3 }, { 'i', '2', 'c' }); // no NUL: all three letters count
    Make("t2", kTypeN1, { 4 }, { 'i', '2', 0, 'c' });
    Make("t3", kTypeI1, { 2 }, { 'i', '2' });
    // The letters i2c name the complex type, so losing the last one would give plain i2.
    RunOutcome o = Run("cast(t1, a)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.type, kTypeComplexI2);
    // The NUL in t2 cuts the text to i2. The cast drops fractions toward zero: 1.5 becomes 1 and
    // -2.5 becomes -2.
    o = Run("cast(t2, a)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.type, kTypeI2);
    EXPECT_EQ(o.values, (std::vector<double> { 1, -2 }));
    // The same characters as i2, but an i1 array is not taken as text.
    o = Run("cast(t3, a)");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "cast()");
    EXPECT_EQ(o.message, "invalid data type");
}

TEST_F(BuiltinCallTest, MeanAndSdWithoutAxisWriteTheirCheckLine)
{
    Make("a", kTypeR4, { 2 }, { 2, 4 });
    // Neither "q" nor 9 names an axis. The short reason goes to the outcome's message and the
    // check line to the history; the number in that line is part of the text compared.
    for (auto [text, function, check] :
        { std::tuple { "mean(\"q\", a)", "mean()", "error caught: eval_mean:6517" },
            std::tuple { "sd(9, a)", "sd()", "error caught: eval_sd:9421" } }) {
        rec_->history.clear();
        RunOutcome o = Run(text);
        EXPECT_EQ(o.status, 1) << text;
        EXPECT_EQ(o.function, function);
        EXPECT_EQ(o.message, "invalid direction");
        const std::string log = rec_->historyLog();
        EXPECT_NE(log.find(check), std::string::npos) << log;
    }
}

TEST_F(BuiltinCallTest, CatmNeedsNamedArrays)
{
    Make("d0", kTypeR4, { 2 }, { 1, 2 });
    Make("dn", kTypeR4, { 2 }, { 3, 4 });
    // A sum or product has no name, so it cannot mark an end of a named range. The number in the
    // check line tells which end was refused: 2570 for the first argument of catmx, 2571 for the
    // second.
    struct Case {
        const char* text;
        const char* function;
        const char* check; // history check line, or null
    } cases[] = {
        { "catmx(d0 + 0, dn)", "catm('x')", "error caught: eval_catmx:2570" },
        { "catmx(d0, dn + 0)", "catm('x')", "error caught: eval_catmx:2571" },
        { "catm(\"y\", d0 * 1, dn)", "catm('y')", nullptr },
        { "catmdt(d0, -dn)", "catmd('t')", nullptr },
    };
    for (const Case& c : cases) {
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_EQ(o.message, "internal error, invalid data") << c.text;
        if (c.check) {
            EXPECT_NE(rec_->historyLog().find(c.check), std::string::npos) << rec_->historyLog();
        }
    }
    // The catmdt case would have freed the range had it succeeded, so a refused call must leave
    // both ends in place.
    EXPECT_NE(space_.FindData("d0"), nullptr);
    EXPECT_NE(space_.FindData("dn"), nullptr);
}

// A view as the window space sees it; closing releases it from the spaces.
class FakeView : public CMdiView {
public:
    explicit FakeView(int kind = kKind1d)
        : CMdiView(kind)
    {
    }
    bool closed = false;

protected:
    void Redraw(bool, bool) override { }
    // Notes the close for the test and drops the view from the spaces, so that it no longer counts
    // as showing an array that is about to be freed.
    void CloseWindow() override
    {
        closed = true;
        ReleaseFromSpaces();
    }
};

class CatmdTest : public BuiltinCallTest {
protected:
    // Members are destroyed in reverse order: the view first, then the scope that makes windows_
    // the global window space, then the space itself. In another order the view or the scope could
    // outlive the space it refers to.
    CWindowSpace windows_;
    ScopedGlobalWindowSpace windowScope_ { windows_ };
    FakeView view_;

    // Makes the array visible to code that looks for its views: the array sits in the view's first
    // slot, and the view has an item in the window space.
    void Show(COstData* array)
    {
        view_.m_data[0] = array;
        WindowItem* item = windows_.NewData();
        qv::CopyName(item->name, "plot");
        view_.AttachItem(item);
        windows_.SortList();
    }
};

TEST_F(CatmdTest, JoinsTheRangeThenFreesItClosingTheViewThatShowsAMember)
{
    Make("d0", kTypeR4, { 2 }, { 1, 2 });
    Show(Make("d1", kTypeR4, { 1 }, { 3 }));
    Make("d2", kTypeI2, { 3 }, { 4, 5, 6 });
    Make("dn", kTypeR4, { 1 }, { 7 });
    Make("e", kTypeR4, { 1 }, { 8 });
    // The ends are given backwards, so the join runs from dn down to d0 over the names between: 7,
    // then 4, 5, 6 from d2, 3 from d1, and 1, 2 from d0. The i2 array d2 is converted to the r4
    // type of the result.
    RunOutcome o = Run("catmd(\"x\", dn, d0)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.type, kTypeR4);
    EXPECT_EQ(o.values, (std::vector<double> { 7, 4, 5, 6, 3, 1, 2 }));
    // view_ shows d1, a member that the call does not name itself.
    EXPECT_TRUE(view_.closed);
    for (const char* name : { "d0", "d1", "d2", "dn" })
        EXPECT_EQ(space_.FindData(name), nullptr) << name;
    // e sorts after dn and so lies outside the range.
    EXPECT_NE(space_.FindData("e"), nullptr);
}

TEST_F(CatmdTest, FreesNothingWhenTheJoinFails)
{
    Make("d0", kTypeR4, { 2 }, { 1, 2 });
    // d1 has two lines where the others have one, so a join along x is impossible.
    Show(Make("d1", kTypeR4, { 1, 2 }, { 3, 4 }));
    Make("dn", kTypeR4, { 1 }, { 7 });
    RunOutcome o = Run("catmd(\"x\", d0, dn)");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "catmd('x')");
    EXPECT_NE(rec_->historyLog().find("y resolutions not compatible"), std::string::npos)
        << rec_->historyLog();
    // The join has to come before any freeing: a failure leaves arrays and views as they were.
    EXPECT_FALSE(view_.closed);
    for (const char* name : { "d0", "d1", "dn" })
        EXPECT_NE(space_.FindData(name), nullptr) << name;
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// y0 and y1 of 0 and below keep the library's -inf and NaN and count as math errors; sqrt of
// a negative value counts as well; a clean run counts none.
TEST_F(BuiltinCallTest, BesselOfZeroAndBelowCountsMathErrors)
{
    // One value at the pole of y0 and y1, one where they and sqrt have no real value, and an
    // ordinary one.
    Make("z", kTypeR4, { 3 }, { 0, -1, 2 });
    struct Case {
        const char* text;
        bool errors;
    } cases[] = {
        { "y0(z)", true },
        { "y1(z)", true },
        { "sqrt(z)", true },
        { "j0(z)", false },
        { "sin(z)", false },
    };
    for (const Case& c : cases) {
        RunOutcome o = Run(c.text);
        ASSERT_EQ(o.status, 0) << c.text << ": " << o.line;
        // The rows without errors stand after those with errors, so counts carried over from an
        // earlier run would fail them. Math errors do not fail the run either: the status stays 0.
        const MathErrorCounts e = GetMathErrors();
        EXPECT_EQ(e.domain + e.singularity + e.overflow > 0, c.errors) << c.text;
    }
    RunOutcome o = Run("y0(z)");
    EXPECT_TRUE(std::isinf(o.values[0]) && o.values[0] < 0);
    EXPECT_TRUE(std::isnan(o.values[1]));
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The data, printing and ROI built-ins with their effects on the history, the global data
// space, the views and the ROI model.
class DataBuiltinTest : public LangTest {
protected:
    RecordingHostScope rec_;
    CWindowSpace windows_;
    ScopedGlobalWindowSpace windowScope_{windows_};

    // Mouse modes and the ROI model live outside the fixture, so they are set back before each
    // test as well as after it. An ROI left active by another test would change whether crop1d or
    // points2d refuse.
    DataBuiltinTest()
    {
        for (int kind : {CMdiView::kKind1d, CMdiView::kKind2d, CMdiView::kKindRgb})
            CMdiView::SetMouseMode(kind, 0);
        qv::roiModel().ClearComposite();
    }
    ~DataBuiltinTest() override
    {
        qv::roiModel().FreeData();
        for (int kind : {CMdiView::kKind1d, CMdiView::kKind2d, CMdiView::kKindRgb})
            CMdiView::SetMouseMode(kind, 0);
        // Takes out the lookup that the palette test installs, so that palette names give the grey
        // ramp again.
        SetPaletteLookup(nullptr);
    }

    // Joins the entries, so that a comparison does not depend on how a printed line was split
    // among them.
    std::string history()
    {
        std::string all;
        for (const std::string& h : rec_->history)
            all += h;
        return all;
    }

    // x-major values 0 .. n-1 of an r4 array of the sizes.
    COstData* Counting(const char* name, std::vector<std::uint64_t> sizes)
    {
        std::uint64_t n = 1;
        for (std::uint64_t s : sizes)
            n *= s;
        std::vector<double> v(n);
        // The value is the element's own index: with sizes 64, 48, 3 element (x, y, z) holds x +
        // 64 * (y + 48 * z). The tests below can thus read from a value where it came from. The
        // largest there, 9215, is exact in r4.
        for (std::uint64_t i = 0; i < n; ++i)
            v[i] = double(i);
        return Make(name, kTypeR4, sizes, v);
    }
};

TEST_F(DataBuiltinTest, MallocMakesZerosOrRefusesItsSizes)
{
    RunOutcome o = Run("malloc(\"complex i2\", 256, 128, 10, 1)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.type, kTypeComplexI2);
    EXPECT_EQ(o.shape(), (std::vector<std::uint64_t>{256, 128, 10, 1, 1, 1}));
    // A complex element counts as two values, hence the factor 2.
    EXPECT_EQ(o.values, std::vector<double>(2 * 256 * 128 * 10, 0.0));

    // When several sizes are zero, the first in the order x, y, z, t is reported. A size of -1
    // does not count as "not positive" but fails as too much memory. The last row asks for 2^64
    // elements of 16 bytes, and 2^68 bytes kept in 64 bits would come out as 0.
    const struct {
        const char* text;
        const char* message;
    } failures[] = {
        {"malloc(\"r4\", 0, 1, 1, 1)", "x resolution must be positive"},
        {"malloc(\"r4\", 2, 0, 0, 1)", "y resolution must be positive"},
        {"malloc(\"r4\", 2, 3, 0, 0)", "z resolution must be positive"},
        {"malloc(\"r4\", 2, 3, 4, 0)", "t resolution must be positive"},
        {"malloc(\"xyz\", 4, 4, 1, 1)", "invalid data type"},
        {"malloc(\"r4\", -1, 1, 1, 1)", "out of memory"},
        // The byte count does not fit 64 bits.
        {"malloc(\"complex r8\", 65536, 65536, 65536, 65536)", "out of memory"},
    };
    for (const auto& f : failures) {
        o = Run(f.text);
        EXPECT_EQ(o.status, 1) << f.text;
        EXPECT_EQ(o.function, "malloc()") << f.text;
        EXPECT_EQ(o.message, f.message) << f.text;
    }
}

// A view that records the commands it is sent.
class CommandView : public CMdiView {
public:
    explicit CommandView(COstData* array)
        : CMdiView(kKind2d)
    {
        m_data[0] = array;
    }
    std::vector<int> commands;
    // Only notes the command: the view does not close or let go of its window item, so the test
    // has to delete the item itself.
    void HandleCommand(int id) override { commands.push_back(id); }
};

TEST_F(DataBuiltinTest, FreeClosesTheViewAndDeletesTheArray)
{
    COstData* shown = Make("shown", kTypeR4, {2, 3}, {1, 2, 3, 4, 5, 6});
    Make("other", kTypeR4, {1}, {1});
    CommandView view(shown);
    WindowItem* item = windows_.NewData();
    ASSERT_NE(item, nullptr);
    view.AttachItem(item);

    // The second statement shows that a run goes on after a call that gives no value.
    RunOutcome o = Run("free(shown); x = 1;");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(view.commands, (std::vector<int>{25516}));
    EXPECT_EQ(space_.FindData("shown"), nullptr);
    EXPECT_NE(space_.FindData("other"), nullptr);

    // A value without a name; and a call leaves nothing to assign.
    rec_->history.clear();
    // The sum is a temporary without a name in the data space, so there is nothing to free, and
    // the array it was made from must survive.
    o = Run("free(other + 1)");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "free()");
    EXPECT_EQ(o.message, "could not find data");
    EXPECT_EQ(history(), "error caught: eval_free:5466");
    EXPECT_NE(space_.FindData("other"), nullptr);

    // Only the assignment fails: free has already run by then, and its array is gone.
    o = Run("y = free(other);");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "free() gives no value");
    EXPECT_EQ(space_.FindData("other"), nullptr);
    windows_.DelData(item);
}

TEST_F(DataBuiltinTest, FreeClosesEveryViewOfTheArrayBeforeItGoes)
{
    // Two windows show the array (one as the second slot of an x-y plot), a third shows
    // another array: the first gets the close command, the other view of the array closes as
    // the array goes, and none holds it afterwards.
    COstData* shown = Make("shown", kTypeR4, {4}, {1, 2, 3, 4});
    COstData* other = Make("other", kTypeR4, {4}, {5, 6, 7, 8});
    FakeView image(CMdiView::kKind2d), plot(CMdiView::kKindXy), elsewhere(CMdiView::kKind1d);
    image.m_data[0] = shown;
    plot.m_data[0] = other;
    // The array sits only in the second slot here, so a search of the first slots alone would miss
    // this view.
    plot.m_data[1] = shown;
    elsewhere.m_data[0] = other;
    for (FakeView* v : {&image, &plot, &elsewhere})
        v->AttachItem(windows_.NewData());

    RunOutcome o = Run("free(shown)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_TRUE(image.closed);
    EXPECT_TRUE(plot.closed);
    EXPECT_FALSE(elsewhere.closed);
    for (FakeView* v : {&image, &plot})
        for (const COstData* a : v->m_data)
            EXPECT_EQ(a, nullptr);
    // The two closed views gave up their window items; the one of elsewhere is left.
    EXPECT_EQ(windows_.GetCount(), 1);
    EXPECT_EQ(space_.FindData("shown"), nullptr);
    EXPECT_EQ(space_.FindData("other"), other) << "the plot closed keeping its other array";
    elsewhere.OnViewCancel(); // leaves the window space before the view goes
}

TEST_F(DataBuiltinTest, PrintfWritesCheckedFormatsIntoTheHistory)
{
    Make("r", kTypeR4, {2}, {1.5, 2});
    Make("c", kTypeComplexR4, {1}, {1, 2});
    Make("p", kTypeR8, {1}, {3.14159});
    Make("q", kTypeComplexR4, {2}, {0.5, -1, 2.25, 4});
    // An empty format prints a plain list, with a complex element as a pair. Given a format for
    // numbers, it is used once per element, the two parts of a complex value filling two
    // conversions, and a single line end follows: q gives 0.5|-1; and 2.25|4; on one line.
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"printf(\"\", r)", "1.5, 2, \r\n"},
        {"printf(\"\", c)", "(1,2) \r\n"},
        {"printf(\"%10.2f\", p)", "      3.14\r\n"},
        {"printf(\"%s\", \"hello\")", "hello\r\n"},
        {"printf(\"%g|%g;\", q)", "0.5|-1;2.25|4;\r\n"},
        {"printf(\"%e\", p)", "3.141590e+00\r\n"},
    };
    for (const auto& c : cases) {
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 0) << c.text << ": " << o.line;
        EXPECT_FALSE(o.hasResult) << c.text;
        EXPECT_EQ(history(), c.printed) << c.text;
    }
    // A user's format never reaches the C formatter unchecked.
    for (const char* refused : {"printf(\"%n\", r)", "printf(\"%*f\", r)",
             "printf(\"%f %f %f\", r)", "printf(\"%d\", r)", "printf(\"%s %s\", r)",
             "printf(r, r)"}) {
        // In C, %n writes to memory and * takes the width from a further argument. More
        // conversions than an element has values would read arguments that were not passed, and %d
        // would read a floating-point value as an integer. In the last case the format is not text
        // at all.
        rec_->history.clear();
        RunOutcome o = Run(refused);
        EXPECT_EQ(o.status, 1) << refused;
        EXPECT_EQ(o.function, "printf()") << refused;
        EXPECT_EQ(o.message, "invalid print format") << refused;
        // Printed output ends in a line break, so its absence shows that nothing was printed
        // before the refusal.
        EXPECT_EQ(history().find("\r\n"), std::string::npos) << refused;
    }
}

TEST_F(DataBuiltinTest, GetRgbLaysThePaletteOutByChannelAndEntry)
{
    // Without the views' palettes every name is the grey ramp.
    RunOutcome o = Run("get_rgb(\"jet\")");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.type, kTypeN1);
    EXPECT_EQ(o.shape(), (std::vector<std::uint64_t>{3, 256, 1, 1, 1, 1}));
    // Each entry has three channels and the channel runs fastest, so entry 200 starts at index
    // 600. In the grey ramp every channel equals the entry number.
    EXPECT_EQ(o.values[3 * 200 + 0], 200);
    EXPECT_EQ(o.values[3 * 200 + 2], 200);

    // Static, so that the lambda below can write to it without a capture.
    static std::string asked;
    // The three channels get different curves, so swapped channels or axes would show: entry 10,
    // at index 30, is 10, 245, 5.
    SetPaletteLookup([](const char* name, std::uint8_t rgb[256][3]) {
        asked = name;
        for (int k = 0; k < 256; ++k) {
            rgb[k][0] = std::uint8_t(k);
            rgb[k][1] = std::uint8_t(255 - k);
            rgb[k][2] = std::uint8_t(k / 2);
        }
    });
    o = Run("get_rgb(\"black body red\")");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(asked, "black body red");
    EXPECT_EQ((std::vector<double>{o.values[30], o.values[31], o.values[32]}),
        (std::vector<double>{10, 245, 5}));
}

TEST_F(DataBuiltinTest, RandomDataFailuresReportToTheHistory)
{
    // message is compared whole, while lines holds pieces that must each occur somewhere in the
    // history, in any order. The unknown distribution leaves two check lines, one for NoiseNormal
    // and one for EvalNoise.
    const struct {
        const char* text;
        const char* message;
        std::vector<std::string> lines;
    } cases[] = {
        // The reason goes to the history and to the status line.
        {"rand({4, -2})", "resolution must be positive", {"resolution must be positive"}},
        {"srand(x{3, 0}, 7)", "resolution must be positive", {"resolution must be positive"}},
        {"noise(\"uniform\", .2, x{8})", "unknown distribution: use gauss or normal",
            {"error caught: NoiseNormal:", "error caught: EvalNoise:", "7910"}},
        {"noise(\"gauss\", .2, {8, -1})", "resolution must be positive",
            {"error caught: EvalNoise:", "7910"}},
    };
    for (const auto& c : cases) {
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
        for (const std::string& line : c.lines)
            EXPECT_NE(history().find(line), std::string::npos) << c.text << ": " << line;
    }
}

TEST_F(DataBuiltinTest, OneDimensionalRoiCropsFillsAndStrips)
{
    // 64 x 2 lines: line 1 is line 0 plus 64.
    Counting("d", {64, 2});
    // The higher end comes first, and the built-ins must still take 40, 10 as the range from 10 to
    // 40.
    Make("roi_x", kTypeI4, {2}, {40, 10});

    // Pointer mode: crop refuses, fill and strip work on "roi_x" all the same.
    RunOutcome o = Run("crop1d(d)");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "crop1d()");
    EXPECT_EQ(o.message, "define roi for 1d plots");

    o = Run("fill1d(d, 0)");
    ASSERT_EQ(o.status, 0) << o.line;
    for (int line = 0; line < 2; ++line)
        for (int x = 0; x < 64; ++x) {
            // Both ends belong to the ROI, so each line has 40 - 10 + 1 = 31 points in it.
            const bool inside = x >= 10 && x <= 40;
            EXPECT_EQ(o.values[std::size_t(line * 64 + x)], inside ? 0 : line * 64 + x)
                << line << " " << x;
        }
    // The counterpart of fill1d: the value goes to the points outside the range. No element of d
    // is -1, so counting the other values gives the points kept.
    o = Run("strip1d(d, -1)");
    ASSERT_EQ(o.status, 0) << o.line;
    int kept = 0;
    for (int i = 0; i < 128; ++i)
        kept += o.values[std::size_t(i)] != -1;
    EXPECT_EQ(kept, 2 * 31);
    EXPECT_EQ(o.values[64 + 10], 74);

    // The same mode that set1droi switches on; with it crop1d accepts the ROI it refused above.
    CMdiView::SetMouseMode(CMdiView::kKind1d, 2);
    o = Run("crop1d(d)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.shape(), (std::vector<std::uint64_t>{31, 2, 1, 1, 1, 1}));
    EXPECT_EQ(o.values.front(), 10);
    EXPECT_EQ(o.values[30], 40);
    // The second line of the crop starts at 64 + 10 = 74 and ends at 64 + 40 = 104.
    EXPECT_EQ(o.values[31], 74);
    EXPECT_EQ(o.values.back(), 104);
}

TEST_F(DataBuiltinTest, SetRoiBuiltinsDefineRoisAsIfDrawn)
{
    RunOutcome o = Run("set1droi({5, 2})");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_FALSE(o.hasResult);
    COstData* x = space_.FindData("roi_x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetType(), kTypeI4);
    // The ends are stored in the order given, not sorted.
    EXPECT_EQ(ValuesOf(*x), (std::vector<double>{5, 2}));
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind1d), 2);

    Make("first", kTypeComplexR4, {2}, {1, 2, 3, 4});
    Make("corners", kTypeComplexR4, {2}, {10, 20, 30, 40});
    // Defines a first ROI, so that the next call replaces an existing array and leaves a step to
    // undo.
    ASSERT_EQ(Run("set2droi(\"rect\", first)").status, 0);
    o = Run("set2droi(\"rect\", corners)");
    ASSERT_EQ(o.status, 0) << o.line;
    COstData* rect = space_.FindData("roi_rect");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetType(), kTypeComplexI4);
    EXPECT_EQ(ValuesOf(*rect), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind2d), 4);
    EXPECT_STREQ(rect->GetUndoText(), "undo set roi");
    rect->Undo();
    EXPECT_EQ(ValuesOf(*space_.FindData("roi_rect")), (std::vector<double>{1, 2, 3, 4}));

    Make("one", kTypeR4, {1}, {3});
    // The type name must match exactly, in case and in length, and must be text. One point is too
    // few for either kind of ROI.
    const struct {
        const char* text;
        const char* message;
    } failures[] = {
        {"set2droi(\"Rect\", corners)", "invalid roi type"},
        {"set2droi(\"rectangle\", corners)", "invalid roi type"},
        {"set2droi(corners, corners)", "invalid roi type"},
        {"set2droi(\"x\", one)", "x resolution must be at least 2"},
        {"set1droi(one)", "x resolution must be at least 2"},
        {"v = set1droi({1, 2});", "set1droi() gives no value"},
    };
    for (const auto& f : failures) {
        o = Run(f.text);
        EXPECT_EQ(o.status, 1) << f.text;
        EXPECT_EQ(o.message, f.message) << f.text;
    }
}

TEST_F(DataBuiltinTest, TwoDimensionalRoiPointsCropFillAndStrip)
{
    // 64 x 48 x 3 planes; a 10 x 10 rectangle from (10, 20) to (19, 29).
    Counting("d", {64, 48, 3});
    // No ROI is active yet, as the fixture has set the mouse modes to 0, so both calls refuse,
    // each with its own message.
    RunOutcome o = Run("points2d(d)");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "2d roi must be active");
    o = Run("crop2d(d)");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "define roi for 2d image");

    // iq(10, 20) puts the x and y of a corner into one complex element. Both corners belong to the
    // rectangle, so it has 19 - 10 + 1 = 10 columns and as many lines.
    ASSERT_EQ(Run("set2droi(\"rect\", x{iq(10, 20), iq(19, 29)})").status, 0);
    o = Run("points2d(d)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.shape(), (std::vector<std::uint64_t>{100, 1, 3, 1, 1, 1}));
    // The points come line by line: the first is (10, 20), at 20 * 64 + 10 = 1290, and the
    // hundredth is (19, 29). The same point in the next plane lies 64 * 48 = 3072 further on.
    EXPECT_EQ(o.values[0], 20 * 64 + 10);
    EXPECT_EQ(o.values[99], 29 * 64 + 19);
    EXPECT_EQ(o.values[100], 64 * 48 + 20 * 64 + 10);

    o = Run("crop2d(d)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.shape(), (std::vector<std::uint64_t>{10, 10, 3, 1, 1, 1}));
    EXPECT_EQ(o.values[1], 20 * 64 + 11);
    EXPECT_EQ(o.values[10], 21 * 64 + 10);

    // The mask is the one the last use built; fill and strip with one value cover all.
    o = Run("strip2d(fill2d(d, 7), 7)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, std::vector<double>(64 * 48 * 3, 7.0));
    o = Run("fill2d(d, -5)");
    ASSERT_EQ(o.status, 0) << o.line;
    int filled = 0;
    for (double v : o.values)
        filled += v == -5;
    // 100 points in each of 3 planes; d has no negative values of its own to be counted.
    EXPECT_EQ(filled, 300);
    EXPECT_EQ(o.values[21 * 64 + 12], -5);
    // x = 20 is the first column past the right edge, so it keeps its value.
    EXPECT_EQ(o.values[21 * 64 + 20], 21 * 64 + 20);
}

// Sizes of 2^31 or more: built-ins that take 32-bit sizes refuse them instead of cutting them
// to 2147483647; those that take 64-bit sizes keep them whole (here sizes whose byte count
// does not fit 64 bits, so nothing is allocated either way).
TEST_F(DataBuiltinTest, SizesOf2To31OrMoreAreRefusedOrKeptWhole)
{
    Make("b", kTypeComplexR4, {4, 2, 2}, std::vector<double>(32, 1.0));
    Make("big", kTypeI8, {2}, {3000000000.0, 2.0});
    Make("wraps", kTypeI8, {1}, {-4294967295.0}); // its low 32 bits read 1
    const std::string tooLarge = lang::kSizeTooLarge;
    // Counted after the inputs are made, so that an array left behind by a failed call shows up at
    // the end of its case.
    const int arrays = space_.GetCount();
    // 2147483648 is 2^31, the smallest size refused here. 4294967297 is 2^32 + 1, which cut to 32
    // bits would pass as 1; wraps would pass as 1 as well, but is refused for its sign. In big and
    // in the lists one entry that is too large is enough.
    const struct {
        const char* text;
        std::string message;     // the error message afterwards
        std::string historyLine; // a line the history must hold ("" for none)
    } cases[] = {
        // 32-bit sizes: a float, an exact power of two, a 64-bit integer array, a list entry.
        {"tile('x', b, 3e9)", tooLarge, tooLarge},
        {"tile('y', b, 2147483648.)", tooLarge, tooLarge},
        {"tile('z', b, big)", tooLarge, tooLarge},
        {"tile('y', b, 4294967297.)", tooLarge, tooLarge},
        {"tile('x', b, wraps)", "resolution must be positive", "10524"},
        {"interp('x', b, 4294967297.)", tooLarge, ""},
        {"rand(x{4294967297., 2})", tooLarge, tooLarge},
        {"rand(x{2, 3e9})", tooLarge, tooLarge},
        {"srand(x{3e9}, 7)", tooLarge, tooLarge},
        {"noise(\"gauss\", .2, x{4, 3e9})", tooLarge, "7910"},
        // 64-bit sizes: 2^62 along one axis of a complex array is 2^67 bytes, which a size cut
        // to 32 bits would not be.
        {"pad('y', b, 4611686018427387904.)", "out of memory", ""},
        {"malloc(\"complex r8\", 4611686018427387904., 1, 1, 1)", "out of memory", ""},
        {"eye(\"xy\", 4611686018427387904.)", "out of memory", ""},
    };
    for (const auto& c : cases) {
        rec_->history.clear();
        // The message is global and neighbouring rows expect the same text, so one left by the row
        // before could otherwise satisfy the check.
        eval_err_message.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
        if (!c.historyLine.empty()) {
            EXPECT_NE(history().find(c.historyLine), std::string::npos) << c.text << ": " << history();
        }
        EXPECT_EQ(space_.GetCount(), arrays) << c.text; // nothing kept
    }
}

} // namespace
} // namespace qv::test
