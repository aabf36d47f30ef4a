#pragma once
// Assignment kernels: «name op= e» on a whole array, «name[i][j]... op= e» on a block whose
// corner is given by single indices. Each hands the new contents to the target through its
// one-level undo ("undo equation"), writes its display name into eval_err_function first and
// answers 0, or 1 with the message in eval_err_message (the target unchanged).
//
// Type rules of the generic kernels: 0 keeps the target's type, 1 the arithmetic result type of
// target and value, 2 the integer result type. A whole target takes the larger size of target
// and value on every axis; a block target keeps its sizes, but its whole element type follows
// the operator's rule.

#include "core/elementwise.h"
#include "lang/eval.h"

using AssignSetup = BinaryLoop (*)(const COstData& d, const COstData& a, const COstData& b,
    std::int64_t ds, std::int64_t as, std::int64_t bs);

int AssignEqual(COstData* target, COstData* value);
int AssignAdd(COstData* target, COstData* value);
int AssignSubtract(COstData* target, COstData* value);
int AssignMultiply(COstData* target, COstData* value);
int AssignDivide(COstData* target, COstData* value);
int AssignWithSetup(
    COstData* target, COstData* value, AssignSetup setup, const char* display, int rule);

int AssignEqualAt(COstData* target, COstData* value, std::uint64_t x, std::uint64_t y,
    std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v);
int AssignAddAt(COstData* target, COstData* value, std::uint64_t x, std::uint64_t y,
    std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v);
int AssignSubtractAt(COstData* target, COstData* value, std::uint64_t x, std::uint64_t y,
    std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v);
int AssignMultiplyAt(COstData* target, COstData* value, std::uint64_t x, std::uint64_t y,
    std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v);
int AssignDivideAt(COstData* target, COstData* value, std::uint64_t x, std::uint64_t y,
    std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v);
int AssignWithSetupAt(COstData* target, COstData* value, AssignSetup setup, const char* display,
    int rule, std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t, std::uint64_t u,
    std::uint64_t v);

// Pops a subscripted target ([single indices][VAL_INDEX + n][array][VAL_INDEX]) and its corner;
// null with the message written when the subscripts are not single indices inside the array.
COstData* AssignTargetIndex(CEval* eval, std::uint64_t starts[6]);
