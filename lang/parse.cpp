// The table-driven LALR(1) parser shared by the four grammars. It runs the bound grammar's
// reduce action on every reduction; the first error ends the run (no recovery). A state with
// a default reduction reduces before a lookahead is read, every other state only on a
// lookahead its tables accept, so no operation runs on a text that is already wrong.

#include "lang/eval.h"
#include "lang/grammar_tables.h"
#include "lang/tokens.h"

namespace {

bool inTable(const GrammarTables& t, int base, int symbol, int* index)
{
    if (base == 0)
        return false;
    int i = base + symbol;
    if (i < 0 || i > t.tableSize || t.check[i] != symbol)
        return false;
    *index = i;
    return true;
}

} // namespace

int CEval::parse()
{
    const GrammarTables& t = *m_tables;
    m_errorCount = 0;
    m_recovery = 0;
    m_lookahead = -1;
    m_abort = 0;
    m_stateTop = m_states;
    m_valueTop = m_values;
    *m_stateTop = 0;
    *m_valueTop = 0;

    // Pushes a state and a value; a full stack ends the parse.
    auto push = [&](int state, Cell value) {
        if (m_stateTop + 1 >= m_states + kParseDepth)
            return false;
        *++m_stateTop = static_cast<std::int16_t>(state);
        *++m_valueTop = value;
        return true;
    };
    auto overflow = [&] { return Fail("parse()", "stack overflow"); };
    auto readToken = [&] {
        m_lookahead = Lex();
        return m_lookahead >= 0;
    };

    for (;;) {
        const int s = *m_stateTop;
        int rule = t.defred[s];
        int i = 0;
        if (rule == 0) {
            if (m_lookahead < 0 && !readToken())
                return 1;
            if (inTable(t, t.sindex[s], m_lookahead, &i)) {
                if (!push(t.table[i], m_tokenValue))
                    return overflow();
                m_lookahead = -1;
                if (m_recovery > 0)
                    --m_recovery;
                continue;
            }
            if (inTable(t, t.rindex[s], m_lookahead, &i)) {
                rule = t.table[i];
            } else {
                ++m_errorCount;
                return Fail("parse()", "syntax error");
            }
        }

        // Reduce by rule.
        const int k = t.len[rule];
        m_yyval = k > 0 ? m_valueTop[1 - k] : 0;
        Action(rule, m_valueTop);
        if (m_abort)
            return m_abort;
        m_stateTop -= k;
        m_valueTop -= k;
        const int uncovered = *m_stateTop;
        const int lhs = t.lhs[rule];
        if (uncovered == 0 && lhs == 0) {
            if (!push(t.final, m_yyval))
                return overflow();
            if (m_lookahead < 0 && !readToken())
                return 1;
            if (m_lookahead == tok::END)
                return m_abort;
            continue;
        }
        int next = t.dgoto[lhs];
        if (inTable(t, t.gindex[lhs], uncovered, &i))
            next = t.table[i];
        if (!push(next, m_yyval))
            return overflow();
    }
}
