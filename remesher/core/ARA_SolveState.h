#pragma once

#include "framework/core/KRArray.h"

class KRCholmodFactorization;
template <typename T>
class KRConstrainedSolver;

// The constrained solve in progress. Written by the cross-field solve and
// by the UV solve, each for the time it runs; read by the rounding hooks
// the solver calls back (onChooseVarsToRound and its per-phase variants).
struct ARA_SolveState {
    // The solver and its maps while a constrained solve of this part runs;
    // every pointer is null outside a solve and none is owned.
    struct RoundingContext {
        KRConstrainedSolver<double>* solver = nullptr;
        const KRArray<int>* unknownToVar = nullptr;
        const KRArray<int>* varToUnknown = nullptr;
        const KRArray<int>* integerVarOfUnknown = nullptr;
        // The cross-field solve's fixed value of every angle, jump and branch.
        KRArray<double>* fixedValues = nullptr;
    };

    // 1 while the cross-field solve runs, 2 while the UV solve runs, else 0.
    int currentSolveKind = 0;
    RoundingContext roundingContext;
    // The solve's maps between its variables and the unknowns left after
    // the eliminations (-1 for an eliminated variable). The cross-field
    // solve fills them for its angles; the UV solve refills them for the
    // UVs, and the UV transfer and rounding read them.
    KRArray<int> varToUnknown;
    KRArray<int> unknownToVar;
    // While the UV solves towards the part's quad target run (null
    // otherwise, not owned): the workspace and kept analyses their direct
    // solves share. A re-solve rebuilds the same system with scaled lengths,
    // so its relaxed solve and the rounds that round as before find their
    // patterns analysed already.
    KRCholmodFactorization* uvFactorization = nullptr;
};
