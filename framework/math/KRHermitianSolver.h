#pragma once

#include "framework/core/KRArray.h"

#include <complex>
#include <functional>

template <typename T>
class KRSparseMatrixDyn;

struct cholmod_common_struct;
struct cholmod_factor_struct;

// Solves A x = b for a sparse Hermitian positive-definite A in complex
// double precision by one sparse Cholesky factorisation with CHOLMOD, kept
// for as many right-hand sides as the caller has. A system over complex
// unknowns written in real form (real and imaginary parts as unknowns of
// their own) doubles the unknowns and quadruples the factor; here the
// factor stays that of the complex matrix.
//
// The matrix: its lines are columns (rowMajor clear) or rows (rowMajor
// set), as in the real solver. CHOLMOD reads the upper triangle (row <=
// column), so only those entries are copied: a matrix stored in full or by
// its upper triangle (triangleKind 0 or 1) is taken; a row of a Hermitian
// matrix is the conjugate of its column, so rows are handed over as the
// columns of the lower triangle, conjugated. Input requirements, checked
// before CHOLMOD sees anything (a violation answers false with
// getLastStatus() = kStatusInvalid and no factor): a square matrix (nRows =
// nCols = n, n > 0) with n lines, indices strictly increasing within each
// line and in 0 .. n-1, a real diagonal, triangleKind 0 or 1.
//
// The numeric work (factorisation and solves) takes its turn at the BLAS
// with every other solve of the process (KRBlasTurn) and runs on the
// calling thread, CHOLMOD's parallel loops included; the analysis runs
// outside the turn. CHOLMOD prints nothing; failures reach the caller as
// the result and getLastStatus() only. Not copyable; one thread at a time.
class KRHermitianSolver {
public:
    typedef std::complex<double> Complex;

    KRHermitianSolver();
    ~KRHermitianSolver();
    KRHermitianSolver(const KRHermitianSolver&) = delete;
    KRHermitianSolver& operator=(const KRHermitianSolver&) = delete;

    // Optional: called about every 10 ms on the calling thread while a
    // factorisation or solve waits for its turn at the BLAS; false gives the
    // waiting up (status kStatusAbandoned).
    std::function<bool()> whileSolving;

    // CHOLMOD's codes, and the solvers' own code of a given-up wait.
    static constexpr int kStatusNotPositiveDefinite = 1;
    static constexpr int kStatusInvalid = -4;
    static constexpr int kStatusAbandoned = -100;

    // Analyses and factorises A, replacing any factor kept. False, with no
    // factor kept, for refused input, a matrix found not positive definite
    // (status kStatusNotPositiveDefinite), a failed CHOLMOD step or a given
    // up wait.
    bool factorize(const KRSparseMatrixDyn<Complex>& a);
    // x = A^-1 b with the kept factor. False with x untouched when no factor
    // is kept, when b does not hold its size in values (status
    // kStatusInvalid), or when the solve failed or was given up.
    bool solve(KRArray<Complex>& x, const KRArray<Complex>& b);

    bool hasFactor() const { return m_factor != nullptr; }
    // The size n of the kept factor's matrix, 0 without one.
    int size() const;
    // CHOLMOD's status after the last factorize or solve (0 before any).
    int getLastStatus() const { return m_lastStatus; }
    // Frees the factor and CHOLMOD's workspace.
    void releaseMemory();

private:
    // Starts the workspace when there is none yet; false without memory.
    bool startWorkspace();
    void dropFactor();

    cholmod_common_struct* m_common = nullptr;
    cholmod_factor_struct* m_factor = nullptr;
    int m_lastStatus = 0;
};
