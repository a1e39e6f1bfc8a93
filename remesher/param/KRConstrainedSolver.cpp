#include "remesher/param/KRConstrainedSolver.h"

#include "framework/app/KRUABIndexList.h"
#include "framework/core/KRParallelServer.h"
#include "framework/math/KRLinearSolver.h"
#include "remesher/param/KRConjugateGradientSolver.h"
#include "remesher/param/KRConstrainedSolverRounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kCholmodOrdering = 6;
constexpr int kCGResidualRefreshPeriod = 50;
constexpr int kNotPositiveDefiniteStatus = 1;
// A local update starts the direct solve beside it once it has made this
// share of its iteration limit (a fifth) and its support holds more than
// half the unknowns: the updates that end at the limit pass both marks
// early (by the 13th of 50 iterations on the bumpy spheres), and most that
// converge never pass them.
constexpr int kStartAfterLimitShare = 5;

// The cell of index in a normalized line; null when there is none.
template <typename T>
KRIndexAndValueCell<T>* findCell(KRSparseVectorDyn<T>& line, int index) {
    KRIndexAndValueCell<T>* at = std::lower_bound(
        line.cells.begin(), line.cells.end(), KRIndexAndValueCell<T>(index, T(0)), KRSparseVectorDyn_Comparator<T>());
    return at != line.cells.end() && at->index == index ? at : nullptr;
}

// Removes the cell of index from line j and moves its value times value to
// the right-hand side of j.
template <typename T>
void moveCellToRhs(KRSparseVectorDyn<T>& line, int index, T value, T& rhsOfLine) {
    KRIndexAndValueCell<T>* cell = findCell(line, index);
    if (cell == nullptr) {
        return;
    }
    rhsOfLine -= cell->value * value;
    line.cells.erase(cell);
}

// Whether every line lists its indices in ascending order.
template <typename T>
bool linesAreSorted(const KRSparseMatrix<T>& m) {
    for (long long i = 0; i + 1 < m.lineStarts.size(); ++i) {
        for (int p = m.lineStarts[i] + 1; p < m.lineStarts[i + 1]; ++p) {
            if (m.indices[p - 1] > m.indices[p]) {
                return false;
            }
        }
    }
    return true;
}

template <typename T>
void makeUnitLine(KRSparseVectorDyn<T>& line, int v) {
    line.cells.clear();
    line.cells.push_back(KRIndexAndValueCell<T>(v, T(1)));
}

}  // namespace

template <typename T>
bool KRConstrainedSolver<T>::inputsFitTheSystem() const {
    if (rhs == nullptr || (dynMatrix == nullptr && matrix == nullptr)) {
        return false;
    }
    const long long n = rhs->size();
    const int rows = dynMatrix != nullptr ? dynMatrix->nRows : matrix->nRows;
    const int cols = dynMatrix != nullptr ? dynMatrix->nCols : matrix->nCols;
    if (rows != n || cols != n) {
        return false;
    }
    if (!integerCastCoefs.empty() && integerCastCoefs.size() != integerVars.size()) {
        return false;
    }
    for (const int v : integerVars) {
        if (v < 0 || v >= n) {
            return false;
        }
    }
    return true;
}

template <typename T>
bool KRConstrainedSolver<T>::driverChoiceFits(const KRChooseVarsToRoundEvent<T>& event) const {
    if (event.chosenValues.size() != event.chosenVars.size()) {
        return false;
    }
    for (const int p : event.chosenVars) {
        if (p < 0 || p >= integerVars.size()) {
            return false;
        }
    }
    return true;
}

template <typename T>
void KRConstrainedSolver<T>::configureDirectSolve(KRLinearSolver& solver, bool relaxed) {
    if (!relaxed) {
        solver.setNumZeroToRemove(numZerosToRemove);
    }
    solver.setCHOLMODErrorMsg(cholmodErrorMsg);
    solver.setCHOLMODOrdering(kCholmodOrdering);
    solver.whileSolving = whileSolving;
    KRCholmodFactorization& store = sharedFactorization != nullptr ? *sharedFactorization : m_cholmod;
    store.setKeepAnalysis(true);
    store.setKeepRightHandSide(false);
    solver.setStoreCholmodFactorizationPtr(&store);
}

template <typename T>
bool KRConstrainedSolver<T>::directSolve(KRArray<T>& out, bool relaxed) {
    const bool started = m_startedSolve.hasStartedSolve();
    bool solved = started && m_startedSolve.finishStartedSolve(out);
    int status = started ? m_startedSolve.getLastStatus() : 0;
    // A solve started beside the update that lacked memory there is made
    // again now.
    const bool served = started && (solved || status != KRLinearSolver::kStatusOutOfMemory);
    m_usedStartedSolves += served ? 1 : 0;
    if (!served) {
        KRLinearSolver solver;
        configureDirectSolve(solver, relaxed);
        solved = dynMatrix != nullptr ? solver.solveWithCHOLMOD(out, *dynMatrix, *rhs)
                                      : solver.solveWithCHOLMOD(out, *matrix, *rhs);
        status = solver.getLastStatus();
    }
    // The numeric factor is not solved again: only the analysis is kept.
    (sharedFactorization != nullptr ? *sharedFactorization : m_cholmod).releaseFactor();
    if (!solved) {
        failKind = status == kNotPositiveDefiniteStatus ? kFailNotPositiveDefinite : kFailOther;
    }
    return solved;
}

template <typename T>
bool KRConstrainedSolver<T>::mayStartDirectSolves() const {
    return speculativeDirectSolves && dynMatrix != nullptr && KRParallelServer::availableThreadCount() >= 2;
}

template <typename T>
void KRConstrainedSolver<T>::watchLocalUpdate(KRConjugateGradientSolver<T>& cg) {
    if (!mayStartDirectSolves()) {
        cg.afterLocalIteration = nullptr;
        return;
    }
    const long long n = rhs->size();
    const int limit = cg.maxIterations == -1 ? KRConjugateGradientSolver<T>::kDefaultMaxIterations : cg.maxIterations;
    bool tried = false;
    cg.afterLocalIteration = [this, n, limit, tried](int iterations, int support) mutable {
        if (tried || static_cast<long long>(iterations) * kStartAfterLimitShare < limit || 2LL * support <= n) {
            return;
        }
        tried = true;
        configureDirectSolve(m_startedSolve, false);
        m_startedSolves += m_startedSolve.startWithCHOLMOD(*dynMatrix, *rhs) ? 1 : 0;
    };
}

template <typename T>
bool KRConstrainedSolver<T>::solveSystem(KRArray<T>& x) {
    x.clear();
    numZerosToRemove = 0;
    m_flatRows.clear();
    m_changedLines.clear();
    m_flatRowsStale = true;
    failKind = 0;
    failRound = -1;
    m_startedSolves = 0;
    m_usedStartedSolves = 0;
    roundedFlags.clearArray();
    if (relaxedSolveMethod != 1 || !inputsFitTheSystem()) {
        failKind = kFailOther;
        return false;
    }
    m_sortedLines = dynMatrix == nullptr && linesAreSorted(*matrix);
    if (!directSolve(x, true)) {
        return false;
    }
    if (x.empty() || !std::isfinite(x[0])) {
        failKind = kFailOther;
        return false;
    }
    const long long nInt = integerVars.size();
    roundedFlags.resize(nInt, false);
    KRUABIndexList touched;
    if (updateMode == kUpdateLocalCG) {
        touched.init(static_cast<int>(rhs->size()));
    }
    int round = -1;
    long long done = 0;
    int changedRounds = 0;
    int sinceFull = 0;
    T budgetState = T(0);
    KRChooseVarsToRoundEvent<T> event;
    event.lastRound = false;
    KRRoundingDoneEvent<T> doneEvent;
    doneEvent.chooseEvent = &event;
    // One object for all rounds: its local work vectors are then allocated
    // once per solve instead of once per round.
    KRConjugateGradientSolver<T> cg;
    for (;;) {
        if ((done >= nInt && !keepGoing) || event.lastRound) {
            return true;
        }
        ++round;
        event.resetForRound();
        event.round = round;
        event.solution = &x;
        event.numRoundedValues = static_cast<int>(done);
        event.numSystemChangedRounds = changedRounds;
        event.userData = userData;
        bool ownChoice = true;
        if (driver != nullptr) {
            driver->onChooseVarsToRound(event);
            if (event.result == 2) {
                return false;
            }
            if (keepGoing && !event.lastRound &&
                !(event.systemChanged && event.touchedUnknowns != nullptr && !event.touchedUnknowns->empty())) {
                return false;
            }
            if (!keepGoing && event.result == 1 && event.chosenValues.empty() && !event.systemChanged) {
                return false;
            }
            changedRounds += event.systemChanged ? 1 : 0;
            noteDriverChanges(event);
            if (event.systemChanged && dynMatrix == nullptr) {
                m_sortedLines = linesAreSorted(*matrix);
            }
            ownChoice = event.result != 1;
        }
        if (ownChoice) {
            if (!chooseOwnValues(event, x, budgetState)) {
                return false;
            }
        } else {
            if (!driverChoiceFits(event)) {
                failKind = kFailOther;
                return false;
            }
            markChosen(event);
        }
        if (driver != nullptr && !event.chosenValues.empty()) {
            KRStartRoundingVarEvent<T> start;
            start.chooseEvent = &event;
            driver->onStartRoundingVar(start);
        }
        fixChosenValues(event, x, touched);
        done += event.chosenValues.size();

        bool iterative = updateMode != kUpdateDirect;
        if (iterative && fullSolvePeriod > 0) {
            ++sinceFull;
            iterative = sinceFull % fullSolvePeriod != 0;
        }
        // The round that fixes the last integer unknown ends with a direct
        // solve.
        const bool eligible = (keepGoing || done != nInt) && event.allowIterativeUpdate;
        doneEvent.iterativePlanned = eligible && iterative;
        if (doneEvent.iterativePlanned) {
            if (iterativeUpdate(cg, x, event, touched, doneEvent)) {
                if (driver != nullptr) {
                    driver->onRoundingDone(doneEvent);
                }
                continue;
            }
            // An update the run stopped ends the solve as a stopped direct
            // solve would, without starting one.
            if (cg.stopped) {
                m_startedSolve.dropStartedSolve();
                failKind = kFailOther;
                failRound = round;
                return false;
            }
        } else {
            touched.clearOneByOne();
        }
        KRArray<T> solved;
        if (!directSolve(solved, false)) {
            failRound = round;
            return false;
        }
        x.swap(solved);
        doneEvent.iterativeUpdate = false;
        doneEvent.localUpdate = false;
        doneEvent.updatedUnknowns = nullptr;
        if (driver != nullptr) {
            driver->onRoundingDone(doneEvent);
        }
        sinceFull = 0;
    }
}

template <typename T>
bool KRConstrainedSolver<T>::chooseOwnValues(KRChooseVarsToRoundEvent<T>& event, const KRArray<T>& x, T& budgetState) {
    if (multiVarRounding) {
        findMultiMinRoundingError(event.chosenVars, event.chosenValues, x, integerVars, integerCastCoefs, roundedFlags,
                                  maxRoundingError, budgetState);
        return !event.chosenVars.empty();
    }
    long long best = -1;
    T bestError = T(0);
    T bestValue = T(0);
    for (long long p = 0; p < integerVars.size(); ++p) {
        if (roundedFlags.getBit(p)) {
            continue;
        }
        const T v = x[integerVars[p]];
        const T r = roundHalfAwayFromZero(v);
        const T error = std::fabs(v - r);
        if (!std::isnan(error) && (best < 0 || error < bestError)) {
            best = p;
            bestError = error;
            bestValue = r;
        }
    }
    if (best < 0) {
        return false;
    }
    event.chosenVars.clear();
    event.chosenValues.clear();
    chooseRoundingPosition(event.chosenVars, event.chosenValues, roundedFlags, best, bestValue);
    return true;
}

template <typename T>
void KRConstrainedSolver<T>::markChosen(const KRChooseVarsToRoundEvent<T>& event) {
    if (event.keepChosenUnmarked) {
        return;
    }
    for (const int p : event.chosenVars) {
        if (p >= roundedFlags.size()) {
            roundedFlags.resize(p + 1, false);
        }
        roundedFlags.setBit(p);
    }
}

template <typename T>
void KRConstrainedSolver<T>::fixChosenValues(KRChooseVarsToRoundEvent<T>& event, KRArray<T>& x,
                                             KRUABIndexList& touched) {
    for (long long i = 0; i < event.chosenVars.size(); ++i) {
        const int v = integerVars[event.chosenVars[i]];
        const T value = event.chosenValues[i];
        x[v] = value;
        if (updateMode == kUpdateLocalCG && dynMatrix != nullptr && v < dynMatrix->lines.size()) {
            for (const KRIndexAndValueCell<T>& c : dynMatrix->lines[v].cells) {
                if (c.index != v && c.value != T(0)) {
                    touched.pushFIFO(c.index);
                }
            }
        }
        eliminateVariable(v, value);
    }
}

template <typename T>
bool KRConstrainedSolver<T>::iterativeUpdate(KRConjugateGradientSolver<T>& cg, KRArray<T>& x,
                                             KRChooseVarsToRoundEvent<T>& event, KRUABIndexList& touched,
                                             KRRoundingDoneEvent<T>& done) {
    if ((updateMode != kUpdateFullCG && updateMode != kUpdateLocalCG) || dynMatrix == nullptr) {
        touched.clearOneByOne();
        return false;
    }
    cg.iterations = 0;
    cg.initialDelta = T(0);
    cg.finalDelta = T(0);
    cg.initialSupport = 0;
    cg.finalSupport = 0;
    cg.tolerance = cgTolerance;
    cg.maxIterations = cgMaxIterations;
    cg.residualRefreshPeriod = kCGResidualRefreshPeriod;
    cg.keepGoing = whileSolving;
    const bool local = updateMode == kUpdateLocalCG && event.allowLocalUpdate;
    bool converged = false;
    if (local) {
        if (keepGoing && event.touchedUnknowns != nullptr) {
            for (const int u : *event.touchedUnknowns) {
                touched.pushFILO(u);
            }
        }
        KRArray<int> start;
        touched.convertToArrayAndClear(start, false);
        cg.flatRows = upToDateFlatRows();
        watchLocalUpdate(cg);
        converged = cg.solve_WithLocalCG(x, start, *dynMatrix, *rhs);
        if (converged) {
            m_startedSolve.dropStartedSolve();
        }
    } else {
        touched.clearOneByOne();
        converged = cg.solve(x, *dynMatrix, *rhs);
    }
    done.iterativeUpdate = converged;
    done.localUpdate = local;
    done.cgIterations = cg.iterations;
    done.cgInitialDelta = cg.initialDelta;
    done.cgFinalDelta = cg.finalDelta;
    done.cgInitialSupport = cg.initialSupport;
    done.cgFinalSupport = cg.finalSupport;
    done.updatedUnknowns = local ? &cg.lastLocalSupport() : nullptr;
    return converged;
}

template <typename T>
T KRConstrainedSolver<T>::eliminateVariable(int v, T value) {
    if (rhs == nullptr || v < 0 || v >= rhs->size()) {
        return value;
    }
    if (dynMatrix != nullptr) {
        eliminateInDynamicMatrix(*dynMatrix, v, value);
    } else if (matrix != nullptr && matrix->symmetric) {
        eliminateInMatrix(*matrix, v, value);
    }
    return value;
}

template <typename T>
void KRConstrainedSolver<T>::eliminateInDynamicMatrix(KRSparseMatrixDyn<T>& m, int v, T value) {
    if (v >= m.lines.size()) {
        return;
    }
    KRArray<T>& b = *rhs;
    KRSparseVectorDyn<T>& line = m.lines[v];
    noteChangedLine(v);
    if (m.symmetric && m.triangleKind == 0) {
        for (const KRIndexAndValueCell<T>& c : line.cells) {
            if (c.index != v && c.index < m.lines.size()) {
                moveCellToRhs(m.lines[c.index], v, value, b[c.index]);
                noteChangedLine(c.index);
            }
        }
    } else if (m.symmetric && m.triangleKind == 1) {
        if (v < columnLists.lines.size()) {
            for (const KRIndexAndValueCell<T>& holder : columnLists.lines[v].cells) {
                if (holder.index != v && holder.index < m.lines.size()) {
                    moveCellToRhs(m.lines[holder.index], v, value, b[holder.index]);
                    noteChangedLine(holder.index);
                }
            }
        }
        for (const KRIndexAndValueCell<T>& c : line.cells) {
            if (c.index != v) {
                b[c.index] -= c.value * value;
            }
        }
    } else if (!m.symmetric && !m.rowMajor) {
        for (const KRIndexAndValueCell<T>& c : line.cells) {
            b[c.index] -= c.value * value;
        }
        makeUnitLine(line, v);
        b[v] += value;
        return;
    } else {
        return;
    }
    makeUnitLine(line, v);
    b[v] = value;
}

template <typename T>
void KRConstrainedSolver<T>::noteChangedLine(int line) {
    if (!m_flatRowsStale) {
        m_changedLines.push_back(line);
    }
}

template <typename T>
void KRConstrainedSolver<T>::noteDriverChanges(const KRChooseVarsToRoundEvent<T>& event) {
    if (!event.systemChanged) {
        return;
    }
    if (event.touchedUnknowns == nullptr) {
        m_flatRowsStale = true;
        m_changedLines.clear();
        return;
    }
    for (const int line : *event.touchedUnknowns) {
        noteChangedLine(line);
    }
}

template <typename T>
const KRFlatSparseRows<T>* KRConstrainedSolver<T>::upToDateFlatRows() {
    if (!flatLocalProducts || dynMatrix == nullptr) {
        return nullptr;
    }
    if (m_flatRowsStale) {
        m_flatRows.build(*dynMatrix);
        m_flatRowsStale = false;
    } else {
        for (const int line : m_changedLines) {
            m_flatRows.refreshLine(*dynMatrix, line);
        }
    }
    m_changedLines.clear();
    return &m_flatRows;
}

template <typename T>
void KRConstrainedSolver<T>::eliminateInMatrix(KRSparseMatrix<T>& m, int v, T value) {
    if (v + 1 >= m.lineStarts.size()) {
        return;
    }
    KRArray<T>& b = *rhs;
    for (int p = m.lineStarts[v]; p < m.lineStarts[v + 1]; ++p) {
        const int j = m.indices[p];
        if (j == v) {
            m.values[p] = T(1);
            b[v] = value;
            continue;
        }
        if (m.values[p] != T(0)) {
            ++numZerosToRemove;
        }
        m.values[p] = T(0);
        if (j + 1 >= m.lineStarts.size()) {
            continue;
        }
        const int q = findInLine(m, j, v);
        if (q < 0) {
            continue;
        }
        b[j] -= m.values[q] * value;
        if (m.values[q] != T(0)) {
            ++numZerosToRemove;
        }
        m.values[q] = T(0);
    }
}

template <typename T>
int KRConstrainedSolver<T>::findInLine(const KRSparseMatrix<T>& m, int line, int index) const {
    const int* begin = m.indices.begin() + m.lineStarts[line];
    const int* end = m.indices.begin() + m.lineStarts[line + 1];
    const int* at = m_sortedLines ? std::lower_bound(begin, end, index) : std::find(begin, end, index);
    return at != end && *at == index ? static_cast<int>(at - m.indices.begin()) : -1;
}

template class KRConstrainedSolver<double>;
