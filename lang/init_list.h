#pragma once
// The members that build an initialiser list along one axis: stacking (InitListX ..
// InitListV) or interleaving (InitIleaveX .. InitIleaveV). elements[0] is the LAST element as
// written. Each pops the list's marker and pushes the result as a data value; 0 ok, 1 failed.

#include "lang/eval.h"

int InitListX(CEval* eval, COstData** elements, int count);
int InitListY(CEval* eval, COstData** elements, int count);
int InitListZ(CEval* eval, COstData** elements, int count);
int InitListT(CEval* eval, COstData** elements, int count);
int InitListU(CEval* eval, COstData** elements, int count);
int InitListV(CEval* eval, COstData** elements, int count);
int InitIleaveX(CEval* eval, COstData** elements, int count);
int InitIleaveY(CEval* eval, COstData** elements, int count);
int InitIleaveZ(CEval* eval, COstData** elements, int count);
int InitIleaveT(CEval* eval, COstData** elements, int count);
int InitIleaveU(CEval* eval, COstData** elements, int count);
int InitIleaveV(CEval* eval, COstData** elements, int count);
