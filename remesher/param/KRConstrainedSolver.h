#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRCholmodFactorization.h"
#include "framework/math/KRLinearSolver.h"
#include "remesher/param/KRConstrainedSolverDriver.h"
#include "remesher/param/KRFlatSparseRows.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <functional>

class KRUABIndexList;
template <typename T>
class KRConjugateGradientSolver;

// Least squares with integer unknowns: solves the symmetric positive-definite
// system A x = b without rounding, then runs rounding rounds. Each round some
// integer unknowns are fixed at rounded values (chosen by the driver, or by
// the solver: the unknown closest to an integer, or several within an error
// budget), eliminated from the system, and the others brought back to the
// optimum by a direct solve (KRLinearSolver) or a conjugate-gradient update
// from the previous solution.
//
// The matrices and the right-hand side are the caller's (not owned) and are
// modified by the eliminations. A driver that changes the dynamic matrix in a
// round says so (systemChanged) and names the lines it changed
// (touchedUnknowns); without the names every line counts as changed. Failures are results: solveSystem answers
// false with failKind 1 (a direct solve found the matrix not positive
// definite) or 2 (any other failure of a direct solve, or inputs that do not
// describe a square system with its integer unknowns), and failRound the
// round whose direct solve failed (-1 for the relaxed solve); x is never a
// garbage solution: it is empty or holds the last solution that was solved.
// Instantiated for T = double only.
template <typename T>
class KRConstrainedSolver {
public:
    static constexpr int kFailNotPositiveDefinite = 1;
    static constexpr int kFailOther = 2;
    // updateMode values.
    static constexpr int kUpdateDirect = -1;
    static constexpr int kUpdateDirectToo = 100;
    static constexpr int kUpdateFullCG = 101;
    static constexpr int kUpdateLocalCG = 102;

    KRConstrainedSolver() = default;
    KRConstrainedSolver(const KRConstrainedSolver&) = delete;
    KRConstrainedSolver& operator=(const KRConstrainedSolver&) = delete;

    // Runs the whole solve; true when the rounding loop ended normally (every
    // integer unknown fixed, or the driver's last round). May be called again
    // after the caller repaired the system.
    bool solveSystem(KRArray<T>& x);
    // Fixes unknown v at value in the set matrix and right-hand side; returns
    // value. An unknown outside the system changes nothing.
    T eliminateVariable(int v, T value);

    KRSparseMatrix<T>* matrix = nullptr;
    // Takes precedence over matrix; needed by the conjugate-gradient updates.
    KRSparseMatrixDyn<T>* dynMatrix = nullptr;
    KRArray<T>* rhs = nullptr;
    KRArray<int> integerVars;
    // Empty, or one rounding step per integer unknown.
    KRArray<T> integerCastCoefs;
    KRConstrainedSolverDriver<T>* driver = nullptr;
    bool keepGoing = false;
    int updateMode = kUpdateDirect;
    T cgTolerance = T(0.1);
    int cgMaxIterations = 100;
    int fullSolvePeriod = 80;
    // 1: direct solve with the sparse Cholesky solver; any other value fails.
    int relaxedSolveMethod = -1;
    bool multiVarRounding = false;
    T maxRoundingError = T(0);
    // For a dynamic matrix storing one triangle: line v lists the other
    // lines holding an entry of column v.
    KRSparseMatrixDyn<T> columnLists;
    int numZerosToRemove = 0;
    KRStringC cholmodErrorMsg;
    // Handed to every direct solve (KRLinearSolver::whileSolving).
    std::function<bool()> whileSolving;
    // Optional (not owned): the direct solves' workspace and kept analyses
    // in place of the solver's own, for a caller that solves the same
    // system again with other values through another solver; its kept
    // analysis count tells how many patterns it remembers.
    KRCholmodFactorization* sharedFactorization = nullptr;
    // The local updates read a flat copy of the dynamic matrix that follows
    // every change (the same results, faster); off, they read its lines.
    bool flatLocalProducts = true;
    // A local update still running after a fifth of its iterations over
    // more than half the unknowns often ends at the limit, and a direct
    // solve of the same system follows: that solve then starts at once on
    // another thread beside the update (when the thread bound allows two),
    // and serves if the update fails; an update that converges drops it.
    // The same results, sooner; off, every direct solve waits its turn.
    bool speculativeDirectSolves = true;
    int failKind = 0;
    int failRound = -1;
    KRBoolArray roundedFlags;
    void* userData = nullptr;
    // Of the last solveSystem: direct solves started beside a local update,
    // and those whose result served.
    int startedDirectSolves() const { return m_startedSolves; }
    int usedStartedSolves() const { return m_usedStartedSolves; }

private:
    bool inputsFitTheSystem() const;
    bool driverChoiceFits(const KRChooseVarsToRoundEvent<T>& event) const;
    // The direct solve into out, or the one started beside the local update
    // when it has run; false with failKind set.
    bool directSolve(KRArray<T>& out, bool relaxed);
    void configureDirectSolve(KRLinearSolver& solver, bool relaxed);
    // Whether a local update of this system may start its direct solve.
    bool mayStartDirectSolves() const;
    // The watch on a local update that starts the direct solve beside it.
    void watchLocalUpdate(KRConjugateGradientSolver<T>& cg);
    // The solver's own choice of the round; false when nothing is left.
    bool chooseOwnValues(KRChooseVarsToRoundEvent<T>& event, const KRArray<T>& x, T& budgetState);
    void markChosen(const KRChooseVarsToRoundEvent<T>& event);
    void fixChosenValues(KRChooseVarsToRoundEvent<T>& event, KRArray<T>& x, KRUABIndexList& touched);
    // The conjugate-gradient update of the round; false to fall back to a
    // direct solve.
    bool iterativeUpdate(KRConjugateGradientSolver<T>& cg, KRArray<T>& x, KRChooseVarsToRoundEvent<T>& event,
                         KRUABIndexList& touched, KRRoundingDoneEvent<T>& done);
    void eliminateInDynamicMatrix(KRSparseMatrixDyn<T>& m, int v, T value);
    // The flat copy of the local updates: lines changed since it was last
    // brought up to date, or all of them.
    void noteChangedLine(int line);
    void noteDriverChanges(const KRChooseVarsToRoundEvent<T>& event);
    const KRFlatSparseRows<T>* upToDateFlatRows();
    void eliminateInMatrix(KRSparseMatrix<T>& m, int v, T value);
    // The position of the first entry of index in a line of m, -1 when it
    // has none: a binary search on sorted lines, whose dense ones (the
    // coupled seams of a high-genus part) hold thousands of entries.
    int findInLine(const KRSparseMatrix<T>& m, int line, int index) const;

    // The direct solves' workspace and the analysis of the last pattern
    // solved, unless sharedFactorization is set: rounds whose eliminations leave the pattern as it was (the
    // relaxed solve and a first round that only changes values) are
    // factorised without a new analysis.
    KRCholmodFactorization m_cholmod;
    KRFlatSparseRows<T> m_flatRows;
    // The direct solve started beside a local update, if any.
    KRLinearSolver m_startedSolve;
    int m_startedSolves = 0;
    int m_usedStartedSolves = 0;
    KRArray<int> m_changedLines;
    bool m_flatRowsStale = true;
    // Whether the compressed matrix's lines are sorted (the direct solve
    // takes no other): checked when a solve starts and after a driver
    // changed the system.
    bool m_sortedLines = false;
};

extern template class KRConstrainedSolver<double>;
