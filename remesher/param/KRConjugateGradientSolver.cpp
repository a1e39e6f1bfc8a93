#include "remesher/param/KRConjugateGradientSolver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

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

// How far ahead in the support the local product asks for a line's slot
// and for its cells (the 52k-triangle sphere's heaviest local updates: 32
// and 8 took 0.64 of the time without, 16 and 6 0.66 to 0.84, 16 and 4
// 0.68; asking for the reached rows too was slower).
constexpr long long kSlotsAhead = 32;
constexpr long long kCellsAhead = 8;

// a when choose is set, else b, bit for bit, chosen by masks rather than a
// branch: where either is as likely, a branch mispredicts every other time.
template <typename T>
T pick(bool choose, T a, T b) {
    static_assert(sizeof(T) == sizeof(std::uint64_t), "double precision only");
    std::uint64_t bitsA = 0;
    std::uint64_t bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof(T));
    std::memcpy(&bitsB, &b, sizeof(T));
    const std::uint64_t mask = std::uint64_t(0) - static_cast<std::uint64_t>(choose);
    const std::uint64_t bits = (bitsA & mask) | (bitsB & ~mask);
    T out;
    std::memcpy(&out, &bits, sizeof(T));
    return out;
}

// The lines of a dynamic matrix, and of its flat copy, as the local product
// reads them.
template <typename T>
struct DynamicLines {
    typedef KRIndexAndValueCell<T> Cell;
    const KRSparseMatrixDyn<T>& m;
    long long count() const { return m.lines.size(); }
    const Cell* begin(int j) const { return m.lines[j].cells.begin(); }
    const Cell* end(int j) const { return m.lines[j].cells.end(); }
    static T value(const Cell& c) { return c.value; }
    void prefetchSlot(int) const {}
    void prefetchCells(int) const {}
};

template <typename T>
struct FlatLines {
    typedef typename KRFlatSparseRows<T>::Cell Cell;
    const KRFlatSparseRows<T>& m;
    long long count() const { return m.lineCount(); }
    const Cell* begin(int j) const { return m.lineBegin(j); }
    const Cell* end(int j) const { return m.lineEnd(j); }
    static T value(const Cell& c) { return c.value(); }
    void prefetchSlot(int j) const { m.prefetchSlot(j); }
    void prefetchCells(int j) const { m.prefetchCells(j); }
};

}  // namespace

template <typename T>
bool KRConjugateGradientSolver<T>::isStopAskedBefore(long long rows) {
    m_rowsSinceQuestion += rows;
    if (!keepGoing || m_rowsSinceQuestion <= kStopCheckRows) {
        return false;
    }
    m_rowsSinceQuestion = 0;
    stopped = !keepGoing();
    return stopped;
}

template <typename T>
bool KRConjugateGradientSolver<T>::solve(KRArray<T>& x, const KRSparseMatrixDyn<T>& A, const KRArray<T>& b) {
    stopped = false;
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
        if (isStopAskedBefore(n)) {
            iterations = k;
            finalDelta = delta;
            return false;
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
    stopped = false;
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
    LocalRow* work = m_work.data();
    for (const int i : support.rows) {
        work[i].r = b[i] - lineDot(A, i, x);
    }
    const bool jacobi = preconditioner == kJacobiPreconditioner;
    KRArray<T> invDiag;
    T delta = T(0);
    if (jacobi) {
        calcJacobiInvDiag(invDiag, A);
        for (const int i : support.rows) {
            work[i].d = invDiag[i] * work[i].r;
            delta += work[i].r * work[i].d;
        }
    } else {
        for (const int i : support.rows) {
            work[i].d = work[i].r;
            delta += work[i].r * work[i].r;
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
        if (isStopAskedBefore(support.rows.size())) {
            iterations = k;
            finalSupport = static_cast<int>(support.rows.size());
            finalDelta = delta;
            return false;
        }
        localProduct(A);
        if (support.rows.empty()) {
            return false;
        }
        T dq = T(0);
        for (const int i : support.rows) {
            dq += work[i].d * work[i].q;
        }
        if (dq == T(0)) {
            return false;
        }
        const T alpha = delta / dq;
        for (const int i : support.rows) {
            x[i] += alpha * work[i].d;
        }
        T newDelta = T(0);
        for (const int i : reached.rows) {
            LocalRow& row = work[i];
            row.r -= alpha * row.q;
            newDelta += jacobi ? row.r * invDiag[i] * row.r : row.r * row.r;
        }
        const T beta = newDelta / delta;
        for (const int i : reached.rows) {
            LocalRow& row = work[i];
            row.d = beta * row.d + (jacobi ? invDiag[i] * row.r : row.r);
        }
        delta = newDelta;
        support.rows.swap(reached.rows);
        if (afterLocalIteration) {
            afterLocalIteration(k + 1, static_cast<int>(support.rows.size()));
        }
    }
    iterations = k;
    finalSupport = static_cast<int>(support.rows.size());
    finalDelta = delta;
    return k < limit;
}

template <typename T>
void KRConjugateGradientSolver<T>::prepareLocalWork(int n) {
    if (m_work.size() != n || m_reachedRows.size() != n + 1) {
        m_work.clear();
        m_work.resize(n);
        m_reachedRows.clear();
        m_reachedRows.resize(n + 1);
        m_stamp = 0;
    } else {
        for (const LCG_NZR* written : {&m_support, &m_reached}) {
            for (const int i : written->rows) {
                m_work[i].r = T(0);
                m_work[i].q = T(0);
                m_work[i].d = T(0);
            }
        }
    }
    m_support.rows.clear();
    m_reached.rows.clear();
}

template <typename T>
unsigned int KRConjugateGradientSolver<T>::nextStamp() {
    ++m_stamp;
    if (m_stamp == 0) {
        // No stale stamp may equal the new one.
        for (LocalRow& row : m_work) {
            row.stamp = 0;
        }
        m_stamp = 1;
    }
    return m_stamp;
}

template <typename T>
void KRConjugateGradientSolver<T>::localProduct(const KRSparseMatrixDyn<T>& A) {
    if (flatRows != nullptr && flatRows->lineCount() == A.lines.size()) {
        localProductOver(FlatLines<T>{*flatRows});
    } else {
        localProductOver(DynamicLines<T>{A});
    }
}

template <typename T>
template <typename Lines>
void KRConjugateGradientSolver<T>::localProductOver(const Lines& lines) {
    const unsigned int stamp = nextStamp();
    // The work rows' pointer held in a local: the stores would otherwise
    // make the compiler load it again for each cell.
    LocalRow* work = m_work.data();
    // Whether a cell's row was reached before is as likely as not, so no
    // branch depends on it: the row is always stamped and always written
    // into the next slot of the list, which only counts the rows reached
    // first. The list has room for every row and one more.
    int* reached = m_reachedRows.data();
    long long count = 0;
    const long long lineCount = lines.count();
    const int* rows = m_support.rows.data();
    const long long supportSize = m_support.rows.size();
    for (long long k = 0; k < supportSize; ++k) {
        // A slot asked for kSlotsAhead rows ahead has come by the time its
        // cells are asked for, kCellsAhead rows ahead.
        if (k + kSlotsAhead < supportSize && rows[k + kSlotsAhead] < lineCount) {
            lines.prefetchSlot(rows[k + kSlotsAhead]);
        }
        if (k + kCellsAhead < supportSize && rows[k + kCellsAhead] < lineCount) {
            lines.prefetchCells(rows[k + kCellsAhead]);
        }
        const int j = rows[k];
        if (j >= lineCount) {
            continue;
        }
        const T dj = work[j].d;
        const auto* end = lines.end(j);
        for (const auto* c = lines.begin(j); c != end; ++c) {
            LocalRow& row = work[c->index];
            const T term = Lines::value(*c) * dj;
            const bool first = row.stamp != stamp;
            row.q = pick(first, term, row.q + term);
            row.stamp = stamp;
            reached[count] = c->index;
            count += first ? 1 : 0;
        }
    }
    for (const int j : m_support.rows) {
        LocalRow& row = work[j];
        const bool first = row.stamp != stamp;
        row.q = pick(first, T(0), row.q);
        row.stamp = stamp;
        reached[count] = j;
        count += first ? 1 : 0;
    }
    KRArray<int>& out = m_reached.rows;
    out.clear();
    out.insert(out.end(), reached, reached + count);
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
        const KRIndexAndValueCell<T>* at = std::lower_bound(cells.begin(), cells.end(), KRIndexAndValueCell<T>(i, T(0)),
                                                            KRSparseVectorDyn_Comparator<T>());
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
T KRConjugateGradientSolver<T>::dot(const KRArray<T>& a, const KRArray<T>& b) {
    T sum = T(0);
    for (long long i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

template class KRConjugateGradientSolver<double>;
