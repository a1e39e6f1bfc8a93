/*
 * Checks the 3x3 float matrix: conversions, rotations, the inverse and several solvers for
 * symmetric eigenvalue problems. Elements are stored column by column, so row r of column c is m[3
 * * c + r]. Rotations and eigenvectors are judged by applying the matrix to a vector and comparing
 * the image, which leaves the solver free in details such as the sign of a vector. The eigenvalue
 * solvers sort by rising absolute value, so their results can be compared index by index.
 */
#include "framework/math/KRMatrix3f.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float kPi = 3.14159265f;

KRMatrix3f fromColumns(const KRVec3f& c0, const KRVec3f& c1, const KRVec3f& c2) {
    KRMatrix3f a;
    const KRVec3f cols[3] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            a.m[3 * c + r] = cols[c][r];
        }
    }
    return a;
}

KRMatrix3f diagonal(float a, float b, float c) {
    return fromColumns(KRVec3f(a, 0, 0), KRVec3f(0, b, 0), KRVec3f(0, 0, c));
}

// Multiplies by hand so that the checks do not lean on the class's own product: row r is m[r], m[3
// + r], m[6 + r].
KRVec3f apply(const KRMatrix3f& a, const KRVec3f& v) {
    KRVec3f out;
    for (int r = 0; r < 3; ++r) {
        out[r] = a.m[r] * v.x + a.m[3 + r] * v.y + a.m[6 + r] * v.z;
    }
    return out;
}

void expectVecNear(const KRVec3f& a, const KRVec3f& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

void expectIdentity(const KRMatrix3f& a, const char* what) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a.m[i], KRMatrix3f::s_identity.m[i]) << what << " element " << i;
    }
}

// A symmetric matrix with distinct eigenvalues of mixed signs.
const KRMatrix3f kSymmetric = fromColumns(KRVec3f(4, 1, -2), KRVec3f(1, 2, 0.5f), KRVec3f(-2, 0.5f, -3));

}  // namespace

TEST(KRMatrix3fTest, ConstantsAndValues) {
    expectIdentity(KRMatrix3f(), "default");
    EXPECT_EQ(KRMatrix3f::s_identity.m_matrixType, 0);
    const KRMatrix3f a = fromColumns(KRVec3f(1, 4, 7), KRVec3f(2, 5, 8), KRVec3f(3, 6, 9));
    float v[9];
    a.getValue(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    // getValue hands the elements out row by row although they are stored by column: the rows are
    // 1 2 3, 4 5 6 and 7 8 9.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(v[k], float(k + 1)) << k;
    }
    const KRMatrix3d d = a.getMatrix3d();
    EXPECT_EQ(d.m_matrixType, 6);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(d.m[i], double(a.m[i]));
    }
}

TEST(KRMatrix3fTest, RotationAroundAxis) {
    KRMatrix3f r;
    r.setRotationAroundAxis(KRVec3f(0, 0, 1), kPi / 2);
    // Turns are right-handed: about z a positive angle takes x to y, and about y it takes z to x.
    expectVecNear(apply(r, KRVec3f(1, 0, 0)), KRVec3f(0, 1, 0), 1e-6f, "z quarter turn");
    r.setRotationAroundAxis(KRVec3f(0, 3, 0), kPi / 2);  // axis need not be unit
    expectVecNear(apply(r, KRVec3f(0, 0, 1)), KRVec3f(1, 0, 0), 1e-6f, "y quarter turn");
    // r still holds a quarter turn, so the identity shows that a zero axis writes the matrix
    // rather than leaving it alone.
    r.setRotationAroundAxis(KRVec3f(0, 0, 0), 1.0f);
    expectIdentity(r, "zero axis");
}

TEST(KRMatrix3fTest, RotationFromToCarriesFromOntoTo) {
    struct Case {
        KRVec3f from;
        KRVec3f to;
    };
    // For (1, 0, 0) and (1, 0.001, 0) the squared cross product is 1e-6. Returning the identity
    // would miss the direction by 1e-3, far beyond the 1e-5 allowed below, so even this small
    // angle has to be turned.
    const float tiny = 0.001f;  // inside the band where |from x to|^2 < 1e-5
    const Case cases[] = {
        {KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)},    {KRVec3f(1, 2, 3), KRVec3f(-2, 0.5f, 1)},
        {KRVec3f(0, 0, 2), KRVec3f(0, 1, -1)},   {KRVec3f(1, 0, 0), KRVec3f(1, tiny, 0)},
        {KRVec3f(0, 1, 1), KRVec3f(tiny, 1, 1)},
    };
    for (const Case& c : cases) {
        KRMatrix3f r;
        r.setRotationFromTo(c.from, c.to);
        const KRVec3f image = apply(r, c.from);
        // from and to may differ in length, so unit vectors are compared; the next check shows
        // that the turn adds no scaling.
        expectVecNear(image / image.length(), c.to / c.to.length(), 1e-5f, "direction");
        EXPECT_NEAR(image.length(), c.from.length(), 1e-5f);
    }
}

TEST(KRMatrix3fTest, RotationFromToDegenerateDirections) {
    // Filled beforehand so that the identity has to be written and cannot be left over.
    KRMatrix3f r = diagonal(5, 5, 5);
    r.setRotationFromTo(KRVec3f(1, 2, 3), KRVec3f(1, 2, 3));
    expectIdentity(r, "equal directions");
    r = diagonal(5, 5, 5);
    r.setRotationFromTo(KRVec3f(0, 0, 0), KRVec3f(1, 0, 0));
    expectIdentity(r, "zero vector");

    // Opposite: a half turn about (0, 0, -1), the orthogonal vector of x.
    r.setRotationFromTo(KRVec3f(1, 0, 0), KRVec3f(-1, 0, 0));
    expectVecNear(apply(r, KRVec3f(1, 0, 0)), KRVec3f(-1, 0, 0), 1e-6f, "x");
    expectVecNear(apply(r, KRVec3f(0, 1, 0)), KRVec3f(0, -1, 0), 1e-6f, "y");
    expectVecNear(apply(r, KRVec3f(0, 0, 1)), KRVec3f(0, 0, 1), 1e-6f, "z on the axis");
}

TEST(KRMatrix3fTest, ReorientDir) {
    struct Case {
        KRVec3f d, from, to, expected;
    };
    // d is turned by the rotation that takes from onto to and keeps its own length: (2, 0, 0)
    // becomes (0, 0, 2) although from is 3 long. A d on the rotation axis, as in the first case,
    // does not move.
    const Case cases[] = {
        {KRVec3f(0, 0, 1), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)},
        {KRVec3f(1, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 1, 0)},
        {KRVec3f(2, 0, 0), KRVec3f(3, 0, 0), KRVec3f(0, 0, 1), KRVec3f(0, 0, 2)},
        // Parallel from and to: no turn.
        {KRVec3f(0, 1, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0)},
        // Opposite from and to: a half turn about d x to.
        {KRVec3f(0, 1, 0), KRVec3f(1, 0, 0), KRVec3f(-1, 0, 0), KRVec3f(0, -1, 0)},
    };
    for (const Case& c : cases) {
        expectVecNear(KRMatrix3f::reorientDir(c.d, c.from, c.to), c.expected, 1e-6f, "reorientDir");
    }
}

TEST(KRMatrix3fTest, Inverse) {
    // Powers of two have exact reciprocals, which is why the elements can be compared with
    // EXPECT_EQ.
    KRMatrix3f a = diagonal(2, 4, 8);
    ASSERT_TRUE(a.inverse());
    const KRMatrix3f expected = diagonal(0.5f, 0.25f, 0.125f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a.m[i], expected.m[i]);
    }

    // The first diagonal element is 0 although the determinant is -7, so an elimination that never
    // swapped rows would divide by zero.
    KRMatrix3f general = fromColumns(KRVec3f(0, 2, 1), KRVec3f(1, 0, 0), KRVec3f(3, 1, 4));
    KRMatrix3f inv = general;
    ASSERT_TRUE(inv.inverse());
    for (const KRVec3f& v : {KRVec3f(1, 0, 0), KRVec3f(0.5f, -2, 3)}) {
        expectVecNear(apply(inv, apply(general, v)), v, 1e-5f, "A^-1 A v");
    }

    KRMatrix3f singular = fromColumns(KRVec3f(1, 2, 3), KRVec3f(0, 0, 0), KRVec3f(4, 5, 6));
    // The zero column makes the matrix singular; the copy shows that a failed inverse leaves the
    // elements as they were.
    const KRMatrix3f before = singular;
    EXPECT_FALSE(singular.inverse());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(singular.m[i], before.m[i]);
    }
}

TEST(KRMatrix3fTest, JacobiSortsByAbsoluteValue) {
    KREigenPair3f pairs[3];
    diagonal(3, -5, 1).symmetricComputeEigenPairs_Jacobi(pairs, 50, 1e-12);
    // The sign is kept while sorting by absolute value, so -5 comes last. The matrix is already
    // diagonal, so no rounding stands in the way of exact comparison.
    const float values[3] = {1, 3, -5};
    const KRVec3f vectors[3] = {KRVec3f(0, 0, 1), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pairs[k].value, values[k]);
        EXPECT_EQ(pairs[k].vector, vectors[k]);
    }
    KRMatrix3f::s_identity.symmetricComputeEigenPairs_Jacobi(pairs, 50, 1e-12);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pairs[k].value, 1.0f);
        EXPECT_EQ(pairs[k].vector[k], 1.0f) << "axes in index order";
    }
}

TEST(KRMatrix3fTest, JacobiSolvesTheLowerTriangle) {
    // The upper triangle is ignored: the matrix is taken as symmetric from
    // m[1], m[2] and m[5].
    KRMatrix3f a = kSymmetric;
    // With storage by column, m[3], m[6] and m[7] lie above the diagonal. The results are checked
    // against kSymmetric, which does not have these values.
    a.m[3] = 100;
    a.m[6] = -100;
    a.m[7] = 50;
    KREigenPair3f pairs[3];
    a.symmetricComputeEigenPairs_Jacobi(pairs, 50, 1e-14);
    for (int k = 0; k < 3; ++k) {
        expectVecNear(apply(kSymmetric, pairs[k].vector), pairs[k].vector * pairs[k].value, 1e-4f, "A v");
        EXPECT_NEAR(pairs[k].vector.length(), 1.0f, 1e-6f);
    }
    EXPECT_LE(std::fabs(pairs[0].value), std::fabs(pairs[1].value));
    EXPECT_LE(std::fabs(pairs[1].value), std::fabs(pairs[2].value));

    // Off-diagonal sum equal to the tolerance stops before any rotation.
    const KRMatrix3f coupled = fromColumns(KRVec3f(1, 0.25f, 0), KRVec3f(0.25f, 2, 0), KRVec3f(0, 0, 3));
    coupled.symmetricComputeEigenPairs_Jacobi(pairs, 50, 0.25);
    // Stopping early returns the plain diagonal; the true eigenvalues are about 0.94 and 2.06.
    EXPECT_EQ(pairs[0].value, 1.0f);
    EXPECT_EQ(pairs[1].value, 2.0f);
    // No sweep at all: the diagonal with the unit axes.
    kSymmetric.symmetricComputeEigenPairs_Jacobi(pairs, 0, 1e-14);
    // The diagonal 4, 2, -3 sorted by absolute value gives 2, -3, 4.
    EXPECT_EQ(pairs[0].value, 2.0f);
    EXPECT_EQ(pairs[0].vector, KRVec3f(0, 1, 0));
    EXPECT_EQ(pairs[2].value, 4.0f);
}

TEST(KRMatrix3fTest, OrthogonalIterationGivesMagnitudes) {
    KREigenPair3f pairs[3];
    const KRMatrix3f a = diagonal(-3, 1, 2);
    a.computeEigenPairs_GramSchmidt(pairs, 50);
    // These solvers yield magnitudes, so the sign of -3 is lost, where the Jacobi solver keeps it.
    const float values[3] = {1, 2, 3};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pairs[k].value, values[k], 1e-5f);
    }
    EXPECT_NEAR(std::fabs(pairs[2].vector.x), 1.0f, 1e-6f);

    a.computeEigenPairs_Power(pairs, 50);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pairs[k].value, values[k], 1e-5f);
    }

    // A general symmetric matrix: the vectors are eigenvectors up to sign.
    const KRMatrix3f s = fromColumns(KRVec3f(6, 1, 0), KRVec3f(1, 4, 1), KRVec3f(0, 1, 2));
    // The eigenvalues of s are all positive, so magnitude and eigenvalue agree; with a negative
    // one the check of A v below would fail by its sign.
    s.computeEigenPairs_GramSchmidt(pairs, 200);
    for (int k = 0; k < 3; ++k) {
        expectVecNear(apply(s, pairs[k].vector), pairs[k].vector * pairs[k].value, 1e-4f, "A v");
    }

    // No rounds: the unit axes with the column lengths.
    a.computeEigenPairs_GramSchmidt(pairs, 0);
    // The column lengths 3, 1 and 2 are still sorted, so the x axis with length 3 ends up last.
    EXPECT_EQ(pairs[0].value, 1.0f);
    EXPECT_EQ(pairs[2].vector, KRVec3f(1, 0, 0));
}

TEST(KRMatrix3fTest, PowerIterationOnASingularMatrixStaysFinite) {
    // M x1 is the zero vector: the projections on it must not divide by 0.
    KREigenPair3f pairs[3];
    diagonal(0, 1, 2).computeEigenPairs_Power(pairs, 20);
    const float values[3] = {0, 1, 2};
    for (int k = 0; k < 3; ++k) {
        // A NaN in one component carries into the sum, so one test covers all three.
        EXPECT_FALSE(std::isnan(pairs[k].vector.x + pairs[k].vector.y + pairs[k].vector.z));
        EXPECT_NEAR(pairs[k].value, values[k], 1e-6f);
    }
}

TEST(KRMatrix3fTest, ClosedFormEigenValues) {
    struct Case {
        KRMatrix3f a;
        float expected[3];
    };
    const Case cases[] = {
        {diagonal(1, 2, 3), {1, 2, 3}},
        {diagonal(1, 1, 4), {1, 1, 4}},
        {diagonal(4, 4, 1), {1, 4, 4}},
        {diagonal(2, 2, 2), {2, 2, 2}},
        {diagonal(-4, 1, 2), {1, 2, -4}},
        {fromColumns(KRVec3f(2, 1, 0), KRVec3f(1, 2, 0), KRVec3f(0, 0, 5)), {1, 3, 5}},
    };
    for (const Case& c : cases) {
        float f[3], fd[3];
        double d[3];
        c.a.symmetricComputeEigenValues(f);
        c.a.symmetricComputeEigenValuesD(d);
        c.a.symmetricComputeEigenValuesD(fd);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(f[i], c.expected[i], 2e-5f) << i;
            EXPECT_NEAR(d[i], c.expected[i], 1e-12) << i;
            // The float overload has to give the double result rounded once at the end, hence the
            // exact comparison.
            EXPECT_EQ(fd[i], float(d[i])) << i;
        }
    }
    // Against the Jacobi solver on a matrix without special structure.
    float closed[3];
    kSymmetric.symmetricComputeEigenValues(closed);
    KREigenPair3f pairs[3];
    kSymmetric.symmetricComputeEigenPairs_Jacobi(pairs, 50, 1e-14);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(closed[i], pairs[i].value, 1e-4f);
    }
}
