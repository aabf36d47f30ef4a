// The reduce actions of the four grammars, keyed to their productions by the production's
// text, and the one place that runs them.

#include "lang/eval.h"
#include "lang/grammar_tables.h"
#include "lang/operators.h"
#include "lang/tokens.h"

#include <map>

namespace {

// The order matters: entry p stands for tok::STAR_XY + p and for tok::DIV_XY + p, so this list and
// the token values have to run alike. "YX" is entry 5 and therefore pushes STAR_XY + 5.
const char* const kPairTokens[30] = {"XY", "XZ", "XT", "XU", "XV", "YX", "YZ", "YT", "YU", "YV", "ZX",
    "ZY", "ZT", "ZU", "ZV", "TX", "TY", "TZ", "TU", "TV", "UX", "UY", "UZ", "UT", "UV", "VX", "VY",
    "VZ", "VT", "VU"};
// Entry t is added to tok::DATA_I1 and to tok::CDATA_I1, so "R4", entry 8, becomes DATA_I1 + 8 or
// CDATA_I1 + 8; moving an entry would give its rule another type's token.
const char* const kTypes[10] = {"I1", "I2", "I4", "I8", "N1", "N2", "N4", "N8", "R4", "R8"};
const char* const kAxes[6] = {"X", "Y", "Z", "T", "U", "V"};

struct Builder {
    std::vector<KeyedAction> list;
    void add(std::string rule, ActionKind kind, int arg = 0)
    {
        list.push_back({std::move(rule), {kind, arg}});
    }
};

// Adds the productions that the four grammars share. Operands are pushed as their rules reduce, so
// when an operator's rule runs its inputs are already on the evaluation stack; rules that only
// select something, such as an assignment operator or an axis, push a number for a later action to
// pop.
void addExpression(Builder& b)
{
    using K = ActionKind;
    b.add("expr : expr COMMA assignment_expr", K::None);
    b.add("assignment_expr : unary_expr assignment_op constant_expr", K::Assignment);
    // The operator's token goes on the stack between target and value. For "a += b" the cells of a
    // come first, then PLUS_EQUAL, then b, and CEval::Assignment() pops them in the opposite
    // order.
    const std::pair<const char*, int> assignOps[] = {{"EQUAL", tok::EQUAL},
        {"STAR_EQUAL", tok::STAR_EQUAL}, {"DIVIDE_EQUAL", tok::DIVIDE_EQUAL},
        {"PERCENT_EQUAL", tok::PERCENT_EQUAL}, {"PLUS_EQUAL", tok::PLUS_EQUAL},
        {"MINUS_EQUAL", tok::MINUS_EQUAL}, {"SHIFT_LEFT_EQUAL", tok::SHIFT_LEFT_EQUAL},
        {"SHIFT_RIGHT_EQUAL", tok::SHIFT_RIGHT_EQUAL}, {"AND_EQUAL", tok::AND_EQUAL},
        {"XOR_EQUAL", tok::XOR_EQUAL}, {"OR_EQUAL", tok::OR_EQUAL}};
    for (const auto& [name, token] : assignOps)
        b.add(std::string("assignment_op : ") + name, K::PushNumber, token);
    b.add("conditional_expr : logical_or_expr QUESTION expr COLON conditional_expr", K::Ternary);
    b.add("logical_or_expr : logical_or_expr DOUBLE_OR logical_and_expr", K::Binary, kCodeLogicalOr);
    b.add("logical_and_expr : logical_and_expr DOUBLE_AND inclusive_or_expr", K::Binary,
        kCodeLogicalAnd);
    b.add("inclusive_or_expr : inclusive_or_expr OR exclusive_or_expr", K::Binary, kCodeBitOr);
    b.add("exclusive_or_expr : exclusive_or_expr HAT and_expr", K::Binary, kCodeBitXor);
    b.add("and_expr : and_expr AND equality_expr", K::Binary, kCodeBitAnd);
    b.add("equality_expr : equality_expr LOGIC_EQUAL relational_expr", K::Binary, kCodeEqual);
    b.add("equality_expr : equality_expr NOT_EQUAL relational_expr", K::Binary, kCodeNotEqual);
    b.add("relational_expr : relational_expr LESS_THAN shift_expr", K::Binary, kCodeLess);
    b.add("relational_expr : relational_expr GREATER_THAN shift_expr", K::Binary, kCodeGreater);
    b.add("relational_expr : relational_expr LESS_AND_EQUAL shift_expr", K::Binary, kCodeLessEqual);
    b.add("relational_expr : relational_expr GREATER_AND_EQUAL shift_expr", K::Binary,
        kCodeGreaterEqual);
    b.add("shift_expr : shift_expr SHIFT_LEFT add_expr", K::Binary, kCodeShiftLeft);
    b.add("shift_expr : shift_expr SHIFT_RIGHT add_expr", K::Binary, kCodeShiftRight);
    b.add("add_expr : add_expr PLUS multiply_expr", K::Binary, kCodeAdd);
    b.add("add_expr : add_expr MINUS multiply_expr", K::Binary, kCodeSubtract);
    b.add("multiply_expr : multiply_expr STAR cast_expr", K::Binary, kCodeMultiply);
    b.add("multiply_expr : multiply_expr DIVIDE cast_expr", K::Binary, kCodeDivide);
    b.add("multiply_expr : multiply_expr PERCENT cast_expr", K::Binary, kCodeModulo);
    b.add("multiply_expr : multiply_expr matrix_mul cast_expr", K::MatrixMul);
    b.add("multiply_expr : multiply_expr matrix_div cast_expr", K::MatrixDiv);
    b.add("cast_expr : OPEN_PAREN data_spec CLOSE_PAREN cast_expr", K::Cast);
    b.add("cast_expr : OPEN_PAREN array_list CLOSE_PAREN cast_expr", K::Tile);
    b.add("unary_expr : DOUBLE_PLUS unary_expr", K::Auto, kCodeIncrement);
    b.add("unary_expr : DOUBLE_MINUS unary_expr", K::Auto, kCodeDecrement);
    // Unary plus leaves its operand as it is. Status0 differs from None in that it still clears
    // the message and sets m_abort to 0.
    b.add("unary_expr : PLUS cast_expr", K::Status0);
    b.add("unary_expr : MINUS cast_expr", K::Unary, kCodeNegate);
    b.add("unary_expr : EXCLAMATION cast_expr", K::Unary, kCodeLogicalNot);
    b.add("unary_expr : TILDA cast_expr", K::Unary, kCodeBitNot);
    // The function comes from m_yyval, while arglist_open has put OPEN_PAREN on the stack below
    // the arguments.
    b.add("postfix_expr : FUNC arglist_open argument_list CLOSE_PAREN", K::CallFunction);
    b.add("postfix_expr : script arglist_open argument_list CLOSE_PAREN", K::RunScript);
    // An empty call has the bare OPEN_PAREN token here instead of arglist_open, so no OPEN_PAREN
    // cell is pushed, only the pair from the script rule.
    b.add("postfix_expr : script OPEN_PAREN CLOSE_PAREN", K::RunScript);
    b.add("postfix_expr : script", K::RunScriptLines);
    b.add("postfix_expr : postfix_expr DOUBLE_PLUS", K::Auto, kCodeIncrement);
    b.add("postfix_expr : postfix_expr DOUBLE_MINUS", K::Auto, kCodeDecrement);
    b.add("primary_expr : ID", K::PushFirstData);
    b.add("primary_expr : ID array_list", K::PushFirstIndex);
    b.add("primary_expr : ID data_info", K::DataInfo);
    b.add("primary_expr : constant", K::PushFirstData);
    b.add("init : open_init init_list CLOSE_CURLY", K::InitList);
    b.add("init : open_init init_list COMMA CLOSE_CURLY", K::InitList);
    // A plain curly brace pushes the same number as the x form.
    b.add("open_init : OPEN_CURLY", K::PushNumber, tok::OPEN_X);
    for (int a = 0; a < 6; ++a) {
        b.add(std::string("open_init : OPEN_") + kAxes[a], K::PushNumber, tok::OPEN_X + a);
        b.add(std::string("open_init : OPEN_ILEAVE_") + kAxes[a], K::PushNumber,
            tok::OPEN_ILEAVE_X + a);
    }
    for (int p = 0; p < 30; ++p) {
        b.add(std::string("matrix_mul : STAR_") + kPairTokens[p], K::PushNumber, tok::STAR_XY + p);
        b.add(std::string("matrix_div : DIV_") + kPairTokens[p], K::PushNumber, tok::DIV_XY + p);
    }
    // The text grows by one " array" per pass while the number counts along: one subscript pushes
    // VAL_INDEX + 1, three push VAL_INDEX + 3. AssignTargetIndex() subtracts VAL_INDEX again to
    // learn how many axes to pop.
    std::string list = "array_list : array";
    for (int n = 1; n <= 6; ++n, list += " array")
        b.add(list, K::PushNumber, static_cast<int>(VAL_INDEX) + n);
    // The number tells how many expressions a subscript holds: 0 for [] and *, 1 for [a], 2 for
    // [a:b], 3 for [a:i:b]. It lies above their values, so a reader pops it first and knows how
    // many follow.
    b.add("array : OPEN_SQUARE CLOSE_SQUARE", K::PushNumber, 0);
    b.add("array_elm : STAR", K::PushNumber, 0);
    b.add("array_elm : constant_expr", K::PushNumber, 1);
    b.add("array_elm : constant_expr COLON constant_expr", K::PushNumber, 2);
    b.add("array_elm : constant_expr COLON constant_expr COLON constant_expr", K::PushNumber, 3);
    b.add("arglist_open : OPEN_PAREN", K::PushNumber, tok::OPEN_PAREN);
    b.add("script : SCRIPT_ID", K::PushScript);
    for (int t = 0; t < 10; ++t) {
        b.add(std::string("data_spec : DATA_") + kTypes[t], K::PushNumber, tok::DATA_I1 + t);
        b.add(std::string("data_spec : COMPLEX DATA_") + kTypes[t], K::PushNumber,
            tok::CDATA_I1 + t);
        b.add(std::string("data_spec : CDATA_") + kTypes[t], K::PushNumber, tok::CDATA_I1 + t);
    }
    for (int a = 0; a < 6; ++a)
        b.add(std::string("data_info : DOTN") + kAxes[a], K::PushNumber, tok::DOTNX + a);
    b.add("data_info : DOTTYPE", K::PushNumber, tok::DOTTYPE);
}

// Adds definitions, expression statements and control flow. The small rules for keywords and
// brackets record positions as the parse passes them, and the rule for the whole statement reduces
// last and finishes it with IfEval(), ForEval() or EndLoop().
void addStatements(Builder& b)
{
    using K = ActionKind;
    // The first ID also puts down OPEN_PAREN; later ones add only their own pair, so a list has
    // one OPEN_PAREN however many names follow. In the second rule the new name is the last
    // symbol, hence its value is read through top and not m_yyval.
    b.add("id_list : ID", K::PushParenFirstData);
    b.add("id_list : id_list COMMA ID", K::PushLastData);
    b.add("define_stmt : DEFINE id_list SEMICOLON", K::Define);
    b.add("expr_stmt : expr SEMICOLON", K::ExprStmtPop);
    b.add("for : FOR", K::BeginFor);
    b.add("do : DO", K::BeginDo);
    b.add("while : WHILE", K::BeginWhile);
    // An if inside a statement body opens a statement of its own, as in a script.
    b.add("if : IF", K::BeginIf);
    b.add("else : ELSE", K::MarkElse);
    b.add("open_expr : OPEN_PAREN", K::MarkCursor);
    b.add("close_stmt : CLOSE_PAREN", K::MarkTokenCursor);
    b.add("semi_expr : SEMICOLON", K::MarkTokenCursor);
    // Both forms share one action; an else branch has already made itself known through MarkElse
    // when its keyword was reduced.
    b.add("selection_stmt : if open_expr iter_expr close_stmt iter_stmt", K::MarkTokenIfEval);
    b.add("selection_stmt : if open_expr iter_expr close_stmt iter_stmt else iter_stmt",
        K::MarkTokenIfEval);
    b.add("iteration_stmt : while open_expr iter_expr close_stmt iter_stmt", K::MarkTokenZero);
    // The do form ends in plain CLOSE_PAREN and SEMICOLON tokens, so no MarkTokenCursor runs after
    // its condition, and DoEnd passes true to EndLoop() where while passes false.
    b.add("iteration_stmt : do iter_stmt while open_expr iter_expr CLOSE_PAREN SEMICOLON",
        K::DoEnd);
    b.add("iteration_stmt : for open_expr for_expr close_stmt iter_stmt", K::MarkTokenForEval);
    b.add("jump_stmt : CONTINUE SEMICOLON", K::ReturnZero);
    b.add("jump_stmt : BREAK SEMICOLON", K::ReturnZero);
    b.add("jump_stmt : RETURN SEMICOLON", K::ReturnZero);
}

} // namespace

// Returns the list for one grammar: Expr has only the shared expressions, Lines adds its line
// endings, Script adds the argument list and the statements, and Stmt the statements alone.
std::vector<KeyedAction> KeyedActions(GrammarKind kind)
{
    Builder b;
    switch (kind) {
    case GrammarKind::Expr:
        break;
    case GrammarKind::Lines:
        b.add("multiple_lines : one_line SEMICOLON", ActionKind::ClearTemporaries);
        b.add("multiple_lines : multiple_lines one_line SEMICOLON", ActionKind::ClearTemporaries);
        break;
    case GrammarKind::Script:
        b.add("id_decln : OPEN_PAREN id_list CLOSE_PAREN", ActionKind::PassArgs);
        addStatements(b);
        break;
    case GrammarKind::Stmt:
        addStatements(b);
        break;
    }
    addExpression(b);
    return b.list;
}

// Turns the text keys into a table indexed by rule number, which RunRule() reads. A key with no
// production in these tables is skipped and, if unmatched is given, listed there, so a mistyped
// text can be found by name. Rules without a key keep a default GrammarAction, and a later key for
// the same text replaces an earlier one.
std::vector<GrammarAction> ResolveActions(const GrammarTables& tables,
    const std::vector<KeyedAction>& keyed, std::vector<std::string>* unmatched)
{
    std::map<std::string, int> rules;
    for (int r = 0; r < tables.rules; ++r)
        rules.emplace(tables.ruleTexts[r], r);
    std::vector<GrammarAction> actions(static_cast<std::size_t>(tables.rules));
    for (const KeyedAction& k : keyed) {
        auto it = rules.find(k.rule);
        if (it == rules.end()) {
            if (unmatched)
                unmatched->push_back(k.rule);
            continue;
        }
        actions[static_cast<std::size_t>(it->second)] = k.action;
    }
    return actions;
}

// A rule number outside the table does nothing and leaves m_abort as it was.
void CEval::RunRule(int rule, Cell* top)
{
    if (rule >= 0 && rule < m_tables->rules)
        RunAction(m_actions[rule], top);
}

void CEval::RunAction(const GrammarAction& a, Cell* top)
{
    using K = ActionKind;
    // Has to be read before the switch: PlaceInScript() is given the count as it stood before the
    // action, which may itself run a script.
    const unsigned placedBefore = PlacedFailures();
    // A failure of this action reports its own reason, not one left by an earlier step.
    if (a.kind != ActionKind::None)
        eval_err_message.clear();
    int status = 0;
    switch (a.kind) {
    case K::None:
        return;
    case K::Status0:
        status = 0;
        break;
    case K::PushNumber:
        status = Push(a.arg);
        break;
    case K::PushFirstData:
        status = Push2(m_yyval, VAL_DATA);
        break;
    case K::PushFirstIndex:
        status = Push2(m_yyval, VAL_INDEX);
        break;
    case K::PushLastData:
        status = Push2(*top, VAL_DATA);
        break;
    case K::PushParenFirstData:
        status = Push3(tok::OPEN_PAREN, m_yyval, VAL_DATA);
        break;
    case K::PushScript:
        status = Push2(m_yyval, tok::SCRIPT_ID);
        break;
    case K::DataInfo:
        status = DataInfo(reinterpret_cast<COstData*>(m_yyval));
        break;
    case K::InitList:
        status = InitList();
        break;
    case K::Assignment:
        status = Assignment();
        break;
    case K::Ternary:
        status = TernaryOp();
        break;
    case K::Binary:
        status = BinaryOp(BinaryCallbackOf(a.arg));
        break;
    case K::Unary:
        status = UnaryOp(UnaryCallbackOf(a.arg));
        break;
    case K::Auto:
        status = AutoOp(InPlaceCallbackOf(a.arg));
        break;
    case K::MatrixMul:
        status = EvalMatrixMul();
        break;
    case K::MatrixDiv:
        status = EvalMatrixDiv();
        break;
    case K::Cast:
        status = Cast();
        break;
    case K::Tile:
        status = Tile();
        break;
    case K::CallFunction:
        status = CallFunction(m_yyval);
        break;
    case K::RunScript:
        status = RunScript(m_yyval);
        break;
    case K::RunScriptLines:
        status = RunScriptLines(m_yyval);
        break;
    case K::ClearTemporaries:
        status = EndLine();
        break;
    case K::PassArgs:
        status = PassArgs();
        break;
    case K::Define:
        status = Define();
        break;
    case K::ExprStmtPop:
        // A statement's subscripted value is applied, as a line's is, before it is dropped.
        status = ApplyTrailingIndex();
        // A skipped assignment pushes no result, so popping then would take a cell that is not
        // this statement's.
        if (!status && !m_skip)
            Pop();
        break;
    case K::BeginFor:
        status = BeginFor();
        break;
    case K::BeginDo:
        status = BeginDo();
        break;
    case K::BeginWhile:
        status = BeginWhile();
        break;
    case K::BeginIf:
        status = BeginIf();
        break;
    case K::MarkCursor:
        status = MarkCursor();
        break;
    case K::MarkTokenCursor:
        // The || stops at the first failure and reduces the status to 0 or 1, so the cursor is not
        // marked when marking the token start failed.
        status = MarkTokenStart() || MarkCursor();
        break;
    case K::MarkTokenIfEval:
        // The end of the statement is marked before it is evaluated, and the same order holds for
        // the loops below.
        status = MarkStatementEnd() || IfEval();
        break;
    case K::MarkTokenZero:
        status = MarkStatementEnd() || EndLoop(false);
        break;
    case K::MarkTokenForEval:
        status = MarkStatementEnd() || ForEval();
        break;
    case K::MarkElse:
        status = MarkElse();
        break;
    case K::DoEnd:
        status = MarkStatementEnd() || EndLoop(true);
        break;
    case K::ReturnZero:
        status = ReturnZero();
        break;
    }
    if (status) {
        // Every failure shows a reason on the status line; one that gave none is named.
        if (eval_err_message.empty())
            eval_err_message = kNoReason;
        PlaceInScript(placedBefore);
    }
    // Written on success as well, so a later action that works resets it; a caller that wants to
    // stop on a failure has to look at it after each rule.
    m_abort = status;
}
