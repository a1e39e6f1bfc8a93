/*
 * Checks KRLinearSolver's CHOLMOD solves of symmetric positive-definite systems, from small
 * hand-computed matrices to bands and grids with tens of thousands of unknowns at most. Helpers
 * build a dynamic matrix from dense rows, compress it in the same order and supply a right-hand
 * side; tests then compare solution, status and untouched output. A solve runs on the calling
 * thread, on a worker while the caller waits and may give up, or as a started solve finished or
 * dropped later. WorkerAllocationsHeld keeps workers from ending, so those tests don't depend on
 * timing, and a factorization store can carry analyses between solves.
 */
#include "framework/math/KRLinearSolver.h"

#include "framework/math/KRCholmodFactorization.h"

#include "KRWorkerAllocationsHeld.h"
#include "framework/core/KRTimeServer.h"
#include "framework/math/KRSolveStopwatch.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <SuiteSparse_config.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Dense rows, read as a[r][c]; a symmetric matrix is written out in full and dynOf picks the part
// to store.
typedef std::vector<std::vector<double>> Dense;

// How a test matrix is stored.
struct Storage {
    const char* name;
    // Decides whether a line of the sparse matrix is a row, with column indices in its cells, or a
    // column, with row indices.
    bool rowMajor;
    bool symmetric;
    // 0 stores the full matrix, 1 the upper triangle (c >= r) and 2 the lower one; the diagonal
    // belongs to both triangles.
    int triangleKind;
};

bool stored(const Storage& s, int r, int c) { return s.triangleKind == 0 || (s.triangleKind == 1 ? c >= r : c <= r); }

// The stored triangle of `a` as a dynamic matrix. With `explicitZeros`,
// every entry of the stored triangle is a cell, zeros included.
KRSparseMatrixDyn<double> dynOf(const Dense& a, const Storage& s, bool explicitZeros = false) {
    KRSparseMatrixDyn<double> m;
    m.nRows = m.nCols = static_cast<int>(a.size());
    m.rowMajor = s.rowMajor;
    m.symmetric = s.symmetric;
    m.triangleKind = s.triangleKind;
    m.lines.resize(m.nRows);
    for (int r = 0; r < m.nRows; ++r) {
        for (int c = 0; c < m.nCols; ++c) {
            if (stored(s, r, c) && (explicitZeros || a[r][c] != 0)) {
                // Both loops go upwards, so a line gets its indices in ascending order whether it
                // is a row or a column. The solver refuses lines that are out of order.
                m.lines[s.rowMajor ? r : c].addValue(s.rowMajor ? c : r, a[r][c]);
            }
        }
    }
    return m;
}

// The same lines, compressed in the same storage order.
KRSparseMatrix<double> compressedOf(const KRSparseMatrixDyn<double>& d) {
    KRSparseMatrix<double> m;
    m.nRows = d.nRows;
    m.nCols = d.nCols;
    m.rowMajor = d.rowMajor;
    m.symmetric = d.symmetric;
    m.triangleKind = d.triangleKind;
    for (const KRSparseVectorDyn<double>& line : d.lines) {
        for (const KRIndexAndValueCell<double>& c : line.cells) {
            m.indices.push_back(c.index);
            m.values.push_back(c.value);
        }
        // Only line ends are pushed, since a new matrix already holds the leading 0. The upper
        // triangle of kA has columns of 1, 2 and 2 entries, giving 0, 1, 3, 5.
        m.lineStarts.push_back(static_cast<int>(m.indices.size()));
    }
    return m;
}

void expectSolution(const KRArray<double>& x, const std::vector<double>& expected, const std::string& what) {
    // A wrong size leaves this helper at once, so the loop never reads past the end of x; the
    // calling test carries on.
    ASSERT_EQ(x.size(), static_cast<long long>(expected.size())) << what;
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(x[k], expected[k], 1e-12) << what << " entry " << k;
    }
}

// 3 x 3 symmetric positive definite, with the solution of A x = b.
const Dense kA = {{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};
// kB is kA times kX: 4 - 2 = 2, 1 - 6 + 3 = -2 and -2 + 6 = 4.
const std::vector<double> kX = {1, -2, 3};
const KRArray<double> kB = {2, -2, 4};

// The last entry stores one triangle without the symmetric flag. It is expected to give the same
// solution, so a stored triangle stands for the whole symmetric matrix there too.
const Storage kStorages[] = {
    {"column-major full", false, true, 0},        {"column-major upper", false, true, 1},
    {"column-major lower", false, true, 2},       {"row-major symmetric full", true, true, 0},
    {"row-major symmetric upper", true, true, 1}, {"row-major symmetric lower", true, true, 2},
    {"row-major full", true, false, 0},           {"row-major upper", true, false, 1},
};

const Storage kColumnUpper = {"column-major upper", false, true, 1};

// A banded symmetric positive-definite matrix of n unknowns stored as its
// column-major upper triangle: 4 on the diagonal, -1 at distances 1 and 17,
// about 3 n entries.
KRSparseMatrixDyn<double> bandOf(int n) {
    KRSparseMatrixDyn<double> m;
    m.nRows = m.nCols = n;
    m.rowMajor = false;
    m.symmetric = true;
    m.triangleKind = 1;
    m.lines.resize(n);
    for (int c = 0; c < n; ++c) {
        // The larger distance comes first to keep the row indices ascending: column 20 gets rows
        // 3, 19 and then 20.
        for (const int d : {17, 1}) {
            if (c >= d) {
                m.lines[c].addValue(c - d, -1.0);
            }
        }
        // In the full matrix a row has at most four entries of -1, so the diagonal is never
        // smaller than the sum of the others' magnitudes.
        m.lines[c].addValue(c, 4.0);
    }
    return m;
}

long long entriesOf(const KRSparseMatrixDyn<double>& m) {
    long long entries = 0;
    for (const KRSparseVectorDyn<double>& line : m.lines) {
        entries += line.cells.size();
    }
    return entries;
}

// The values depend on k alone, so two calls with the same n give identical right-hand sides. The
// exact comparisons between solves rely on this.
KRArray<double> waveOf(long long n) {
    KRArray<double> b(n);
    for (long long k = 0; k < n; ++k) {
        b[k] = std::cos(0.3 * static_cast<double>(k));
    }
    return b;
}

// Bands on either side of the entry count from which a waited solve runs
// on a worker.
const int kBandBelowWorkerSolves = 16000;
const int kBandAboveWorkerSolves = 20000;

// An application clock that moves on 10 s at every reading, so that each
// start or stop of a stopwatch sees a later time than the one before.
std::time_t s_steppingNow = 0;
// Starting from 5000, the first reading is 5010. A phase timed by one start and one stop therefore
// lasts exactly 10 s, and another reading in between would show up as 10 s more.
std::time_t steppingClock() {
    s_steppingNow += 10;
    return s_steppingNow;
}

class KRLinearSolverStopwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is installed and set to its start value before the time server is initialised,
        // so a reading taken during initialisation already comes from the stepping clock.
        KRTimeServer::setClockSource(&steppingClock);
        s_steppingNow = 5000;
        KRTimeServer::InitTimeServer();
    }
    // The clock source is set through static calls and would otherwise outlive the test.
    void TearDown() override { KRTimeServer::resetForTesting(); }
};

}  // namespace

TEST(KRLinearSolverTest, NewSolverDefaults) {
    const KRLinearSolver solver;
    EXPECT_EQ(solver.getCHOLMODOrdering(), 6);
    EXPECT_EQ(solver.getNumZeroToRemove(), -1);
    EXPECT_TRUE(solver.getCHOLMODErrorMsg().empty());
    EXPECT_EQ(solver.getLastStatus(), 0);
    EXPECT_EQ(solver.copyStopwatch, nullptr);
    EXPECT_EQ(solver.solveStopwatch, nullptr);
}

TEST(KRLinearSolverTest, SolvesEveryStorageOfBothMatrixForms) {
    for (const Storage& s : kStorages) {
        const KRSparseMatrixDyn<double> dyn = dynOf(kA, s);
        KRLinearSolver solver;
        KRArray<double> x;
        EXPECT_TRUE(solver.solveWithCHOLMOD(x, dyn, kB)) << s.name;
        expectSolution(x, kX, std::string("dynamic ") + s.name);
        EXPECT_EQ(solver.getLastStatus(), 0);

        // The output starts with one stale entry, so the solve has to replace its contents and not
        // append to them.
        KRArray<double> y{5};
        EXPECT_TRUE(solver.solveWithCHOLMOD(y, compressedOf(dyn), kB)) << s.name;
        expectSolution(y, kX, std::string("compressed ") + s.name);

        // Explicit zeros left out of the copy give the same solution.
        const KRSparseMatrix<double> withZeros = compressedOf(dynOf(kA, s, true));
        // Guards the zero removal below against having nothing to remove. Stored in full, kA has 9
        // cells of which 2 are zero; a triangle has 6 cells of which 1 is zero.
        ASSERT_GT(withZeros.entryCount(), compressedOf(dyn).entryCount()) << s.name;
        solver.setNumZeroToRemove(static_cast<int>(withZeros.entryCount() - compressedOf(dyn).entryCount()));
        KRArray<double> z;
        EXPECT_TRUE(solver.solveWithCHOLMOD(z, withZeros, kB)) << s.name;
        expectSolution(z, kX, std::string("zeros removed ") + s.name);
    }
}

TEST(KRLinearSolverTest, SolvesAGridLaplacianToASmallResidual) {
    // 0.1 I plus the Laplacian of a 20 x 20 grid: large enough for CHOLMOD's
    // supernodal factorisation.
    const int side = 20;
    const int n = side * side;
    KRSparseMatrixDyn<double> full;
    full.nRows = full.nCols = n;
    full.lines.resize(n);
    for (int r = 0; r < n; ++r) {
        const int gx = r % side;
        const int gy = r / side;
        // -1 marks a neighbour beyond the edge of the grid. Row 0 thus keeps only 1 and 20.
        const int neighbours[] = {gx > 0 ? r - 1 : -1, gx + 1 < side ? r + 1 : -1, gy > 0 ? r - side : -1,
                                  gy + 1 < side ? r + side : -1};
        double degree = 0;
        for (int q : neighbours) {
            if (q >= 0) {
                full.lines[r].addValue(q, -1.0);
                degree += 1;
            }
        }
        // Each row sums to 0.1. Without that shift the rows would sum to zero, the constant vector
        // would be mapped to zero and the matrix would be singular.
        full.lines[r].addValue(r, degree + 0.1);
    }
    KRArray<double> b(n);
    for (int k = 0; k < n; ++k) {
        b[k] = std::sin(0.37 * k) + 0.5;
    }
    KRSparseMatrixDyn<double> upper = full;
    upper.symmetric = true;
    upper.triangleKind = 1;
    for (int r = 0; r < n; ++r) {
        KRSparseVectorDyn<double>& line = upper.lines[r];
        const auto fromDiagonal = [r](const KRIndexAndValueCell<double>& c) { return c.index >= r; };
        // This cut needs the cells sorted by index. Row 21 holds 1, 20, 21, 22 and 41, and keeps
        // 21, 22 and 41.
        line.cells.erase(line.cells.begin(), std::find_if(line.cells.begin(), line.cells.end(), fromDiagonal));
    }
    // The solve keeps CHOLMOD's parallel loops on this thread for its
    // duration only: the thread's own setting is back afterwards.
    const int callerLevels = omp_get_max_active_levels();
    // The limit is set to a known value so that the check after each solve can tell whether the
    // solver put it back.
    omp_set_max_active_levels(3);
    for (const KRSparseMatrixDyn<double>* a : {&full, &upper}) {
        KRLinearSolver solver;
        KRArray<double> x;
        ASSERT_TRUE(solver.solveWithCHOLMOD(x, *a, b));
        EXPECT_EQ(omp_get_max_active_levels(), 3);
        KRArray<double> ax;
        // The residual uses the full matrix in both rounds, so the solve from the upper triangle
        // is measured against the same operator as the solve from the full one.
        full.multVec(ax, x);
        ASSERT_EQ(ax.size(), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(ax[k], b[k], 1e-10);
        }
    }
    omp_set_max_active_levels(callerLevels);
}

namespace {

// 0.1 I plus the Laplacian of a side x side x side grid, both triangles:
// its factor is dense enough for CHOLMOD's supernodal factorisation.
KRSparseMatrixDyn<double> cubeLaplacianOf(int side) {
    const int n = side * side * side;
    KRSparseMatrixDyn<double> m;
    m.nRows = m.nCols = n;
    m.lines.resize(n);
    const int steps[] = {side * side, side, 1};
    for (int r = 0; r < n; ++r) {
        // The unknown's coordinates are the digits of r in base side. With side 8, r = 75 = 1 * 64
        // + 1 * 8 + 3 gives 1, 1, 3, and its neighbours are 64, 8 and 1 away.
        const int at[] = {r / (side * side), (r / side) % side, r % side};
        std::vector<int> neighbours;
        for (int axis = 0; axis < 3; ++axis) {
            if (at[axis] > 0) {
                neighbours.push_back(r - steps[axis]);
            }
            if (at[axis] + 1 < side) {
                neighbours.push_back(r + steps[axis]);
            }
        }
        neighbours.push_back(r);
        // The diagonal was appended last; sorting moves it between the lower and the higher
        // neighbours, so the line is filled in ascending order.
        std::sort(neighbours.begin(), neighbours.end());
        for (const int q : neighbours) {
            // The list includes r itself, hence the - 1. An inner point has six neighbours and a
            // diagonal of 6.1, a corner three and 3.1.
            m.lines[r].addValue(q, q == r ? static_cast<double>(neighbours.size() - 1) + 0.1 : -1.0);
        }
    }
    return m;
}

}  // namespace

// Solves run on several threads at once give, bit for bit, what one solve
// alone gives: the supernodal factorisations and solves call the BLAS,
// which the system's serial build corrupts when two threads call it at
// once.
TEST(KRLinearSolverTest, SolvesOnSeveralThreadsAtOnceGiveWhatOneAloneGives) {
    // The cubes have 512, 1331 and 2744 unknowns. The threads share them read-only.
    const KRSparseMatrixDyn<double> cases[] = {cubeLaplacianOf(8), cubeLaplacianOf(11), cubeLaplacianOf(14)};
    KRArray<double> expected[3];
    for (int c = 0; c < 3; ++c) {
        KRLinearSolver solver;
        ASSERT_TRUE(solver.solveWithCHOLMOD(expected[c], cases[c], waveOf(cases[c].nCols)));
    }
    // The threads only count mismatches here; the single expectation runs on the test's own thread
    // after the joins.
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                // Threads start at different sizes and move through them in turn, so mixed sizes
                // can overlap. In six rounds each thread solves each size twice.
                const int c = (t + round) % 3;
                // Each round has its own store and solver, so nothing they change is shared
                // between threads. The store is declared first and therefore outlives the solver
                // that points to it.
                KRCholmodFactorization store;
                KRLinearSolver solver;
                solver.setStoreCholmodFactorizationPtr(&store);
                KRArray<double> x;
                KRArray<double> again;
                // solveAgain works from the factorisation the first solve left in the store, so it
                // is reached only if that solve succeeded.
                const bool solved = solver.solveWithCHOLMOD(x, cases[c], waveOf(cases[c].nCols)) &&
                                    solver.solveAgain(again, store, waveOf(cases[c].nCols));
                // The conditional as a whole is the amount added: 0 when both results match
                // exactly, 1 otherwise, failed solves included.
                differing += solved && x == expected[c] && again == expected[c] ? 0 : 1;
            }
        });
    }
    // The threads use this test's locals by reference, so they must have ended before the counter
    // is read and the locals go away.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(differing.load(), 0);
}

TEST(KRLinearSolverTest, SolvesTheTwoByTwoSystemFromItsUpperTriangle) {
    const Dense a = {{4, 1}, {1, 3}};
    const KRArray<double> b = {1, 2};
    for (const Storage& s : {kColumnUpper, Storage{"row-major symmetric upper", true, true, 1}}) {
        KRLinearSolver solver;
        KRArray<double> x;
        EXPECT_TRUE(solver.solveWithCHOLMOD(x, dynOf(a, s), b));
        // The determinant is 4 * 3 - 1 * 1 = 11, so x = (3 * 1 - 1 * 2) / 11 = 1/11 and y = (4 * 2
        // - 1 * 1) / 11 = 7/11.
        expectSolution(x, {1.0 / 11.0, 7.0 / 11.0}, s.name);
    }
}

TEST(KRLinearSolverTest, ZeroCountAboveTheActualZerosStillSolves) {
    // The count is the caller's; a count larger than the zeros present must
    // not make the copy write past the entries it allocated.
    const KRSparseMatrix<double> withZeros = compressedOf(dynOf(kA, kColumnUpper, true));
    // The matrix has 6 entries, one of them zero. The counts are one too few, exact, and larger
    // than the whole matrix, where entries minus count would be 6 - 50 = -44.
    for (int count : {0, 1, 50}) {
        KRLinearSolver solver;
        solver.setNumZeroToRemove(count);
        KRArray<double> x;
        EXPECT_TRUE(solver.solveWithCHOLMOD(x, withZeros, kB));
        expectSolution(x, kX, "count " + std::to_string(count));
    }
}

TEST(KRLinearSolverTest, NotPositiveDefiniteGivesStatusOneQuietlyAndKeepsTheOutput) {
    // Zero pivots. (Small systems get CHOLMOD's simplicial LDL' by default,
    // which factors indefinite matrices without complaint.)
    const Dense cases[] = {
        {{1, 0}, {0, 0}},  // last column empty
        {{1, 1}, {1, 1}},
        {{2, 0, 0}, {0, 0, 0}, {0, 0, 5}},
    };
    // In the second matrix the zero pivot appears only on elimination, 1 - 1 * 1 = 0. In the third
    // it sits in the middle, with a positive pivot after it.
    for (const Dense& a : cases) {
        const KRSparseMatrixDyn<double> dyn = dynOf(a, kColumnUpper);
        const KRArray<double> b(static_cast<long long>(a.size()), 1.0);
        KRLinearSolver solver;
        KRArray<double> x{42};
        // Both streams are captured around the two solves, because a failed factorisation must be
        // reported by the status alone and print nothing.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(solver.solveWithCHOLMOD(x, dyn, b));
        // Saved now, since the next solve on the same solver overwrites the status.
        const int dynStatus = solver.getLastStatus();
        EXPECT_FALSE(solver.solveWithCHOLMOD(x, compressedOf(dyn), b));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(dynStatus, 1);
        EXPECT_EQ(solver.getLastStatus(), 1);
        EXPECT_EQ(x, KRArray<double>{42});
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
    }
}

// A solve handed to a worker thread, the caller waiting, gives what the
// same solve on the calling thread gives, failures included; the waiting
// call only ever runs on the calling thread.
TEST(KRLinearSolverTest, AWaitedSolveGivesWhatASolveOnTheCallingThreadGives) {
    // The third matrix is singular and covers the failing path. Only the last band has enough
    // entries to go to a worker; the others stay on the calling thread despite the callback.
    const KRSparseMatrixDyn<double> cases[] = {dynOf(kA, kColumnUpper), dynOf({{4, 1}, {1, 3}}, kColumnUpper),
                                               dynOf({{1, 1}, {1, 1}}, kColumnUpper), bandOf(300),
                                               bandOf(kBandAboveWorkerSolves)};
    for (const KRSparseMatrixDyn<double>& dyn : cases) {
        const KRArray<double> b = waveOf(dyn.nCols);
        KRLinearSolver inPlace;
        KRArray<double> expected;
        const bool expectedSolved = inPlace.solveWithCHOLMOD(expected, dyn, b);
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << dyn.nCols << " unknowns, compressed " << compressed);
            std::vector<std::thread::id> callers;
            KRLinearSolver waited;
            // Returning true means keep waiting. The thread id is recorded instead of checked
            // here, so that the comparison happens after the solve.
            waited.whileSolving = [&callers] {
                callers.push_back(std::this_thread::get_id());
                return true;
            };
            KRArray<double> x;
            const bool solved =
                compressed ? waited.solveWithCHOLMOD(x, compressedOf(dyn), b) : waited.solveWithCHOLMOD(x, dyn, b);
            EXPECT_EQ(solved, expectedSolved);
            EXPECT_EQ(waited.getLastStatus(), inPlace.getLastStatus());
            // Exact equality, as both routes must compute the same thing. For the singular matrix
            // both arrays stay empty, because a failed solve leaves its output alone.
            EXPECT_EQ(x, expected);
            // The list is empty for solves that never reached a worker, and the loop then checks
            // nothing.
            for (const std::thread::id& caller : callers) {
                EXPECT_EQ(caller, std::this_thread::get_id());
            }
        }
    }
}

// A caller that stops waiting gets false at once, its output untouched; the
// worker ends alone and frees what it worked on (the sanitizer's leak check
// sees it), and a store that handed its workspace over solves afresh.
TEST(KRLinearSolverTest, ASolveTheCallerStopsWaitingForEndsAloneAndFreesItsWork) {
    const KRSparseMatrixDyn<double> a = bandOf(kBandAboveWorkerSolves);
    const KRArray<double> b = waveOf(a.nCols);
    KRArray<double> expected;
    // This solver has no whileSolving callback, so the reference solution is computed without
    // giving up.
    ASSERT_TRUE(KRLinearSolver().solveWithCHOLMOD(expected, a, b));
    for (const bool withStore : {false, true}) {
        SCOPED_TRACE(withStore ? "with a store keeping its analysis" : "without a store");
        KRCholmodFactorization store;
        store.setKeepAnalysis(true);
        KRLinearSolver solver;
        if (withStore) {
            solver.setStoreCholmodFactorizationPtr(&store);
        }
        int asked = 0;
        solver.whileSolving = [&asked] {
            ++asked;
            return false;
        };
        KRArray<double> x = {42.0};
        {
            // Holds the worker's allocations so that it cannot finish before the caller gives up.
            // The count of 1 below is certain only within this scope, and by its end the abandoned
            // solve must be gone, as the check right after the scope expects 0.
            WorkerAllocationsHeld held;
            EXPECT_FALSE(solver.solveWithCHOLMOD(x, a, b));
            EXPECT_EQ(solver.getLastStatus(), KRLinearSolver::kStatusAbandoned);
            EXPECT_EQ(x, (KRArray<double>{42.0}));
            // One refusal is enough: the callback is not asked again after returning false.
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(KRLinearSolver::abandonedSolvesRunning(), 1);
            // The store's workspace went with the abandoned solve, so the store must not keep hold
            // of it while the worker may still be using it.
            EXPECT_FALSE(store.hasWorkspace());
        }
        EXPECT_EQ(KRLinearSolver::abandonedSolvesRunning(), 0);
        // The same solver and store are used again, so the abandoned solve must leave nothing in
        // them that alters the next result.
        solver.whileSolving = [] { return true; };
        EXPECT_TRUE(solver.solveWithCHOLMOD(x, a, b));
        EXPECT_EQ(x, expected);
    }
}

// A waited solve of a small matrix runs on the calling thread: it ends with
// its solution while every worker's allocation is held and without asking
// the caller, who would have stopped it. From the worker solves' entry
// count on, the same caller stops it.
TEST(KRLinearSolverTest, OnlyALargeWaitedSolveRunsOnAWorker) {
    const KRSparseMatrixDyn<double> bandBelow = bandOf(kBandBelowWorkerSolves);
    const KRSparseMatrixDyn<double> bandAbove = bandOf(kBandAboveWorkerSolves);
    // If these two fail, the band sizes no longer straddle the limit and the cases below would
    // test the wrong route.
    ASSERT_LT(entriesOf(bandBelow), static_cast<long long>(KRLinearSolver::kWorkerSolveMinEntries));
    ASSERT_GE(entriesOf(bandAbove), static_cast<long long>(KRLinearSolver::kWorkerSolveMinEntries));
    struct Case {
        const char* name;
        KRSparseMatrixDyn<double> a;
        bool onWorker;
    };
    const Case cases[] = {
        {"three unknowns", dynOf(kA, kColumnUpper), false},
        {"a band just below the mark", bandBelow, false},
        {"a band above the mark", bandAbove, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KRArray<double> b = waveOf(c.a.nCols);
        KRArray<double> expected;
        ASSERT_TRUE(KRLinearSolver().solveWithCHOLMOD(expected, c.a, b));
        KRLinearSolver solver;
        int asked = 0;
        // This callback would stop any solve that asks it, so a solve that succeeds cannot have
        // asked.
        solver.whileSolving = [&asked] {
            ++asked;
            return false;
        };
        KRArray<double> x;
        {
            WorkerAllocationsHeld held;
            // The compressed form is used here: the route depends on the entry count, and the
            // expected solution came from the dynamic form.
            EXPECT_EQ(solver.solveWithCHOLMOD(x, compressedOf(c.a), b), !c.onWorker);
        }
        EXPECT_EQ(asked, c.onWorker ? 1 : 0);
        // An abandoned solve leaves x as it was, which is empty here.
        EXPECT_EQ(x, c.onWorker ? KRArray<double>() : expected);
        EXPECT_EQ(solver.getLastStatus(), c.onWorker ? KRLinearSolver::kStatusAbandoned : 0);
    }
}

// A started solve answers what the solve on the calling thread answers,
// failures included, while the inputs it copied change; a store keeps its
// analysis (a later solve of the pattern factorises it) and no factor.
TEST(KRLinearSolverTest, AStartedSolveGivesWhatASolveGives) {
    // The last matrix is singular, so the started solve must also report failure just as the
    // direct one does.
    const Dense cases[] = {kA, {{4, 1}, {1, 3}}, {{1, 1}, {1, 1}}};
    for (const Dense& a : cases) {
        SCOPED_TRACE(testing::Message() << a.size() << " unknowns");
        KRSparseMatrixDyn<double> dyn = dynOf(a, kColumnUpper);
        KRArray<double> b(static_cast<long long>(a.size()), 1.5);
        KRLinearSolver inPlace;
        KRArray<double> expected;
        const bool expectedSolved = inPlace.solveWithCHOLMOD(expected, dyn, b);
        KRCholmodFactorization store;
        store.setKeepAnalysis(true);
        KRLinearSolver started;
        started.setStoreCholmodFactorizationPtr(&store);
        ASSERT_TRUE(started.startWithCHOLMOD(dyn, b));
        EXPECT_TRUE(started.hasStartedSolve());
        // Changed while the solve may still be running. Had the solver kept references instead of
        // copies, the -7 on the diagonal and the 99 in b would change the result.
        dyn.lines[0].cells[0].value = -7.0;
        b[0] = 99.0;
        KRArray<double> x;
        EXPECT_EQ(started.finishStartedSolve(x), expectedSolved);
        EXPECT_FALSE(started.hasStartedSolve());
        EXPECT_EQ(started.getLastStatus(), inPlace.getLastStatus());
        EXPECT_EQ(x, expected);
        // Holds for the singular matrix as well: the analysis depends on the pattern, not on
        // whether the factorisation succeeds.
        EXPECT_EQ(store.keptAnalyses(), 1);
        EXPECT_FALSE(store.hasFactor());
        // The first finish consumed the started solve, so a second one has nothing to collect and
        // returns false.
        EXPECT_FALSE(started.finishStartedSolve(x));
    }
    const KRSparseMatrixDyn<double> dyn = dynOf(kA, kColumnUpper);
    KRCholmodFactorization store;
    store.setKeepAnalysis(true);
    KRLinearSolver solver;
    solver.setStoreCholmodFactorizationPtr(&store);
    KRArray<double> x;
    ASSERT_TRUE(solver.startWithCHOLMOD(dyn, kB));
    ASSERT_TRUE(solver.finishStartedSolve(x));
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, dyn, kB));
    // The started solve put the analysis in the store, and the direct solve of the same pattern
    // picks it up: one reuse.
    EXPECT_EQ(store.reusedAnalyses(), 1);
    expectSolution(x, kX, "the solve after the started one");
}

// Input a solve refuses starts nothing; a dropped solve still running ends
// alone and frees its work, and until it has ended nothing else starts.
TEST(KRLinearSolverTest, ADroppedSolveEndsAloneAndHoldsBackTheNextStart) {
    KRLinearSolver solver;
    KRSparseMatrixDyn<double> wrongSize = dynOf(kA, kColumnUpper);
    // The matrix itself is the good 3 x 3 one; only b is wrong, with one entry for three unknowns.
    EXPECT_FALSE(solver.startWithCHOLMOD(wrongSize, KRArray<double>{1.0}));
    EXPECT_FALSE(solver.hasStartedSolve());
    const KRSparseMatrixDyn<double> a = dynOf(kA, kColumnUpper);
    {
        WorkerAllocationsHeld held;
        ASSERT_TRUE(solver.startWithCHOLMOD(a, kB));
        // Returns while the worker is still held. From here on the solve belongs to no solver and
        // shows only in the count of abandoned solves.
        solver.dropStartedSolve();
        EXPECT_FALSE(solver.hasStartedSolve());
        EXPECT_EQ(KRLinearSolver::abandonedSolvesRunning(), 1);
        // Refused although the input is good: the dropped solve is still running.
        EXPECT_FALSE(solver.startWithCHOLMOD(a, kB));
    }
    EXPECT_EQ(KRLinearSolver::abandonedSolvesRunning(), 0);
    // The same solver can start again once the count is back to 0; dropping leaves it usable.
    ASSERT_TRUE(solver.startWithCHOLMOD(a, kB));
    KRArray<double> x;
    ASSERT_TRUE(solver.finishStartedSolve(x));
    expectSolution(x, kX, "a start after the dropped solve ended");
}

TEST(KRLinearSolverTest, EmptySystemFailsWithAnEmptyOutput) {
    KRLinearSolver solver;
    // The output is filled beforehand to show that an empty system clears it, unlike the refused
    // matrices below, which leave it untouched.
    KRArray<double> x{1, 2};
    EXPECT_FALSE(solver.solveWithCHOLMOD(x, KRSparseMatrixDyn<double>(), KRArray<double>()));
    EXPECT_TRUE(x.empty());
    x = {1, 2};
    EXPECT_FALSE(solver.solveWithCHOLMOD(x, KRSparseMatrix<double>(), KRArray<double>()));
    EXPECT_TRUE(x.empty());
    // Status 1 is what a matrix that is not positive definite gives, and an empty system must not
    // be mistaken for one.
    EXPECT_NE(solver.getLastStatus(), 1);
}

TEST(KRLinearSolverTest, BadDynamicMatricesAreRefused) {
    const KRSparseMatrixDyn<double> good = dynOf(kA, kColumnUpper);
    struct Case {
        const char* name;
        // Gets fresh copies of a good matrix and b and breaks one thing, so a refusal can be
        // traced to that change.
        std::function<void(KRSparseMatrixDyn<double>&, KRArray<double>&)> spoil;
    };
    // The edits rely on the layout of the upper triangle: column 0 holds row 0, column 1 rows 0
    // and 1, column 2 rows 1 and 2. Setting the first index of column 1 to 1 therefore repeats row
    // 1.
    const Case cases[] = {
        {"short b", [](KRSparseMatrixDyn<double>&, KRArray<double>& b) { b.pop_back(); }},
        {"long b", [](KRSparseMatrixDyn<double>&, KRArray<double>& b) { b.push_back(1); }},
        {"not square", [](KRSparseMatrixDyn<double>& m, KRArray<double>&) { m.nRows = 4; }},
        {"missing line", [](KRSparseMatrixDyn<double>& m, KRArray<double>&) { m.lines.pop_back(); }},
        {"extra line", [](KRSparseMatrixDyn<double>& m, KRArray<double>&) { m.lines.push_new(); }},
        {"index too large", [](KRSparseMatrixDyn<double>& m, KRArray<double>&) { m.lines[2].cells[1].index = 3; }},
        {"negative index", [](KRSparseMatrixDyn<double>& m, KRArray<double>&) { m.lines[1].cells[0].index = -1; }},
        {"unsorted line",
         [](KRSparseMatrixDyn<double>& m, KRArray<double>&) { std::swap(m.lines[1].cells[0], m.lines[1].cells[1]); }},
        {"repeated index", [](KRSparseMatrixDyn<double>& m, KRArray<double>&) { m.lines[1].cells[0].index = 1; }},
    };
    for (const Case& c : cases) {
        KRSparseMatrixDyn<double> m = good;
        KRArray<double> b = kB;
        c.spoil(m, b);
        KRLinearSolver solver;
        KRArray<double> x{7};
        EXPECT_FALSE(solver.solveWithCHOLMOD(x, m, b)) << c.name;
        // -4 is CHOLMOD_INVALID, kept apart from the status 1 of a failed factorisation.
        EXPECT_EQ(solver.getLastStatus(), -4) << c.name;
        EXPECT_EQ(x, KRArray<double>{7}) << c.name;
    }
}

TEST(KRLinearSolverTest, BadCompressedMatricesAreRefused) {
    const KRSparseMatrix<double> good = compressedOf(dynOf(kA, kColumnUpper));
    // The edits below count on these starts and on the indices 0, 0, 1, 1, 2.
    ASSERT_EQ(good.lineStarts, (KRArray<int>{0, 1, 3, 5}));
    struct Case {
        const char* name;
        std::function<void(KRSparseMatrix<double>&, KRArray<double>&)> spoil;
    };
    // With five entries, a last start of 9 points past them and a last start of 4 leaves one over.
    // Setting the second start to 4 gives 0, 4, 3, 5, which decreases. Swapping indices 1 and 2
    // makes column 1 read 1, 0.
    const Case cases[] = {
        {"short b", [](KRSparseMatrix<double>&, KRArray<double>& b) { b.pop_back(); }},
        {"not square", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.nRows = 2; }},
        {"missing line start", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.lineStarts.pop_back(); }},
        {"no line starts", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.lineStarts.clear(); }},
        {"first start not 0", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.lineStarts[0] = 1; }},
        {"decreasing starts", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.lineStarts[1] = 4; }},
        {"last start past the entries", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.lineStarts[3] = 9; }},
        {"entries past the last start", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.lineStarts[3] = 4; }},
        {"fewer values", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.values.pop_back(); }},
        {"index too large", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.indices[4] = 3; }},
        {"huge index", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.indices[0] = 1 << 30; }},
        {"negative index", [](KRSparseMatrix<double>& m, KRArray<double>&) { m.indices[1] = -2; }},
        {"unsorted line", [](KRSparseMatrix<double>& m, KRArray<double>&) { std::swap(m.indices[1], m.indices[2]); }},
    };
    for (const Case& c : cases) {
        // The refusal must be the same at the default of -1 and with a zero count set.
        for (int zeros : {-1, 0}) {
            KRSparseMatrix<double> m = good;
            KRArray<double> b = kB;
            c.spoil(m, b);
            KRLinearSolver solver;
            solver.setNumZeroToRemove(zeros);
            KRArray<double> x{7};
            EXPECT_FALSE(solver.solveWithCHOLMOD(x, m, b)) << c.name;
            EXPECT_EQ(solver.getLastStatus(), -4) << c.name;
            EXPECT_EQ(x, KRArray<double>{7}) << c.name;
        }
    }
}

TEST(KRLinearSolverTest, SinglePrecisionIsNotSolved) {
    // The system 2x = 1 is well formed, so the refusal is due to the float type alone; x keeps its
    // old value.
    KRSparseMatrixDyn<float> a;
    a.nRows = a.nCols = 1;
    a.lines.resize(1);
    a.lines[0].addValue(0, 2.0f);
    KRArray<float> x{3.0f};
    KRLinearSolver solver;
    EXPECT_FALSE(solver.solve_AX_EQUAL_B(x, a, KRArray<float>{1.0f}));
    EXPECT_EQ(x, KRArray<float>{3.0f});
}

TEST_F(KRLinearSolverStopwatchTest, EachSolveAddsItsPhasesToTheStopwatches) {
    // The caller owns the stopwatches and the solver only points to them; they are declared first
    // and so outlive it.
    KRSolveStopwatch copy;
    KRSolveStopwatch solve;
    KRLinearSolver solver;
    solver.copyStopwatch = &copy;
    solver.solveStopwatch = &solve;

    // Each phase is one start and one stop: 10 s on the stepping clock.
    KRArray<double> x;
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, dynOf(kA, kColumnUpper), kB));
    EXPECT_EQ(copy.seconds, 10.0);
    EXPECT_EQ(solve.seconds, 10.0);
    EXPECT_FALSE(copy.running);
    EXPECT_FALSE(solve.running);

    // A failed solve is timed too and stops both; the totals accumulate.
    const Dense singular = {{1, 0}, {0, 0}};
    KRArray<double> y;
    EXPECT_FALSE(solver.solveWithCHOLMOD(y, compressedOf(dynOf(singular, kColumnUpper)), KRArray<double>{1, 1}));
    // 10 s from the first solve plus 10 s from the failed one.
    EXPECT_EQ(copy.seconds, 20.0);
    EXPECT_EQ(solve.seconds, 20.0);
    EXPECT_FALSE(copy.running);
    EXPECT_FALSE(solve.running);
}
