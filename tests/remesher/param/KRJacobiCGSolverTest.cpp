/*
 * Checks the Jacobi preconditioned conjugate gradient against a dense reference and a direct
 * CHOLMOD solution. Dense random systems are packed into upper triangles, solved, then measured
 * again with the residual of the whole dense matrix, so an error in reading the triangle cannot
 * hide in the solver's own figure. The last test covers the outcomes around a normal solve: no
 * work to do, too few iterations, and input that is refused.
 */
#include "KRSolverTestSystems.h"
#include "framework/math/KRLinearSolver.h"
#include "remesher/param/KRJacobiCGSolver.h"

#include <gtest/gtest.h>

using namespace KRSolverTestSystems;

namespace {

// The upper triangle of a, row by row, as the normal products store it.
KRSparseMatrix<double> upperOf(const Dense& a) {
    KRSparseMatrix<double> m;
    m.nRows = m.nCols = static_cast<int>(a.size());
    m.symmetric = true;
    m.triangleKind = 1;
    for (int r = 0; r < m.nRows; ++r) {
        for (int c = r; c < m.nCols; ++c) {
            if (a[r][c] != 0.0) {
                m.indices.push_back(c);
                m.values.push_back(a[r][c]);
            }
        }
        // Only row ends are pushed: the leading 0 must already be in lineStarts of a fresh matrix.
        m.lineStarts.push_back(static_cast<int>(m.indices.size()));
    }
    return m;
}

// A badly scaled system: rows weighted over six orders of magnitude, as the
// size field's data weights follow the triangles' areas.
Dense scaledSystem(int n, unsigned seed) {
    Dense a = randomSPD(n, seed);
    for (int i = 0; i < n; ++i) {
        // s is 1e-3, 1 or 1e3 by i % 3. Scaling row and column alike keeps the matrix symmetric
        // and positive definite; the diagonal gets s twice, so 1e-6, 1 or 1e6.
        const double s = std::pow(10.0, 3.0 * (i % 3) - 3.0);
        for (int j = 0; j < n; ++j) {
            a[i][j] *= s;
            a[j][i] *= s;
        }
    }
    return a;
}

TEST(JacobiCG, MatchesTheCholeskySolutionFromAnyStart) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const int n = 60;
        const Dense a = seed % 2 == 0 ? scaledSystem(n, seed) : randomSPD(n, seed);
        const KRSparseMatrix<double> m = upperOf(a);
        const KRArray<double> b = randomVector(n, seed + 50);
        KRArray<double> direct;
        KRLinearSolver cholmod;
        ASSERT_TRUE(cholmod.solveWithCHOLMOD(direct, m, b));
        for (const bool warm : {false, true}) {
            KRJacobiCGSolver<double> cg;
            KRArray<double> x;
            if (warm) {
                // One percent off the solution leaves a relative residual near 0.01, far above
                // 1e-6, so the warm start still has to iterate.
                x = direct;
                for (double& v : x) {
                    v *= 1.01;
                }
            }
            ASSERT_TRUE(cg.solve(x, m, b)) << seed;
            EXPECT_LE(cg.finalRelativeResidual, 1e-6);
            EXPECT_LE(relativeResidual(a, x, b), 1e-6);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(x[i], direct[i], 1e-4 * (std::fabs(direct[i]) + 1e-3)) << seed << " " << i;
            }
        }
    }
}

TEST(JacobiCG, TheProductReadsTheUpperTriangleAsTheWholeMatrix) {
    const Dense a = randomSPD(25, 9);
    const KRArray<double> x = randomVector(25, 10);
    KRArray<double> y;
    KRJacobiCGSolver<double>::multiply(y, upperOf(a), x);
    for (int i = 0; i < 25; ++i) {
        double expected = 0.0;
        for (int j = 0; j < 25; ++j) {
            expected += a[i][j] * x[j];
        }
        EXPECT_NEAR(y[i], expected, 1e-9 * (1.0 + std::fabs(expected)));
    }
}

TEST(JacobiCG, ASolvedStartTheLimitAndSystemsThatDoNotFit) {
    const Dense a = randomSPD(30, 2);
    const KRSparseMatrix<double> m = upperOf(a);
    const KRArray<double> b = randomVector(30, 3);
    KRJacobiCGSolver<double> cg;
    KRArray<double> x;
    ASSERT_TRUE(cg.solve(x, m, b));
    const KRArray<double> solved = x;
    // Starting from its own result, the solver must stop before the first step and leave every
    // value as it was.
    ASSERT_TRUE(cg.solve(x, m, b));
    EXPECT_EQ(cg.iterations, 0);
    EXPECT_EQ(x, solved);

    cg.maxIterations = 2;
    cg.relativeResidual = 1e-14;
    KRArray<double> fresh;
    EXPECT_FALSE(cg.solve(fresh, m, b));
    EXPECT_EQ(cg.iterations, 2);
    // A solve that runs out of iterations still leaves a vector of full size.
    EXPECT_EQ(fresh.size(), 30);

    KRArray<double> untouched = {1.0};
    EXPECT_FALSE(cg.solve(untouched, m, KRArray<double>(29, 1.0)));
    EXPECT_EQ(untouched, KRArray<double>{1.0});
    // Symmetric but holding both triangles, without triangleKind 1: refused.
    KRSparseMatrix<double> full = compressedOf(a);
    EXPECT_FALSE(cg.solve(untouched, full, b));

    // A zero right-hand side has no relative residual to divide by; the answer is zero whatever
    // the start, even under the limit of 2 iterations set above.
    KRArray<double> zero(30, 5.0);
    EXPECT_TRUE(cg.solve(zero, m, KRArray<double>(30, 0.0)));
    EXPECT_EQ(zero, KRArray<double>(30, 0.0));
}

}  // namespace
