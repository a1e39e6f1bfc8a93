/*
 * Checks KRHermitianSolver on a small complex matrix, comparing its solutions with plain dense
 * elimination. hermitianMatrix builds the dense form, sparseOf stores it by rows or columns, whole
 * or as one triangle, and the solver must factorize that before it can solve. The failure cases
 * look at the status, at whether a factor remains and at whether x was touched. A failed factorize
 * leaves no factor, while a solve refused for its right-hand side's size keeps it.
 */
#include "framework/math/KRHermitianSolver.h"

#include "framework/math/KRBlasTurn.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <vector>

namespace {

typedef std::complex<double> Complex;
typedef std::vector<std::vector<Complex>> Dense;

// A Hermitian positive-definite 5 x 5 matrix, every off-diagonal entry
// truly complex so that a conjugate taken on the wrong side shows, with a
// zero entry off the diagonal (a gap in the pattern).
Dense hermitianMatrix() {
    Dense a(5, std::vector<Complex>(5, Complex(0.0, 0.0)));
    const double diagonal[5] = {6.0, 5.0, 7.0, 4.5, 6.5};
    for (int i = 0; i < 5; ++i) {
        a[i][i] = diagonal[i];
    }
    // Each entry is row, column, value. All three are stored as Complex, so the loop reads the two
    // positions back from the real parts.
    const Complex upper[][3] = {
        {0, 1, {1.0, 2.0}}, {1, 2, {-0.5, 1.5}}, {2, 3, {2.0, -1.0}}, {0, 4, {0.0, -1.0}}, {3, 4, {-1.0, -0.5}}};
    for (const auto& e : upper) {
        const int r = static_cast<int>(e[0].real());
        const int c = static_cast<int>(e[1].real());
        a[r][c] = e[2];
        // The mirrored entry is the conjugate: a[0][1] = 1 + 2i makes a[1][0] = 1 - 2i.
        a[c][r] = std::conj(e[2]);
    }
    return a;
}

// rowMajor tells whether a line of the sparse matrix is a row or a column. triangleKind 0 stores
// both triangles and 1 the upper one with the diagonal; name labels failures.
struct Storage {
    const char* name;
    bool rowMajor;
    int triangleKind;
};

KRSparseMatrixDyn<Complex> sparseOf(const Dense& a, const Storage& s) {
    KRSparseMatrixDyn<Complex> m;
    m.nRows = m.nCols = static_cast<int>(a.size());
    m.rowMajor = s.rowMajor;
    m.symmetric = true;
    m.triangleKind = s.triangleKind;
    m.lines.resize(m.nRows);
    for (int r = 0; r < m.nRows; ++r) {
        for (int c = 0; c < m.nCols; ++c) {
            const bool stored = s.triangleKind == 0 || c >= r;
            if (stored && a[r][c] != Complex(0.0, 0.0)) {
                m.lines[s.rowMajor ? r : c].addValue(s.rowMajor ? c : r, a[r][c]);
            }
        }
    }
    return m;
}

// x = a^-1 b by Gaussian elimination with partial pivoting.
KRArray<Complex> denseSolve(Dense a, KRArray<Complex> b) {
    const int n = static_cast<int>(a.size());
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i) {
            // Takes the entry of largest magnitude in the column as pivot, so that the factors f
            // stay at magnitude 1 or below.
            pivot = std::abs(a[i][k]) > std::abs(a[pivot][k]) ? i : pivot;
        }
        std::swap(a[k], a[pivot]);
        // The right-hand side must follow the row swap, or its entries would belong to other
        // equations.
        std::swap(b[k], b[pivot]);
        for (int i = k + 1; i < n; ++i) {
            const Complex f = a[i][k] / a[k][k];
            for (int j = k; j < n; ++j) {
                a[i][j] -= f * a[k][j];
            }
            b[i] -= f * b[k];
        }
    }
    KRArray<Complex> x(n, Complex(0.0, 0.0));
    // Back substitution runs from the last row up, as x[i] needs every x[j] with j > i.
    for (int i = n - 1; i >= 0; --i) {
        Complex sum = b[i];
        for (int j = i + 1; j < n; ++j) {
            sum -= a[i][j] * x[j];
        }
        x[i] = sum / a[i][i];
    }
    return x;
}

void expectNear(const KRArray<Complex>& expected, const KRArray<Complex>& actual) {
    // Fatal, because the loop reads actual at each index of expected.
    ASSERT_EQ(expected.size(), actual.size());
    for (long long i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].real(), actual[i].real(), 1e-12) << i;
        EXPECT_NEAR(expected[i].imag(), actual[i].imag(), 1e-12) << i;
    }
}

// The later tests take entry 0, whole columns, as their ordinary input.
const Storage kStorages[] = {
    {"columns, full", false, 0},
    {"columns, upper triangle", false, 1},
    {"rows, full", true, 0},
    {"rows, upper triangle", true, 1},
};

}  // namespace

TEST(KRHermitianSolverTest, EveryStorageSolvesAsADenseSolveDoesForEachRightHandSide) {
    const Dense a = hermitianMatrix();
    const KRArray<Complex> rhs[] = {
        {{1.0, 0.0}, {0.0, 1.0}, {2.0, -1.0}, {0.0, 0.0}, {-1.5, 0.5}},
        {{0.0, -3.0}, {1.0, 1.0}, {0.0, 0.0}, {4.0, 2.0}, {0.5, 0.0}},
    };
    for (const Storage& s : kStorages) {
        SCOPED_TRACE(s.name);
        KRHermitianSolver solver;
        ASSERT_TRUE(solver.factorize(sparseOf(a, s)));
        EXPECT_EQ(5, solver.size());
        // One factorization serves both right-hand sides, so a solve that damaged the factor would
        // show on the second.
        for (const KRArray<Complex>& b : rhs) {
            KRArray<Complex> x;
            ASSERT_TRUE(solver.solve(x, b));
            expectNear(denseSolve(a, b), x);
        }
    }
}

TEST(KRHermitianSolverTest, NotPositiveDefiniteIsRefusedWithoutAFactor) {
    Dense a = hermitianMatrix();
    // |a01|^2 = 5 > a00 * a11 once a00 is 0.5: an indefinite leading minor.
    a[0][0] = 0.5;
    // With a11 = 5 the leading 2 x 2 determinant is 0.5 * 5 - 5 = -2.5, and every storage has to
    // notice it.
    for (const Storage& s : kStorages) {
        SCOPED_TRACE(s.name);
        KRHermitianSolver solver;
        EXPECT_FALSE(solver.factorize(sparseOf(a, s)));
        // The input is well formed, so the status differs from the one for invalid input.
        EXPECT_EQ(KRHermitianSolver::kStatusNotPositiveDefinite, solver.getLastStatus());
        EXPECT_FALSE(solver.hasFactor());
        // A marker value: solving without a factor has to fail and leave x alone.
        KRArray<Complex> x(1, Complex(7.0, 7.0));
        EXPECT_FALSE(solver.solve(x, KRArray<Complex>(5, Complex(1.0, 0.0))));
        EXPECT_EQ(Complex(7.0, 7.0), x[0]);
    }
}

TEST(KRHermitianSolverTest, BadInputIsRefusedBeforeCholmodAndDropsTheFactor) {
    const KRSparseMatrixDyn<Complex> good = sparseOf(hermitianMatrix(), kStorages[0]);
    struct Case {
        // Each spoil makes one kind of change to a copy of the good matrix. Index 5 is one past
        // the last row, and column 4 holds rows 0, 3, 4, so swapping its first two cells breaks
        // the order. The diagonal 7 + i cannot be Hermitian, since a diagonal entry must equal its
        // own conjugate.
        const char* name;
        std::function<void(KRSparseMatrixDyn<Complex>&)> spoil;
    };
    const Case cases[] = {
        {"empty", [](KRSparseMatrixDyn<Complex>& m) { m = KRSparseMatrixDyn<Complex>(); }},
        {"not square", [](KRSparseMatrixDyn<Complex>& m) { m.nRows = 4; }},
        {"a line missing", [](KRSparseMatrixDyn<Complex>& m) { m.lines.pop_back(); }},
        {"index out of range", [](KRSparseMatrixDyn<Complex>& m) { m.lines[4].cells.back().index = 5; }},
        {"indices unsorted",
         [](KRSparseMatrixDyn<Complex>& m) { std::swap(m.lines[4].cells[0], m.lines[4].cells[1]); }},
        {"complex diagonal",
         [](KRSparseMatrixDyn<Complex>& m) {
             for (KRIndexAndValueCell<Complex>& c : m.lines[2].cells) {
                 c.value = c.index == 2 ? Complex(7.0, 1.0) : c.value;
             }
         }},
        {"lower triangle only", [](KRSparseMatrixDyn<Complex>& m) { m.triangleKind = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRHermitianSolver solver;
        // The solver first needs a working factor; otherwise hasFactor being false at the end
        // would not show that the bad matrix dropped it.
        ASSERT_TRUE(solver.factorize(good));
        KRSparseMatrixDyn<Complex> bad = good;
        c.spoil(bad);
        EXPECT_FALSE(solver.factorize(bad));
        EXPECT_EQ(KRHermitianSolver::kStatusInvalid, solver.getLastStatus());
        EXPECT_FALSE(solver.hasFactor());
    }
}

TEST(KRHermitianSolverTest, ARightHandSideOfTheWrongSizeLeavesXAndTheFactor) {
    KRHermitianSolver solver;
    ASSERT_TRUE(solver.factorize(sparseOf(hermitianMatrix(), kStorages[0])));
    KRArray<Complex> x(2, Complex(3.0, 0.0));
    // Four entries against a matrix of size 5. The size of x stays 2, so the refusal comes before
    // x is resized.
    EXPECT_FALSE(solver.solve(x, KRArray<Complex>(4, Complex(1.0, 0.0))));
    EXPECT_EQ(KRHermitianSolver::kStatusInvalid, solver.getLastStatus());
    EXPECT_EQ(2, x.size());
    EXPECT_TRUE(solver.hasFactor());
}

TEST(KRHermitianSolverTest, GivingUpTheWaitForTheBlasAbandonsTheWork) {
    KRHermitianSolver solver;
    // Returning false tells the solver to stop waiting.
    solver.whileSolving = [] { return false; };
    const KRSparseMatrixDyn<Complex> a = sparseOf(hermitianMatrix(), kStorages[0]);
    {
        // The turn held here, the solver's first wait is asked at once.
        const KRBlasTurn held(nullptr);
        EXPECT_FALSE(solver.factorize(a));
        EXPECT_EQ(KRHermitianSolver::kStatusAbandoned, solver.getLastStatus());
        EXPECT_FALSE(solver.hasFactor());
    }
    // The end of the block gave the turn back, so this succeeds although whileSolving still
    // answers false. The turn is taken again only afterwards, which makes solve the call that has
    // to wait.
    ASSERT_TRUE(solver.factorize(a));
    const KRBlasTurn held(nullptr);
    KRArray<Complex> x;
    EXPECT_FALSE(solver.solve(x, KRArray<Complex>(5, Complex(1.0, 0.0))));
    EXPECT_EQ(KRHermitianSolver::kStatusAbandoned, solver.getLastStatus());
    EXPECT_TRUE(x.empty());
}
