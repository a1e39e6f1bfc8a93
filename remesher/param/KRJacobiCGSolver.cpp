/*
 * Solves a symmetric system held as its upper triangle by preconditioned conjugate gradient. solve
 * checks the shape, takes the inverse diagonal and the true residual, and lets iterate advance x
 * and an updated residual together. It then recomputes the residual from x and may call iterate
 * again. The iteration count is a member that the runs share, so maxIterations bounds them
 * together and not one by one.
 */
#include "remesher/param/KRJacobiCGSolver.h"

#include "remesher/param/KRConjugateGradientSolver.h"

#include <cmath>

namespace {

template <typename T>
T dot(const KRArray<T>& a, const KRArray<T>& b) {
    return KRConjugateGradientSolver<T>::dot(a, b);
}

template <typename T>
bool fits(const KRSparseMatrix<T>& A, const KRArray<T>& b) {
    const long long n = b.size();
    // multiply indexes the arrays through the line starts without checks of its own, so the last
    // start has to agree with the number of entries. The column indices themselves are not
    // examined.
    return n > 0 && A.nRows == n && A.nCols == n && A.rowMajor && A.triangleKind == 1 && A.lineCount() == n &&
           A.lineStarts.back() == A.indices.size() && A.values.size() == A.indices.size();
}

// 1 / A(i, i), the first entry of each upper row; 1 where it is missing or 0.
template <typename T>
void inverseDiagonal(KRArray<T>& inv, const KRSparseMatrix<T>& A) {
    const long long n = A.lineCount();
    inv.clear();
    inv.resize(n, T(1));
    for (long long i = 0; i < n; ++i) {
        const int p = A.lineStarts[i];
        if (p < A.lineStarts[i + 1] && A.indices[p] == i && A.values[p] != T(0)) {
            inv[i] = T(1) / A.values[p];
        }
    }
}

template <typename T>
T residualNorm(KRArray<T>& r, const KRSparseMatrix<T>& A, const KRArray<T>& x, const KRArray<T>& b) {
    KRJacobiCGSolver<T>::multiply(r, A, x);
    for (long long i = 0; i < r.size(); ++i) {
        r[i] = b[i] - r[i];
    }
    return std::sqrt(dot(r, r));
}

}  // namespace

template <typename T>
void KRJacobiCGSolver<T>::multiply(KRArray<T>& y, const KRSparseMatrix<T>& A, const KRArray<T>& x) {
    const long long n = A.lineCount();
    y.clear();
    y.resize(n, T(0));
    const int* starts = A.lineStarts.data();
    const int* columns = A.indices.data();
    const T* values = A.values.data();
    T* out = y.data();
    for (long long i = 0; i < n; ++i) {
        const T xi = x[i];
        T sum = T(0);
        for (int p = starts[i]; p < starts[i + 1]; ++p) {
            const int j = columns[p];
            sum += values[p] * x[j];
            // With upper rows (2, 1) and (3) and x = (1, 2), row 0 sums to 4 and adds 1 to out[1];
            // row 1 then adds 6, so y = (4, 7). The diagonal has no mirror and must count once.
            if (j != i) {
                out[j] += values[p] * xi;
            }
        }
        // Added rather than assigned, because earlier rows have already put their mirrored terms
        // into out[i].
        out[i] += sum;
    }
}

template <typename T>
bool KRJacobiCGSolver<T>::solve(KRArray<T>& x, const KRSparseMatrix<T>& A, const KRArray<T>& b) {
    iterations = 0;
    finalRelativeResidual = T(0);
    if (!fits(A, b)) {
        return false;
    }
    const long long n = b.size();
    if (x.size() != n) {
        x.clear();
        x.resize(n, T(0));
    }
    const T bNorm = std::sqrt(dot(b, b));
    // Zeros solve this case exactly, and the relative residual below would divide by zero.
    if (bNorm == T(0)) {
        x.clear();
        x.resize(n, T(0));
        return true;
    }
    KRArray<T> inv;
    inverseDiagonal(inv, A);
    KRArray<T> r;
    T rNorm = residualNorm(r, A, x, b);
    // The updated residual drifts from the true one: a run that ends on the
    // updated one starts again from the residual of x itself.
    for (int run = 0; run < kRuns && rNorm > relativeResidual * bNorm && iterations < maxIterations; ++run) {
        iterate(x, r, rNorm, A, inv, relativeResidual * bNorm);
        rNorm = residualNorm(r, A, x, b);
    }
    finalRelativeResidual = rNorm / bNorm;
    return finalRelativeResidual <= relativeResidual;
}

template <typename T>
void KRJacobiCGSolver<T>::iterate(KRArray<T>& x, KRArray<T>& r, T rNorm, const KRSparseMatrix<T>& A,
                                  const KRArray<T>& inv, T goal) {
    const long long n = x.size();
    KRArray<T> z(n);
    for (long long i = 0; i < n; ++i) {
        z[i] = inv[i] * r[i];
    }
    KRArray<T> d(z);
    KRArray<T> q;
    T delta = dot(r, z);
    while (rNorm > goal && iterations < maxIterations) {
        multiply(q, A, d);
        const T dq = dot(d, q);
        // Written negated so that a NaN also ends the run; x and r then stay as the last full step
        // left them.
        if (!(dq > T(0))) {
            return;
        }
        const T alpha = delta / dq;
        for (long long i = 0; i < n; ++i) {
            x[i] += alpha * d[i];
            r[i] -= alpha * q[i];
            z[i] = inv[i] * r[i];
        }
        ++iterations;
        rNorm = std::sqrt(dot(r, r));
        const T next = dot(r, z);
        const T beta = next / delta;
        delta = next;
        // A loop of its own, since beta depends on the dot product over the whole new z.
        for (long long i = 0; i < n; ++i) {
            d[i] = z[i] + beta * d[i];
        }
    }
}

template class KRJacobiCGSolver<double>;
