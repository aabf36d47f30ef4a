// Evaluator operations whose work is built with the script calls and statements. Until then
// each fails with "internal error, no operator" (in skip mode it does nothing, as every
// operation).

#include "lang/eval.h"

namespace {
constexpr const char* kNoOperator = "internal error, no operator";
}

#define QV_PENDING(signature, name)                                                           \
    int CEval::signature                                                                       \
    {                                                                                          \
        return m_skip ? 0 : Fail(name, kNoOperator);                                           \
    }

QV_PENDING(Define(), "Define()")
QV_PENDING(BeginFor(), "BeginFor()")
QV_PENDING(BeginDo(), "BeginDo()")
QV_PENDING(BeginWhile(), "BeginWhile()")
QV_PENDING(BeginIf(), "BeginIf()")
QV_PENDING(MarkCursor(), "MarkCursor()")
QV_PENDING(MarkTokenStart(), "MarkTokenStart()")
QV_PENDING(IfEval(), "IfEval()")
QV_PENDING(ForEval(), "ForEval()")
