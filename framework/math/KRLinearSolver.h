#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

#include <cstddef>
#include <functional>
#include <memory>

template <typename T>
class KRSparseMatrixDyn;
template <typename T>
class KRSparseMatrix;
class KRCholmodFactorization;
struct KRSolveStopwatch;
struct KRLinearSolveJob;

struct cholmod_common_struct;
struct cholmod_sparse_struct;
struct cholmod_factor_struct;
struct cholmod_dense_struct;

// Solves A x = b for a sparse symmetric positive-definite A in double
// precision by a sparse Cholesky factorisation with CHOLMOD.
//
// The matrix is copied once into a CHOLMOD compressed-column matrix: the
// lines of a column-major or symmetric matrix become columns as they stand,
// the rows of any other row-major matrix are transposed by counting (except
// that a compressed matrix copied entry for entry, zero count -1, is always
// handed over as the compressed columns its arrays form). CHOLMOD
// reads one triangle of it: the one the matrix stores (triangleKind 1 or 2,
// taking the storage order into account), the upper one for full storage.
// Only that triangle is copied: entries of the other one, which CHOLMOD
// would ignore, never reach it.
//
// Input requirements, checked before CHOLMOD sees anything (a violation
// answers false with getLastStatus() = -4, CHOLMOD's invalid-input code, and
// x untouched): a square matrix (nRows = nCols = n, n > 0) with one line per
// column; b holding exactly n values; within each line, indices strictly
// increasing and in 0 .. n-1; for a compressed matrix, n + 1 non-decreasing
// line starts from 0 to the number of indices, as many values as indices.
// A system with n = 0 answers false and empties x.
//
// Without a factorization store each solve starts its own CHOLMOD workspace
// and releases everything before returning. With a store attached, the
// store's workspace is used and keeps the factor (and, when it asks, the
// right-hand-side buffer), so solveAgain can solve further right-hand sides;
// a failed solve leaves the store without a usable factor.
//
// CHOLMOD prints nothing and its error handler does nothing: failures reach
// the caller only as the result and getLastStatus() (1: not positive
// definite). The ordering code is stored and not applied: the analysis runs
// with the ordering defaults that cholmod_start sets.
//
// Solvers may run on several threads at once. The numeric work of their
// solves (factorisations and solves, which call the system's BLAS, not safe
// to call from two threads at once) takes turns across the process; the
// analyses run side by side.
//
// Optional stopwatches (owned by the caller, null by default) time the two
// phases of each solveWithCHOLMOD: copyStopwatch the copy of A and b into
// CHOLMOD, solveStopwatch the analysis, factorisation, solve and clean-up.
// Each solve adds its time to them; solveAgain does not touch them.
class KRLinearSolver {
public:
    KRLinearSolver();
    // Drops a started solve (dropStartedSolve).
    ~KRLinearSolver();
    KRLinearSolver(const KRLinearSolver&) = delete;
    KRLinearSolver& operator=(const KRLinearSolver&) = delete;

    KRSolveStopwatch* copyStopwatch = nullptr;
    KRSolveStopwatch* solveStopwatch = nullptr;
    // Optional: with it, solveWithCHOLMOD runs the analysis, factorisation
    // and solve on a worker thread (still one solve at a time, the caller
    // waiting) and calls it on the calling thread about every
    // kWaitCallIntervalMs until they end, so that a long computation can go
    // on reporting its progress. Its answer false stops the waiting (a run
    // asked to stop): CHOLMOD cannot be interrupted, so the worker goes on
    // alone, with its own copy of the matrix and the workspace (an attached
    // store hands its workspace and what it kept over, and starts afresh at
    // its next solve), and frees all of it when it ends; the solve answers
    // false with status kStatusAbandoned and x untouched. Without a thread
    // to start, and for a matrix of fewer than kWorkerSolveMinEntries
    // entries handed to CHOLMOD, the work runs on the calling thread and the
    // function is not called while it runs: such a solve ends within a few
    // milliseconds, before the first call would come, so a worker of its
    // own would add its start and hand-over and give a stop nothing to cut
    // short. While a solve waits for its turn at the BLAS (another thread's
    // solve holds it), the function is called about every 10 ms on the
    // calling thread (for a worker, the caller's waiting goes on as above);
    // false gives the waiting up: the solve answers false with status
    // kStatusAbandoned. solveAgain waits for its turn the same way.
    std::function<bool()> whileSolving;
    static constexpr int kWaitCallIntervalMs = 100;
    static constexpr size_t kWorkerSolveMinEntries = 50000;
    // The status of a solve its caller stopped waiting for.
    static constexpr int kStatusAbandoned = -100;
    // CHOLMOD's status of a solve that ran out of memory.
    static constexpr int kStatusOutOfMemory = -2;

    // Waits until every solve whose caller stopped waiting has ended (before
    // the library that runs them is unloaded, or a test checks for leaks).
    static void waitForAbandonedSolves();
    // How many of those still run.
    static int abandonedSolvesRunning();

    void setCHOLMODOrdering(int ordering) { m_ordering = ordering; }
    int getCHOLMODOrdering() const { return m_ordering; }
    // A text kept for CHOLMOD's error handler, which does nothing with it.
    void setCHOLMODErrorMsg(const KRStringC& message) { m_errorMsg = message; }
    const KRStringC& getCHOLMODErrorMsg() const { return m_errorMsg; }
    // -1 (the default): a compressed matrix is copied entry for entry.
    // Any other value: the stored entries equal to 0.0 (not NaN) are left out
    // of a compressed matrix; the value is the caller's count of them. The
    // dynamic form ignores it.
    void setNumZeroToRemove(int count) { m_numZeroToRemove = count; }
    int getNumZeroToRemove() const { return m_numZeroToRemove; }
    // Attaches a factorization store (null detaches); not owned.
    void setStoreCholmodFactorizationPtr(KRCholmodFactorization* store) { m_store = store; }

    // CHOLMOD's status after the last solve or solveAgain that ran (0 before
    // any): 0 success, 1 not positive definite, other positive values
    // warnings of a solve that still succeeded, negative values errors.
    int getLastStatus() const { return m_lastStatus; }

    // Solves A x = b. True when a solution was written to x (x then holds n
    // values). A matrix that is not positive definite answers false with
    // status 1 and x untouched; a failed CHOLMOD allocation or analysis
    // answers false with x untouched; a solve that yields no solution
    // answers false with x emptied.
    bool solveWithCHOLMOD(KRArray<double>& x, const KRSparseMatrixDyn<double>& a, const KRArray<double>& b);
    bool solveWithCHOLMOD(KRArray<double>& x, const KRSparseMatrix<double>& a, const KRArray<double>& b);

    // A solve started ahead of the caller's need for it, to run beside other
    // work: startWithCHOLMOD copies A and b (so they may change as soon as
    // it returns) and runs the analysis, factorisation and solve on a
    // worker of their own, with a workspace of their own (an attached
    // store's kept analysis of A's pattern is copied in, and a fresh one
    // given back at the finish). False, with nothing started, for input
    // solveWithCHOLMOD refuses, when memory or a thread is lacking, and
    // while a solve this solver dropped still runs (one solve at a time
    // beside the caller). Starting drops any solve started before.
    bool startWithCHOLMOD(const KRSparseMatrixDyn<double>& a, const KRArray<double>& b);
    bool hasStartedSolve() const { return m_started != nullptr; }
    // Waits for the started solve (calling whileSolving as a solve does) and
    // answers as solveWithCHOLMOD would have, x and status alike, except
    // that the store keeps no factor of it. False with nothing changed when
    // no solve was started.
    bool finishStartedSolve(KRArray<double>& x);
    // The started solve's result is not wanted: its worker ends alone,
    // freeing all it holds, and nobody waits for it.
    void dropStartedSolve();

    // Solves with the factor kept in f. False, with nothing changed, when f
    // holds no factor; false with status -4 when b does not hold the
    // factor's size in values; false with status 1 when the kept factor is
    // of a matrix found not positive definite. Otherwise as the solve's
    // last step.
    bool solveAgain(KRArray<double>& x, const KRCholmodFactorization& f, const KRArray<double>& b);

    // Single precision is not solved: always false, x unchanged.
    bool solve_AX_EQUAL_B(KRArray<float>& x, const KRSparseMatrixDyn<float>& a, const KRArray<float>& b);

private:
    // Steps shared by both matrix forms: the workspace (the store's, or a
    // new one of this solve), then, once the caller has allocated and
    // filled A (null when the allocation failed), the solve and the
    // clean-up.
    cholmod_common_struct* beginSolve();
    bool endSolve(KRArray<double>& x, const KRArray<double>& b, cholmod_common_struct* common,
                  cholmod_sparse_struct* a);
    // Runs the job, on a worker thread while calling whileSolving when it is
    // set and the matrix is large; false when the caller stopped waiting
    // (the job is the worker's).
    bool runJob(const std::shared_ptr<KRLinearSolveJob>& job);
    // Calls whileSolving until the job ends; false when the caller stopped
    // waiting first (the job is then its worker's).
    bool waitForJob(KRLinearSolveJob& job);
    // Leaves a job still running to its worker; false when it ended first.
    bool abandonJob(KRLinearSolveJob& job);

    // x, the status, the factor and analysis for the store, and the job's
    // CHOLMOD objects freed: whether x holds the solution.
    bool takeJobResults(KRArray<double>& x, KRLinearSolveJob& job);
    // Input refused before CHOLMOD: status -4, the store's factor dropped.
    bool rejectInput(KRArray<double>& x, bool emptySystem);

    int m_ordering = 6;
    KRStringC m_errorMsg;
    KRCholmodFactorization* m_store = nullptr;
    int m_lastStatus = 0;
    int m_numZeroToRemove = -1;
    std::shared_ptr<KRLinearSolveJob> m_started;
    // The last solve dropped, until its worker ends.
    std::weak_ptr<KRLinearSolveJob> m_dropped;
};
