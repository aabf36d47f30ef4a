#pragma once
// The four grammars of the language over one token set and one expression grammar:
//   CEvalExpr    one expression, commas allowed (conditions and loop expressions)
//   CEvalLines   one line, or lines each ended by ";" (the equation bar and form)
//   CEvalScript  one or more declarations «script (formals) { statements }»
//   CEvalStmt    exactly one statement (statement bodies)
// Each binds its byacc tables and its reduce actions; everything else is CEval's.

#include "lang/eval.h"

class CEvalExpr final : public CEval {
public:
    CEvalExpr();
    void Action(int rule, Cell* top) override;
};

class CEvalLines final : public CEval {
public:
    CEvalLines();
    void Action(int rule, Cell* top) override;
};

class CEvalScript final : public CEval {
public:
    CEvalScript();
    void Action(int rule, Cell* top) override;
};

class CEvalStmt final : public CEval {
public:
    CEvalStmt();
    void Action(int rule, Cell* top) override;
};
