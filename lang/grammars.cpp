/*
 * Connects the four parser classes to their tables and reduce actions. Each constructor clears the
 * error text, then binds its tables with an action array looked up by rule number. When a rule is
 * reduced, Action passes the rule and stack top unchanged to RunRule, so the classes differ only
 * in what they bind.
 */
#include "lang/grammars.h"

#include "lang/grammar_tables.h"

#include <vector>

namespace {

// The actions of a grammar per rule number, resolved once from the production texts.
const GrammarAction* actionsOf(const GrammarTables& tables, GrammarKind kind)
{
    static std::vector<GrammarAction> resolved[4];
    std::vector<GrammarAction>& slot = resolved[static_cast<int>(kind)];
    // Filled on first use and not changed afterwards, so the pointer handed to Bind stays valid
    // for later parsers.
    if (slot.empty())
        slot = ResolveActions(tables, KeyedActions(kind), nullptr);
    return slot.data();
}

} // namespace

CEvalExpr::CEvalExpr()
{
    eval_err_text.clear();
    Bind(&kExprTables, actionsOf(kExprTables, GrammarKind::Expr));
}

CEvalLines::CEvalLines()
{
    eval_err_text.clear();
    Bind(&kLinesTables, actionsOf(kLinesTables, GrammarKind::Lines));
}

CEvalScript::CEvalScript()
{
    eval_err_text.clear();
    Bind(&kScriptTables, actionsOf(kScriptTables, GrammarKind::Script));
}

CEvalStmt::CEvalStmt()
{
    eval_err_text.clear();
    Bind(&kStmtTables, actionsOf(kStmtTables, GrammarKind::Stmt));
}

void CEvalExpr::Action(int rule, Cell* top)
{
    RunRule(rule, top);
}

void CEvalLines::Action(int rule, Cell* top)
{
    RunRule(rule, top);
}

void CEvalScript::Action(int rule, Cell* top)
{
    RunRule(rule, top);
}

void CEvalStmt::Action(int rule, Cell* top)
{
    RunRule(rule, top);
}
