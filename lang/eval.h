#pragma once
// CEval: the interpreter of the expression and script language.
//
// There is no syntax tree: the parser (parse.cpp) calls the grammar's reduce action on every
// reduction, and the action runs an evaluator operation that pops whole data arrays from the
// evaluation stack and pushes its result. One interpreter object serves one evaluation; the
// four grammar classes (grammars.h) derive from it and bind their parse tables.
//
// Evaluation stack entries are 8-byte cells holding a pointer or a small integer:
//   array, VAL_DATA                                  a data value
//   subscripts..., VAL_INDEX + n, array, VAL_INDEX   a name with n subscripts (subscript.cpp)
//   tok::OPEN_PAREN                                  start of an argument list
//   tok::OPEN_X .. tok::OPEN_ILEAVE_V                start of an initialiser list
//   0 .. 3                                           subscript kinds
//   530 or 531, then position, 540 or 541 ...        a statement's frame and its text marks
//                                                    (statements.cpp)
//
// Operations answer 0 for success and 1 for failure; a failure leaves the four error texts
// below describing it, and the parse stops.

#include "arrayops/frame/worker_frame.h"
#include "core/data_space.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The failing script file, the failing operation ("Lex()", "parse()", ...), the message and the
// source text from the failing token to the end. Process-wide; each failure overwrites them.
// eval_err_message and eval_err_function live with the array workers, which write them too.
extern std::string eval_err_file;
extern std::string eval_err_text;

// The message of a failure whose operation gave no reason of its own.
inline constexpr const char* kNoReason = "operation failed";

inline constexpr std::int64_t VAL_DATA = 500;
inline constexpr std::int64_t VAL_INDEX = 501;

struct GrammarTables;
struct GrammarAction;

// The element operators, as the reduce actions name them (see operators.h for the callbacks).
enum EvalOpCode : int {
    kCodeLogicalOr,
    kCodeLogicalAnd,
    kCodeBitOr,
    kCodeBitXor,
    kCodeBitAnd,
    kCodeEqual,
    kCodeNotEqual,
    kCodeLess,
    kCodeGreater,
    kCodeLessEqual,
    kCodeGreaterEqual,
    kCodeShiftLeft,
    kCodeShiftRight,
    kCodeAdd,
    kCodeSubtract,
    kCodeMultiply,
    kCodeDivide,
    kCodeModulo,
    kCodeNegate,
    kCodeLogicalNot,
    kCodeBitNot,
    kCodeIncrement,
    kCodeDecrement,
};

// Element callbacks of the operators (operators.h): they make the result in the temporaries
// space and answer 0 or 1, leaving their display name and the message in the error texts.
using UnaryCallback = int (*)(COstData** result, CDataSpace* temporaries, COstData* a);
using BinaryCallback = int (*)(COstData** result, CDataSpace* temporaries, COstData* a,
    COstData* b);
using InPlaceCallback = int (*)(CDataSpace* temporaries, COstData* a);

// One axis of a subscript: start, end and a signed increment.
struct IndexRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::int64_t increment = 1;
};

class CEval {
public:
    using Cell = std::int64_t;
    static constexpr int kParseDepth = 500;

    CEval(const CEval&) = delete;
    CEval& operator=(const CEval&) = delete;

    // Evaluates a zero-terminated text; result gets the result array or null. parent is the
    // calling interpreter (null at top level); fileName names the script file for the error
    // texts (null for typed text). 0 success, 1 failure.
    virtual int Run(COstData** result, CEval* parent, const char* text, const char* fileName);
    // The reduce actions of the bound grammar. top points at the value of the rule's last
    // symbol on the parser's value stack.
    virtual void Action(int rule, Cell* top) = 0;

    int Eval(COstData** result);
    // Points the lexer at text (cursor and token start), with the global data space as the
    // variable space when there is none yet. Run starts this way; tests lex with it.
    void StartText(const char* text);
    int parse();
    int Lex();

    // Evaluation stack.
    int Push(Cell entry);
    int PushEntry(Cell entry);
    int Push2(Cell a, Cell b);
    int Push3(Cell a, Cell b, Cell c);
    int PushData(COstData* array);
    Cell Pop();
    Cell Peek(int i) const;
    COstData* PopData();
    int StackCount() const { return m_count; }
    int StackCapacity() const { return m_capacity; }
    void ClearTemporaries();
    // A subscripted name left as a line's value is applied while its subscripts and its name
    // still live, so a bad subscript fails the run with its own reason; 0 when there is none.
    int ApplyTrailingIndex();
    // The end of a ";"-terminated line of the line grammar: its trailing subscript is applied,
    // then its intermediate arrays are freed (the line then leaves no value).
    int EndLine();

    // Subscripts and size suffixes (subscript.cpp).
    int Array(COstData* array);
    int IndexXyzt(IndexRange& range, std::uint64_t size);
    int ArrayXyzt(COstData* array, const IndexRange ranges[6]);
    int DataInfo(COstData* array);

    // Initialiser lists (init_list.cpp).
    int InitList();

    // Operators, casts and dimension casts (operators.cpp).
    int TernaryOp();
    int BinaryOp(BinaryCallback callback);
    int UnaryOp(UnaryCallback callback);
    int AutoOp(InPlaceCallback callback);
    int Cast();
    int Tile();

    // Assignment to a whole or a subscripted target (assignment.cpp).
    int Assignment();

    // Built-in calls (call.cpp): the row's handler over the arguments counted back to the
    // argument-list marker; CountArguments answers -1 when the stack holds no marker.
    int CallFunction(Cell index);
    int CountArguments();

    // Matrix products and quotients over an axis pair (matrix_ops.cpp).
    int EvalMatrixMul();
    int EvalMatrixDiv();

    // Script calls (script_calls.cpp). item is an item of the script store. A call runs the
    // file with the script grammar in a nested interpreter; a bare name runs it as lines in the
    // global data space. Neither leaves a value for the caller.
    int RunScript(Cell item);
    int RunScriptLines(Cell item);
    // How many script runs are under way (0 while the typed line itself runs).
    static int ScriptNesting();
    // The name of a script call as the messages show it ("run.txt()").
    static std::string ScriptCallName(Cell item);
    // Reads the script file of item from the script folder; this interpreter keeps the text.
    int LoadScript(Cell item, const char** text);
    // The header of a called script: its formals become aliases of the caller's arguments.
    int PassArgs();

    // The statement machinery (statements.cpp). No keyword yields the statement tokens, so no
    // user text reaches it. The Begin steps open a statement and set skip mode for its first
    // parse; the marks push text positions; at the end of the outermost if or for the pieces
    // are parsed again by nested interpreters. while and do-while parse but do nothing.
    // Define gives each listed name an array of the local space.
    int Define();
    int BeginFor();
    int BeginDo();
    int BeginWhile();
    int BeginIf();
    int MarkCursor();
    int MarkTokenStart();
    int MarkElse();
    int MarkStatementEnd();
    int IfEval();
    int ForEval();
    int EndLoop(bool isDo);

    // Sets the four error texts (file and at-text from this interpreter) and answers 1.
    int Fail(const char* function, const char* message);
    // Operators and built-ins report only their name and message. Inside a script file, a
    // failure that set no place of its own since placedBefore (a count of PlacedFailures) gets
    // the script's name and the place it stopped at, as Fail would give.
    static unsigned PlacedFailures();
    void PlaceInScript(unsigned placedBefore);
    // The failure after a PopData that gave no value: a subscript that failed to apply keeps
    // its own reason ("index > resolution", ...); a call that makes no value (printf, a script
    // call) is named; anything else is a value missing from the stack. Answers 1.
    int FailPop(const char* function);
    // Whether the last PopData gave no value because a subscript failed to apply.
    bool PopFailedInSubscript() const { return m_indexFailed != 0; }

    CDataSpace* Temporaries() const { return m_temporaries; }
    CDataSpace* Variables() const { return m_variables; }
    CEval* Parent() const { return m_parent; }
    int IsSkipping() const { return m_skip; }
    void SetSkip(int on) { m_skip = on; }
    // Names bound for this run alone (the equation tool's "this"): looked up as the variable
    // space is, winning a tie with it, so a bound name hides an array of the same name and
    // nothing of the variable space is touched. Null for none; the caller owns the space.
    void BindNames(CDataSpace* names) { m_bound = names; }
    int ParentsClosed() const { return m_parentsClosed; }
    void SetParentsClosed(int on) { m_parentsClosed = on; }
    const char* TokenStart() const { return m_tokenStart; }
    Cell TokenValue() const { return m_tokenValue; }

protected:
    CEval();
    // The grammar classes are final and used as objects of their exact type.
    virtual ~CEval();

    // Binds a grammar's tables and reduce actions (the grammar constructors).
    void Bind(const GrammarTables* tables, const GrammarAction* actions);
    // Runs the bound action of a production (actions.cpp).
    void RunRule(int rule, Cell* top);
    void RunAction(const GrammarAction& action, Cell* top);

    Cell m_yyval = 0;

private:
    friend int IsLiveData(CEval* eval, const COstData* array);
    struct StatementMark {
        const char* position;
        bool isElse;
    };
    int BeginStatement(int& nesting);
    int PushMark(const char* position, Cell tag);
    int PopStatement(std::vector<StatementMark>& marks, bool& counted);
    int EndStatement(int& nesting, std::vector<StatementMark>& marks);
    int RunPiece(CEval& piece, const std::string& text, COstData** value);
    int StackOverflow();

    int m_errorCount = 0;
    int m_recovery = 0;
    int m_lookahead = -1;
    std::int16_t* m_stateTop = nullptr;
    Cell* m_valueTop = nullptr;
    Cell m_tokenValue = 0;
    std::int16_t* m_states = nullptr;
    Cell* m_values = nullptr;
    CDataSpace* m_temporaries = nullptr;
    CDataSpace* m_variables = nullptr;
    CDataSpace* m_local = nullptr;
    CDataSpace* m_bound = nullptr;
    int m_parentsClosed = 1;
    std::vector<std::unique_ptr<char[]>> m_scriptTexts; // texts of the scripts it called
    int m_count = 0;
    int m_capacity = 10;
    Cell* m_stack = nullptr;
    int m_doNesting = 0, m_ifNesting = 0, m_forNesting = 0, m_whileNesting = 0;
    const char* m_fileName = nullptr;
    const char* m_tokenStart = "";
    const char* m_cursor = "";
    CEval* m_parent = nullptr;
    int m_skip = 0;
    int m_abort = 0;
    int m_indexFailed = 0; // the last PopData failed in applying subscripts
    // The call whose missing value the last PopData met ("printf()", "run.txt()"); empty
    // otherwise. m_emptyCall names the last built-in that gave no value.
    std::string m_noValueOf;
    const char* m_emptyCall = nullptr;

    const GrammarTables* m_tables = nullptr;
    const GrammarAction* m_actions = nullptr;
};

// 1 when array lives in the variable or temporaries space of eval or of an interpreter on its
// parent chain.
int IsLiveData(CEval* eval, const COstData* array);

// The status-bar line of the last failure:
// ["in file " file ": "] function " returned '" message "'" [" at: '" text "'"], the text up to
// its first line break.
void FormatEvalError(CEval* eval, std::string& out);

// Shows the math-error counts of the run in one warning box; nothing when all are 0.
void ShowMathErrors(CEval* eval);

// The statement machinery's do-nothing action.
int ReturnZero();
