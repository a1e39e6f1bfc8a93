#include <gtest/gtest.h>

#include "framework/math/KRMatrix4d.h"

namespace {

TEST(KRMatrix4dTest, DoubleTypesAndResults) {
    EXPECT_EQ(KRMatrix4d().getMatrixType(), 6);
    EXPECT_EQ(KRMatrix4d::scale(KRVec3d(1, 2, 3)).getMatrixType(), 6);
    EXPECT_EQ(KRMatrix4d::scale(KRVec3d(1, 2, 3), KRVec3d(1, 1, 1)).getMatrixType(), 6);
    EXPECT_EQ(KRMatrix4d::translation(KRVec3d(1, 2, 3)).getMatrixType(), 1);
    KRMatrix4d m;
    m.setBase(KRVec3d(1, 0, 0), KRVec3d(0, 1, 0), KRVec3d(0, 0, 1), KRVec3d(0, 0, 0));
    EXPECT_EQ(m.getMatrixType(), 4);
    KRMatrix4d r;
    EXPECT_TRUE(m.orthoNormalizeMatrix(r));
}

TEST(KRMatrix4dTest, HalfTurnsKeepDoublePrecision) {
    // The half turn uses pi in double: x lands on -x within double rounding,
    // far closer than a float pi would allow (about 1e-7).
    KRMatrix4d m;
    m.setRotationFromTo(KRVec3d(1, 0, 0), KRVec3d(-1, 0, 0), KRVec3d(), KRVec3d());
    EXPECT_NEAR(m.m[0], -1.0, 1e-15);
    EXPECT_NEAR(m.m[1], 0.0, 1e-15);
    EXPECT_NEAR(m.m[5], -1.0, 1e-15);

    KRMatrix4d quarter;
    quarter.setRotationFromTo(KRVec3d(1, 0, 0), KRVec3d(0, 1, 0), KRVec3d(), KRVec3d());
    EXPECT_NEAR(quarter.m[0], 0.0, 1e-15);
    EXPECT_NEAR(quarter.m[1], 1.0, 1e-15);
}

}  // namespace
