#pragma once
// The keyword table of the lexer: 181 texts and their tokens, then an end entry whose token
// is 0.

struct EvalKeyword {
    const char* text;
    int token;
};

extern const EvalKeyword eval_keywords[];
inline constexpr int kEvalKeywordCount = 181;
