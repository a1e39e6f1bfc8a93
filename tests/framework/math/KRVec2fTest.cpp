/*
 * Checks the two-component vectors in float, double and int, mainly at the edges where rounding,
 * overflow or NaN change the result. Constants and defaults are tested at compile time, the rest
 * through small tables of inputs and expected outputs. Several expectations are exact on purpose,
 * since a vector that is skipped must come back unchanged.
 */
#include "framework/math/KRVec2d.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec2i.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

static_assert(KRVec2f::s_zero == KRVec2f(0, 0), "zero");
static_assert(KRVec2f::s_axis[0] == KRVec2f(1, 0) && KRVec2f::s_axis[1] == KRVec2f(-1, 0), "x axes");
static_assert(KRVec2f::s_axis[2] == KRVec2f(0, 1) && KRVec2f::s_axis[3] == KRVec2f(0, -1), "y axes");
static_assert(KRVec2f() == KRVec2f(0, 0) && KRVec2d() == KRVec2d(0, 0) && KRVec2i() == KRVec2i(0, 0),
              "defaults are zero");

namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(KRVec2fTest, NormalizeSkipsLengthsUpToOneMillionth) {
    struct Case {
        KRVec2f in;
        float length;
        KRVec2f out;
    };
    // A length of 1e-6 is still skipped, yet its length is returned; 2e-6 is scaled to 1. The
    // square of 1e20f does not fit in a float, so the length needs a wider type.
    const Case cases[] = {
        {{1e-6f, 0}, 1e-6f, {1e-6f, 0}}, {{2e-6f, 0}, 2e-6f, {1, 0}}, {{0, 0}, 0, {0, 0}},
        {{-3, 4}, 5, {-0.6f, 0.8f}},     {{0, 1e20f}, 1e20f, {0, 1}},
    };
    for (const Case& c : cases) {
        KRVec2f v = c.in;
        EXPECT_FLOAT_EQ(v.normalize(), c.length) << c.in.x << " " << c.in.y;
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
    }
}

TEST(KRVec2fTest, NormalizeToALengthAndNanLeavesTheVector) {
    KRVec2f v(0, 2);
    EXPECT_FLOAT_EQ(v.normalize(5), 2);
    EXPECT_EQ(v, KRVec2f(0, 5));

    // With a NaN length the vector is not divided, so y stays 1 and does not turn into NaN.
    KRVec2f nan(kNan, 1);
    EXPECT_TRUE(std::isnan(nan.normalize()));
    EXPECT_TRUE(std::isnan(nan.x));
    EXPECT_EQ(nan.y, 1);
}

TEST(KRVec2fTest, SnapToIntegerValuesOnlyAwayFromZero) {
    struct Case {
        KRVec2f in, out;
    };
    // Only the part beyond the truncated integer counts: 3.0005 is 0.0005 past 3 and snaps, while
    // 2.9995 is 0.9995 past 2 and stays.
    const Case cases[] = {
        {{3.0005f, 2.9995f}, {3, 2.9995f}},
        {{-3.0005f, -2.9995f}, {-3, -2.9995f}},
        {{0.0004f, -0.0004f}, {0, 0}},
        {{7.002f, 7}, {7.002f, 7}},
        // Beyond the int range there is no integer part to snap to.
        {{3e9f, -3e9f}, {3e9f, -3e9f}},
    };
    for (const Case& c : cases) {
        KRVec2f v = c.in;
        v.snapToIntegerValues(0.001f);
        EXPECT_EQ(v, c.out) << c.in.x << " " << c.in.y;
    }
    KRVec2f nan(kNan, 1.0001f);
    nan.snapToIntegerValues(0.001f);
    EXPECT_TRUE(std::isnan(nan.x));
    EXPECT_EQ(nan.y, 1);
}

TEST(KRVec2fTest, CrossIsPositiveCounterClockwise) {
    EXPECT_GT(KRVec2f(1, 0).cross(KRVec2f(0, 1)), 0);
    EXPECT_LT(KRVec2f(1, 0).cross(KRVec2f(0, -1)), 0);
    // In double even a turn of 1e-9 keeps its sign.
    EXPECT_GT(KRVec2d(1, 0).cross(KRVec2d(1, 1e-9)), 0);
    EXPECT_EQ(KRVec2d(KRVec2f(0.5f, -2)).toVec2f(), KRVec2f(0.5f, -2));
}

TEST(KRVec2fTest, IntegerDotDoesNotOverflow) {
    // The sum is 4294967294 below the largest 64-bit value, so it fits, but 32-bit products would
    // not.
    const KRVec2i big(INT_MAX, INT_MIN);
    // (2^31 - 1)^2 + 2^62
    EXPECT_EQ(big.dot(big), 9223372032559808513LL);
    EXPECT_EQ(KRVec2i(1, 2) + 3 * KRVec2i(1, -1), KRVec2i(4, -1));
}
