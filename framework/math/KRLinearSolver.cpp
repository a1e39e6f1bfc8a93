#include "framework/math/KRLinearSolver.h"

#include "framework/math/KRBlasTurn.h"
#include "framework/math/KRCholmodFactorization.h"
#include "framework/math/KRCholmodOnCallingThread.h"
#include "framework/math/KRSolveStopwatch.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <cholmod.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The solver's error text, kept for the error handler.
// CHOLMOD's errors reach the caller through the result and the status only.
void my_handler(int, const char*, int, const char*) {}

void silence(cholmod_common& common) {
    common.print = 0;
    common.error_handler = my_handler;
}

// How a matrix is handed to CHOLMOD.
struct CopyPlan {
    int n = 0;
    size_t entries = 0;      // entries copied
    int stype = 1;           // which triangle CHOLMOD reads: 1 upper, -1 lower
    bool transpose = false;  // rows scattered into columns
    bool dropZeros = false;  // entries equal to 0.0 left out
};

// The triangle CHOLMOD's columns hold after the copy decides which one it
// reads. Lines copied as columns of a row-major matrix are its transpose, so
// the stored triangle is mirrored; full storage is read by its upper half.
int stypeFor(int triangleKind, bool columnsAreTransposedLines) {
    int kind = triangleKind;
    if (columnsAreTransposedLines && (kind == 1 || kind == 2)) {
        kind = 3 - kind;
    }
    return kind == 2 ? -1 : 1;
}

// Whether the entry of a line at index is copied. CHOLMOD reads one
// triangle of a symmetric matrix and ignores the other, so a matrix stored
// in full hands over only that triangle: half the copy, half the transpose
// the factorization makes of it and half the pattern a kept analysis
// remembers, for the same factor.
bool keeps(const CopyPlan& plan, long long line, int index, double value) {
    const long long row = plan.transpose ? line : index;
    const long long column = plan.transpose ? index : line;
    const bool inReadTriangle = plan.stype > 0 ? row <= column : row >= column;
    return inReadTriangle && (!plan.dropZeros || !(value == 0.0));
}

struct DynamicLines {
    const KRSparseMatrixDyn<double>& m;

    long long count() const { return m.lines.size(); }
    template <typename F>
    void forEach(long long line, F f) const {
        for (const KRIndexAndValueCell<double>& c : m.lines[line].cells) {
            f(c.index, c.value);
        }
    }
};

struct CompressedLines {
    const KRSparseMatrix<double>& m;

    long long count() const { return m.lineCount(); }
    template <typename F>
    void forEach(long long line, F f) const {
        for (int p = m.lineStarts[line]; p < m.lineStarts[line + 1]; ++p) {
            f(m.indices[p], m.values[p]);
        }
    }
    // The line starts and arrays agree with each other.
    bool wellFormed() const {
        const KRArray<int>& starts = m.lineStarts;
        if (starts.empty() || starts[0] != 0 || m.values.size() != m.indices.size()) {
            return false;
        }
        for (long long l = 1; l < starts.size(); ++l) {
            if (starts[l] < starts[l - 1]) {
                return false;
            }
        }
        return starts.back() == m.indices.size();
    }
};

// n lines of indices strictly increasing within 0 .. n-1; counts the entries
// the copy keeps into plan.entries.
template <typename Lines>
bool checkLines(const Lines& lines, CopyPlan& plan) {
    if (lines.count() != plan.n) {
        return false;
    }
    bool ordered = true;
    long long kept = 0;
    for (long long l = 0; l < plan.n; ++l) {
        int last = -1;
        lines.forEach(l, [&](int index, double value) {
            ordered = ordered && index > last && index < plan.n;
            last = index;
            kept += keeps(plan, l, index, value) ? 1 : 0;
        });
    }
    if (!ordered || kept > INT_MAX) {
        return false;
    }
    plan.entries = static_cast<size_t>(kept);
    return true;
}

template <typename Lines>
void copyLinesAsColumns(cholmod_sparse& a, const Lines& lines, const CopyPlan& plan) {
    int* p = static_cast<int*>(a.p);
    int* rows = static_cast<int*>(a.i);
    double* x = static_cast<double*>(a.x);
    int k = 0;
    p[0] = 0;
    for (int j = 0; j < plan.n; ++j) {
        lines.forEach(j, [&](int index, double value) {
            if (keeps(plan, j, index, value)) {
                rows[k] = index;
                x[k] = value;
                ++k;
            }
        });
        p[j + 1] = k;
    }
}

// Rows scattered into columns by counting: p first counts, then serves as
// the cursor of each column, and is shifted back into column starts. Rows
// are visited in order, so each column's row indices come out sorted.
template <typename Lines>
void transposeLinesIntoColumns(cholmod_sparse& a, const Lines& lines, const CopyPlan& plan) {
    int* p = static_cast<int*>(a.p);
    int* rows = static_cast<int*>(a.i);
    double* x = static_cast<double*>(a.x);
    const int n = plan.n;
    for (int j = 0; j <= n; ++j) {
        p[j] = 0;
    }
    for (int r = 0; r < n; ++r) {
        lines.forEach(r, [&](int c, double value) {
            if (keeps(plan, r, c, value)) {
                ++p[c + 1];
            }
        });
    }
    for (int c = 0; c < n; ++c) {
        p[c + 1] += p[c];
    }
    for (int r = 0; r < n; ++r) {
        lines.forEach(r, [&](int c, double value) {
            if (keeps(plan, r, c, value)) {
                const int at = p[c]++;
                rows[at] = r;
                x[at] = value;
            }
        });
    }
    for (int c = n; c > 0; --c) {
        p[c] = p[c - 1];
    }
    p[0] = 0;
}

template <typename Lines>
cholmod_sparse* allocateAndFill(const Lines& lines, const CopyPlan& plan, cholmod_common* common) {
    const size_t n = static_cast<size_t>(plan.n);
    cholmod_sparse* a = cholmod_allocate_sparse(n, n, plan.entries, 1, 1, plan.stype, CHOLMOD_REAL, common);
    if (!a) {
        return nullptr;
    }
    if (plan.transpose) {
        transposeLinesIntoColumns(*a, lines, plan);
    } else {
        copyLinesAsColumns(*a, lines, plan);
    }
    return a;
}

bool sizesFit(int nCols, int nRows, const KRArray<double>& b) { return nRows == nCols && b.size() == nCols; }

// How a dynamic matrix is handed over; false when it or b is refused.
bool planFor(const KRSparseMatrixDyn<double>& a, const KRArray<double>& b, CopyPlan& plan) {
    plan.n = a.nCols;
    plan.transpose = a.rowMajor && !a.symmetric;
    plan.stype = stypeFor(a.triangleKind, a.rowMajor && !plan.transpose);
    return plan.n > 0 && sizesFit(a.nCols, a.nRows, b) && checkLines(DynamicLines{a}, plan);
}

// X = the solution for B; x emptied, then given X's values when it has any.
bool solveInto(KRArray<double>& x, cholmod_factor* l, cholmod_dense* b, cholmod_common* common) {
    cholmod_dense* solution = cholmod_solve(CHOLMOD_A, l, b, common);
    x.clear();
    bool solved = false;
    if (solution && solution->nrow > 0) {
        const double* values = static_cast<const double*>(solution->x);
        try {
            KRArray<double> copied(values, values + solution->nrow);
            x.swap(copied);
            solved = true;
        } catch (const std::bad_alloc&) {
            // Out of memory for the copy: no solution, and X is still freed.
        }
    }
    if (solution) {
        cholmod_free_dense(&solution, common);
    }
    return solved;
}

void startWatch(KRSolveStopwatch* watch) {
    if (watch) {
        watch->start();
    }
}

void stopWatch(KRSolveStopwatch* watch) {
    if (watch) {
        watch->stop();
    }
}

void copyIntoDense(cholmod_dense& dense, const KRArray<double>& b) {
    double* out = static_cast<double*>(dense.x);
    for (long long k = 0; k < b.size(); ++k) {
        out[k] = b[k];
    }
}

// The solves their callers stopped waiting for, still running.
struct AbandonedSolves {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

AbandonedSolves& abandonedSolves() {
    // Never destroyed: a worker may end after the program's static objects.
    static AbandonedSolves* solves = new AbandonedSolves;
    return *solves;
}

}  // namespace

// One analysis, factorisation and solve, with everything it works on, so
// that it can outlive the call that started it: when the caller stops
// waiting, the worker finishes alone and frees all of it, the workspace
// included (then its own).
struct KRLinearSolveJob {
    cholmod_common* common = nullptr;
    // A workspace of this solve only (no store, or a started solve):
    // finished with it.
    bool ownsCommon = false;
    // Started ahead of its caller's need (startWithCHOLMOD): its workspace
    // is never the store's, and its worker is this one.
    bool started = false;
    std::thread worker;
    cholmod_sparse* a = nullptr;
    cholmod_dense* rhs = nullptr;
    // The store's copy of a kept analysis of a's pattern, factorised in
    // place of a fresh analysis.
    cholmod_factor* keptAnalysis = nullptr;
    // A fresh analysis is copied into analysisCopy for the store to keep.
    bool copyAnalysis = false;

    cholmod_factor* factor = nullptr;
    cholmod_factor* analysisCopy = nullptr;
    KRArray<double> x;
    // Whether the solve was tried (the matrix was analysed and found
    // positive definite), and whether it gave x.
    bool triedSolve = false;
    bool solved = false;
    int status = 0;

    // What a store handed over with its workspace when its caller left.
    cholmod_factor* storeFactor = nullptr;
    cholmod_dense* storeRhs = nullptr;
    std::vector<KRCholmodFactorization::KeptAnalysis> storeAnalyses;

    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    bool abandoned = false;

    bool isAbandoned() {
        const std::lock_guard<std::mutex> lock(mutex);
        return abandoned;
    }

    // Whether the worker ended within the time.
    bool waitDone(std::chrono::milliseconds time) {
        std::unique_lock<std::mutex> lock(mutex);
        return doneSignal.wait_for(lock, time, [this] { return done; });
    }

    // A started solve's copies of the inputs in a workspace of its own, with
    // a copy of the store's kept analysis of a's pattern; false when memory
    // is lacking.
    bool prepareStarted(const CopyPlan& plan, const KRSparseMatrixDyn<double>& m, const KRArray<double>& b,
                        KRCholmodFactorization* store) {
        started = true;
        ownsCommon = true;
        common = new (std::nothrow) cholmod_common;
        if (!common) {
            return false;
        }
        cholmod_start(common);
        silence(*common);
        a = allocateAndFill(DynamicLines{m}, plan, common);
        rhs = a ? cholmod_zeros(a->ncol, 1, CHOLMOD_REAL, common) : nullptr;
        if (!rhs) {
            return false;
        }
        copyIntoDense(*rhs, b);
        const bool keeping = store && store->getKeepAnalysis();
        keptAnalysis = keeping ? store->analysisFor(*a, common) : nullptr;
        copyAnalysis = keeping && keptAnalysis == nullptr;
        return true;
    }

    // callerWaiting: on the caller's thread, whether the caller still waits
    // for the solve (null: it does); on a worker, null, the job's abandon
    // answering instead.
    void run(const std::function<bool()>* callerWaiting) {
        // The setting belongs to the thread that runs CHOLMOD, the worker too.
        const KRCholmodOnCallingThread oneThread;
        factor = keptAnalysis;
        keptAnalysis = nullptr;
        if (factor == nullptr) {
            factor = cholmod_analyze(a, common);
            if (factor != nullptr && copyAnalysis) {
                analysisCopy = cholmod_copy_factor(factor, common);
            }
        }
        const std::function<bool()> workerWaited = [this] { return !isAbandoned(); };
        const KRBlasTurn turn(callerWaiting != nullptr ? callerWaiting : &workerWaited);
        if (!turn.held()) {
            if (factor != nullptr) {
                cholmod_free_factor(&factor, common);
            }
            status = KRLinearSolver::kStatusAbandoned;
            return;
        }
        if (factor != nullptr) {
            cholmod_factorize(a, factor, common);
            const bool notPositiveDefinite = common->status == CHOLMOD_NOT_POSDEF && factor->minor < factor->n;
            if (!notPositiveDefinite) {
                triedSolve = true;
                solved = solveInto(x, factor, rhs, common);
            }
        }
        status = common->status;
    }

    // Everything the job holds, once its caller left.
    void freeAll() {
        for (cholmod_factor** f : {&factor, &analysisCopy, &keptAnalysis, &storeFactor}) {
            if (*f != nullptr) {
                cholmod_free_factor(f, common);
            }
        }
        for (KRCholmodFactorization::KeptAnalysis& kept : storeAnalyses) {
            cholmod_free_factor(&kept.factor, common);
        }
        for (cholmod_dense** d : {&rhs, &storeRhs}) {
            if (*d != nullptr) {
                cholmod_free_dense(d, common);
            }
        }
        if (a != nullptr) {
            cholmod_free_sparse(&a, common);
        }
        cholmod_finish(common);
        delete common;
        common = nullptr;
    }
};

namespace {

// The worker's end: the job's results for a caller still waiting, or, for
// one that left, the job freed.
void finishJob(const std::shared_ptr<KRLinearSolveJob>& job) {
    std::unique_lock<std::mutex> lock(job->mutex);
    job->done = true;
    if (!job->abandoned) {
        job->doneSignal.notify_all();
        return;
    }
    lock.unlock();
    job->freeAll();
    AbandonedSolves& solves = abandonedSolves();
    const std::lock_guard<std::mutex> count(solves.mutex);
    --solves.running;
    solves.ended.notify_all();
}

// Whether the solve dropped last is still at work. Its worker lets go of the
// job a moment after the solve has ended, so the job's own flag tells, not
// whether the job is still held.
bool isStillRunning(const std::weak_ptr<KRLinearSolveJob>& dropped) {
    const std::shared_ptr<KRLinearSolveJob> job = dropped.lock();
    if (!job) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(job->mutex);
    return !job->done;
}

}  // namespace

KRLinearSolver::KRLinearSolver() = default;

KRLinearSolver::~KRLinearSolver() { dropStartedSolve(); }

bool KRLinearSolver::solveWithCHOLMOD(KRArray<double>& x, const KRSparseMatrixDyn<double>& a,
                                      const KRArray<double>& b) {
    CopyPlan plan;
    if (!planFor(a, b, plan)) {
        return rejectInput(x, plan.n == 0);
    }
    cholmod_common* common = beginSolve();
    if (!common) {
        m_lastStatus = CHOLMOD_OUT_OF_MEMORY;
        return false;
    }
    startWatch(copyStopwatch);
    return endSolve(x, b, common, allocateAndFill(DynamicLines{a}, plan, common));
}

bool KRLinearSolver::solveWithCHOLMOD(KRArray<double>& x, const KRSparseMatrix<double>& a, const KRArray<double>& b) {
    CopyPlan plan;
    plan.n = a.nCols;
    plan.dropZeros = m_numZeroToRemove != -1;
    // Copied entry for entry, a compressed matrix is handed over as the
    // compressed-column matrix its arrays form.
    plan.transpose = plan.dropZeros && a.rowMajor && !a.symmetric;
    plan.stype = stypeFor(a.triangleKind, a.rowMajor && !plan.transpose);
    const CompressedLines lines{a};
    if (plan.n <= 0 || !sizesFit(a.nCols, a.nRows, b) || !lines.wellFormed() || !checkLines(lines, plan)) {
        return rejectInput(x, plan.n == 0);
    }
    cholmod_common* common = beginSolve();
    if (!common) {
        m_lastStatus = CHOLMOD_OUT_OF_MEMORY;
        return false;
    }
    startWatch(copyStopwatch);
    return endSolve(x, b, common, allocateAndFill(lines, plan, common));
}

cholmod_common* KRLinearSolver::beginSolve() {
    cholmod_common* common = nullptr;
    if (m_store) {
        m_store->start();
        common = m_store->m_common;
    } else {
        // On the heap: a solve its caller stops waiting for keeps it.
        common = new (std::nothrow) cholmod_common;
        if (common) {
            cholmod_start(common);
        }
    }
    if (!common) {
        return nullptr;
    }
    silence(*common);
    return common;
}

bool KRLinearSolver::endSolve(KRArray<double>& x, const KRArray<double>& b, cholmod_common* common, cholmod_sparse* a) {
    auto job = std::make_shared<KRLinearSolveJob>();
    job->common = common;
    job->ownsCommon = !m_store;
    job->a = a;
    if (a) {
        job->rhs = cholmod_zeros(a->ncol, 1, CHOLMOD_REAL, common);
    }
    if (job->rhs) {
        copyIntoDense(*job->rhs, b);
    }
    // Stopped and started even when the copy failed, so that no stopwatch
    // is left running.
    stopWatch(copyStopwatch);
    startWatch(solveStopwatch);
    const bool keeping = m_store && m_store->getKeepAnalysis();
    if (job->rhs) {
        job->keptAnalysis = keeping ? m_store->analysisFor(*a, common) : nullptr;
        job->copyAnalysis = keeping && job->keptAnalysis == nullptr;
        if (!runJob(job)) {
            stopWatch(solveStopwatch);
            return false;
        }
    } else {
        job->status = common->status;
    }
    return takeJobResults(x, *job);
}

bool KRLinearSolver::runJob(const std::shared_ptr<KRLinearSolveJob>& job) {
    if (!whileSolving || job->a->nzmax < kWorkerSolveMinEntries) {
        job->run(&whileSolving);
        return true;
    }
    std::thread worker;
    try {
        worker = std::thread([job] {
            job->run(nullptr);
            finishJob(job);
        });
    } catch (const std::system_error&) {
        job->run(&whileSolving);
        return true;
    }
    if (!waitForJob(*job)) {
        worker.detach();
        m_lastStatus = kStatusAbandoned;
        return false;
    }
    worker.join();
    return true;
}

bool KRLinearSolver::waitForJob(KRLinearSolveJob& job) {
    while (!job.waitDone(std::chrono::milliseconds(kWaitCallIntervalMs))) {
        if (whileSolving && !whileSolving() && abandonJob(job)) {
            return false;
        }
    }
    return true;
}

bool KRLinearSolver::startWithCHOLMOD(const KRSparseMatrixDyn<double>& a, const KRArray<double>& b) {
    dropStartedSolve();
    CopyPlan plan;
    if (isStillRunning(m_dropped) || !planFor(a, b, plan)) {
        return false;
    }
    std::shared_ptr<KRLinearSolveJob> job;
    try {
        job = std::make_shared<KRLinearSolveJob>();
        if (job->prepareStarted(plan, a, b, m_store)) {
            job->worker = std::thread([job] {
                job->run(nullptr);
                finishJob(job);
            });
            m_started = job;
            return true;
        }
    } catch (const std::exception&) {
        // No memory or no thread for it: nothing is started.
    }
    if (job && job->common) {
        job->freeAll();
    }
    return false;
}

bool KRLinearSolver::finishStartedSolve(KRArray<double>& x) {
    const std::shared_ptr<KRLinearSolveJob> job = std::move(m_started);
    m_started.reset();
    if (!job) {
        return false;
    }
    if (!waitForJob(*job)) {
        job->worker.detach();
        m_lastStatus = kStatusAbandoned;
        return false;
    }
    job->worker.join();
    return takeJobResults(x, *job);
}

void KRLinearSolver::dropStartedSolve() {
    const std::shared_ptr<KRLinearSolveJob> job = std::move(m_started);
    m_started.reset();
    if (!job) {
        return;
    }
    if (abandonJob(*job)) {
        job->worker.detach();
        m_dropped = job;
        return;
    }
    job->worker.join();
    job->freeAll();
}

bool KRLinearSolver::abandonJob(KRLinearSolveJob& job) {
    std::unique_lock<std::mutex> lock(job.mutex);
    if (job.done) {
        return false;
    }
    job.abandoned = true;
    // The workspace goes with the worker, and with it what the store made in
    // it; the store starts a new one at its next solve. A started solve has
    // a workspace of its own.
    if (m_store && !job.started) {
        job.storeFactor = m_store->m_factor;
        job.storeRhs = m_store->m_rhs;
        job.storeAnalyses.swap(m_store->m_analyses);
        m_store->m_factor = nullptr;
        m_store->m_rhs = nullptr;
        m_store->m_common = nullptr;
    }
    AbandonedSolves& solves = abandonedSolves();
    const std::lock_guard<std::mutex> count(solves.mutex);
    ++solves.running;
    return true;
}

bool KRLinearSolver::takeJobResults(KRArray<double>& x, KRLinearSolveJob& job) {
    cholmod_common* common = job.common;
    m_lastStatus = job.status;
    if (job.triedSolve) {
        x.swap(job.x);
    }
    // A started solve's objects belong to its own workspace: the store
    // keeps a copy of its analysis and none of its factor.
    const bool intoStore = m_store && !job.started;
    if (intoStore && job.analysisCopy) {
        m_store->keepAnalysisCopy(*job.a, job.analysisCopy);
        job.analysisCopy = nullptr;
    } else if (job.analysisCopy) {
        if (m_store) {
            m_store->keepAnalysisOf(*job.a, job.analysisCopy);
        }
        cholmod_free_factor(&job.analysisCopy, common);
    }
    if (intoStore) {
        m_store->replaceFactor(job.factor);
    } else {
        if (m_store) {
            m_store->releaseFactor();
        }
        if (job.factor) {
            cholmod_free_factor(&job.factor, common);
        }
    }
    job.factor = nullptr;
    if (job.a) {
        cholmod_free_sparse(&job.a, common);
    }
    if (intoStore && m_store->getKeepRightHandSide()) {
        m_store->replaceRightHandSide(job.rhs);
    } else if (job.rhs) {
        cholmod_free_dense(&job.rhs, common);
    }
    job.rhs = nullptr;
    if (job.ownsCommon) {
        cholmod_finish(common);
        delete common;
    }
    job.common = nullptr;
    if (!job.started) {
        stopWatch(solveStopwatch);
    }
    return job.solved;
}

void KRLinearSolver::waitForAbandonedSolves() {
    AbandonedSolves& solves = abandonedSolves();
    std::unique_lock<std::mutex> lock(solves.mutex);
    solves.ended.wait(lock, [&solves] { return solves.running == 0; });
}

int KRLinearSolver::abandonedSolvesRunning() {
    AbandonedSolves& solves = abandonedSolves();
    const std::lock_guard<std::mutex> lock(solves.mutex);
    return solves.running;
}

bool KRLinearSolver::rejectInput(KRArray<double>& x, bool emptySystem) {
    m_lastStatus = CHOLMOD_INVALID;
    if (emptySystem) {
        x.clear();
    }
    if (m_store && m_store->hasWorkspace()) {
        m_store->replaceFactor(nullptr);
        m_store->replaceRightHandSide(nullptr);
    }
    return false;
}

bool KRLinearSolver::solveAgain(KRArray<double>& x, const KRCholmodFactorization& f, const KRArray<double>& b) {
    cholmod_factor* factor = f.m_factor;
    if (!factor) {
        return false;
    }
    if (b.size() != static_cast<long long>(factor->n)) {
        m_lastStatus = CHOLMOD_INVALID;
        return false;
    }
    if (factor->minor < factor->n) {
        m_lastStatus = CHOLMOD_NOT_POSDEF;
        return false;
    }
    cholmod_common* common = f.m_common;
    silence(*common);
    // A kept buffer from a solve of another size (made while the store did
    // not keep its buffers) cannot serve this factor.
    cholmod_dense* kept = f.m_rhs;
    if (kept && (kept->nrow != factor->n || kept->ncol != 1)) {
        kept = nullptr;
    }
    cholmod_dense* rhs = kept ? kept : cholmod_zeros(factor->n, 1, CHOLMOD_REAL, common);
    if (!rhs) {
        m_lastStatus = common->status;
        return false;
    }
    copyIntoDense(*rhs, b);
    const KRBlasTurn turn(&whileSolving);
    const bool solved = turn.held() && solveInto(x, factor, rhs, common);
    m_lastStatus = turn.held() ? common->status : kStatusAbandoned;
    if (rhs != kept) {
        cholmod_free_dense(&rhs, common);
    }
    return solved;
}

bool KRLinearSolver::solve_AX_EQUAL_B(KRArray<float>&, const KRSparseMatrixDyn<float>&, const KRArray<float>&) {
    return false;
}
