#include "KRSolverTestSystems.h"
#include "remesher/param/KRConjugateGradientSolver.h"
#include "remesher/param/KRConstrainedSolver.h"
#include "remesher/param/KRFlatSparseRows.h"

#include <gtest/gtest.h>

#include <functional>

using namespace KRSolverTestSystems;

namespace {

// A ring of n unknowns, each tied to its two neighbours, with a little
// weight on every diagonal: sparse, well posed, and slow enough for the
// local conjugate gradient to widen its support over many iterations.
KRSparseMatrixDyn<double> ringSystem(int n) {
    Dense a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        a[i][i] += 1.05;
        a[j][j] += 1.0;
        a[i][j] -= 1.0;
        a[j][i] -= 1.0;
    }
    return dynOf(a);
}

TEST(FlatSparseRows, FollowsLinesThatGrowShrinkAndOutgrowTheirSlots) {
    KRSparseMatrixDyn<double> m = ringSystem(12);
    KRFlatSparseRows<double> flat;
    flat.build(m);
    ASSERT_TRUE(flat.sameAs(m));
    // Line 3 gains cells one at a time, far past its slot's room, and the
    // other lines are rewritten on the way: moves and a fresh layout.
    for (int k = 5; k < 12; ++k) {
        m.lines[3].addValue(k, 0.01 * k);
        flat.refreshLine(m, 3);
        for (int line = 0; line < 12; line += 2) {
            m.lines[line].addValue(line, 0.5);
            flat.refreshLine(m, line);
        }
        ASSERT_TRUE(flat.sameAs(m)) << k;
    }
    m.lines[3].cells.resize(1);
    flat.refreshLine(m, 3);
    EXPECT_TRUE(flat.sameAs(m));
    // A line the copy does not hold yet copies everything.
    m.lines.push_new().cells.push_back(KRIndexAndValueCell<double>(12, 1.0));
    flat.refreshLine(m, 12);
    EXPECT_TRUE(flat.sameAs(m));
    EXPECT_EQ(flat.lineCount(), 13);
}

TEST(FlatSparseRows, TheLocalConjugateGradientGivesTheSameBytesOverTheCopy) {
    const int n = 300;
    const KRSparseMatrixDyn<double> m = ringSystem(n);
    const KRArray<double> b = randomVector(n, 5);
    KRFlatSparseRows<double> flat;
    flat.build(m);
    for (const int preconditioner : {0, 1}) {
        KRArray<double> results[2];
        int iterations[2] = {0, 0};
        for (int withCopy = 0; withCopy < 2; ++withCopy) {
            KRConjugateGradientSolver<double> cg;
            cg.preconditioner = preconditioner;
            cg.tolerance = 1e-8;
            cg.flatRows = withCopy == 1 ? &flat : nullptr;
            results[withCopy] = KRArray<double>(n, 0.0);
            KRArray<int> start = {7, 150};
            cg.solve_WithLocalCG(results[withCopy], start, m, b);
            iterations[withCopy] = cg.iterations;
        }
        EXPECT_GT(iterations[0], 20);
        EXPECT_EQ(iterations[0], iterations[1]);
        EXPECT_EQ(results[0], results[1]) << preconditioner;
    }
}

// The cross field's way of rounding: every round the driver adds terms to
// the lines of a few unknowns (new cells among them) and fixes one, and the
// solver updates the others by a local conjugate gradient.
struct AddingDriver : public KRConstrainedSolverDriver<double> {
    KRConstrainedSolver<double>* solver = nullptr;
    KRSparseMatrixDyn<double>* matrix = nullptr;
    KRArray<double>* rhs = nullptr;
    KRArray<int> changed;
    int rounds = 0;
    int localUpdates = 0;

    void onRoundingDone(KRRoundingDoneEvent<double>& event) override {
        localUpdates += event.iterativeUpdate && event.localUpdate ? 1 : 0;
    }

    void onChooseVarsToRound(KRChooseVarsToRoundEvent<double>& event) override {
        const int n = matrix->nRows;
        const int a = (event.round * 37) % n;
        const int c = (a + 5 + event.round % 3) % n;
        changed.clear();
        matrix->lines[a].addValue(a, 0.5);
        matrix->lines[a].addValue(c, -0.5);
        matrix->lines[c].addValue(c, 0.5);
        matrix->lines[c].addValue(a, -0.5);
        (*rhs)[a] += 0.25;
        (*rhs)[c] -= 0.25;
        changed.push_back(a);
        changed.push_back(c);
        if (event.round % 4 == 1) {
            solver->eliminateVariable((a + 11) % n, 1.0);
        }
        event.result = 1;
        event.systemChanged = true;
        event.touchedUnknowns = &changed;
        event.lastRound = event.round == rounds - 1;
    }
};

TEST(FlatSparseRows, TheRoundingOfAGrowingSystemIsTheSameWithAndWithoutTheCopy) {
    const int n = 200;
    KRArray<double> solutions[2];
    for (int withCopy = 0; withCopy < 2; ++withCopy) {
        KRSparseMatrixDyn<double> m = ringSystem(n);
        KRArray<double> b = randomVector(n, 9);
        KRConstrainedSolver<double> solver;
        AddingDriver driver;
        driver.solver = &solver;
        driver.matrix = &m;
        driver.rhs = &b;
        driver.rounds = 60;
        solver.dynMatrix = &m;
        solver.rhs = &b;
        solver.driver = &driver;
        solver.keepGoing = true;
        solver.updateMode = KRConstrainedSolver<double>::kUpdateLocalCG;
        solver.relaxedSolveMethod = 1;
        solver.fullSolvePeriod = 25;
        solver.flatLocalProducts = withCopy == 1;
        ASSERT_TRUE(solver.solveSystem(solutions[withCopy]));
        EXPECT_GT(driver.localUpdates, 40);
    }
    EXPECT_EQ(solutions[0], solutions[1]);
}

}  // namespace
