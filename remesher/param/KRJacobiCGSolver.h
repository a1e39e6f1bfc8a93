#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRSparseMatrix.h"

// Conjugate gradient with a Jacobi (diagonal) preconditioner for a
// symmetric positive-definite system A x = b whose matrix is given by its
// upper triangle, row by row (a compressed row-major matrix of triangle kind
// 1, the form the normal products make): the product adds each stored entry
// to its row and, off the diagonal, its mirror to the other row, in storage
// order, so a solve gives the same bytes every time.
//
// The iterations start from x when it holds n values (from zeros
// otherwise) and stop once |b - A x| <= relativeResidual |b|, the residual
// computed anew from x at the end; false when that is not reached within
// maxIterations, or when the system does not fit (a matrix that is not
// square kind-1 row-major with n lines, a b without n values), or on a
// breakdown. x then holds the last iterate (untouched when the system does
// not fit). A caller that needs the solution falls back to a direct solve.
// Instantiated for T = double only.
template <typename T>
class KRJacobiCGSolver {
public:
    T relativeResidual = T(1e-6);
    int maxIterations = 1000;

    int iterations = 0;
    // |b - A x| / |b| at the end (0 for b = 0).
    T finalRelativeResidual = T(0);

    bool solve(KRArray<T>& x, const KRSparseMatrix<T>& A, const KRArray<T>& b);

    // y = A x for the upper triangle A.
    static void multiply(KRArray<T>& y, const KRSparseMatrix<T>& A, const KRArray<T>& x);

private:
    // Runs from a true residual: the first and two more.
    static constexpr int kRuns = 3;
    // Iterations from x and its residual r (of norm rNorm) until the
    // updated residual reaches goal, the limit or a breakdown.
    void iterate(KRArray<T>& x, KRArray<T>& r, T rNorm, const KRSparseMatrix<T>& A, const KRArray<T>& inv, T goal);
};

extern template class KRJacobiCGSolver<double>;
