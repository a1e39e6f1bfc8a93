#include "framework/math/KRHermitianSolver.h"

#include "framework/math/KRBlasTurn.h"
#include "framework/math/KRCholmodOnCallingThread.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <cholmod.h>

#include <climits>
#include <cstddef>
#include <new>

namespace {

typedef KRHermitianSolver::Complex Complex;

void quietHandler(int, const char*, int, const char*) {}

// Whether the cell at index of line is copied: the upper triangle of the
// columns, which for lines that are rows is their lower one.
bool copied(bool rowMajor, int line, int index) { return rowMajor ? index >= line : index <= line; }

// n lines with indices strictly increasing in 0 .. n-1 and a real diagonal;
// the entries copied counted into entries.
bool checkLines(const KRSparseMatrixDyn<Complex>& a, size_t& entries) {
    const int n = a.nCols;
    if (n <= 0 || a.nRows != n || a.lines.size() != n || (a.triangleKind != 0 && a.triangleKind != 1)) {
        return false;
    }
    long long kept = 0;
    for (int line = 0; line < n; ++line) {
        int last = -1;
        for (const KRIndexAndValueCell<Complex>& c : a.lines[line].cells) {
            if (c.index <= last || c.index >= n || (c.index == line && c.value.imag() != 0.0)) {
                return false;
            }
            last = c.index;
            kept += copied(a.rowMajor, line, c.index) ? 1 : 0;
        }
    }
    if (kept > INT_MAX) {
        return false;
    }
    entries = static_cast<size_t>(kept);
    return true;
}

// The lines as columns of one triangle: upper for columns, lower (the rows
// conjugated) for rows. Each line's indices come out sorted as they are.
cholmod_sparse* copyOf(const KRSparseMatrixDyn<Complex>& a, size_t entries, cholmod_common* common) {
    const int n = a.nCols;
    const int stype = a.rowMajor ? -1 : 1;
    cholmod_sparse* m = cholmod_allocate_sparse(n, n, entries, 1, 1, stype, CHOLMOD_COMPLEX, common);
    if (m == nullptr) {
        return nullptr;
    }
    int* p = static_cast<int*>(m->p);
    int* rows = static_cast<int*>(m->i);
    Complex* x = static_cast<Complex*>(m->x);
    int k = 0;
    p[0] = 0;
    for (int line = 0; line < n; ++line) {
        for (const KRIndexAndValueCell<Complex>& c : a.lines[line].cells) {
            if (copied(a.rowMajor, line, c.index)) {
                rows[k] = c.index;
                x[k] = a.rowMajor ? std::conj(c.value) : c.value;
                ++k;
            }
        }
        p[line + 1] = k;
    }
    return m;
}

}  // namespace

KRHermitianSolver::KRHermitianSolver() = default;

KRHermitianSolver::~KRHermitianSolver() { releaseMemory(); }

int KRHermitianSolver::size() const { return m_factor != nullptr ? static_cast<int>(m_factor->n) : 0; }

bool KRHermitianSolver::startWorkspace() {
    if (m_common != nullptr) {
        return true;
    }
    m_common = new (std::nothrow) cholmod_common;
    if (m_common == nullptr) {
        return false;
    }
    cholmod_start(m_common);
    m_common->print = 0;
    m_common->error_handler = quietHandler;
    // Small systems get a simplicial LDL' factor, which takes indefinite
    // matrices without complaint; turned into LL' at its end, a pivot that
    // is not positive is found as in the supernodal factor.
    m_common->final_ll = 1;
    return true;
}

void KRHermitianSolver::dropFactor() {
    if (m_factor != nullptr) {
        cholmod_free_factor(&m_factor, m_common);
    }
}

void KRHermitianSolver::releaseMemory() {
    dropFactor();
    if (m_common != nullptr) {
        cholmod_finish(m_common);
        delete m_common;
        m_common = nullptr;
    }
}

bool KRHermitianSolver::factorize(const KRSparseMatrixDyn<Complex>& a) {
    dropFactor();
    size_t entries = 0;
    if (!checkLines(a, entries)) {
        m_lastStatus = kStatusInvalid;
        return false;
    }
    if (!startWorkspace()) {
        m_lastStatus = CHOLMOD_OUT_OF_MEMORY;
        return false;
    }
    const KRCholmodOnCallingThread oneThread;
    cholmod_sparse* m = copyOf(a, entries, m_common);
    m_factor = m != nullptr ? cholmod_analyze(m, m_common) : nullptr;
    if (m_factor != nullptr) {
        const KRBlasTurn turn(&whileSolving);
        if (!turn.held()) {
            m_common->status = kStatusAbandoned;
        } else {
            cholmod_factorize(m, m_factor, m_common);
        }
    }
    m_lastStatus = m_common->status;
    if (m != nullptr) {
        cholmod_free_sparse(&m, m_common);
    }
    const bool factorised = m_factor != nullptr && m_lastStatus >= CHOLMOD_OK && m_factor->minor == m_factor->n;
    if (!factorised) {
        dropFactor();
    }
    return factorised;
}

bool KRHermitianSolver::solve(KRArray<Complex>& x, const KRArray<Complex>& b) {
    if (m_factor == nullptr) {
        return false;
    }
    if (b.size() != static_cast<long long>(m_factor->n)) {
        m_lastStatus = kStatusInvalid;
        return false;
    }
    const KRCholmodOnCallingThread oneThread;
    cholmod_dense* rhs = cholmod_allocate_dense(m_factor->n, 1, m_factor->n, CHOLMOD_COMPLEX, m_common);
    if (rhs == nullptr) {
        m_lastStatus = m_common->status;
        return false;
    }
    Complex* in = static_cast<Complex*>(rhs->x);
    for (long long k = 0; k < b.size(); ++k) {
        in[k] = b[k];
    }
    cholmod_dense* solution = nullptr;
    {
        const KRBlasTurn turn(&whileSolving);
        if (turn.held()) {
            solution = cholmod_solve(CHOLMOD_A, m_factor, rhs, m_common);
        }
        m_lastStatus = turn.held() ? m_common->status : kStatusAbandoned;
    }
    cholmod_free_dense(&rhs, m_common);
    if (solution == nullptr) {
        return false;
    }
    const Complex* out = static_cast<const Complex*>(solution->x);
    bool copiedOut = true;
    try {
        KRArray<Complex> values(out, out + b.size());
        x.swap(values);
    } catch (const std::bad_alloc&) {
        // Out of memory for the copy: no solution, and CHOLMOD's is still freed.
        copiedOut = false;
    }
    cholmod_free_dense(&solution, m_common);
    return copiedOut;
}
