// The interpreter object: its evaluation stack, the run of a text, the spaces a run sees, the
// error texts and their status line, and the math-error warning.

#include "core/elementwise_engine.h"
#include "lang/tokens.h"
#include "tests/lang/lang_fixture.h"
#include "tests/support/recording_host.h"

namespace qv::test {
namespace {

// Drives the interpreter from two sides: some tests build a CEvalLines and call its stack or Run
// directly, others hand a text to the fixture's Run and read status, message and values from the
// RunOutcome. Arrays made with Make sit in space_, which lasts from one Run to the next within a
// test, so later texts see what earlier ones assigned. Error texts pass through the shared
// eval_err_ variables, which FormatEvalError joins into one line. A null parent given to
// CEvalLines::Run makes a top-level run, another evaluator makes a nested one.
class EvalTest : public LangTest {};

TEST_F(EvalTest, StackGrowsByTenAndReportsUnderflow)
{
    CEvalLines eval;
    EXPECT_EQ(eval.StackCapacity(), 10);
    // 25 pushes overflow the first block of ten twice, at the 11th and the 21st, so the capacity
    // goes 10, 20, 30.
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(eval.Push(1000 + i), 0);
    EXPECT_EQ(eval.StackCount(), 25);
    EXPECT_EQ(eval.StackCapacity(), 30);
    // Peek counts down from the top: 0 is the last push, 1024, and 24 the first, 1000. One step
    // past the bottom gives 0 rather than an error.
    EXPECT_EQ(eval.Peek(0), 1024);
    EXPECT_EQ(eval.Peek(24), 1000);
    EXPECT_EQ(eval.Peek(25), 0);
    for (int i = 24; i >= 0; --i)
        ASSERT_EQ(eval.Pop(), 1000 + i);

    // Pop hands back 1 on an empty stack, which could also be a pushed value, so the message is
    // what tells the two apart. It is cleared first so that the text checked below comes from this
    // Pop.
    eval_err_message.clear();
    EXPECT_EQ(eval.Pop(), 1);
    EXPECT_EQ(eval_err_message, "internal error, stack underflow");
    EXPECT_EQ(eval.StackCount(), 0);

    // In skip mode nothing is pushed.
    eval.SetSkip(1);
    // Push3 still returns 0 here, so a caller can't tell from the status that its values were
    // dropped.
    EXPECT_EQ(eval.Push3(1, 2, 3), 0);
    EXPECT_EQ(eval.StackCount(), 0);
}

TEST_F(EvalTest, PopDataTakesOnlyLiveValues)
{
    COstData* a = Make("a", kTypeR4, {3}, {1, 2, 3});
    COstData outside;
    CEvalLines eval;
    eval.StartText("");
    eval.PushData(a);
    eval.PushData(&outside);
    eval.Push(tok::OPEN_PAREN);
    EXPECT_EQ(eval.PopData(), nullptr); // a marker on top: nothing removed
    // Each PushData takes two entries and the marker one: 2 + 2 + 1 = 5.
    EXPECT_EQ(eval.StackCount(), 5);
    eval.Pop();
    // Unlike the marker case, this null comes with the entry removed: the next PopData reaches a,
    // which lay beneath it.
    EXPECT_EQ(eval.PopData(), nullptr); // not in any space of the run
    EXPECT_EQ(eval.PopData(), a);
    EXPECT_EQ(eval.StackCount(), 0);
    EXPECT_EQ(eval.PopData(), nullptr);
}

TEST_F(EvalTest, RunHandsBackTheLastValueAndPurgesUnassignedNames)
{
    COstData* a = Make("a", kTypeR4, {2}, {4, 5});
    RunOutcome o = Run("a");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.values, (std::vector<double>{4, 5}));

    // An unknown name is no error by itself. It gets an entry without a value, which the end of
    // the run removes again.
    o = Run("w");
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(o.hasResult);
    EXPECT_EQ(space_.FindData("w"), nullptr);
    EXPECT_EQ(space_.FindData("a"), a);

    // An alias made for the run disappears with it.
    COstData* alias = space_.NewData("this");
    alias->SetAlias(a);
    Run("a");
    EXPECT_EQ(space_.FindData("this"), nullptr);
}

TEST_F(EvalTest, EachLineEndedBySemicolonFreesItsTemporaries)
{
    RunOutcome kept = Run("{1, 2}");
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.values, (std::vector<double>{1, 2}));

    RunOutcome freed = Run("{1, 2};");
    EXPECT_EQ(freed.status, 0);
    EXPECT_FALSE(freed.hasResult);

    // A global array survives the line's end.
    Make("a", kTypeN2, {1}, {9});
    RunOutcome global = Run("{1, 2}; a;");
    EXPECT_EQ(global.status, 0);
    // The value handed back is that of the last statement, a, and not the temporary before it.
    EXPECT_EQ(global.values, std::vector<double>{9});
}

// A subscripted name as the last value of a ";"-ended line is applied before the line frees
// its index values: the line runs and leaves no value; a bad index fails with its reason.
TEST_F(EvalTest, ATrailingSubscriptedLineRunsAndLeavesNoValue)
{
    const struct {
        const char* text;
        int status;
        const char* message;
    } cases[] = {
        {"a[1];", 0, ""},
        {"b = a; b[1];", 0, ""},
        {"a[0:1:2]; a[2];", 0, ""},
        {"b = a[2]; a[1];", 0, ""},
        {"a[3];", 1, "index > resolution"},
        {"a[1]; a[0:5];", 1, "end index > resolution"},
        {"a = 2; a[0];", 0, ""},
    };
    // The cases share this array and run in order. The index errors need its three elements, so
    // the case that assigns 2 to a comes last.
    COstData* a = Make("a", kTypeR4, {3}, {4, 5, 6});
    for (const auto& c : cases) {
        const RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, c.status) << c.text << ": " << o.line;
        EXPECT_EQ(o.message, c.message) << c.text;
        EXPECT_FALSE(o.hasResult) << c.text;
        // Stack faults begin with "internal error", as the underflow text does, so this catches an
        // unbalanced stack whatever the expected status is.
        EXPECT_EQ(o.line.find("internal error"), std::string::npos) << c.text << ": " << o.line;
    }
    // b keeps 6, the element a[2] had when b was last assigned; the later a = 2 doesn't reach it.
    EXPECT_EQ(ValuesOf(*space_.FindData("b")), std::vector<double>{6});
    // Assigning a scalar leaves one element in the same COstData, so the pointer from Make is
    // still good and a[0] is the one index left.
    EXPECT_EQ(ValuesOf(*a), std::vector<double>{2});

    // Without the ";" the selection is the run's value.
    Make("c", kTypeI2, {4}, {7, -8, 9, -10});
    // Both ends of a range are included, and a start above the end walks backwards: indices 3, 2,
    // 1 give -10, 9, -8.
    const RunOutcome kept = Run("c[3:1]");
    ASSERT_EQ(kept.status, 0) << kept.line;
    EXPECT_EQ(kept.values, (std::vector<double>{-10, 9, -8}));
}

// A call that makes no array, used as a value, is named in the message.
TEST_F(EvalTest, ACallWithoutValueUsedAsOneSaysSo)
{
    Make("a", kTypeR4, {2}, {1, 2});
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"x = printf(\"\", a);", "Assignment() returned 'printf() gives no value' at: ';'"},
        {"printf(\"\", a) + 1", "BinaryOp() returned 'printf() gives no value'"},
        {"-printf(\"%g\", a)", "UnaryOp() returned 'printf() gives no value'"},
        {"sin(printf(\"\", a))", "CallFunction() returned 'printf() gives no value' at: ')'"},
        {"x = 2 + set1droi({1, 2})", "BinaryOp() returned 'set1droi() gives no value'"},
        {"x{a, printf(\"\", a)}", "InitList() returned 'printf() gives no value' at: '}'"},
    };
    for (const auto& c : cases) {
        const RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.line, c.line) << c.text;
    }
    // Several cases name x as their target, and none of the failed runs may leave it behind.
    EXPECT_EQ(space_.FindData("x"), nullptr);
}

TEST_F(EvalTest, AFailingLineKeepsEarlierAssignmentsAndPurgesNewNames)
{
    COstData* a = Make("a", kTypeR4, {2}, {4, 5});
    // The first statement is complete before the second fails, and it isn't rolled back. c is a
    // new name without a value, so the call refuses it and the run's end purges it.
    RunOutcome o = Run("a = 1; sin(c);");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "CallFunction()");
    EXPECT_EQ(ValuesOf(*a), std::vector<double>{1});
    EXPECT_EQ(space_.FindData("c"), nullptr);
}

TEST_F(EvalTest, TopLevelRunStartsWithoutAnEarlierMessage)
{
    Make("a", kTypeR4, {1}, {1});
    eval_err_message = "left over";
    RunOutcome o = Run("a");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.message, "");
}

TEST_F(EvalTest, StatusLineJoinsTheFourTexts)
{
    struct Case {
        const char* file;
        const char* function;
        const char* message;
        const char* text;
        const char* line;
    } cases[] = {
        {"", "CallFunction()", "argument number mismatch", "+ 1",
            "CallFunction() returned 'argument number mismatch' at: '+ 1'"},
        {"", "parse()", "syntax error", "", "parse() returned 'syntax error'"},
        {"run.txt", "Lex()", "unknown token", "#",
            "in file run.txt: Lex() returned 'unknown token' at: '#'"},
        {"s", "Eval()", "out of memory", "", "in file s: Eval() returned 'out of memory'"},
    };
    for (const Case& c : cases) {
        eval_err_file = c.file;
        eval_err_function = c.function;
        eval_err_message = c.message;
        eval_err_text = c.text;
        std::string line;
        // The evaluator may be null, since the line is built from the four variables. An empty
        // file drops the "in file" part and an empty text drops the "at:" part.
        FormatEvalError(nullptr, line);
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(EvalTest, AFailureInAScriptFileNamesTheFile)
{
    CEvalLines eval;
    COstData* result = nullptr;
    EXPECT_EQ(eval.Run(&result, nullptr, "a # b", "run.txt"), 1);
    std::string line;
    FormatEvalError(&eval, line);
    // The quoted text starts at the token that failed and runs to the end of the input, so "a " is
    // gone and "# b" remains.
    EXPECT_EQ(line, "in file run.txt: Lex() returned 'unknown token' at: '# b'");

    // A run of typed text forgets the file.
    CEvalLines typed;
    EXPECT_EQ(typed.Run(&result, nullptr, "#", nullptr), 1);
    FormatEvalError(&typed, line);
    EXPECT_EQ(line, "Lex() returned 'unknown token' at: '#'");
}

TEST_F(EvalTest, NestedRunSeesItsParentsOnlyWhenOpened)
{
    COstData* a = Make("a", kTypeR4, {2}, {1, 2});
    CEvalLines top;
    COstData* result = nullptr;
    ASSERT_EQ(top.Run(&result, nullptr, "a", nullptr), 0);
    EXPECT_EQ(result, a);

    // A child with the parents closed makes its own new name in its local space.
    CEvalLines child;
    // Parents are closed by default, so the lookup of a stops at the child's own space.
    ASSERT_EQ(child.Run(&result, &top, "a", nullptr), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, a);
    // Type -1 marks a name that has no value yet.
    EXPECT_EQ(result->GetType(), -1);
    EXPECT_EQ(space_.FindData("a"), a);
    // Closing the parents limits the lookup of names but not this check, which still accepts an
    // array owned further up.
    EXPECT_TRUE(IsLiveData(&child, a)); // through the parent chain

    CEvalLines opened;
    // The setting has to be made before Run, as names are looked up while the text runs.
    opened.SetParentsClosed(0);
    ASSERT_EQ(opened.Run(&result, &top, "a", nullptr), 0);
    EXPECT_EQ(result, a);

    // An array that belongs to no space isn't live, and null is answered with false instead of
    // being followed.
    COstData stranger;
    EXPECT_FALSE(IsLiveData(&top, &stranger));
    EXPECT_FALSE(IsLiveData(&top, nullptr));
}

TEST_F(EvalTest, MathErrorsAreResetByATopLevelRunAndShownInOneWarning)
{
    RecordingHostScope host;
    CEvalLines eval;
    ResetMathErrors();
    // With all counts at 0 no warning is sent at all; one nonzero count is enough for the full
    // list, zero lines included.
    ShowMathErrors(&eval);
    EXPECT_TRUE(host->warnings.empty());

    // Index 0 is the domain count and index 2 the overflow count, as the text below and
    // GetMathErrors show.
    ew::mathErrorTotals().counts[0] = 2;
    ew::mathErrorTotals().counts[2] = 1;
    ShowMathErrors(&eval);
    ASSERT_EQ(host->warnings.size(), 1u);
    EXPECT_EQ(host->warnings[0],
        "2 DOMAIN errors\n0 SINGULARITY errors\n1 OVERFLOW errors\n0 UNDERFLOW errors\n"
        "0 TOTAL LOSS OF SIGNIFICANCE errors\n0 PARTIAL LOSS OF SIGNIFICANCE errors\n");

    // A nested run keeps the counts, a top-level run starts from 0.
    CEvalLines child;
    COstData* result = nullptr;
    // The non-null parent is what makes this run nested, so the 2 set above must still be there
    // afterwards.
    child.Run(&result, &eval, "{1}", nullptr);
    EXPECT_EQ(GetMathErrors().domain, 2);
    CEvalLines top;
    top.Run(&result, nullptr, "{1}", nullptr);
    EXPECT_EQ(GetMathErrors().domain, 0);
    EXPECT_EQ(GetMathErrors().overflow, 0);
}

} // namespace
} // namespace qv::test
