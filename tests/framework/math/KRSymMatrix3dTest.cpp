/*
 * Checks the eigenvalue solver and the inverse of the symmetric 3x3 matrix mostly through their
 * defining equations, with no stored eigenvectors to compare to. A small product helper lets each
 * test ask whether A v equals value * v, or whether the inverse undoes A. Constructor arguments
 * run xx, xy, xz, yy, yz, zz. Tolerances are absolute, so each suits only the entry sizes of its
 * own test.
 */
#include "framework/math/KRSymMatrix3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each off-diagonal entry is stored once and read for both mirrored places: xy serves row x and
// row y.
KRVec3d apply(const KRSymMatrix3d& a, const KRVec3d& v) {
    return KRVec3d(a.xx * v.x + a.xy * v.y + a.xz * v.z, a.xy * v.x + a.yy * v.y + a.yz * v.z,
                   a.xz * v.x + a.yz * v.y + a.zz * v.z);
}

void expectVecNear(const KRVec3d& a, const KRVec3d& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(KRSymMatrix3dTest, Constants) {
    const KRSymMatrix3d& id = KRSymMatrix3d::s_identity;
    EXPECT_EQ(id.xx, 1.0);
    EXPECT_EQ(id.yy, 1.0);
    EXPECT_EQ(id.zz, 1.0);
    EXPECT_EQ(id.xy + id.xz + id.yz, 0.0);
    const KRSymMatrix3d& zero = KRSymMatrix3d::s_zero;
    EXPECT_EQ(zero.xx + zero.xy + zero.xz + zero.yy + zero.yz + zero.zz, 0.0);
}

TEST(KRSymMatrix3dTest, JacobiWithAndWithoutSorting) {
    const KRSymMatrix3d a(2, 1, 0, 2, 0, 0);
    struct Case {
        bool sort;
        double values[3];
    };
    // The block [[2, 1], [1, 2]] has eigenvalues 1 and 3, and z stands alone with 0. Unsorted
    // pairs keep their diagonal places, 1, 3, 0; sorting moves 0 to the front.
    for (const Case& c : {Case{true, {0, 1, 3}}, Case{false, {1, 3, 0}}}) {
        KREigenPair3d pairs[3];
        a.computeEigenPairs_Jacobi(pairs, c.sort, 70, 1e-20);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(pairs[k].value, c.values[k], 1e-15) << k;
            expectVecNear(apply(a, pairs[k].vector), pairs[k].vector * pairs[k].value, 1e-14);
            EXPECT_NEAR(pairs[k].vector.length(), 1.0, 1e-15);
        }
        if (c.sort) {
            EXPECT_EQ(pairs[0].vector.z, 1.0);
        }
    }
}

TEST(KRSymMatrix3dTest, JacobiOfAFullMatrix) {
    const KRSymMatrix3d a(1e-3, -2e-4, 5e-4, 3e-3, 1e-4, -2e-3);  // curvature-tensor sized
    KREigenPair3d pairs[3];
    a.computeEigenPairs_Jacobi(pairs, true, 70, 1e-20);
    for (int k = 0; k < 3; ++k) {
        expectVecNear(apply(a, pairs[k].vector), pairs[k].vector * pairs[k].value, 1e-15);
    }
    // Sorting goes by magnitude, so the negative eigenvalue near -2e-3 lands between the two
    // positive ones.
    EXPECT_LE(std::fabs(pairs[0].value), std::fabs(pairs[1].value));
    EXPECT_LE(std::fabs(pairs[1].value), std::fabs(pairs[2].value));
    EXPECT_NEAR(pairs[0].value + pairs[1].value + pairs[2].value, a.xx + a.yy + a.zz, 1e-18);
}

TEST(KRSymMatrix3dTest, JacobiStopsStrictlyBelowTheTolerance) {
    // An off-diagonal sum equal to tol is not small enough here.
    const KRSymMatrix3d a(1, 0.25, 0, 2, 0, 3);
    KREigenPair3d pairs[3];
    // The off-diagonal sum is 0.25. With tol 0.25 a rotation still runs and changes the first
    // value; with 0.2500001 the diagonal 1, 2, 3 comes back untouched.
    a.computeEigenPairs_Jacobi(pairs, false, 50, 0.25);
    EXPECT_NE(pairs[0].value, 1.0);
    a.computeEigenPairs_Jacobi(pairs, false, 50, 0.2500001);
    EXPECT_EQ(pairs[0].value, 1.0);
    EXPECT_EQ(pairs[1].value, 2.0);
    a.computeEigenPairs_Jacobi(pairs, true, 0, 1e-20);
    EXPECT_EQ(pairs[0].value, 1.0);
    EXPECT_EQ(pairs[0].vector.x, 1.0);
}

TEST(KRSymMatrix3dTest, Inverse) {
    const KRSymMatrix3d a(4, 1, -2, 2, 0.5, 3);
    KRSymMatrix3d inv;
    bool ok = false;
    a.getInverse2(inv, ok);
    ASSERT_TRUE(ok);
    for (const KRVec3d& v : {KRVec3d(1, 0, 0), KRVec3d(0, 1, 0), KRVec3d(0.5, -2, 3)}) {
        expectVecNear(apply(inv, apply(a, v)), v, 1e-14);
    }
    // In place.
    KRSymMatrix3d b = a;
    // Output and input are the same object here, so no entry may be overwritten while it is still
    // needed.
    b.getInverse2(b, ok);
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(b.xz, inv.xz);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first matrix is the outer product of (1, 2, 3) with itself, so its determinant is 0. A
    // failed inverse must clear ok and leave the output, here the 7s, alone.
    const KRSymMatrix3d failing[] = {KRSymMatrix3d(1, 2, 3, 4, 6, 9), KRSymMatrix3d::s_zero,
                                     KRSymMatrix3d(nan, 0, 0, 1, 0, 1)};
    for (const KRSymMatrix3d& s : failing) {
        KRSymMatrix3d out(7, 7, 7, 7, 7, 7);
        ok = true;
        s.getInverse2(out, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(out.xx, 7.0);
        EXPECT_EQ(out.zz, 7.0);
    }
}
