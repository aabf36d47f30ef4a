#pragma once
// The matrix product of two arrays along an axis pair (operators *xy .. *uv), plane by plane,
// with the other four axes broadcast by modulo addressing.
//
// An ab-plane is a matrix with rows along b and columns along a: R(a = j, b = i) = sum over
// k < d0's size along a of d0(a = k, b = i) d1(a = j, b = k), in the result type of d0 and d1,
// summed in order of k from zero. The result has d1's size along a, d0's along b and the
// larger size of the two on every other axis. Each worker sets eval_err_function to its
// operator ("*xy") first, throws "matrix size incompatible" unless d1's size along b equals
// d0's along a (nothing is changed then), "invalid data type", "out of memory", and turns any
// other failure into its own text ("MatrixMulXy ostrel is flaky").
//
// MatrixMulVu is the vu operator: labelled "*uv", it computes and checks exactly as
// MatrixMulUv.

#include "arrayops/frame/axes.h"
#include "core/functors.h"
#include "core/ost_data.h"

#include <cstdint>

#define QV_DECLARE_MATRIX_MUL(Pr, pr, a, b)                                                        \
    void MatrixMul##Pr(COstData& result, const COstData& d0, const COstData& d1);
QV_EACH_PAIR(QV_DECLARE_MATRIX_MUL)
#undef QV_DECLARE_MATRIX_MUL
void MatrixMulVu(COstData& result, const COstData& d0, const COstData& d1);

// The plane loop through the element engine's dot functor (set up with InitCounted: count,
// the result, left and right arrays and their steps along k): for row i < rows and column
// j < columns, SumCounted(result + i resultRowStep + j resultColumnStep,
// left + i leftRowStep, right + j rightColumnStep). Steps in bytes. The workers compute the
// same sums, bit for bit, through the typed plane product.
void MatrixMul(const DotProductFunctor& dot, char* result, const char* left, const char* right,
    std::int64_t resultColumnStep, std::int64_t resultRowStep, std::int64_t leftRowStep,
    std::int64_t rightColumnStep, std::uint64_t columns, std::uint64_t rows);
