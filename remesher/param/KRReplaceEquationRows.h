#pragma once

#include "framework/core/KRArray.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/CCS2REGaussOptions.h"
#include "remesher/param/KRSparseVectorDyn.h"
#include "remesher/param/ReplaceVarEquation.h"

// The row operations of the replace equations: numbering the variables of a
// set of constraint rows into consecutive unknowns in the order the Gauss
// conversion needs, and substituting replace equations into rows.

// Numbers the variables that occur in rows (and the priority variables) as
// unknowns 0, 1, 2 ... and rewrites every cell's index into its unknown.
// With zeroClassFirst (varClasses needed) the continuous variables (class 0)
// come first; then the priority variables; then, with varClasses, every
// variable not of class 2, and last the class-2 variables, unknownCount
// counting the others only; without varClasses (Gauss mode 2) the variables
// below options.constantVar, those above it (unknownCount, with
// options.unknownsBeforeConstant the count of the first group), and the
// constant variable last. Variables are met in row order, cells in order;
// variables outside [0, varCount) are left as they are. varToUnknown gets
// varCount entries (-1 for no number), unknownToVar, when given, one per
// unknown.
void transformUsingVariableToUsingUnknown(KRArray<KRSparseVectorDyn<double>>& rows, int varCount,
                                          KRArray<int>& varToUnknown, KRArray<int>* unknownToVar, int* unknownCount,
                                          CCS2REGaussOptions& options, bool zeroClassFirst,
                                          const KRArray<char>* varClasses);

// In each selected row, every variable that has a selected replace equation
// is replaced by the equation's combination (the terms appended are not
// examined again), then the row is normalized (sorted, equal indices summed,
// exact zeros dropped). varToEquation gives the equation number of each
// variable, -1 for none. The last argument is not used.
void __applyReplaceEquations(KRArray<KRSparseVectorDyn<double>>& rows, const KRArray<ReplaceVarEquation>& equations,
                             const KRArray<int>& varToEquation, const KRAutoRetopoAlgo::ApplyReplEquOptions& options,
                             const KRAutoRetopoAlgo& algo);

// The substitution into one line, shared with the substitution into replace
// equations: true when the line was changed.
bool substituteReplaceEquations(KRSparseVectorDyn<double>& line, const KRArray<ReplaceVarEquation>& equations,
                                const KRArray<int>& varToEquation,
                                const KRAutoRetopoAlgo::ApplyReplEquOptions& options);
