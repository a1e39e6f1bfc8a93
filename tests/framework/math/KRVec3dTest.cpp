/*
 * Checks the double vector where it differs from the float one, above all the far smaller length
 * below which normalizing is skipped, and repeats the shared rules briefly. The conversion test
 * relies on every float being exactly representable as a double.
 */
#include "framework/math/KRVec3d.h"

#include <gtest/gtest.h>

static_assert(KRVec3d::s_zero == KRVec3d(0, 0, 0), "zero");
static_assert(KRVec3d::s_axis[1] == KRVec3d(-1, 0, 0) && KRVec3d::s_axis[2] == KRVec3d(0, 1, 0) &&
                  KRVec3d::s_axis[5] == KRVec3d(0, 0, -1),
              "axes");
static_assert(KRVec3d() == KRVec3d(0, 0, 0), "default is zero");

TEST(KRVec3dTest, NormalizeSkipsVectorsBelowTheDoubleThreshold) {
    struct Case {
        KRVec3d in;
        double length;
        KRVec3d out;
    };
    // 1e-101 stays as it is and 1e-99 becomes a unit vector, so the threshold lies between them.
    const Case cases[] = {
        {{1e-101, 0, 0}, 1e-101, {1e-101, 0, 0}},
        {{1e-99, 0, 0}, 1e-99, {1, 0, 0}},
        {{0, -3, 4}, 5, {0, -0.6, 0.8}},
    };
    for (const Case& c : cases) {
        KRVec3d v = c.in;
        EXPECT_DOUBLE_EQ(v.normalize(), c.length);
        EXPECT_DOUBLE_EQ(v.x, c.out.x);
        EXPECT_DOUBLE_EQ(v.y, c.out.y);
        EXPECT_DOUBLE_EQ(v.z, c.out.z);
    }
}

TEST(KRVec3dTest, SeparateOutputsBecomeZeroForTinyVectors) {
    KRVec3d out(7, 7, 7);
    // Unlike normalize() in place, the separate output is overwritten with zero, so the 7s must
    // disappear.
    KRVec3d(1e-101, 0, 0).getNormalized(out);
    EXPECT_EQ(out, KRVec3d(0, 0, 0));
    EXPECT_EQ(KRVec3d(0, 0, -2).normalized(), KRVec3d(0, 0, -1));
}

TEST(KRVec3dTest, FindOrthogonalVectorAndMakeOrthogonal) {
    KRVec3d out;
    KRVec3d(3, 2, 1).findOrthogonalVector(out);
    // z is the smallest component, so the result is the z axis crossed with the input: (0, 0, 1) x
    // (3, 2, 1) = (-2, 3, 0).
    EXPECT_EQ(out, KRVec3d(-2, 3, 0));
    KRVec3d(1, 1, 1).findOrthogonalVector(out);
    EXPECT_EQ(out, KRVec3d(0, -1, 1));

    KRVec3d v(1, 2, 3);
    EXPECT_TRUE(v.makeOrthogonalTo(KRVec3d(0, 1, 0)));
    EXPECT_EQ(v, KRVec3d(1, 0, 3));
}

TEST(KRVec3dTest, ConvertsFromAndToFloat) {
    const KRVec3f f(0.1f, -2, 3e10f);
    EXPECT_EQ(KRVec3d(f).toVec3f(), f);
    EXPECT_EQ(KRVec3d(f).x, static_cast<double>(0.1f));
}
