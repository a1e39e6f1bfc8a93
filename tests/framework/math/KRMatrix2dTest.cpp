/*
 * Checks the eigenpairs of symmetric 2x2 double matrices and the in-place inverse with its
 * determinant; elements are stored column by column.
 */
#include "framework/math/KRMatrix2d.h"

#include <gtest/gtest.h>

TEST(KRMatrix2dTest, SymmetricEigenPairs) {
    struct Case {
        KRMatrix2d a;
        double values[2];
        KRVec2d vectors[2];
    };
    // The larger eigenvalue comes first, and the second vector is the first one turned by a
    // quarter: (1, 1) gives (-1, 1).
    const Case cases[] = {
        {KRMatrix2d(2, 1, 1, 2), {3, 1}, {KRVec2d(1, 1), KRVec2d(-1, 1)}},
        {KRMatrix2d(5, 0, 0, 5), {5, 5}, {KRVec2d(1, 0), KRVec2d(0, 1)}},
        // The first row is the better pivot here: a - l0 = -1, d - l0 = -4.
        {KRMatrix2d(3, 0, 0, 0), {3, 0}, {KRVec2d(1, 0), KRVec2d(0, 1)}},
        {KRMatrix2d(0, 0, 0, 3), {3, 0}, {KRVec2d(-0.0, 1), KRVec2d(-1, -0.0)}},
    };
    for (const Case& c : cases) {
        KREigenPair2d pairs[2];
        c.a.computeEigenPairs_sym(pairs);
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(pairs[k].value, c.values[k]) << k;
            // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the signs of the zeros in the table
            // are not checked.
            EXPECT_DOUBLE_EQ(pairs[k].vector.x, c.vectors[k].x) << k;
            EXPECT_DOUBLE_EQ(pairs[k].vector.y, c.vectors[k].y) << k;
        }
    }
    // Any symmetric matrix: A v = l v for both (unnormalised) vectors.
    const KRMatrix2d a(1.5, -0.7, -0.7, -2);
    KREigenPair2d pairs[2];
    a.computeEigenPairs_sym(pairs);
    EXPECT_GT(pairs[0].value, pairs[1].value);
    for (const KREigenPair2d& p : pairs) {
        const KRVec2d v = p.vector;
        EXPECT_NEAR(a.m[0] * v.x + a.m[2] * v.y, p.value * v.x, 1e-12);
        EXPECT_NEAR(a.m[1] * v.x + a.m[3] * v.y, p.value * v.y, 1e-12);
    }
}

TEST(KRMatrix2dTest, Inverse) {
    KRMatrix2d a(4, 2, 7, 6);  // ((4, 7), (2, 6))
    double det = 0;
    ASSERT_TRUE(a.inverse(det));
    EXPECT_EQ(det, 10.0);
    // The adjugate over the determinant, in storage order: 6, -2, -7 and 4 over 4 * 6 - 7 * 2 =
    // 10.
    EXPECT_DOUBLE_EQ(a.m[0], 0.6);
    EXPECT_DOUBLE_EQ(a.m[1], -0.2);
    EXPECT_DOUBLE_EQ(a.m[2], -0.7);
    EXPECT_DOUBLE_EQ(a.m[3], 0.4);

    KRMatrix2d singular(1, 2, 2, 4);
    // Not zero beforehand, so the 0 below shows that det is written on failure too, while the
    // matrix stays as it was.
    det = 5;
    EXPECT_FALSE(singular.inverse(det));
    EXPECT_EQ(det, 0.0);
    EXPECT_EQ(singular.m[0], 1.0);
    EXPECT_EQ(singular.m[3], 4.0);
    EXPECT_EQ(KRMatrix2d::m_identity.m[0], 1.0);
    EXPECT_EQ(KRMatrix2d::m_identity.m[1], 0.0);
}
