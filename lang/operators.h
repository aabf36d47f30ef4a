#pragma once
// The element callbacks of the language's operators, casts and dimension casts.
//
// A callback writes its display name ("+", "unary (-)", "()?():()", ...) into
// eval_err_function first, makes its result in the temporaries space (handed out at once, so
// the caller pushes it even after a failure) and answers 0, or 1 with the message in
// eval_err_message. Operands of another shape are tiled to the larger size on every axis.
//
// Result types: + - * / % ?: the arithmetic result type (always floating); & | ^ the integer
// result type (the left operand's signedness; none for floating operands); << >> the left
// operand's type; comparisons and && || ! n1 (complex n1 for complex data); -a a's type made
// signed (n8 stays); ~a a's type.

#include "core/elementwise.h"
#include "lang/eval.h"

using BinarySetup = BinaryLoop (*)(const COstData& d, const COstData& a, const COstData& b,
    std::int64_t ds, std::int64_t as, std::int64_t bs);
enum class ArithmeticOp { Add, Subtract, Multiply, Divide };

// The message when the element engine has no kernel for the operands (a shift or ~ of
// floating data): to the user the operands are of the wrong type.
inline constexpr const char* kNoKernelForTypes = "invalid data type";

// The whole-array steps of the operators and the assignments: r (typed, shaped to the larger
// size of a and b on every axis and allocated) := a op b in one loop over the thread pool. An
// operand of r's shape is read in place, a one-element operand is repeated (step 0), any other
// is tiled into a copy. They throw the message as const char*.
void ArithmeticInto(COstData& r, const COstData& a, const COstData& b, ArithmeticOp op);
void EngineInto(COstData& r, const COstData& a, const COstData& b, BinarySetup setup);
// destination := a * b in the arithmetic result type, handed over with the undo label
// "multiply" (the broadcasting multiply's rules). With the temporaries space of the line, a
// temporary operand of the product's type and sizes may be written over.
void MultiplyOperands(COstData& destination, const COstData& a, const COstData& b,
    CDataSpace* temporaries = nullptr);

int OpAdd(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpSubtract(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpMultiply(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpDivide(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpModulo(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpBitAnd(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpBitOr(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpBitXor(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpShiftLeft(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpShiftRight(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpLess(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpGreater(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpLessEqual(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpGreaterEqual(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpEqual(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpNotEqual(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpLogicalAnd(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpLogicalOr(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b);
int OpLogicalNot(COstData** result, CDataSpace* temporaries, COstData* a);
int OpBitNot(COstData** result, CDataSpace* temporaries, COstData* a);
int OpNegate(COstData** result, CDataSpace* temporaries, COstData* a);
// In place: adds 1 (-1) to every element, the real part only for complex data; no undo step.
int OpIncrement(CDataSpace* temporaries, COstData* a);
int OpDecrement(CDataSpace* temporaries, COstData* a);
// c ? a : b element by element (only c's first component is tested; NaN counts as true).
int TernarySelect(
    COstData** result, CDataSpace* temporaries, COstData* c, COstData* a, COstData* b);
// A copy of source converted to type (also the built-in cast).
int CastToType(COstData** result, CDataSpace* temporaries, ElementType type, COstData* source);

// The callbacks the reduce actions name by code (EvalOpCode).
BinaryCallback BinaryCallbackOf(int code);
UnaryCallback UnaryCallbackOf(int code);
InPlaceCallback InPlaceCallbackOf(int code);
