/*
 * Checks the axis-aligned float box KRBBox3f: how it grows from points, arrays and other boxes,
 * and how it answers containment, overlap, segment and distance queries. A box is just its two
 * stored corners, m_min and m_max, and emptiness is read from their x values alone, so several
 * tests pin what the corners hold while a box is empty. Queries with output arguments must leave
 * them alone when they return false; the tests preload them with values that no valid answer has.
 * Tables of cases run against the unit box kUnit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/math/KRBBox3f.h"

static_assert(KRBBox3f().isEmpty(), "a new box is empty");
// The max x of -1 lies below the min x of 0, which is what makes the box empty; y and z are merely
// flat. Later tests depend on these exact corners.
static_assert(KRBBox3f().m_max == KRVec3f(-1, 0, 0) && KRBBox3f().m_min == KRVec3f(0, 0, 0), "new box corners");

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const KRBBox3f kUnit(KRVec3f(0, 0, 0), KRVec3f(1, 1, 1));

// Compares the corners exactly, so expected values must be reachable by copying and min/max alone,
// without rounding.
void expectBox(const KRBBox3f& box, const KRVec3f& lo, const KRVec3f& hi) {
    EXPECT_EQ(box.m_min, lo);
    EXPECT_EQ(box.m_max, hi);
}

TEST(KRBBox3fTest, EmptinessLooksAtXOnly) {
    struct Case {
        KRBBox3f box;
        bool empty;
    };
    // Equal x values (2 and 2) give a flat box that is not empty. A NaN on either side gives an
    // empty one, which a plain min.x > max.x test would miss, since comparisons with NaN are
    // false.
    const Case cases[] = {
        {KRBBox3f(), true},
        {KRBBox3f({2, 5, 5}, {2, 0, 0}), false},  // flat in x, inverted in y and z
        {KRBBox3f({kNaN, 0, 0}, {1, 1, 1}), true},
        {KRBBox3f({0, 0, 0}, {kNaN, 1, 1}), true},
        {KRBBox3f({1, 0, 0}, {0.5f, 1, 1}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.isEmpty(), c.empty) << c.box.m_min.x << " " << c.box.m_max.x;
    }
}

TEST(KRBBox3fTest, AddingPointsGrowsFromTheFirstPoint) {
    KRBBox3f box;
    // The first point replaces both corners. Merging it with the default corners instead would
    // leave the min at (0, 0, 0).
    box.add(KRVec3f(1, 2, 3));
    expectBox(box, {1, 2, 3}, {1, 2, 3});
    box.add(KRVec3f(0, 5, 3));
    box.add(KRVec3f(2, 4, -1));
    expectBox(box, {0, 2, -1}, {2, 5, 3});

    KRBBox3f known(KRVec3f(0, 0, 0), KRVec3f(0, 0, 0));
    known.addInitialized(KRVec3f(-1, 1, 0));
    expectBox(known, {-1, 0, 0}, {0, 1, 0});
    // addInitialized trusts the caller: on an empty box it grows the stored
    // corners instead of starting from the point.
    KRBBox3f empty;
    empty.addInitialized(KRVec3f(5, 5, 5));
    expectBox(empty, {0, 0, 0}, {5, 5, 5});
}

TEST(KRBBox3fTest, AddingArraysAndViews) {
    KRArray<KRVec3f> points;
    KRBBox3f box;
    // An empty array must not touch the box, so the default corners remain.
    box.add(points);
    EXPECT_TRUE(box.isEmpty());
    expectBox(box, {0, 0, 0}, {-1, 0, 0});

    points.push_back(KRVec3f(3, 3, 3));
    points.push_back(KRVec3f(1, 4, 2));
    points.push_back(KRVec3f(2, 0, 5));
    box.add(points);
    expectBox(box, {1, 0, 2}, {3, 4, 5});

    KRBBox3f fromView;
    fromView.add(KRStaticArray<KRVec3f>(points));
    expectBox(fromView, {1, 0, 2}, {3, 4, 5});
    KRBBox3f fromConstView;
    const KRArray<KRVec3f>& readOnly = points;
    // The view covers the first two points only, so (2, 0, 5) has no effect: min y and max z are
    // both 3.
    fromConstView.add(KRStaticArray<const KRVec3f>(readOnly.data(), 2));
    expectBox(fromConstView, {1, 3, 2}, {3, 4, 3});
}

TEST(KRBBox3fTest, AddingBoxes) {
    const KRBBox3f stored(KRVec3f(5, 5, 5), KRVec3f(1, 1, 1));  // empty, with odd corners
    KRBBox3f empty;
    // An empty box takes over the other box's corners unchanged, even when that one is empty too.
    // A min/max merge would give a min of (0, 0, 0) here.
    empty.add(stored);
    expectBox(empty, {5, 5, 5}, {1, 1, 1});

    KRBBox3f box = kUnit;
    box.add(KRBBox3f(KRVec3f(-1, 0.5f, 0.5f), KRVec3f(0.5f, 0.5f, 3)));
    expectBox(box, {-1, 0, 0}, {1, 1, 3});
    // An empty box added to a non-empty one brings its stored corners.
    box.add(KRBBox3f());
    // The default corners (0, 0, 0) and (-1, 0, 0) already lie within these bounds, so merging
    // them changes nothing.
    expectBox(box, {-1, 0, 0}, {1, 1, 3});
    box.addInitialized(KRBBox3f(KRVec3f(0, -2, 0), KRVec3f(4, 0, 0)));
    expectBox(box, {-1, -2, 0}, {4, 1, 3});
}

TEST(KRBBox3fTest, SizesUseTheStoredCorners) {
    const KRBBox3f box(KRVec3f(0, 0, 0), KRVec3f(1, 2, 2));
    EXPECT_FLOAT_EQ(box.getMaxSize(), 2);
    EXPECT_FLOAT_EQ(box.getMinSize(), 1);
    EXPECT_FLOAT_EQ(box.getDiameter(), 3);
    const KRBBox3f empty;
    // The extents of the default corners are (-1, 0, 0) and are used as they are: the diagonal is
    // 1, the largest side 0 and the smallest -1.
    EXPECT_FLOAT_EQ(empty.getDiameter(), 1);
    EXPECT_FLOAT_EQ(empty.getMaxSize(), 0);
    EXPECT_FLOAT_EQ(empty.getMinSize(), -1);
    EXPECT_FALSE(empty.containsPoint(KRVec3f(0, 0, 0)));
}

TEST(KRBBox3fTest, ContainmentIncludesTheBounds) {
    struct Case {
        KRVec3f p;
        float tol;
        bool inside;
        bool insideTol;
    };
    // The tolerance widens the box on both sides: x = 1.1 passes with 0.2, y = -0.3 does not. NaN
    // fails even with a tolerance of 1.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, 0, true, true},     {{1, 0, 1}, 0, true, true},
        {{1.1f, 0.5f, 0.5f}, 0.2f, false, true}, {{0.5f, -0.3f, 0.5f}, 0.2f, false, false},
        {{0.5f, 0.5f, kNaN}, 1, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kUnit.containsPoint(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(kUnit.containsPoint(c.p, c.tol), c.insideTol) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(KRBBox3fTest, BoxOverlapIncludesTouching) {
    struct Case {
        KRBBox3f other;
        float tol;
        bool overlap;
        bool overlapTol;
    };
    // In the last two cases the gap is 0.5, which a tolerance of 0.6 bridges and one of 0.4 does
    // not.
    const Case cases[] = {
        {KRBBox3f({0.5f, 0.5f, 0.5f}, {2, 2, 2}), 0, true, true},
        {KRBBox3f({1, 0, 0}, {2, 1, 1}), 0, true, true},  // shares a face
        {KRBBox3f({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}), 0, true, true},
        {KRBBox3f({0, 0, 1.5f}, {1, 1, 2}), 0.6f, false, true},
        {KRBBox3f({0, -2, 0}, {1, -0.5f, 1}), 0.4f, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kUnit.intersectBBox(c.other), c.overlap);
        EXPECT_EQ(c.other.intersectBBox(kUnit), c.overlap);
        EXPECT_EQ(kUnit.intersectBBox(c.other, c.tol), c.overlapTol);
    }
}

TEST(KRBBox3fTest, SegmentClipping) {
    struct Case {
        const char* what;
        KRVec3f a;
        KRVec3f b;
        bool hit;
        float tIn;
        float tOut;
    };
    // tIn and tOut are fractions of the way from a to b. In the third case x = -0.25 + t reaches 0
    // at 0.25 and y = 0.25 + t reaches 1 at 0.75. The segment that passes a corner leaves through
    // y = 1 at about 0.36, before it reaches x = 0 at about 0.45, so no common interval is left.
    const Case cases[] = {
        {"inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.5f, 0.9f}, true, 0, 1},
        {"on a face plane", {0, 0.1f, 0.1f}, {0, 0.9f, 0.9f}, true, 0, 1},
        {"enters through x, leaves through y", {-0.25f, 0.25f, 0.5f}, {0.75f, 1.25f, 0.5f}, true, 0.25f, 0.75f},
        {"leaves through x", {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, true, 0, 0.5f},
        {"crosses the whole box backwards", {0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}, true, 0.5f, 0.75f},
        {"below x at both ends", {-2, 0.5f, 0.5f}, {-1, 0.6f, 0.5f}, false, 0, 0},
        {"above z at both ends", {0.5f, 0.5f, 2}, {0.1f, 0.1f, 1.5f}, false, 0, 0},
        {"passes a corner", {-0.5f, 0.6f, 0.5f}, {0.6f, 1.7f, 0.5f}, false, 0, 0},
        {"NaN end", {0.5f, 0.5f, 0.5f}, {kNaN, 0.5f, 0.5f}, false, 0, 0},
        {"infinite end", {-std::numeric_limits<float>::infinity(), 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, false, 0, 0},
    };
    for (const Case& c : cases) {
        float tIn = -7;
        float tOut = -7;
        EXPECT_EQ(kUnit.intersectSegment(c.a, c.b, tIn, tOut), c.hit) << c.what;
        float tInOnly = -7;
        EXPECT_EQ(kUnit.intersectSegment(c.a, c.b, tInOnly), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(tIn, c.tIn, 1e-6f) << c.what;
            EXPECT_NEAR(tOut, c.tOut, 1e-6f) << c.what;
            EXPECT_EQ(tInOnly, tIn) << c.what;
        } else {
            EXPECT_EQ(tIn, -7) << c.what;
            EXPECT_EQ(tOut, -7) << c.what;
            EXPECT_EQ(tInOnly, -7) << c.what;
        }
    }
}

TEST(KRBBox3fTest, NearestAndMinMaxDistanceBounds) {
    struct Case {
        KRVec3f p;
        float dMin2;
        // Squared distance with the nearer face on one axis and the farther face on the other two,
        // for the axis that makes the sum smallest. From (-1, 0.5, 0.5) that is x, with 1.5
        // against 4.5 for y or z.
        float dMinMax2;
    };
    const Case cases[] = {
        // Inside: z has the largest far - near, so its near face is taken.
        {{0.5f, 0.5f, 0.1f}, 0, 0.01f + 0.25f + 0.25f},
        // Below x by 1: near 1, far 2 on x; inside on y and z.
        {{-1, 0.5f, 0.5f}, 1, 1 + 0.25f + 0.25f},
        // Outside on two axes; ties (x and y) go to x.
        {{2, 2, 0.5f}, 2, 1 + 4 + 0.25f},
    };
    for (const Case& c : cases) {
        float dMin2 = -1;
        float dMinMax2 = -1;
        EXPECT_TRUE(kUnit.getNearestPointInBBoxMinMaxDistance2(c.p, dMin2, dMinMax2));
        EXPECT_FLOAT_EQ(dMin2, c.dMin2) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_FLOAT_EQ(dMinMax2, c.dMinMax2) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    float a = -1;
    float b = -1;
    EXPECT_FALSE(KRBBox3f().getNearestPointInBBoxMinMaxDistance2(KRVec3f(0, 0, 0), a, b));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
}

TEST(KRBBox3fTest, CornerDistances) {
    float dNear2 = -1;
    float dFar2 = -1;
    // The nearest corner is (1, 0, 0) and the farthest (0, 1, 1), at 4 + 1 + 1 = 6.
    EXPECT_TRUE(kUnit.getMinMaxDistance2(KRVec3f(2, 0, 0), dNear2, dFar2));
    EXPECT_FLOAT_EQ(dNear2, 1);
    EXPECT_FLOAT_EQ(dFar2, 6);
    EXPECT_TRUE(kUnit.getMinMaxDistance2(KRVec3f(0.5f, 0.25f, 0.5f), dNear2, dFar2));
    // Distances go to corners, not to the nearest point of the box, so a point inside still gets a
    // near value above 0.
    EXPECT_FLOAT_EQ(dNear2, 0.25f + 0.0625f + 0.25f);
    EXPECT_FLOAT_EQ(dFar2, 0.25f + 0.5625f + 0.25f);

    dNear2 = dFar2 = -1;
    EXPECT_FALSE(KRBBox3f(KRVec3f(kNaN, 0, 0), KRVec3f(1, 1, 1)).getMinMaxDistance2(KRVec3f(), dNear2, dFar2));
    EXPECT_EQ(dNear2, -1);
    EXPECT_EQ(dFar2, -1);
}

}  // namespace
