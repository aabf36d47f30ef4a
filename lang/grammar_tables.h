#pragma once
// The parse tables of one grammar as byacc generates them (grammar/*.y, built with -r so only
// the tables are compiled), and the reduce actions keyed to its productions.

#include <string>
#include <vector>

struct GrammarTables {
    const char* name;
    const int* lhs;
    const int* len;
    const int* defred;
    const int* dgoto;
    const int* sindex;
    const int* rindex;
    const int* gindex;
    const int* table;
    const int* check;
    int tableSize; // last valid index of table and check
    int final;     // the accepting state
    int maxToken;
    int rules;  // productions, the start production included
    int states;
    const char* const* tokenNames;
    const char* const* ruleTexts; // "$accept : translation_unit", ...
    const char* generatorMessages; // what byacc said (conflicts)
};

extern const GrammarTables kExprTables;
extern const GrammarTables kLinesTables;
extern const GrammarTables kScriptTables;
extern const GrammarTables kStmtTables;

// What a production's reduction does (actions.cpp).
enum class ActionKind : unsigned char {
    None,
    Status0,        // nothing, status 0 (unary plus)
    PushNumber,     // push arg
    PushFirstData,  // push the first symbol's array as a data value
    PushFirstIndex, // push the first symbol's array and VAL_INDEX
    PushLastData,   // push the last symbol's array as a data value
    PushParenFirstData, // push OPEN_PAREN, then the first symbol's array as a data value
    PushScript,     // push the script item and SCRIPT_ID
    DataInfo,
    InitList,
    Assignment,
    Ternary,
    Binary, // arg: EvalOpCode
    Unary,  // arg: EvalOpCode
    Auto,   // arg: EvalOpCode
    MatrixMul,
    MatrixDiv,
    Cast,
    Tile,
    CallFunction,
    RunScript,
    RunScriptLines,
    ClearTemporaries,
    PassArgs,
    Define,
    ExprStmtPop,
    BeginFor,
    BeginDo,
    BeginWhile,
    BeginIf,
    MarkCursor,
    MarkTokenCursor,
    MarkTokenIfEval,
    MarkTokenZero, // the end of a while statement
    MarkTokenForEval,
    MarkElse,
    DoEnd,
    ReturnZero,
};

struct GrammarAction {
    ActionKind kind = ActionKind::None;
    int arg = 0;
};

// A production's text as byacc names it ("primary_expr : ID array_list") and its action.
struct KeyedAction {
    std::string rule;
    GrammarAction action;
};

enum class GrammarKind { Expr, Lines, Script, Stmt };

// The actions of a grammar keyed by production text.
std::vector<KeyedAction> KeyedActions(GrammarKind kind);

// The actions of a grammar per rule number, matched by text against the tables' rule texts.
// unmatched gets the keys that name no production of the tables (an empty list when the
// table and the grammar agree).
std::vector<GrammarAction> ResolveActions(const GrammarTables& tables,
    const std::vector<KeyedAction>& keyed, std::vector<std::string>* unmatched);
