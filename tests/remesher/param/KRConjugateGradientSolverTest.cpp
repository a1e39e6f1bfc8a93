#include "KRSolverTestSystems.h"
#include "framework/math/KRLinearSolver.h"
#include "remesher/param/KRConjugateGradientSolver.h"
#include "remesher/param/KRFlatSparseRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace KRSolverTestSystems;

namespace {

TEST(ConjugateGradient, MatchesTheCholeskySolutionOnRandomSPDSystems) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        for (int preconditioner : {0, 1}) {
            const int n = 40;
            const Dense a = randomSPD(n, seed);
            const KRSparseMatrixDyn<double> m = dynOf(a);
            const KRArray<double> b = randomVector(n, seed + 100);
            KRArray<double> direct;
            KRLinearSolver cholmod;
            ASSERT_TRUE(cholmod.solveWithCHOLMOD(direct, m, b));
            KRConjugateGradientSolver<double> cg;
            cg.tolerance = 1e-6;
            cg.preconditioner = preconditioner;
            KRArray<double> x;
            ASSERT_TRUE(cg.solve(x, m, b)) << seed;
            EXPECT_LT(relativeResidual(a, x, b), 1e-6) << seed;
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(x[i], direct[i], 1e-5 * (1.0 + std::fabs(direct[i])));
            }
            EXPECT_LT(cg.finalDelta, 1e-12 * cg.initialDelta * (preconditioner == 1 ? 1e4 : 1.0) + 1e-30);
        }
    }
}

TEST(ConjugateGradient, TheDefaultToleranceCutsTheResidualTenfold) {
    const Dense a = randomSPD(30, 7);
    const KRArray<double> b = randomVector(30, 8);
    KRConjugateGradientSolver<double> cg;
    KRArray<double> x;
    ASSERT_TRUE(cg.solve(x, dynOf(a), b));
    EXPECT_LT(cg.finalDelta, 0.01 * cg.initialDelta);
    EXPECT_LT(relativeResidual(a, x, b), 0.1);
    EXPECT_GT(cg.iterations, 0);
}

TEST(ConjugateGradient, AConvergedStartAndTheIterationLimit) {
    const Dense a = randomSPD(20, 3);
    const KRSparseMatrixDyn<double> m = dynOf(a);
    const KRArray<double> b = randomVector(20, 4);
    KRArray<double> exact;
    KRLinearSolver cholmod;
    ASSERT_TRUE(cholmod.solveWithCHOLMOD(exact, m, b));
    KRConjugateGradientSolver<double> cg;
    KRArray<double> x = exact;
    EXPECT_TRUE(cg.solve(x, m, b));
    EXPECT_EQ(cg.iterations, 0);
    EXPECT_EQ(x, exact);

    cg.tolerance = 1e-12;
    cg.maxIterations = 2;
    x.clear();
    EXPECT_FALSE(cg.solve(x, m, b));
    EXPECT_EQ(cg.iterations, 2);
    EXPECT_EQ(x.size(), 20);
}

TEST(ConjugateGradient, SystemsOfTheWrongShapeAreRefused) {
    KRSparseMatrixDyn<double> m = dynOf(randomSPD(4, 1));
    KRConjugateGradientSolver<double> cg;
    KRArray<double> x;
    EXPECT_FALSE(cg.solve(x, m, KRArray<double>(3, 1.0)));
    KRArray<int> start = {0};
    KRArray<double> shortX(3, 0.0);
    EXPECT_FALSE(cg.solve_WithLocalCG(shortX, start, m, KRArray<double>(4, 1.0)));
    EXPECT_EQ(start, KRArray<int>{0});
    KRArray<int> outside = {7};
    KRArray<double> x4(4, 0.0);
    EXPECT_FALSE(cg.solve_WithLocalCG(x4, outside, m, KRArray<double>(4, 1.0)));
    m.nCols = 5;
    EXPECT_FALSE(cg.solve(x, m, KRArray<double>(4, 1.0)));
}

// A stop asked between iterations ends either solve there, unconverged,
// with the last iterate; asked to go on, the solve iterates as one never
// asked does. The questions come by the rows iterated over: a long chain.
TEST(ConjugateGradient, AStopAskedBetweenIterationsEndsTheSolveUnconverged) {
    const int n = 3000;
    const KRSparseMatrixDyn<double> m = dynOf(chainSystem(n, 1.0));
    const KRArray<double> b(n, 1.0);
    struct Case {
        const char* name;
        bool local;
    };
    for (const Case& c : {Case{"the full solve", false}, Case{"the local solve", true}}) {
        SCOPED_TRACE(c.name);
        const auto solve = [&](KRConjugateGradientSolver<double>& cg, KRArray<double>& x) {
            cg.tolerance = 1e-12;
            cg.maxIterations = 400;
            x.clear();
            x.resize(n, 0.0);
            KRArray<int> start = {n / 2};
            return c.local ? cg.solve_WithLocalCG(x, start, m, b) : cg.solve(x, m, b);
        };
        KRConjugateGradientSolver<double> plain;
        KRArray<double> plainX;
        EXPECT_FALSE(solve(plain, plainX)) << "the limit ends it";

        KRConjugateGradientSolver<double> goingOn;
        int questions = 0;
        goingOn.keepGoing = [&questions] { return ++questions > 0; };
        KRArray<double> goingOnX;
        EXPECT_FALSE(solve(goingOn, goingOnX));
        EXPECT_FALSE(goingOn.stopped);
        EXPECT_GE(questions, 2);
        EXPECT_EQ(goingOn.iterations, plain.iterations);
        EXPECT_EQ(goingOnX, plainX);

        KRConjugateGradientSolver<double> stopping;
        questions = 0;
        stopping.keepGoing = [&questions] { return ++questions < 2; };
        KRArray<double> stoppedX;
        EXPECT_FALSE(solve(stopping, stoppedX));
        EXPECT_TRUE(stopping.stopped);
        EXPECT_EQ(questions, 2);
        EXPECT_GT(stopping.iterations, 0);
        EXPECT_LT(stopping.iterations, plain.iterations);
        EXPECT_NE(stoppedX, KRArray<double>(n, 0.0));
    }
}

// A chain of 8 unknowns solved except for unknown 3: the local solve starts
// there and widens one neighbour ring per iteration.
TEST(ConjugateGradient, TheLocalSolveGrowsFromItsStartSet) {
    const int n = 8;
    const Dense a = chainSystem(n, 1.0);
    const KRSparseMatrixDyn<double> m = dynOf(a);
    KRArray<double> b(n, 0.0);
    b[0] = 1.0;
    b[n - 1] = 1.0;
    KRArray<double> x(n, 1.0);
    x[3] = 50.0;
    KRConjugateGradientSolver<double> cg;
    cg.tolerance = 1e-8;
    cg.maxIterations = 1;
    KRArray<int> start = {3};
    EXPECT_FALSE(cg.solve_WithLocalCG(x, start, m, b));
    EXPECT_TRUE(start.empty());
    EXPECT_EQ(cg.initialSupport, 1);
    EXPECT_EQ(cg.finalSupport, 3);
    EXPECT_NE(x[3], 50.0);
    EXPECT_EQ(x[2], 1.0);
    EXPECT_EQ(x[4], 1.0);
    cg.maxIterations = -1;
    start = {3};
    EXPECT_TRUE(cg.solve_WithLocalCG(x, start, m, b));
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(x[i], 1.0, 1e-5) << i;
    }
}

// One object serving a sequence of local solves, failed ones among them,
// iterates exactly as a new object per solve; each solve changes x only on
// the support it reports.
TEST(ConjugateGradient, AReusedObjectSolvesLocallyAsNewOnesDo) {
    const int n = 30;
    const KRSparseMatrixDyn<double> m = dynOf(chainSystem(n, 1.0));
    const KRArray<double> b = randomVector(n, 5);
    const struct {
        KRArray<int> start;
        int maxIterations;
        int preconditioner;
    } solves[] = {{{12}, 1, 0}, {{3, 20}, -1, 0}, {{29}, 2, 1}, {{0, 14, 15}, -1, 1}, {{7}, -1, 0}};
    KRConjugateGradientSolver<double> reused;
    KRArray<double> xReused(n, 0.5);
    KRArray<double> xFresh(n, 0.5);
    for (const auto& s : solves) {
        KRConjugateGradientSolver<double> fresh;
        for (KRConjugateGradientSolver<double>* cg : {&reused, &fresh}) {
            cg->tolerance = 1e-3;
            cg->maxIterations = s.maxIterations;
            cg->preconditioner = s.preconditioner;
        }
        const KRArray<double> before = xReused;
        KRArray<int> start = s.start;
        const bool reusedResult = reused.solve_WithLocalCG(xReused, start, m, b);
        start = s.start;
        EXPECT_EQ(reusedResult, fresh.solve_WithLocalCG(xFresh, start, m, b));
        EXPECT_EQ(xReused, xFresh);
        EXPECT_EQ(reused.iterations, fresh.iterations);
        EXPECT_EQ(reused.finalSupport, fresh.finalSupport);
        KRArray<unsigned char> inSupport(n, 0);
        for (const int i : reused.lastLocalSupport()) {
            inSupport[i] = 1;
        }
        for (int i = 0; i < n; ++i) {
            if (!inSupport[i]) {
                EXPECT_EQ(xReused[i], before[i]) << i;
            }
        }
    }
}

// A grid of rows x cols unknowns tied to their four neighbours by random
// weights: each row is reached from several lines within one product, in
// an order that mixes first and later reaches.
Dense gridSystem(int rows, int cols, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    const int n = rows * cols;
    Dense a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        a[i][i] += 0.1;
        for (const int j : {i + 1, i + cols}) {
            if (j >= n || (j == i + 1 && j % cols == 0)) {
                continue;
            }
            const double w = weight(random);
            a[i][i] += w;
            a[j][j] += w;
            a[i][j] -= w;
            a[j][i] -= w;
        }
    }
    return a;
}

// The local solve step by step over the plain product LCG_AmultVec: the
// iterates and the support the solver must give bit for bit.
void referenceLocalSolve(KRArray<double>& x, KRArray<int>& support, const KRSparseMatrixDyn<double>& m,
                         const KRArray<double>& b, double tolerance, int limit, bool jacobi) {
    const int n = m.nRows;
    KRArray<double> r(n, 0.0);
    KRArray<double> q(n, 0.0);
    KRArray<double> d(n, 0.0);
    KRArray<double> invDiag;
    KRConjugateGradientSolver<double>::calcJacobiInvDiag(invDiag, m);
    KRIncrFlagArray<unsigned int> marks;
    marks.reset(n);
    LCG_NZR in;
    in.rows = support;
    LCG_NZR out;
    double delta = 0.0;
    for (const int i : in.rows) {
        double sum = 0.0;
        if (i < m.lines.size()) {
            for (const KRIndexAndValueCell<double>& c : m.lines[i].cells) {
                sum += c.value * x[c.index];
            }
        }
        r[i] = b[i] - sum;
        d[i] = jacobi ? invDiag[i] * r[i] : r[i];
        delta += r[i] * d[i];
    }
    const double threshold = tolerance * tolerance * delta;
    for (int k = 0; k < limit && delta >= threshold; ++k) {
        KRConjugateGradientSolver<double>::LCG_AmultVec(q, m, d, out, marks, in);
        double dq = 0.0;
        for (const int i : in.rows) {
            dq += d[i] * q[i];
        }
        const double alpha = delta / dq;
        for (const int i : in.rows) {
            x[i] += alpha * d[i];
        }
        double newDelta = 0.0;
        for (const int i : out.rows) {
            r[i] -= alpha * q[i];
            newDelta += jacobi ? r[i] * invDiag[i] * r[i] : r[i] * r[i];
        }
        const double beta = newDelta / delta;
        for (const int i : out.rows) {
            d[i] = beta * d[i] + (jacobi ? invDiag[i] * r[i] : r[i]);
        }
        delta = newDelta;
        in.rows.swap(out.rows);
    }
    support = in.rows;
}

// The local solve over the matrix's lines and over their flat copy, with
// and without the preconditioner, on a full grid and on one whose last
// unknowns have no line, stopped by the iteration limit or converged: the
// same bits and support as the plain product.
TEST(ConjugateGradient, TheLocalSolveAddsWhatThePlainProductAdds) {
    const int rows = 7;
    const int cols = 9;
    const int n = rows * cols;
    const struct {
        int missingLines;
        int preconditioner;
        bool flat;
        double tolerance;
        int maxIterations;
    } cases[] = {{0, 0, false, 1e-12, 6}, {0, 0, true, 1e-12, 6}, {0, 1, true, 1e-12, 6},  {4, 0, true, 1e-12, 6},
                 {4, 1, false, 1e-12, 6}, {0, 0, true, 0.1, 200}, {0, 1, false, 0.1, 200}, {0, 0, false, 0.3, 200}};
    for (const auto& c : cases) {
        KRSparseMatrixDyn<double> m = dynOf(gridSystem(rows, cols, 3));
        m.lines.resize(n - c.missingLines);
        const KRArray<double> b = randomVector(n, 11);
        const KRArray<double> x0 = randomVector(n, 12);
        KRFlatSparseRows<double> flat;
        flat.build(m);
        KRConjugateGradientSolver<double> cg;
        cg.tolerance = c.tolerance;
        cg.maxIterations = c.maxIterations;
        cg.preconditioner = c.preconditioner;
        cg.flatRows = c.flat ? &flat : nullptr;
        KRArray<double> x = x0;
        KRArray<int> start = {40, 5, 17, 61};
        cg.solve_WithLocalCG(x, start, m, b);
        KRArray<double> expected = x0;
        KRArray<int> support = {40, 5, 17, 61};
        referenceLocalSolve(expected, support, m, b, cg.tolerance, cg.maxIterations, c.preconditioner == 1);
        if (c.tolerance < 1e-6) {
            EXPECT_EQ(cg.iterations, cg.maxIterations) << c.missingLines;
        } else {
            EXPECT_GT(cg.iterations, 1) << "converged before the limit";
            EXPECT_LT(cg.iterations, cg.maxIterations) << "converged before the limit";
        }
        EXPECT_EQ(cg.lastLocalSupport(), support) << c.missingLines << " " << c.preconditioner;
        EXPECT_EQ(std::memcmp(x.data(), expected.data(), sizeof(double) * n), 0)
            << c.missingLines << " " << c.preconditioner << " " << c.flat;
    }
}

TEST(ConjugateGradient, JacobiInverseDiagonal) {
    KRSparseMatrixDyn<double> m = dynOf({{2, 1, 0}, {1, 0, 0}, {0, 0, 4}});
    m.lines[1].cells = {KRIndexAndValueCell<double>(0, 1.0)};
    KRArray<double> inv;
    KRConjugateGradientSolver<double>::calcJacobiInvDiag(inv, m);
    EXPECT_EQ(inv, (KRArray<double>{0.5, 1.0, 0.25}));
    m.lines.resize(2);
    KRConjugateGradientSolver<double>::calcJacobiInvDiag(inv, m);
    EXPECT_EQ(inv, (KRArray<double>{1.0, 1.0, 1.0}));
}

}  // namespace

namespace {

// The local product of one unknown of a path: its row's cells in line order,
// the unknown itself among them.
TEST(ConjugateGradient, TheLocalProductReachesTheNeighboursOfItsSupport) {
    const KRSparseMatrixDyn<double> m = dynOf(chainSystem(6, 1.0));
    KRArray<double> q(6, 99.0);
    const KRArray<double> d = {0.0, 0.0, 2.0, 0.0, 0.0, 0.0};
    LCG_NZR in;
    in.rows = {2};
    LCG_NZR out;
    KRIncrFlagArray<unsigned int> marks;
    marks.reset(6);
    KRConjugateGradientSolver<double>::LCG_AmultVec(q, m, d, out, marks, in);
    EXPECT_EQ(out.rows, (KRArray<int>{1, 2, 3}));
    EXPECT_EQ(q[1], -2.0);
    EXPECT_EQ(q[2], 4.0);
    EXPECT_EQ(q[3], -2.0);
    EXPECT_EQ(q[0], 99.0);
}

}  // namespace
