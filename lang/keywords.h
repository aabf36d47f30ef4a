#pragma once
// The keyword table of the lexer: 181 texts and their tokens, then an end entry whose token
// is 0.

struct EvalKeyword {
    const char* text;
    int token;
};

extern const EvalKeyword eval_keywords[];
inline constexpr int kEvalKeywordCount = 181;

// The statement keywords (if, else, for, while, do, define, ...) are in no row of the table,
// so the lexer never yields their tokens. A test of the statement machinery lends the lexer a
// second table, ended like the first, that is searched when the first has no match; the
// program installs none. Answers the previous table.
const EvalKeyword* SetStatementKeywords(const EvalKeyword* table);
