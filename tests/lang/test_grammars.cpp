// The four grammars and the parser driver: sizes and conflicts of the generated tables, the
// actions keyed to every production, what each grammar accepts, and when errors stop a run.

#include "lang/grammar_tables.h"
#include "lang/keywords.h"
#include "lang/script_names.h"
#include "lang/script_space.h"
#include "lang/tokens.h"
#include "tests/lang/lang_fixture.h"

#include <cstring>

namespace qv::test {
namespace {

// One grammar with the figures expected of its generated tables. Both table tests walk the same
// list.
struct GrammarCase {
    const GrammarTables* tables;
    // Selects the keyed actions that are resolved against the tables, so it has to name the same
    // grammar as the pointer above.
    GrammarKind kind;
    // Also the number of actions that resolving must return, one for each production.
    int rules;
    int states;
    // The generator's conflict summary, compared as a whole string. It is empty for a grammar
    // without conflicts.
    const char* messages;
};

// A changed production shifts these figures, so they are updated together with the grammar. A new
// conflict count deserves a look at the grammar first: Expr and Lines are expected to have none at
// all.
const GrammarCase kGrammars[] = {
    {&kExprTables, GrammarKind::Expr, 206, 261, ""},
    {&kLinesTables, GrammarKind::Lines, 211, 267, ""},
    {&kScriptTables, GrammarKind::Script, 260, 366,
        "1 shift/reduce conflict, 27 reduce/reduce conflicts."},
    {&kStmtTables, GrammarKind::Stmt, 255, 356,
        "1 shift/reduce conflict, 27 reduce/reduce conflicts."},
};

TEST(GrammarTables, SizesAndConflictsOfEachGrammar)
{
    for (const GrammarCase& g : kGrammars) {
        EXPECT_EQ(g.tables->rules, g.rules) << g.tables->name;
        EXPECT_EQ(g.tables->states, g.states) << g.tables->name;
        EXPECT_STREQ(g.tables->generatorMessages, g.messages) << g.tables->name;
        // One figure for all four grammars. The spot check of DIV_VU in the next test expects the
        // same 421.
        EXPECT_EQ(g.tables->maxToken, 421) << g.tables->name;
        EXPECT_GT(g.tables->final, 0) << g.tables->name;
    }
}

TEST(GrammarTables, EveryKeyedActionNamesAProductionOnce)
{
    for (const GrammarCase& g : kGrammars) {
        std::vector<KeyedAction> keyed = KeyedActions(g.kind);
        std::vector<std::string> unmatched;
        // Matches the keys to productions by their text. A key that fits none lands in unmatched,
        // which is how a reworded production shows up.
        std::vector<GrammarAction> actions = ResolveActions(*g.tables, keyed, &unmatched);
        // front() is reached only when the expectation fails, that is when the vector has an
        // element, because GoogleTest evaluates the streamed message just on failure.
        EXPECT_TRUE(unmatched.empty()) << g.tables->name << ": " << unmatched.front();
        // The result is indexed by production number, so its size must equal the rule count even
        // where productions have no key.
        ASSERT_EQ(actions.size(), std::size_t(g.rules));
        // No key twice, so no production gets two actions.
        for (std::size_t i = 0; i < keyed.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NE(keyed[i].rule, keyed[j].rule) << g.tables->name;
    }
    // Spot checks that the numbers pushed follow the token order.
    std::vector<GrammarAction> lines = ResolveActions(kLinesTables, KeyedActions(GrammarKind::Lines), nullptr);
    // Finds a production by its exact text and returns the action at the same index, relying on
    // ruleTexts and the resolved actions sharing one numbering.
    auto actionOf = [&](const char* rule) {
        for (int r = 0; r < kLinesTables.rules; ++r)
            if (std::strcmp(kLinesTables.ruleTexts[r], rule) == 0)
                return lines[std::size_t(r)];
        // A text that matches no production gives no action and -1, so a misspelt rule fails its
        // expectation instead of passing unnoticed.
        return GrammarAction{ActionKind::None, -1};
    };
    EXPECT_EQ(actionOf("matrix_mul : STAR_YX").arg, tok::STAR_YX);
    EXPECT_EQ(actionOf("matrix_div : DIV_VU").arg, 421);
    EXPECT_EQ(actionOf("data_spec : COMPLEX DATA_N8").arg, tok::CDATA_N8);
    // A bare brace pushes the same number as a list along x, which is why "{1, 2}" and "x{1, 2}"
    // build the same kind of list.
    EXPECT_EQ(actionOf("open_init : OPEN_CURLY").arg, tok::OPEN_X);
    EXPECT_EQ(actionOf("array_list : array array array").arg, 504);
    EXPECT_TRUE(actionOf("multiple_lines : one_line SEMICOLON").kind == ActionKind::ClearTemporaries);
}

// Which grammars accept a text: Expr, Lines, Script, Stmt.
struct AcceptCase {
    const char* text;
    // True means that the run ends with status 0. The flags keep the order in which the loop runs
    // the four evaluators.
    bool expr, lines, script, stmt;
};

// The one script name, an item of the script store (a call checks its item against it).
int MyScriptLookup(const char* text, void** item)
{
    // Compares the first 8 characters only, because the text goes on past the name, as in
    // "myscript(a, b)".
    if (std::strncmp(text, "myscript", 8) != 0)
        return 0;
    // Reuses the item once it exists, so that repeated lookups over the many rows yield one and
    // the same script item.
    CScriptItem* script = scriptSpace().FindData("myscript");
    *item = script ? script : scriptSpace().NewData("myscript");
    // The length of the matched name. Zero, as returned above, says that the text does not start
    // with a script name.
    return 8;
}

class AcceptanceTest : public LangTest {};

TEST_F(AcceptanceTest, EachGrammarAcceptsItsForms)
{
    // The lookup is set globally, so the former one is kept and put back at the end. The checks in
    // between are EXPECTs, which do not leave the function, so a failing row cannot skip the
    // restore.
    ScriptNameLookup previous = SetScriptNameLookup(MyScriptLookup);
    Make("a", kTypeR4, {2}, {1, 2});
    Make("b", kTypeR4, {2}, {3, 4});
    // Many rows differ from a neighbour in one detail. "a = 1" suits Expr and "a = 1;" suits Stmt,
    // while Lines takes both, but "a = 1; b = 2" fails everywhere for its missing last semicolon.
    // "{1,2};" is no statement, since a bare brace opens a compound statement there, whereas
    // "x{1,2};" is one. Six indices are accepted and a seventh is not.
    const AcceptCase cases[] = {
        {"a = 1", true, true, false, false},
        {"a = 1;", false, true, false, true},
        {"a = 1; b = 2;", false, true, false, false},
        {"a = 1; b = 2", false, false, false, false},
        {"", false, false, false, false},
        {"a = b = 1", false, false, false, false},
        {"a + b = 1", false, false, false, false},
        {"-a = 1", true, true, false, false},
        {"-a = 1;", false, true, false, true},
        {"(r4) a", true, true, false, false},
        {"(complex n8) a;", false, true, false, true},
        {"(cu8) a", true, true, false, false},
        {"(ci8) a", true, true, false, false},
        {"(complex cr4) a", false, false, false, false},
        {"([2][3]) a", true, true, false, false},
        {"(a, b)", false, false, false, false},
        {"a, b", true, false, false, false},
        {"a, b;", false, false, false, true},
        {"sin()", false, false, false, false},
        {"sin(a)", true, true, false, false},
        {"pow(sin(a), b)", true, true, false, false},
        {"myscript()", true, true, false, false},
        {"myscript", true, true, false, false},
        {"myscript(a, b)", true, true, false, false},
        {"a[1].nx", false, false, false, false},
        {"a.nx", true, true, false, false},
        {"a[][0:9]", true, true, false, false},
        {"a[*][*][0:2:8]", true, true, false, false},
        {"a[1][2][3][4][5][6]", true, true, false, false},
        {"a[1][2][3][4][5][6][7]", false, false, false, false},
        {"x++ ++", true, true, false, false},
        {"++ ++ x", true, true, false, false},
        {"++(r4) x", false, false, false, false},
        {"a *yx b", true, true, false, false},
        {"a ? b : a < b", true, true, false, false},
        {"a = 1 +* 2", false, false, false, false},
        {"{1, 2, }", true, true, false, false},
        {"{}", false, false, false, true}, // an empty compound statement
        {"{1,2};", false, true, false, false},
        {"x{1,2};", false, true, false, true},
        {"{ a; { b; } ; }", false, false, false, true},
        {"lbl: a = 1;", false, false, false, true},
        {"script (a, b) { {1,2}; }", false, false, false, false},
        {"script (a) { x{1,2}; }", false, false, true, false},
        {"script () { a = {1, 2, }; }", false, false, true, false},
        {"script () { a = {}; }", false, false, false, false},
        {"script () { }", false, false, true, false},
        {"script (a) { a = 1; } script (b) { lbl: b = 2; { } ; }", false, false, true, false},
    };
    for (const AcceptCase& c : cases) {
        // Comparing the outcome with the flag catches both mistakes: a text wrongly refused and a
        // text wrongly accepted.
        EXPECT_EQ(Run<CEvalExpr>(c.text, true).status == 0, c.expr) << "expr: " << c.text;
        EXPECT_EQ(Run<CEvalLines>(c.text, true).status == 0, c.lines) << "lines: " << c.text;
        EXPECT_EQ(Run<CEvalScript>(c.text, true).status == 0, c.script) << "script: " << c.text;
        EXPECT_EQ(Run<CEvalStmt>(c.text, true).status == 0, c.stmt) << "stmt: " << c.text;
    }
    SetScriptNameLookup(previous);
    // Names that the runs created and never assigned are gone again.
    EXPECT_EQ(space_.FindData("x"), nullptr);
    // lbl is read as a name in the label rows, so it has to vanish just like the x of "++ ++ x".
    EXPECT_EQ(space_.FindData("lbl"), nullptr);
}

class ErrorTimingTest : public LangTest {};

TEST_F(ErrorTimingTest, ASyntaxErrorStopsBeforeTheOperationsOfTheLine)
{
    // The value 5 is the witness for the first text: if the assignment ran in spite of the error,
    // b would no longer hold it.
    COstData* b = Make("b", kTypeR4, {1}, {5});
    // Had "1 + w" run, it would have failed on the type-less w: the syntax error proves it did
    // not. (w is a new name; q would be the built-in of imaginary parts.)
    for (const char* text : {"b = 1 + w(2)", "1 + w(2)"}) {
        RunOutcome o = Run(text);
        EXPECT_EQ(o.status, 1) << text;
        EXPECT_EQ(o.function, "parse()") << text;
        EXPECT_EQ(o.message, "syntax error") << text;
        // The shown text starts at the token that could not follow, here the parenthesis after w,
        // and runs to the end of the input.
        EXPECT_EQ(o.text, "(2)") << text;
        // The full line is assembled from the three parts checked above: function, message and
        // remaining text.
        EXPECT_EQ(o.line, "parse() returned 'syntax error' at: '(2)'") << text;
    }
    EXPECT_EQ(ValuesOf(*b), std::vector<double>{5});
    // The name was new when it was read, and the failed run must not leave it in the data space.
    EXPECT_EQ(space_.FindData("w"), nullptr);
}

// When the input ends too early nothing is left to show, so the "at:" part is missing altogether,
// as for the unclosed parenthesis. An unknown character is reported under Lex() instead of
// parse(), because it fails before it becomes a token.
TEST_F(ErrorTimingTest, WhereTheSyntaxErrorIsShown)
{
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"", "parse() returned 'syntax error'"},
        {"a = (1 + 2", "parse() returned 'syntax error'"},
        {"a = 1 +* 2", "parse() returned 'syntax error' at: '* 2'"},
        {"a = 1; b = 2", "parse() returned 'syntax error'"},
        {"a = b = 1", "parse() returned 'syntax error' at: '= 1'"},
        {"sin = 1", "parse() returned 'syntax error' at: '= 1'"},
        {"a[1].nx + 1", "parse() returned 'syntax error' at: '.nx + 1'"},
        {"a # b", "Lex() returned 'unknown token' at: '# b'"},
    };
    for (const Case& c : cases) {
        RunOutcome o = Run(c.text, true);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.line, c.line) << c.text;
    }
}

TEST_F(ErrorTimingTest, AFailingReductionStopsAtOnce)
{
    // a has 2 elements along x and b has 3. A list along t needs equal x sizes, so building it
    // must fail.
    Make("a", kTypeR4, {2}, {1, 2});
    Make("b", kTypeR4, {3}, {1, 2, 3});
    // The list fails when its "}" is reduced; the bad character after it is never read, and
    // the at-text starts at the last token read.
    RunOutcome o = Run("t{a, b} # b");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "InitListT()");
    EXPECT_EQ(o.message, "x dimensions inconsistent");
    EXPECT_EQ(o.text, "} # b");
}

// Each open parenthesis occupies parser stack until it is closed. The test brackets the limit
// instead of fixing it: 200 levels must work and 600 must not.
TEST_F(ErrorTimingTest, DeepNestingRunsOutOfParserStack)
{
    COstData* a = Make("a", kTypeR4, {1}, {7});
    std::string fine = std::string(200, '(') + "a" + std::string(200, ')');
    RunOutcome ok = Run(fine);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.values, std::vector<double>{7});
    (void)a;

    // Planted so that the overflow has to set both texts itself. Without this, leftovers from an
    // earlier failure could pass for its report.
    eval_err_function = "stale";
    eval_err_message = "stale";
    std::string deep = std::string(600, '(') + "a" + std::string(600, ')');
    RunOutcome o = Run(deep);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "parse()");
    EXPECT_EQ(o.message, "stack overflow");
}

// The signs are written apart because "++" is an operator of its own, which would change a instead
// of leaving its values alone.
TEST_F(ErrorTimingTest, UnaryPlusIsNoOperation)
{
    Make("a", kTypeR4, {2}, {1, 2});
    RunOutcome o = Run("+ + a");
    EXPECT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, (std::vector<double>{1, 2}));
}

TEST_F(ErrorTimingTest, AFailingBuiltinStopsTheLineWithItsOwnTexts)
{
    // Only this array is made and no ROI is set up, so both built-ins below refuse their call.
    Make("a", kTypeR4, {2}, {1, 2});
    struct Case {
        const char* text;
        const char* function;
        const char* message;
    } cases[] = {
        {"b = crop1d(a); c = 1;", "crop1d()", "define roi for 1d plots"},
        {"b = points2d(a); c = 1;", "points2d()", "2d roi must be active"},
    };
    for (const Case& c : cases) {
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
        // c would be assigned by the second statement of the line, so its absence shows that
        // nothing after the failing call was run.
        EXPECT_EQ(space_.FindData("c"), nullptr) << c.text;
    }
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The statement machinery, reached through a borrowed keyword table (the program has none).
class StatementTest : public LangTest {
protected:
    // Ends with a null entry as its terminator. Being static, the table stays valid for as long as
    // the evaluator may hold the pointer to it.
    static constexpr EvalKeyword kWords[] = {{"if", tok::IF}, {"else", tok::ELSE},
        {"for", tok::FOR}, {"while", tok::WHILE}, {"do", tok::DO}, {"define", tok::DEFINE},
        {nullptr, 0}};
    // Installs the words while the fixture is being built and keeps the former table. The
    // destructor restores it, even after an ASSERT has left the test body, so other tests do not
    // see these keywords.
    const EvalKeyword* previous_ = SetStatementKeywords(kWords);
    ~StatementTest() override { SetStatementKeywords(previous_); }

    // The first element of a named array, for comparing scalars.
    double value(const char* name)
    {
        COstData* a = space_.FindData(name);
        std::vector<double> v = a ? ValuesOf(*a) : std::vector<double>{};
        // A missing or empty array gives -999, which no case expects, so it shows up as a plain
        // mismatch rather than a read past the end.
        return v.empty() ? -999 : v[0];
    }
};

// A piece can run several times although its text is parsed beforehand. In the loop with the inner
// if, s starts at 3 and becomes 4 for k = 0, 14 for k = 1 and 15 for k = 2.
TEST_F(StatementTest, IfAndForRunTheirPiecesOnceParsed)
{
    struct Case {
        const char* text;
        double a, b; // inputs
        const char* name;
        double expected;
    } cases[] = {
        {"if (a > 1) s = 10; else s = 20;", 2, 0, "s", 10},
        {"if (a > 1) s = 10; else s = 20;", 0, 0, "s", 20},
        {"if (a > 1) s = 10;", 0, 0, "s", 3},
        // The else binds to the nearer if.
        {"if (a) if (b) s = 1; else s = 2;", 1, 0, "s", 2},
        {"if (a) if (b) s = 1; else s = 2;", 0, 0, "s", 3},
        {"for (k = 0; k < 4; k++) s = s + k;", 0, 0, "s", 3 + 0 + 1 + 2 + 3},
        {"for (k = 0; k < 4; k++) s = s + k;", 0, 0, "k", 4},
        {"for (k = 0; k < 3; k++) { if (k == 1) s = s + 10; else s = s + 1; }", 0, 0, "s", 15},
        {"if (a) for (k = 0; k < 3; k++) s = s * 2;", 1, 0, "s", 24},
        {"for (k = 0; k < 2; k++) for (b = 0; b < 3; b++) s = s + 1;", 0, 0, "s", 9},
        {"for (; k < 5;) k++;", 0, 0, "k", 5},
        // The untaken branch is parsed in skip mode only: its failure never happens.
        {"if (a) s = sin(nothing); else s = 1;", 0, 0, "s", 1},
        // A name defined in a body is the body's own.
        {"for (k = 0; k < 2; k++) { define s; s = 50; }", 0, 0, "s", 3},
        // while and do-while parse and do nothing; the statements after them still run.
        {"{ while (a) a = a - 1; s = 7; }", 2, 0, "a", 2},
        {"{ while (a) a = a - 1; s = 7; }", 2, 0, "s", 7},
        {"{ do a = a - 1; while (a); s = 8; }", 2, 0, "s", 8},
    };
    for (const Case& c : cases) {
        Make("a", kTypeR4, {1}, {c.a});
        Make("b", kTypeR4, {1}, {c.b});
        // Starting at 3 rather than 0 lets an untouched s be told from a computed one: an expected
        // 3 means that no assignment reached it. Three doublings give 3 * 8 = 24.
        Make("s", kTypeR4, {1}, {3});
        Make("k", kTypeI4, {1}, {0});
        RunOutcome o = Run<CEvalStmt>(c.text);
        EXPECT_EQ(o.status, 0) << c.text << ": " << o.line;
        EXPECT_EQ(value(c.name), c.expected) << c.text;
        // The statements change these arrays, so they are removed and made anew for each case. No
        // result then depends on the order of the rows.
        for (const char* n : {"a", "b", "s", "k"})
            space_.DelData(n);
    }
}

TEST_F(StatementTest, ScriptBodiesRunStatementsInTurn)
{
    Make("a", kTypeR4, {1}, {2});
    Make("s", kTypeR4, {1}, {0});
    Make("k", kTypeI4, {1}, {0});
    // With a = 2 the if sets s to 10, the loop adds 1 three times to reach 13, and the last
    // statement doubles it to 26. Any statement skipped or run out of turn gives another number.
    RunOutcome o = Run<CEvalScript>(
        "script () { if (a > 1) s = 10; else s = 20; for (k = 0; k < 3; k++) s = s + 1;"
        " s = s * 2; }");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(value("s"), 26);
}

TEST_F(StatementTest, AFailureInAPieceStopsTheStatement)
{
    Make("s", kTypeR4, {1}, {0});
    Make("k", kTypeI4, {1}, {0});
    RunOutcome o = Run<CEvalStmt>("for (k = 0; k < 3; k++) { s = s + 1; s = sin(nothing); }");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "null input data set");
    EXPECT_EQ(value("s"), 1); // the first pass got as far as the failure
    // The step k++ comes after the body, and the body failed in the first pass, so k keeps its
    // starting value.
    EXPECT_EQ(value("k"), 0);

    // Here the condition itself fails, so neither branch may be chosen and the error has to come
    // through the if statement.
    o = Run<CEvalStmt>("if (sin(nothing)) s = 5;");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "null input data set");
}

} // namespace
} // namespace qv::test
