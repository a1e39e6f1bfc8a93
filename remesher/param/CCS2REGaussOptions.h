#pragma once

#include "framework/core/KRArray.h"

// Options and outputs of the conversion of constraint rows into replace
// equations by Gauss-Jordan elimination.
//
// mode 0: the integer classes of the part's UV variables steer the
// numbering (genus-reduction UV variables last, never preferred as replaced
// variables); mode 1: the same with the continuous variables numbered first;
// mode 2: no classes, constantVar is the constant column (the value -1) and
// is numbered last.
struct CCS2REGaussOptions {
    int mode = 0;
    // Output: the first produced equation whose pivot was not +1 or -1; -1
    // when every pivot was a unit.
    int firstNonUnitPivotEqu = -1;
    // Output of mode 2: the unknowns numbered before the constant column.
    int unknownsBeforeConstant = 0;
    // Variables to replace in preference: they receive the first unknowns.
    KRArray<int> priorityVars;
    int constantVar = -1;
};
