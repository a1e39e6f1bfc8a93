/*
 * Tests solving a linear system once through KRLinearSolver and then again, for new right-hand
 * sides, from the factor left in a KRCholmodFactorization store. A test attaches a store to a
 * solver, runs solveWithCHOLMOD, and compares later results with those of a solver that has no
 * store. The store also holds a workspace, optionally the right-hand side buffer, and optionally
 * the analyses of earlier matrix patterns. Those parts have separate lifetimes, so the tests check
 * what each solve, refusal and release leaves behind. Small hand-made matrices cover the rules for
 * refusals, while grid matrices cover reuse of analyses.
 */
#include "framework/math/KRCholmodFactorization.h"

#include "framework/math/KRLinearSolver.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A column-major upper triangle of a symmetric matrix given by its dense
// rows; zero entries are not stored.
KRSparseMatrixDyn<double> upperOf(const std::vector<std::vector<double>>& a) {
    KRSparseMatrixDyn<double> m;
    m.nRows = m.nCols = static_cast<int>(a.size());
    m.rowMajor = false;
    m.symmetric = true;
    m.triangleKind = 1;
    m.lines.resize(m.nCols);
    // Rows stop at the diagonal, so whatever the caller writes below it is ignored. The rows {4,
    // 1, 0}, {1, 3, 1}, {0, 1, 2} become the columns (0: 4), (0: 1, 1: 3) and (1: 1, 2: 2).
    for (int c = 0; c < m.nCols; ++c) {
        for (int r = 0; r <= c; ++r) {
            if (a[r][c] != 0) {
                m.lines[c].addValue(r, a[r][c]);
            }
        }
    }
    return m;
}

// Both matrices must be positive definite for the factorisation to succeed: the leading minors of
// kA are 4, 11 and 18. kSmall is its leading 2 x 2 block, which gives a system of another size for
// the same store.
const KRSparseMatrixDyn<double> kA = upperOf({{4, 1, 0}, {1, 3, 1}, {0, 1, 2}});
const KRSparseMatrixDyn<double> kSmall = upperOf({{4, 1}, {1, 3}});

// An ASSERT in a helper leaves just the helper, so the calling test goes on after a size mismatch.
// The check still has to come first, because the loop indexes both arrays by the size of x.
void expectNear(const KRArray<double>& x, const KRArray<double>& y) {
    ASSERT_EQ(x.size(), y.size());
    for (long long k = 0; k < x.size(); ++k) {
        EXPECT_NEAR(x[k], y[k], 1e-12);
    }
}

// Gives the reference answer from a solver without a store, so nothing kept from earlier solves
// can influence it. EXPECT is used because the ASSERT macros need a function returning void.
KRArray<double> solvedAlone(const KRSparseMatrixDyn<double>& a, const KRArray<double>& b) {
    KRLinearSolver solver;
    KRArray<double> x;
    EXPECT_TRUE(solver.solveWithCHOLMOD(x, a, b));
    return x;
}

}  // namespace

TEST(KRCholmodFactorizationTest, StartAndReleaseTheWorkspace) {
    KRCholmodFactorization store;
    EXPECT_TRUE(store.getKeepRightHandSide());
    EXPECT_FALSE(store.hasWorkspace());
    EXPECT_FALSE(store.hasFactor());
    // Releasing before anything was started must be harmless.
    store.releaseMemory();
    store.start();
    // Starts are not counted: after two of them a single release has to remove the workspace.
    store.start();
    EXPECT_TRUE(store.hasWorkspace());
    store.releaseMemory();
    EXPECT_FALSE(store.hasWorkspace());
}

// The exact solutions are (1, -2, 3) for b1 and (0, 1, -3) for b2, so a result left over from the
// other right-hand side would be far outside the tolerance.
TEST(KRCholmodFactorizationTest, SolveAgainMatchesAFullSolve) {
    const KRArray<double> b1 = {2, -2, 4};
    const KRArray<double> b2 = {1, 0, -5};
    // Keeping the buffer may change what the store holds but not the numbers, so the same steps
    // run both ways.
    for (bool keep : {true, false}) {
        KRCholmodFactorization store;
        store.setKeepRightHandSide(keep);
        KRLinearSolver solver;
        solver.setStoreCholmodFactorizationPtr(&store);
        KRArray<double> x;
        ASSERT_TRUE(solver.solveWithCHOLMOD(x, kA, b1));
        expectNear(x, solvedAlone(kA, b1));
        EXPECT_TRUE(store.hasFactor());
        EXPECT_EQ(store.hasKeptRightHandSide(), keep);

        // This solver has never seen the matrix and has no store attached. All it needs must come
        // from the store passed to solveAgain.
        KRLinearSolver again;
        KRArray<double> y;
        EXPECT_TRUE(again.solveAgain(y, store, b2));
        expectNear(y, solvedAlone(kA, b2));
        // Going back to b1 after b2 shows that a repeated solve neither uses up the factor nor
        // leaves values of b2 in a kept buffer.
        EXPECT_TRUE(again.solveAgain(y, store, b1));
        expectNear(y, x);
    }
}

TEST(KRCholmodFactorizationTest, EachSolveReplacesTheFactor) {
    KRCholmodFactorization store;
    KRLinearSolver solver;
    solver.setStoreCholmodFactorizationPtr(&store);
    KRArray<double> x;
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, kA, KRArray<double>{1, 1, 1}));
    // A later solve that does not keep its buffer leaves the earlier,
    // larger one with the store; solveAgain must not use it.
    store.setKeepRightHandSide(false);
    // The system shrinks from three unknowns to two, so a factor or buffer of the old size would
    // show up in the next solveAgain.
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, kSmall, KRArray<double>{1, 2}));
    KRArray<double> y;
    EXPECT_TRUE(solver.solveAgain(y, store, KRArray<double>{5, -1}));
    expectNear(y, solvedAlone(kSmall, KRArray<double>{5, -1}));

    store.releaseMemory();
    EXPECT_FALSE(store.hasFactor());
    // No start() comes before this: after a release, the solve itself has to set up the workspace
    // of the attached store again.
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, kA, KRArray<double>{1, 1, 1}));
    EXPECT_TRUE(store.hasWorkspace());
    EXPECT_TRUE(solver.solveAgain(y, store, KRArray<double>{2, -2, 4}));
    expectNear(y, solvedAlone(kA, KRArray<double>{2, -2, 4}));
}

// Walks through the refusals on one solver and one store. The order matters, since each step
// relies on the state the previous one left, and x must keep its last good value through the
// refusals checked against it.
TEST(KRCholmodFactorizationTest, SolveAgainRefusesWithoutAUsableFactor) {
    KRLinearSolver solver;
    KRCholmodFactorization store;
    KRArray<double> x{9};
    // A store without a factor is refused before the status is touched, so it still reads 0
    // afterwards.
    EXPECT_FALSE(solver.solveAgain(x, store, KRArray<double>{1}));
    EXPECT_EQ(x, KRArray<double>{9});
    EXPECT_EQ(solver.getLastStatus(), 0);

    solver.setStoreCholmodFactorizationPtr(&store);
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, kA, KRArray<double>{1, 1, 1}));
    const KRArray<double> solved = x;
    // Two entries cannot match the factor of three unknowns. This refusal does set a status, -4,
    // unlike the one for an absent factor.
    EXPECT_FALSE(solver.solveAgain(x, store, KRArray<double>{1, 1}));
    EXPECT_EQ(solver.getLastStatus(), -4);
    EXPECT_EQ(x, solved);

    // The factor of a matrix that is not positive definite is not used.
    EXPECT_FALSE(solver.solveWithCHOLMOD(x, upperOf({{1, 0}, {0, 0}}), KRArray<double>{1, 1}));
    // The matrix {{1, 0}, {0, 0}} is singular, and upperOf stores nothing at all in its second
    // column. Status 1 stays in place when solveAgain then declines the factor.
    EXPECT_EQ(solver.getLastStatus(), 1);
    EXPECT_FALSE(solver.solveAgain(x, store, KRArray<double>{1, 1}));
    EXPECT_EQ(solver.getLastStatus(), 1);
    EXPECT_EQ(x, solved);

    // A refused input leaves no factor behind.
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, kA, KRArray<double>{1, 1, 1}));
    // The solve just before succeeded, so a factor was there. A right-hand side of the wrong
    // length must still drop it, or solveAgain would answer for a system the caller believes was
    // replaced.
    EXPECT_FALSE(solver.solveWithCHOLMOD(x, kA, KRArray<double>{1, 1}));
    EXPECT_FALSE(store.hasFactor());
    EXPECT_FALSE(solver.solveAgain(x, store, KRArray<double>{1, 1, 1}));
}

TEST(KRCholmodFactorizationTest, CompressedSolveUsesTheStoreToo) {
    KRSparseMatrix<double> a;
    a.nRows = a.nCols = 2;
    a.rowMajor = false;
    a.symmetric = true;
    a.triangleKind = 1;
    // Column c owns the entries from lineStarts[c] up to lineStarts[c + 1]: column 0 has entry 0,
    // column 1 has entries 1 and 2. That spells out the same matrix as kSmall, which therefore
    // serves as the reference below.
    a.lineStarts = {0, 1, 3};
    a.indices = {0, 0, 1};
    a.values = {4, 1, 3};
    KRCholmodFactorization store;
    KRLinearSolver solver;
    solver.setStoreCholmodFactorizationPtr(&store);
    KRArray<double> x;
    ASSERT_TRUE(solver.solveWithCHOLMOD(x, a, KRArray<double>{1, 2}));
    // By hand, with determinant 4 * 3 - 1 * 1 = 11: x0 = (3 * 1 - 1 * 2) / 11 and x1 = (4 * 2 - 1
    // * 1) / 11.
    expectNear(x, KRArray<double>{1.0 / 11.0, 7.0 / 11.0});
    KRArray<double> y;
    EXPECT_TRUE(solver.solveAgain(y, store, KRArray<double>{5, -1}));
    expectNear(y, solvedAlone(kSmall, KRArray<double>{5, -1}));
}

namespace {

// The upper triangle of shift I plus the Laplacian of a side x side grid,
// without the grid edges for which `cut` answers true.
template <typename Cut>
KRSparseMatrixDyn<double> gridUpper(int side, double shift, Cut cut) {
    const int n = side * side;
    KRSparseMatrixDyn<double> m;
    m.nRows = m.nCols = n;
    m.rowMajor = false;
    m.symmetric = true;
    m.triangleKind = 1;
    m.lines.resize(n);
    for (int c = 0; c < n; ++c) {
        // In the first grid row c - side is negative, and in the first grid column left is set to
        // -1, so the test r >= 0 drops both missing neighbours. Without the check on c % side, a
        // cell would be joined to the end of the previous grid row.
        const int up = c - side;
        const int left = c % side > 0 ? c - 1 : -1;
        // The upper neighbour comes before the left one and the diagonal last, which keeps the row
        // indices ascending within a column.
        for (const int r : {up, left}) {
            if (r >= 0 && !cut(r, c)) {
                m.lines[c].addValue(r, -1.0);
            }
        }
        // At most four neighbours of weight -1 touch a cell, so any positive shift makes the
        // diagonal dominant and the matrix positive definite, with or without cuts. The small term
        // in c % 7 keeps the diagonal from being constant.
        m.lines[c].addValue(c, 4.0 + shift + 0.01 * (c % 7));
    }
    return m;
}

// Compares with no tolerance, because a reused analysis must lead to the same arithmetic and not
// just to a close answer.
void expectSameBits(const KRArray<double>& x, const KRArray<double>& y, const char* what) {
    ASSERT_EQ(x.size(), y.size()) << what;
    for (long long k = 0; k < x.size(); ++k) {
        ASSERT_EQ(x[k], y[k]) << what << " entry " << k;
    }
}

}  // namespace

TEST(KRCholmodFactorizationTest, AKeptAnalysisGivesTheBitsOfAFreshOne) {
    const auto none = [](int, int) { return false; };
    // Since 31 leaves 1 modulo 5, this cuts where r + c is a multiple of 5: the left edge for c %
    // 5 == 3 and the upper edge for c % 5 == 0.
    const auto someCut = [](int r, int c) { return (r * 31 + c) % 5 == 0; };
    KRArray<double> b;
    for (int k = 0; k < 30 * 30; ++k) {
        b.push_back(std::fmod(0.37 * k, 1.0) - 0.5);
    }
    const KRArray<double> small(b.begin(), b.begin() + 16);
    // Same pattern with new values, a new pattern, the first one again, and
    // systems small enough for the simplicial factorisation.
    struct Case {
        const char* what;
        KRSparseMatrixDyn<double> a;
        // Points at a local array that outlives the cases: 900 entries for the 30 x 30 grid, 16
        // for the 4 x 4 one.
        const KRArray<double>* b;
    };
    const Case cases[] = {
        {"first", gridUpper(30, 0.1, none), &b},
        {"same pattern, other values", gridUpper(30, 2.5, none), &b},
        {"fewer entries", gridUpper(30, 0.1, someCut), &b},
        {"first pattern again", gridUpper(30, 0.7, none), &b},
        {"small", gridUpper(4, 0.1, none), &small},
        {"small, other values", gridUpper(4, 1.1, none), &small},
    };
    KRCholmodFactorization store;
    store.setKeepAnalysis(true);
    KRLinearSolver solver;
    solver.setStoreCholmodFactorizationPtr(&store);
    for (const Case& c : cases) {
        KRArray<double> x;
        ASSERT_TRUE(solver.solveWithCHOLMOD(x, c.a, *c.b)) << c.what;
        expectSameBits(x, solvedAlone(c.a, *c.b), c.what);
        // Dropping the factor between systems means the next solve has to compute its numbers
        // afresh.
        store.releaseFactor();
        EXPECT_FALSE(store.hasFactor());
    }
}

TEST(KRCholmodFactorizationTest, SeveralKeptAnalysesServeASequenceSolvedAgain) {
    const auto none = [](int, int) { return false; };
    const auto someCut = [](int r, int c) { return (r * 31 + c) % 5 == 0; };
    const auto otherCut = [](int r, int c) { return (r + 7 * c) % 3 == 0; };
    KRArray<double> b;
    for (int k = 0; k < 20 * 20; ++k) {
        b.push_back(std::fmod(0.61 * k, 1.0) - 0.5);
    }
    // A sequence of three patterns solved twice with other values the second
    // time, as a system rebuilt and rounded again: with room for the three,
    // the second pass analyses nothing; with room for two, the least recently
    // used one is gone each time it comes back.
    struct Case {
        int kept;
        long long reused;
    };
    // Call the patterns A, B, C. With room for two, C pushes out A, then the returning A pushes
    // out B, B pushes out C and C pushes out A, so nothing is reused. With room for three, the
    // second pass finds all three.
    for (const Case expected : {Case{3, 3}, Case{2, 0}, Case{1, 0}}) {
        SCOPED_TRACE(expected.kept);
        KRCholmodFactorization store;
        store.setKeepAnalysis(true);
        store.setKeptAnalysisCount(expected.kept);
        KRLinearSolver solver;
        solver.setStoreCholmodFactorizationPtr(&store);
        // The shift alters the diagonal values and leaves the pattern alone, which is what makes
        // an analysis of the first pass usable in the second.
        for (const double shift : {0.1, 0.9}) {
            const KRSparseMatrixDyn<double> systems[] = {gridUpper(20, shift, none), gridUpper(20, shift, someCut),
                                                         gridUpper(20, shift, otherCut)};
            for (const KRSparseMatrixDyn<double>& a : systems) {
                KRArray<double> x;
                ASSERT_TRUE(solver.solveWithCHOLMOD(x, a, b));
                expectSameBits(x, solvedAlone(a, b), "sequence");
            }
        }
        EXPECT_EQ(store.reusedAnalyses(), expected.reused);
        EXPECT_EQ(store.keptAnalyses(), expected.kept);
        // Lowering the limit discards the surplus at once, without waiting for another solve.
        store.setKeptAnalysisCount(1);
        EXPECT_EQ(store.keptAnalyses(), 1);
        store.releaseMemory();
        EXPECT_EQ(store.keptAnalyses(), 0);
    }
}

namespace {

// The same matrix stored in full: row-major lines holding both triangles.
KRSparseMatrixDyn<double> fullOf(const KRSparseMatrixDyn<double>& upper) {
    KRSparseMatrixDyn<double> m;
    m.nRows = m.nCols = upper.nCols;
    m.rowMajor = true;
    m.symmetric = true;
    m.triangleKind = 0;
    m.lines.resize(upper.nCols);
    for (int c = 0; c < upper.nCols; ++c) {
        // A cell of column c goes to its own row and, mirrored, to row c. Columns are added in
        // ascending order: on the 12-wide grid, row 13 gets 1, 12 and 13 from column 13, then 14
        // and 25 from later columns.
        for (const KRIndexAndValueCell<double>& cell : upper.lines[c].cells) {
            m.lines[cell.index].addValue(c, cell.value);
            // The diagonal belongs to both triangles and must be entered once.
            if (cell.index != c) {
                m.lines[c].addValue(cell.index, cell.value);
            }
        }
    }
    return m;
}

}  // namespace

TEST(KRCholmodFactorizationTest, AMatrixStoredInFullIsHandedOverAsTheTriangleRead) {
    // CHOLMOD reads one triangle: the full matrix and its upper triangle
    // are the same system, so they share one analysis and give the same
    // bits.
    const auto none = [](int, int) { return false; };
    KRArray<double> b;
    for (int k = 0; k < 12 * 12; ++k) {
        b.push_back(std::fmod(0.43 * k, 1.0) - 0.5);
    }
    const KRSparseMatrixDyn<double> upper = gridUpper(12, 0.3, none);
    const KRSparseMatrixDyn<double> full = fullOf(upper);
    KRCholmodFactorization store;
    store.setKeepAnalysis(true);
    KRLinearSolver solver;
    solver.setStoreCholmodFactorizationPtr(&store);
    KRArray<double> fromUpper;
    ASSERT_TRUE(solver.solveWithCHOLMOD(fromUpper, upper, b));
    KRArray<double> fromFull;
    ASSERT_TRUE(solver.solveWithCHOLMOD(fromFull, full, b));
    expectSameBits(fromFull, fromUpper, "full storage");
    // One kept analysis could also mean that the second had replaced the first. The reuse count
    // rules that out.
    EXPECT_EQ(store.reusedAnalyses(), 1);
    EXPECT_EQ(store.keptAnalyses(), 1);
}
