/*
 * Checks the eigenvalues of symmetric 2x2 float matrices, delivered in double and in float, and
 * the in-place inverse.
 */
#include "framework/math/KRMatrix2f.h"

#include <gtest/gtest.h>

TEST(KRMatrix2fTest, EigenValuesThroughTheThreeByThreeSolver) {
    struct Case {
        KRMatrix2f a;
        double expected[3];
    };
    // Three values come back for a 2x2 matrix: the extra one is 0, and the order is by absolute
    // value, so -4 follows 1.
    const Case cases[] = {
        {KRMatrix2f(2, 0, 0, 3), {0, 2, 3}},
        {KRMatrix2f(2, 1, 1, 2), {0, 1, 3}},
        {KRMatrix2f(1, 0, 0, -4), {0, 1, -4}},
    };
    for (const Case& c : cases) {
        double d[3];
        float f[3];
        c.a.symmetricComputeEigenValuesD(d);
        c.a.symmetricComputeEigenValuesD(f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(d[i], c.expected[i], 1e-12) << i;
            EXPECT_EQ(f[i], float(d[i])) << i;
        }
    }
}

TEST(KRMatrix2fTest, Inverse) {
    KRMatrix2f a(4, 2, 7, 6);
    double det = 0;
    ASSERT_TRUE(a.inverse(det));
    EXPECT_EQ(det, 10.0);
    EXPECT_FLOAT_EQ(a.m[0], 0.6f);
    EXPECT_FLOAT_EQ(a.m[1], -0.2f);
    EXPECT_FLOAT_EQ(a.m[2], -0.7f);
    EXPECT_FLOAT_EQ(a.m[3], 0.4f);

    KRMatrix2f singular(1, 2, 2, 4);
    // det still holds 10 from above, so the 0 shows that a failed inverse writes it.
    EXPECT_FALSE(singular.inverse(det));
    EXPECT_EQ(det, 0.0);
    EXPECT_EQ(singular.m[1], 2.0f);
    EXPECT_EQ(KRMatrix2f::m_identity.m[3], 1.0f);
}
