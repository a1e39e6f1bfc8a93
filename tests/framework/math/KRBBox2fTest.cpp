/*
 * Checks a 2D box of floats: how it grows from empty, its size and overlap tests, where a segment
 * enters it, and the squared distances from a point to it. Edges count as inside throughout. The
 * queries report success as a bool and fill output parameters, so the tests preset those with
 * impossible values to see whether a failed call leaves them alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/math/KRBBox2f.h"

static_assert(KRBBox2f().isEmpty(), "a new box is empty");

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const KRBBox2f kUnit(KRVec2f(0, 0), KRVec2f(1, 1));

TEST(KRBBox2fTest, GrowingFromEmpty) {
    KRBBox2f box;
    KRArray<KRVec2f> none;
    box.add(none);
    EXPECT_TRUE(box.isEmpty());

    KRArray<KRVec2f> points;
    points.push_back(KRVec2f(1, 2));
    points.push_back(KRVec2f(-1, 3));
    box.add(points);
    EXPECT_EQ(box.m_min, KRVec2f(-1, 2));
    EXPECT_EQ(box.m_max, KRVec2f(1, 3));

    // Growing works on each axis by itself: x now runs from -1 to 4 and y from 0 to 3.
    box.add(KRBBox2f(KRVec2f(0, 0), KRVec2f(4, 1)));
    EXPECT_EQ(box.m_min, KRVec2f(-1, 0));
    EXPECT_EQ(box.m_max, KRVec2f(4, 3));

    // An empty box becomes a copy of the other, even an empty one.
    KRBBox2f empty;
    // The corners are reversed, so this box is empty too, yet its values must be copied as they
    // are.
    const KRBBox2f odd(KRVec2f(3, 3), KRVec2f(2, 2));
    empty.add(odd);
    EXPECT_EQ(empty.m_min, KRVec2f(3, 3));
    EXPECT_EQ(empty.m_max, KRVec2f(2, 2));
    EXPECT_TRUE(KRBBox2f(KRVec2f(kNaN, 0), KRVec2f(1, 1)).isEmpty());
}

TEST(KRBBox2fTest, SizesAndTests) {
    const KRBBox2f box(KRVec2f(0, 0), KRVec2f(3, 4));
    EXPECT_FLOAT_EQ(box.getMaxSize(), 4);
    // The diameter is the diagonal: the root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ(box.getDiameter(), 5);
    EXPECT_TRUE(box.containsPoint(KRVec2f(3, 0)));
    EXPECT_FALSE(box.containsPoint(KRVec2f(3.5f, 0)));
    // The margin moves the right edge from 3 to 3.5, which just reaches the point.
    EXPECT_TRUE(box.containsPoint(KRVec2f(3.5f, 0), 0.5f));
    EXPECT_TRUE(box.intersectBBox(KRBBox2f(KRVec2f(3, 4), KRVec2f(5, 5))));
    EXPECT_FALSE(box.intersectBBox(KRBBox2f(KRVec2f(3, 4.5f), KRVec2f(5, 5))));
}

TEST(KRBBox2fTest, SegmentClipping) {
    struct Case {
        const char* what;
        KRVec2f a;
        KRVec2f b;
        bool hit;
        float tIn;
    };
    // On the edge, y = -1 + 3t reaches 0 at t = 1/3. The corner case misses because y passes 1 at
    // t = 0.4/1.1, before x reaches 0 at t = 0.5/1.1.
    const Case cases[] = {
        {"inside", {0.2f, 0.2f}, {0.8f, 0.5f}, true, 0},
        {"on an edge", {0, -1}, {0, 2}, true, 1.0f / 3.0f},
        {"enters through y", {0.5f, 2}, {0.5f, 0}, true, 0.5f},
        {"enters through x then y", {-0.5f, -1}, {1.5f, 3}, true, 0.25f},
        {"passes a corner", {-0.5f, 0.6f}, {0.6f, 1.7f}, false, 0},
        {"right of the box", {2, 0}, {3, 1}, false, 0},
        {"NaN end", {kNaN, 0}, {0.5f, 0.5f}, false, 0},
    };
    for (const Case& c : cases) {
        float tIn = -7;
        EXPECT_EQ(kUnit.intersectSegment(c.a, c.b, tIn), c.hit) << c.what;
        EXPECT_NEAR(tIn, c.hit ? c.tIn : -7, 1e-6f) << c.what;
    }
}

TEST(KRBBox2fTest, DistanceBoundsUseTheFarthestCorner) {
    struct Case {
        KRVec2f p;
        float dMin2;
        float dMaxCorner2;
        float dNear2;
    };
    // For (2, 0.5) the nearest point of the box is 1 away, giving 1, but the nearest corner gives
    // 1 + 0.25. The farthest corner gives 4 + 0.25 in both methods.
    const Case cases[] = {
        {{0.5f, 0.25f}, 0, 0.25f + 0.5625f, 0.25f + 0.0625f},
        {{2, 0.5f}, 1, 4 + 0.25f, 1 + 0.25f},
        {{-1, -2}, 1 + 4, 4 + 9, 1 + 4},
    };
    for (const Case& c : cases) {
        float dMin2 = -1;
        float dMax2 = -1;
        EXPECT_TRUE(kUnit.getNearestPointInBBoxMinMaxDistance2(c.p, dMin2, dMax2));
        EXPECT_FLOAT_EQ(dMin2, c.dMin2) << c.p.x << " " << c.p.y;
        EXPECT_FLOAT_EQ(dMax2, c.dMaxCorner2) << c.p.x << " " << c.p.y;
        float dNear2 = -1;
        float dFar2 = -1;
        EXPECT_TRUE(kUnit.getMinMaxDistance2(c.p, dNear2, dFar2));
        EXPECT_FLOAT_EQ(dNear2, c.dNear2) << c.p.x << " " << c.p.y;
        EXPECT_FLOAT_EQ(dFar2, c.dMaxCorner2) << c.p.x << " " << c.p.y;
    }
    float a = -1;
    float b = -1;
    EXPECT_FALSE(KRBBox2f().getNearestPointInBBoxMinMaxDistance2(KRVec2f(), a, b));
    EXPECT_FALSE(KRBBox2f().getMinMaxDistance2(KRVec2f(), a, b));
    // An empty box has no distances, so both outputs keep their preset values.
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
}

}  // namespace
