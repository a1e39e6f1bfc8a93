#include "KRConjugateGradientSolver.h"

#include <algorithm>

namespace {

template <typename T>
T dot(const KRArray<T>& a, const KRArray<T>& b) {
    T sum = T(0);
    for (long long i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// r = b - A x.
template <typename T>
void residual(KRArray<T>& r, const KRSparseMatrixDyn<T>& A, const KRArray<T>& x, const KRArray<T>& b) {
    A.multVec(r, x);
    for (long long i = 0; i < r.size(); ++i) {
        r[i] = b[i] - r[i];
    }
}

template <typename T>
T lineDot(const KRSparseMatrixDyn<T>& A, int line, const KRArray<T>& x) {
    T sum = T(0);
    if (line < A.lines.size()) {
        for (const KRIndexAndValueCell<T>& c : A.lines[line].cells) {
            sum += c.value * x[c.index];
        }
    }
    return sum;
}

template <typename T>
bool isSquareSystem(const KRSparseMatrixDyn<T>& A, const KRArray<T>& b) {
    return A.nRows == A.nCols && b.size() == A.nRows;
}

}  // namespace

template <typename T>
bool KRConjugateGradientSolver<T>::solve(KRArray<T>& x, const KRSparseMatrixDyn<T>& A, const KRArray<T>& b) {
    if (!isSquareSystem(A, b)) {
        return false;
    }
    const int n = A.nRows;
    KRArray<T> r;
    if (x.size() == n) {
        residual(r, A, x, b);
    } else {
        x.clear();
        x.resize(n, T(0));
        r = b;
    }
    const int limit = iterationLimit();
    const int refreshPeriod = std::max(1, residualRefreshPeriod);
    const bool jacobi = preconditioner == kJacobiPreconditioner;
    KRArray<T> invDiag;
    KRArray<T> s;
    KRArray<T> d;
    if (jacobi) {
        calcJacobiInvDiag(invDiag, A);
        s.resize(n, T(0));
        for (int i = 0; i < n; ++i) {
            s[i] = invDiag[i] * r[i];
        }
        d = s;
    } else {
        d = r;
    }
    T delta = jacobi ? dot(r, d) : dot(r, r);
    initialDelta = delta;
    if (delta < T(1e-5)) {
        iterations = 0;
        finalDelta = delta;
        return true;
    }
    const T threshold = tolerance * tolerance * delta;
    KRArray<T> q;
    int k = 0;
    for (; k < limit; ++k) {
        if (delta < threshold) {
            break;
        }
        A.multVec(q, d);
        const T dq = dot(d, q);
        if (dq == T(0)) {
            return false;
        }
        const T alpha = delta / dq;
        for (int i = 0; i < n; ++i) {
            x[i] += alpha * d[i];
        }
        if (k % refreshPeriod == 0) {
            residual(r, A, x, b);
        } else {
            for (int i = 0; i < n; ++i) {
                r[i] -= alpha * q[i];
            }
        }
        T newDelta = T(0);
        if (jacobi) {
            for (int i = 0; i < n; ++i) {
                s[i] = invDiag[i] * r[i];
            }
            newDelta = dot(r, s);
        } else {
            newDelta = dot(r, r);
        }
        const T beta = newDelta / delta;
        const KRArray<T>& direction = jacobi ? s : r;
        for (int i = 0; i < n; ++i) {
            d[i] = beta * d[i] + direction[i];
        }
        delta = newDelta;
    }
    iterations = k;
    finalDelta = delta;
    return k < limit;
}

template <typename T>
bool KRConjugateGradientSolver<T>::solve_WithLocalCG(KRArray<T>& x, KRArray<int>& startSet,
                                                     const KRSparseMatrixDyn<T>& A, const KRArray<T>& b) {
    if (!isSquareSystem(A, b) || x.size() != A.nRows) {
        return false;
    }
    const int n = A.nRows;
    for (const int i : startSet) {
        if (i < 0 || i >= n) {
            return false;
        }
    }
    prepareLocalWork(n);
    LCG_NZR& support = m_support;
    LCG_NZR& reached = m_reached;
    support.rows.swap(startSet);
    startSet.clear();
    KRArray<T>& r = m_r;
    KRArray<T>& q = m_q;
    KRArray<T>& d = m_d;
    for (const int i : support.rows) {
        r[i] = b[i] - lineDot(A, i, x);
    }
    const bool jacobi = preconditioner == kJacobiPreconditioner;
    KRArray<T> invDiag;
    T delta = T(0);
    if (jacobi) {
        calcJacobiInvDiag(invDiag, A);
        for (const int i : support.rows) {
            d[i] = invDiag[i] * r[i];
            delta += r[i] * d[i];
        }
    } else {
        for (const int i : support.rows) {
            d[i] = r[i];
            delta += r[i] * r[i];
        }
    }
    initialDelta = delta;
    initialSupport = static_cast<int>(support.rows.size());
    if (delta < T(1e-5)) {
        iterations = 0;
        finalSupport = initialSupport;
        finalDelta = delta;
        return true;
    }
    const T threshold = tolerance * tolerance * delta;
    const int limit = iterationLimit();
    int k = 0;
    for (; k < limit; ++k) {
        if (delta < threshold) {
            break;
        }
        if (flatRows != nullptr && flatRows->lineCount() == A.lines.size()) {
            flatAmultVec(q, *flatRows, d, reached, m_marks, support);
        } else {
            LCG_AmultVec(q, A, d, reached, m_marks, support);
        }
        if (support.rows.empty()) {
            return false;
        }
        T dq = T(0);
        for (const int i : support.rows) {
            dq += d[i] * q[i];
        }
        if (dq == T(0)) {
            return false;
        }
        const T alpha = delta / dq;
        for (const int i : support.rows) {
            x[i] += alpha * d[i];
        }
        T newDelta = T(0);
        for (const int i : reached.rows) {
            r[i] -= alpha * q[i];
            newDelta += jacobi ? r[i] * invDiag[i] * r[i] : r[i] * r[i];
        }
        const T beta = newDelta / delta;
        for (const int i : reached.rows) {
            d[i] = beta * d[i] + (jacobi ? invDiag[i] * r[i] : r[i]);
        }
        delta = newDelta;
        support.rows.swap(reached.rows);
    }
    iterations = k;
    finalSupport = static_cast<int>(support.rows.size());
    finalDelta = delta;
    return k < limit;
}

template <typename T>
void KRConjugateGradientSolver<T>::prepareLocalWork(int n) {
    if (m_r.size() != n) {
        for (KRArray<T>* v : {&m_r, &m_q, &m_d}) {
            v->clear();
            v->resize(n, T(0));
        }
        m_support.rows.clear();
        m_reached.rows.clear();
        m_marks.reset(n);
        return;
    }
    for (const LCG_NZR* written : {&m_support, &m_reached}) {
        for (const int i : written->rows) {
            m_r[i] = T(0);
            m_q[i] = T(0);
            m_d[i] = T(0);
        }
    }
    m_support.rows.clear();
    m_reached.rows.clear();
    m_marks.reset(n);
}

template <typename T>
void KRConjugateGradientSolver<T>::calcJacobiInvDiag(KRArray<T>& invDiag, const KRSparseMatrixDyn<T>& A) {
    const int n = std::max(0, A.nRows);
    invDiag.clear();
    invDiag.resize(n, T(1));
    if (A.lines.size() < n) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        const KRArray<KRIndexAndValueCell<T>>& cells = A.lines[i].cells;
        const KRIndexAndValueCell<T>* at = std::lower_bound(
            cells.begin(), cells.end(), KRIndexAndValueCell<T>(i, T(0)), KRSparseVectorDyn_Comparator<T>());
        if (at != cells.end() && at->index == i && at->value != T(0)) {
            invDiag[i] = T(1) / at->value;
        }
    }
}

template <typename T>
void KRConjugateGradientSolver<T>::LCG_AmultVec(KRArray<T>& q, const KRSparseMatrixDyn<T>& A, const KRArray<T>& d,
                                                LCG_NZR& outSupport, KRIncrFlagArray<unsigned int>& marks,
                                                const LCG_NZR& inSupport) {
    outSupport.rows.clear();
    marks.clearAll();
    for (const int j : inSupport.rows) {
        if (j >= A.lines.size()) {
            continue;
        }
        for (const KRIndexAndValueCell<T>& c : A.lines[j].cells) {
            if (marks.isFlagged(c.index)) {
                q[c.index] += c.value * d[j];
            } else {
                q[c.index] = c.value * d[j];
                marks.setFlag(c.index);
                outSupport.rows.push_back(c.index);
            }
        }
    }
    for (const int j : inSupport.rows) {
        if (!marks.isFlagged(j)) {
            q[j] = T(0);
            marks.setFlag(j);
            outSupport.rows.push_back(j);
        }
    }
}

template <typename T>
void KRConjugateGradientSolver<T>::flatAmultVec(KRArray<T>& q, const KRFlatSparseRows<T>& rows, const KRArray<T>& d,
                                                LCG_NZR& outSupport, KRIncrFlagArray<unsigned int>& marks,
                                                const LCG_NZR& inSupport) {
    outSupport.rows.clear();
    marks.clearAll();
    // Raw pointers held in locals: the stores into q would otherwise make
    // the compiler load every array's pointers again for each cell.
    const long long lines = rows.lineCount();
    const unsigned int stamp = marks.currentStamp();
    unsigned int* stamps = marks.stamps();
    T* qv = q.data();
    const T* dv = d.data();
    KRArray<int>& out = outSupport.rows;
    for (const int j : inSupport.rows) {
        if (j >= lines) {
            continue;
        }
        const T dj = dv[j];
        const KRIndexAndValueCell<T>* end = rows.lineEnd(j);
        for (const KRIndexAndValueCell<T>* c = rows.lineBegin(j); c != end; ++c) {
            const int i = c->index;
            if (stamps[i] == stamp) {
                qv[i] += c->value * dj;
            } else {
                qv[i] = c->value * dj;
                stamps[i] = stamp;
                out.push_back(i);
            }
        }
    }
    for (const int j : inSupport.rows) {
        if (stamps[j] != stamp) {
            qv[j] = T(0);
            stamps[j] = stamp;
            out.push_back(j);
        }
    }
}

template class KRConjugateGradientSolver<double>;
