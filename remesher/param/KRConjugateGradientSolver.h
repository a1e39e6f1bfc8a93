#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRIncrFlagArray.h"
#include "remesher/param/KRFlatSparseRows.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <functional>

// The support of a vector in the local conjugate gradient: the rows where it
// may be non-zero, in order of first insertion.
struct LCG_NZR {
    KRArray<int> rows;
};

// Conjugate-gradient updates of the solution of a symmetric positive-definite
// sparse system A x = b, started from the current x: over all unknowns
// (solve), or over a set of unknowns that grows by one ring of matrix
// neighbours per iteration (solve_WithLocalCG), plain or with a Jacobi
// preconditioner. A must have normalized lines; they are read as rows and,
// in the local variant, as columns (A is symmetric).
//
// The iterations stop once the residual measure (r.r, or r.M^-1 r with the
// preconditioner M) falls below tolerance^2 times its initial value; an
// initial measure below 1e-5 counts as converged at once. Failures are
// results, never exceptions: false for a system of the wrong shape, a
// breakdown (d.Ad exactly 0) or an exhausted iteration limit; x then holds
// the last iterate. Instantiated for T = double only.
template <typename T>
class KRConjugateGradientSolver {
public:
    static constexpr int kJacobiPreconditioner = 1;
    static constexpr int kDefaultMaxIterations = 1000;

    T tolerance = T(0.1);
    // -1: 1000.
    int maxIterations = -1;
    // The full variant recomputes b - A x at the iterations that are
    // multiples of this period (a period below 1 counts as 1).
    int residualRefreshPeriod = 50;
    int preconditioner = 0;
    // Optional (not owned): a flat copy of the local solve's matrix that the
    // caller keeps equal to it. The local products then read it instead of
    // the matrix's lines, adding the same terms in the same order (the same
    // bytes), with fewer scattered loads. Ignored when its line count is not
    // the matrix's.
    const KRFlatSparseRows<T>* flatRows = nullptr;
    // Optional: called after each iteration of the local solve with the
    // iterations made and the support's size, to watch the solve's course
    // (it must change neither x, A nor b).
    std::function<void(int iterations, int support)> afterLocalIteration;
    // Optional: asked between iterations of either solve, once those since
    // the last question (in this solve or the object's earlier ones) have
    // gone over kStopCheckRows rows, whether to go on; false ends the solve there, unconverged (false), x holding the
    // last iterate. An update over most of a large system runs up to its
    // iteration limit for seconds (170,000 rows: 17 ms an iteration), and a
    // stop of the run must be heard within it; the rows bound the time
    // between questions, however small or large the support.
    std::function<bool()> keepGoing;
    static constexpr long long kStopCheckRows = 1LL << 16;

    int iterations = 0;
    T initialDelta = T(0);
    T finalDelta = T(0);
    int initialSupport = 0;
    int finalSupport = 0;
    // Whether the last solve ended because keepGoing said so.
    bool stopped = false;

    bool solve(KRArray<T>& x, const KRSparseMatrixDyn<T>& A, const KRArray<T>& b);
    // Only the unknowns of the growing set change; the residual outside it is
    // taken as 0. startSet is taken over (left empty) unless x, A or b do not
    // fit or it names an unknown outside the system: then false, nothing
    // changed. The work vectors stay with the solver object, so that the
    // solves of one object on one system cost their support, not the system
    // size.
    bool solve_WithLocalCG(KRArray<T>& x, KRArray<int>& startSet, const KRSparseMatrixDyn<T>& A, const KRArray<T>& b);
    // The unknowns the last local solve may have changed (its last support);
    // empty before the first one.
    const KRArray<int>& lastLocalSupport() const { return m_support.rows; }

    // The sum of a[i] b[i] in index order (the same bytes every run).
    static T dot(const KRArray<T>& a, const KRArray<T>& b);
    // invDiag[i] = 1 / A(i, i); 1 where the diagonal is missing or 0, and
    // everywhere when A has fewer lines than rows.
    static void calcJacobiInvDiag(KRArray<T>& invDiag, const KRSparseMatrixDyn<T>& A);
    // q = A d for a d that is non-zero only on inSupport, computed on the
    // rows it reaches, listed in outSupport (which contains inSupport).
    static void LCG_AmultVec(KRArray<T>& q, const KRSparseMatrixDyn<T>& A, const KRArray<T>& d, LCG_NZR& outSupport,
                             KRIncrFlagArray<unsigned int>& marks, const LCG_NZR& inSupport);

private:
    // Whether keepGoing, asked once the rows of the iterations since the
    // last question (these rows the next one's) go over kStopCheckRows,
    // ends the solve.
    bool isStopAskedBefore(long long rows);
    long long m_rowsSinceQuestion = 0;
    // One row of the local solve's work: its residual, product and
    // direction entries and its mark side by side, so that a cell of the
    // product (its row's mark, then its product entry) and a row of the
    // updates (r, q and d) each touch one cache line instead of one per
    // vector. Zero outside the rows of the last solve's supports.
    struct LocalRow {
        T r = T(0);
        T q = T(0);
        T d = T(0);
        unsigned int stamp = 0;
    };

    int iterationLimit() const { return maxIterations == -1 ? kDefaultMaxIterations : maxIterations; }
    // Work rows of n zeros for a local solve: only the rows of the last
    // solve's supports were written, so only those are cleared.
    void prepareLocalWork(int n);
    // A new stamp under which no work row is marked.
    unsigned int nextStamp();
    // LCG_AmultVec into the work rows, reading A's lines or their flat copy.
    void localProduct(const KRSparseMatrixDyn<T>& A);
    template <typename Lines>
    void localProductOver(const Lines& lines);

    KRArray<LocalRow> m_work;
    unsigned int m_stamp = 0;
    LCG_NZR m_support;
    LCG_NZR m_reached;
    // Where a product lists the rows it reaches before they go to m_reached:
    // a slot for every row and one more, so that each cell may write the
    // next slot whether or not it is its row's first.
    KRArray<int> m_reachedRows;
};

extern template class KRConjugateGradientSolver<double>;
