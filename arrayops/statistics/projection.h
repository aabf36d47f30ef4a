#pragma once
// Sum, sum of squares and running sum along one axis, in the source type made floating.
//
// Project: the axis collapses to 1. SumSqr fills a destination that the caller has shaped
// (the axis 1, the type made floating) and allocated; complex squares are complex products.
// Integrate: element k is the sum of elements 0..k; the sizes stay. Project and Integrate
// write their failure line ("ProjectX() failed") and throw on; SumSqr catches nothing.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_PROJECTION(Ax, ax, a)                                                           \
    void Project##Ax(COstData& destination, const COstData& source);                               \
    void SumSqr##Ax(COstData& destination, const COstData& source);                                \
    void Integrate##Ax(COstData& destination, const COstData& source);
QV_EACH_AXIS(QV_DECLARE_PROJECTION)
#undef QV_DECLARE_PROJECTION
