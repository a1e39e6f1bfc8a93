#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRRational.h"
#include "remesher/param/KRSparseVectorDyn.h"
#include "remesher/param/ReplaceVarEquation.h"

// Small operations on the rows and replace equations of a constrained
// system: pivot searches, exact factorizations, unknown renaming, precision
// clean-up and the integer cast coefficients. None throws or allocates
// beyond its arrays.

// True when x lies within 1e-7 of an integer or |x| <= 1e-7.
bool isNearInteger(double x);

// Removes, from the last cell to the first, every cell whose variable is
// replaced by one of the first fixedCount equations (fixed at 0).
void rmvLeafAtOrigin(const KRArray<int>& varToEqu, int fixedCount, KRSparseVectorDyn<double>& row);

// Raises cast coefficients so that integer variables replaced by the
// equations from firstEqu on stay multiples of theirs: for each term (j, c)
// of an equation whose replaced variable has coefficient e != 0, h =
// coefs[j] c / e; when h is no integer, the smallest m in 2..49 making m h
// one raises coefs[j] to lcm(coefs[j], m) (raisedCount counts the
// coefficients raised from 1). Nothing when firstEqu is -1. The flag is not
// read.
void setIntegerCastCoefs(KRArray<int>& coefs, int& raisedCount, int firstEqu,
                         const KRArray<ReplaceVarEquation>& equations, bool unused);

// Divides a row by its smallest magnitude when that keeps every coefficient
// an exact integer (true); a row holding a unit is left as it is (false). An
// empty row counts as done.
bool factorizeLineIfPossible(KRSparseVectorDyn<double>& row);
// Divides a row by its first coefficient when every coefficient is an exact
// integer multiple of it.
bool factorizePivotLineIfPossible(KRSparseVectorDyn<double>& row);
// Removes the cells with 0 < |value| < eps; true when one was removed.
bool fixPrecisionInReplaceEqu(KRSparseVectorDyn<double>& row, double eps);

// The first row from firstRow holding a cell of value +1 or -1 whose index
// is below limit (-1: no limit), with that cell's position; cell = -1 when
// there is none.
bool findUnitPivotInOtherColumns(int& cell, int& row, const KRArray<KRSparseVectorDyn<double>>& rows, int firstRow,
                                 int limit);
bool findUnitPivotInOtherColumnsOfSameLine(int& cell, const KRArray<KRSparseVectorDyn<double>>& rows, int row,
                                           int limit);
// The first non-zero cell of the row with index below limit.
bool findNonNullPivotInOtherColumnsOfSameLine(int& cell, const KRArray<KRSparseVectorDyn<double>>& rows, int row,
                                              int limit);

// Renames unknown a to b and b to a in every row (rows re-sorted) and in the
// two numbering maps.
void swapTwoUnknownsForHalfIntegerIssue(KRArray<KRSparseVectorDyn<double>>& rows, KRArray<int>& unknownToVar,
                                        KRArray<int>& varToUnknown, int a, int b);
// The same renaming in one row; the maps are the caller's.
void swapTwoUnknownsInRow(KRSparseVectorDyn<double>& row, int a, int b);
// The same in a row sorted by index, which stays sorted: the renamed cells
// move instead of the whole row being sorted again (long seam rows).
void swapTwoUnknownsInSortedRow(KRSparseVectorDyn<double>& row, int a, int b);

// dst = a copy of src.
void pushVector(KRSparseVectorDyn<double>& dst, const KRSparseVectorDyn<double>& src, int unused);

// The exact small fraction of x (denominator 1 to 49); false when none.
bool RealToRational(KRRational& out, double x);
