#pragma once
// Convolution and correlation by direct sums of products (no Fourier transform, no
// conjugation), into the result type of source and kernel made floating.
//
// CConv / CCorr: all axes, the source wraps (index (o + j - floor(k/2)) mod n); CConv gives the
// larger of the two sizes on each axis and reverses the kernel on every axis, CCorr the
// source's sizes. CCorr1dX..V: along one axis, the source wrapping along it; both operands are
// read modulo their own sizes on the other axes, whose result size is the larger of the two.
// Conv / Corr: all axes, only positions where the kernel lies inside the source (n - k + 1).
// Corr1dX..V: the same along one axis, the other axes as in the circular one-axis form.
// Failures are thrown: "out of memory" (CConv, Conv, Corr; also for an operand without
// type), "memory error" (CCorr), "invalid data type" and "out of memory" (one-axis forms);
// a valid form whose kernel is longer than the source along a summed axis throws
// "kernel larger than data", and an operand without elements "empty data" or "empty kernel".

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

void CConv(COstData& destination, const COstData& source, const COstData& kernel);
void CCorr(COstData& destination, const COstData& source, const COstData& kernel);
void Conv(COstData& destination, const COstData& source, const COstData& kernel);
void Corr(COstData& destination, const COstData& source, const COstData& kernel);

#define QV_DECLARE_CORR_1D(Ax, ax, a)                                                              \
    void CCorr1d##Ax(COstData& destination, const COstData& source, const COstData& kernel);       \
    void Corr1d##Ax(COstData& destination, const COstData& source, const COstData& kernel);
QV_EACH_AXIS(QV_DECLARE_CORR_1D)
#undef QV_DECLARE_CORR_1D
