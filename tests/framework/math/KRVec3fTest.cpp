/*
 * Checks the float vector: constants, arithmetic, ordering, normalizing, orthogonal helpers, line
 * angles and the index sort with a tolerance. The inputs are mostly tables that place values just
 * on either side of a rule, or so large or small that squaring them in float would fail. The sort
 * tests look at the order of the returned indices, because the values themselves are passed as
 * const and stay in place.
 */
#include "framework/math/KRIndexedSort.h"
#include "framework/math/KRVec3f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The constants are constant-initialised, so other units' static
// initialisers may read them whatever the link order.
static_assert(KRVec3f::s_zero == KRVec3f(0, 0, 0), "zero");
static_assert(KRVec3f::s_axis[0] == KRVec3f(1, 0, 0) && KRVec3f::s_axis[1] == KRVec3f(-1, 0, 0), "x axes");
static_assert(KRVec3f::s_axis[2] == KRVec3f(0, 1, 0) && KRVec3f::s_axis[3] == KRVec3f(0, -1, 0), "y axes");
static_assert(KRVec3f::s_axis[4] == KRVec3f(0, 0, 1) && KRVec3f::s_axis[5] == KRVec3f(0, 0, -1), "z axes");
static_assert(KRVec3f() == KRVec3f(0, 0, 0), "default is zero");

namespace {

// Copied at namespace scope, before main starts, so the first test can see whether the constant
// was ready by then.
const KRVec3f kZAxisAtLoad = KRVec3f::s_axis[4];

// Allows a few units in the last place per component and treats 0 and -0 as equal. NaN equals
// nothing, so NaN results need std::isnan instead.
void expectVecEq(const KRVec3f& actual, const KRVec3f& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

}  // namespace

TEST(KRVec3fTest, ConstantsAreSetBeforeDynamicInitialisation) { EXPECT_EQ(kZAxisAtLoad, KRVec3f(0, 0, 1)); }

TEST(KRVec3fTest, InlineArithmetic) {
    const KRVec3f a(1, 2, 3);
    const KRVec3f b(4, -5, 6);
    // Worked out: 2 * 6 - 3 * -5 = 27, 3 * 4 - 1 * 6 = 6 and 1 * -5 - 2 * 4 = -13.
    expectVecEq(a.cross(b), KRVec3f(27, 6, -13));
    expectVecEq(KRVec3f::s_axis[0].cross(KRVec3f::s_axis[2]), KRVec3f::s_axis[4]);
    EXPECT_FLOAT_EQ(a.dot(b), 12);
    EXPECT_FLOAT_EQ(KRVec3f(1, 4, 8).length(), 9);
    EXPECT_FLOAT_EQ(a.distance(a + KRVec3f(0, 3, 4)), 5);
    expectVecEq(2.0f * a - b / 2.0f, KRVec3f(0, 6.5f, 3));
    // Each index gets its own decimal digit, 1 + 20 + 300, so swapped components would change the
    // sum.
    EXPECT_EQ(a[0] + a[1] * 10 + a[2] * 100, 321);
}

TEST(KRVec3fTest, LessThanIsLexicographicAndExact) {
    struct Case {
        KRVec3f a, b;
        bool less;
    };
    // The first component that differs decides, and later ones are ignored. The last row differs
    // by one float step in z and still counts as less, so no tolerance is applied.
    const Case cases[] = {
        {{0, 9, 9}, {1, 0, 0}, true}, {{1, 0, 0}, {0, 9, 9}, false}, {{1, 1, 9}, {1, 2, 0}, true},
        {{1, 2, 3}, {1, 2, 4}, true}, {{1, 2, 3}, {1, 2, 3}, false}, {{1, 2, 3}, {1, 2, 3.0000002f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.x << " " << c.a.y << " " << c.a.z;
    }
}

TEST(KRVec3fTest, NormalizeReturnsTheLengthAndSkipsTinyVectors) {
    struct Case {
        KRVec3f in;
        float length;
        KRVec3f out;
    };
    // 1e-30f is below the threshold and stays unchanged, while 1e-22f is normalized. Either way
    // the return value is the length before scaling.
    const Case cases[] = {
        {{0, 0, 0}, 0, {0, 0, 0}},
        {{1e-30f, 0, 0}, 1e-30f, {1e-30f, 0, 0}},
        {{3, 0, 4}, 5, {0.6f, 0, 0.8f}},
        // Squared in float, these would underflow or overflow.
        {{0, 1e-22f, 0}, 1e-22f, {0, 1, 0}},
        {{0, 0, -1e20f}, 1e20f, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        KRVec3f v = c.in;
        EXPECT_FLOAT_EQ(v.normalize(), c.length) << c.in.x << " " << c.in.y << " " << c.in.z;
        expectVecEq(v, c.out);
    }
}

TEST(KRVec3fTest, NormalizeToALength) {
    KRVec3f v(2, 0, 0);
    EXPECT_FLOAT_EQ(v.normalize(3), 2);
    expectVecEq(v, KRVec3f(3, 0, 0));
    // The target length is ignored for a tiny vector, so a caller cannot count on getting length 3
    // back.
    KRVec3f tiny(0, 1e-25f, 0);
    EXPECT_FLOAT_EQ(tiny.normalize(3), 1e-25f);
    expectVecEq(tiny, KRVec3f(0, 1e-25f, 0));
}

TEST(KRVec3fTest, SeparateOutputsBecomeZeroForTinyVectors) {
    // The in-place form keeps a tiny vector, but these two forms give zero. Starting from 7s
    // proves that the output is written even then.
    KRVec3f out(7, 7, 7);
    EXPECT_EQ(KRVec3f(0, 0, 0).getNormalized(out), 0);
    expectVecEq(out, KRVec3f(0, 0, 0));
    expectVecEq(KRVec3f(1e-30f, 0, 0).normalized(), KRVec3f(0, 0, 0));

    EXPECT_FLOAT_EQ(KRVec3f(0, -3, 4).getNormalized(out), 5);
    expectVecEq(out, KRVec3f(0, -0.6f, 0.8f));
    expectVecEq(KRVec3f(0, -3, 4).normalized(), KRVec3f(0, -0.6f, 0.8f));
}

TEST(KRVec3fTest, NanSpreadsThroughNormalize) {
    KRVec3f v(std::numeric_limits<float>::quiet_NaN(), 1, 0);
    EXPECT_TRUE(std::isnan(v.normalize()));
    // All three components turn into NaN, although y and z were finite: a NaN length does not
    // count as tiny.
    EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z));
}

TEST(KRVec3fTest, MakeOrthogonalToUsesTheNormalAsGiven) {
    KRVec3f v(1, 2, 3);
    EXPECT_TRUE(v.makeOrthogonalTo(KRVec3f(0, 0, 1)));
    expectVecEq(v, KRVec3f(1, 2, 0));
    // The step removed is n * (v . n) without dividing by the squared length of n. For n = (0, 0,
    // 2) that is 6 * 2 = 12, so z becomes 3 - 12 = -9. Only a unit normal gives a truly orthogonal
    // result.
    KRVec3f w(1, 2, 3);
    EXPECT_TRUE(w.makeOrthogonalTo(KRVec3f(0, 0, 2)));
    expectVecEq(w, KRVec3f(1, 2, -9));
}

TEST(KRVec3fTest, FindOrthogonalVectorCrossesTheSmallestAxis) {
    struct Case {
        KRVec3f in, out;
    };
    // The axis with the smallest magnitude is crossed with the input, which keeps the result far
    // from zero. For (2, 1, 3) that is (0, 1, 0) x (2, 1, 3) = (3, 0, -2). The result is not
    // normalized, and a zero input gives zero.
    const Case cases[] = {
        {{1, 1, 1}, {0, -1, 1}},   // ties go to x
        {{3, 2, 1}, {-2, 3, 0}},   // z smallest
        {{2, 1, 3}, {3, 0, -2}},   // y smallest
        {{2, 3, 1}, {-3, 2, 0}},   // z smallest, x not largest
        {{-1, 5, -4}, {0, 4, 5}},  // x smallest in magnitude
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        KRVec3f out(9, 9, 9);
        c.in.findOrthogonalVector(out);
        expectVecEq(out, c.out);
        EXPECT_FLOAT_EQ(out.dot(c.in), 0);
    }
}

TEST(KRVec3fTest, AngleLineDIsTheUnsignedAngleBetweenLines) {
    const double pi = std::acos(-1.0);
    struct Case {
        KRVec3f a, b;
        double angle;
    };
    // Lines have no direction, so opposite vectors give 0 and an angle of 135 degrees folds back
    // to 45. A zero vector gives 0 instead of NaN, and the last row has squares too large for
    // float.
    const Case cases[] = {
        {{1, 0, 0}, {-1, 0, 0}, 0},
        {{1, 0, 0}, {1, 1, 0}, pi / 4},
        {{1, 0, 0}, {-1, 1, 0}, pi / 4},
        {{1, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 2, 0}, {0, 0, -3}, pi / 2},
        {{1e20f, 0, 0}, {1e20f, 1e20f, 0}, pi / 4},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.a.angleLineD(c.b), c.angle, 1e-7) << c.b.x << " " << c.b.y << " " << c.b.z;
    }
}

TEST(KRVec3fTest, IndexedSortOrdersWithTolerance) {
    // x values 0 and 0.00001 count as equal under 0.001, so y decides between them: index 1 with y
    // = 0 comes before index 2 with y = 5. Index 0 has x = 1 and comes last.
    const KRArray<KRVec3f> values = {{1, 0, 0}, {0, 0, 0}, {0.00001f, 5, 0}};
    // The five old entries must be replaced by exactly three indices.
    KRArray<int> order = {7, 7, 7, 7, 7};
    KRVec3f::indexedSort(order, values, 0.001f);
    EXPECT_EQ(order, (KRArray<int>{1, 2, 0}));

    KRVec3f::indexedSort(order, KRArray<KRVec3f>(), 0.001f);
    EXPECT_TRUE(order.empty());
}

TEST(KRVec3fTest, IndexedSortPutsNearDuplicatesNextToEachOther) {
    // Three well separated clusters, interleaved.
    const KRArray<KRVec3f> values = {{5, 5, 5},       {0, 0, 0},       {5, 5, 5.0001f}, {2, 0, 0},
                                     {0.0001f, 0, 0}, {2, 0.0001f, 0}, {4.9999f, 5, 5}};
    KRArray<int> order;
    KRVec3f::indexedSort(order, values, 0.001f);
    ASSERT_EQ(order.size(), values.size());
    // Gives each value the rank of its cluster by x, about 0, 2 and 5. The ranks may not fall
    // along the sorted order, while the order inside a cluster stays open.
    const int cluster[] = {2, 0, 2, 1, 0, 1, 2};
    for (long long i = 1; i < order.size(); ++i) {
        EXPECT_LE(cluster[order[i - 1]], cluster[order[i]]) << i;
    }
}

TEST(KRVec3fTest, IndexedSortSurvivesNonTransitiveTolerance) {
    // Points eps/2 apart chain into one non-transitive run: the order inside
    // is unspecified, but the sort must stay inside the array and finish.
    KRArray<KRVec3f> values;
    for (int i = 0; i < 500; ++i) {
        // 37 shares no factor with 500, so k takes each value from 0 to 499 once, in scrambled
        // order.
        const int k = (i * 37) % 500;
        values.push_back(KRVec3f(0.0005f * k, static_cast<float>((k * 7) % 3), 0));
    }
    KRArray<int> order;
    KRVec3f::indexedSort(order, values, 0.001f);
    KRArray<int> sorted = order;
    // Sorting the indices must give 0 to 499, which proves that none was lost or repeated.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(sorted[i], i);
    }
}

TEST(KRVec3fTest, GeneralIndexedSortTakesAnyComparator) {
    const float keys[] = {3, 1, 2};
    KRArray<int> order;
    indexedSort(order, 3, keys, KRBasicComparator<float>());
    EXPECT_EQ(order, (KRArray<int>{1, 2, 0}));
    // A negative count is treated as empty and also clears the indices left by the call before.
    indexedSort(order, -4, keys, KRBasicComparator<float>());
    EXPECT_TRUE(order.empty());
}
