/*
 * Checks how KRGLUTrianguler cuts 2D and 3D polygons into index triangles: winding and area, the
 * numbering of corners and created points, and what a refused call leaves behind. The fixture
 * starts one triangulator in each mode before a test runs, because each mode accepts its own 2D
 * overloads. Runs on simple 2D polygons go through expectTriangulates, which counts triangles and
 * sums signed areas. Cases with crossings, holes or tilted planes check numbers or areas
 * themselves. Output arrays often start with a marker value, so that appending, replacing and
 * leaving alone can be told apart.
 */
#include "framework/math/KRGLUTrianguler.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Positive when a, b, c run counter-clockwise: (0,0), (1,0), (0,1) gives 0.5 * (1 * 1 - 0 * 0) =
// 0.5.
double signedArea(const KRVec2f& a, const KRVec2f& b, const KRVec2f& c) { return 0.5 * (b - a).cross(c - a); }

// Shoelace sum, with the modulo joining the last corner back to the first. For kSquare the cross
// products are 0, 1, 1, 0, which gives +1; the reversed square gives -1, and an empty polygon
// gives 0.
double signedArea(const KRArray<KRVec2f>& polygon) {
    double area = 0;
    for (long long i = 0; i < polygon.size(); ++i) {
        area += 0.5 * polygon[i].cross(polygon[(i + 1) % polygon.size()]);
    }
    return area;
}

// triangles (indices + offset) cut polygon into 3(n - 2) indices whose
// triangles all keep the polygon's winding and cover exactly its area.
void expectTriangulates(const KRArray<int>& triangles, const KRArray<KRVec2f>& polygon, int offset) {
    const long long n = polygon.size();
    // A pentagon must give 9 indices. The exact multiple of three also keeps t + 1 and t + 2 in
    // range below. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(triangles.size(), 3 * (n - 2));
    const double area = signedArea(polygon);
    double sum = 0;
    for (long long t = 0; t < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            // Fatal, because the index less offset is used to read polygon right after this loop.
            ASSERT_GE(triangles[t + k], offset);
            ASSERT_LT(triangles[t + k], offset + n);
        }
        const double a = signedArea(polygon[triangles[t] - offset], polygon[triangles[t + 1] - offset],
                                    polygon[triangles[t + 2] - offset]);
        // The product is positive when both areas have the same sign, so the check serves
        // clockwise polygons too. Being strict, it also rejects triangles without area.
        EXPECT_GT(a * area, 0) << "triangle " << t / 3 << " is reversed";
        sum += a;
    }
    // With the triangles all turned the same way, a gap alone lowers the sum and an overlap alone
    // raises it. The tolerance grows with the polygon's size.
    EXPECT_NEAR(sum, area, 1e-5 * std::fabs(area));
}

// Taken by value, so the caller's points keep their order.
KRArray<KRVec2f> reversed(KRArray<KRVec2f> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

// A star of `points` tips, counter-clockwise.
KRArray<KRVec2f> star(int points, float outer, float inner) {
    KRArray<KRVec2f> out;
    // Half the angle between two tips, since tips and inner corners alternate. For 5 points that
    // is 36 degrees, and the 10 corners go once round without repeating the first.
    const float step = 3.14159265f / static_cast<float>(points);
    for (int i = 0; i < 2 * points; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        out.push_back(KRVec2f(r * std::cos(0.1f + step * i), r * std::sin(0.1f + step * i)));
    }
    return out;
}

// Self-crossing quadrilateral: edge 0-1 crosses edge 2-3 at (0.8, 0.8), a
// fifth of the way along 0-1 and four fifths along 2-3.
const KRArray<KRVec2f> kBowtie = {{0, 0}, {4, 4}, {4, 0}, {0, 1}};
const KRArray<KRVec2f> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// GoogleTest builds a new fixture for each test, so a raised flag, a changed winding rule or a
// switched mode does not carry over.
class KRGLUTriangulerTest : public ::testing::Test {
protected:
    KRGLUTrianguler nonIndexed;
    KRGLUTrianguler indexed;

    void SetUp() override {
        nonIndexed.startUsing_NonIndexed();
        indexed.startUsing_Indexed();
    }
};

}  // namespace

TEST_F(KRGLUTriangulerTest, SimplePolygonsKeepTheirWindingAndArea) {
    // The current tessellator emits the ladders as strips, the pentagon and
    // the L as fans, and closes the ladders with separate triangles.
    const KRArray<KRVec2f> shapes[] = {
        {{0, 0}, {2, 0}, {2.5f, 1}, {1, 2}, {-0.5f, 1}},
        {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}},
        {{0, 0}, {1, 0}, {2, 0.1f}, {3, 0}, {3, 1}, {2, 1.1f}, {1, 1}, {0, 1}},
        {{0, 0}, {1, 0.2f}, {2, 0}, {3, 0.2f}, {4, 0}, {4, 1}, {3, 0.8f}, {2, 1}, {1, 0.8f}, {0, 1}},
        star(5, 3.0f, 1.5f),
        star(9, 2.0f, 0.5f),
    };
    for (const KRArray<KRVec2f>& shape : shapes) {
        // Each shape is listed counter-clockwise and run again reversed, so both signs of area are
        // covered. The trace message shows the signed area, which tells a failing direction from
        // the other.
        for (const KRArray<KRVec2f>& polygon : {shape, reversed(shape)}) {
            SCOPED_TRACE(testing::Message() << polygon.size() << " corners, area " << signedArea(polygon));
            KRArray<int> triangles;
            EXPECT_TRUE(nonIndexed.triangulatePolygon(triangles, polygon, 0));
            // The n - 2 triangles demanded below hold only if no vertex was created, so the flag
            // has to stay down.
            EXPECT_FALSE(nonIndexed.getCombineFlag());
            expectTriangulates(triangles, polygon, 0);
        }
    }
}

TEST_F(KRGLUTriangulerTest, IndexOffsetIsAddedAndOutputIsAppended) {
    const KRArray<KRVec2f> pentagon = {{0, 0}, {2, 0}, {2.5f, 1}, {1, 2}, {-0.5f, 1}};
    // The marker must still be in front after the call: 1 + 3 * (5 - 2) = 10 entries, with the new
    // ones numbered from 100 to 104.
    KRArray<int> triangles = {-7};
    EXPECT_TRUE(nonIndexed.triangulatePolygon(triangles, pentagon, 100));
    ASSERT_EQ(triangles.size(), 10);
    EXPECT_EQ(triangles[0], -7);
    // The marker has to go first, because expectTriangulates takes the whole array as triangles
    // and would fail on its size.
    triangles.erase(triangles.begin());
    expectTriangulates(triangles, pentagon, 100);
}

TEST_F(KRGLUTriangulerTest, FewerThanThreeCornersGiveNoTriangles) {
    for (const KRArray<KRVec2f>& points :
         {KRArray<KRVec2f>(), KRArray<KRVec2f>{{1, 1}}, KRArray<KRVec2f>{{0, 0}, {1, 1}}}) {
        KRArray<int> triangles;
        // No corners, one corner or a lone segment count as success with nothing to draw, not as
        // an error.
        EXPECT_TRUE(nonIndexed.triangulatePolygon(triangles, points, 0));
        EXPECT_TRUE(triangles.empty());
    }
}

TEST_F(KRGLUTriangulerTest, CrossingWithoutNewPointOutputIsReportedAsFailed) {
    KRArray<int> triangles;
    // False here does not mean that nothing was written: the triangles are still appended. The
    // corners take 10 to 13, and the created vertex appears as 15.
    EXPECT_FALSE(nonIndexed.triangulatePolygon(triangles, kBowtie, 10));
    EXPECT_TRUE(nonIndexed.getCombineFlag());
    // The created vertex is numbered one past the first free number.
    EXPECT_NE(triangles.find(10 + 4 + 1), -1);
}

TEST_F(KRGLUTriangulerTest, CrossingRecordsTheNewPointAndWhereItLies) {
    KRArray<int> triangles;
    // One entry is already in each list, so appending shows: one created point brings newPoints to
    // 2, and its two weights bring weights to 3.
    KRArray<KRVec2f> newPoints = {{-1, -1}};
    KRArray<float> weights = {-1};
    EXPECT_FALSE(nonIndexed.triangulatePolygon(triangles, newPoints, weights, kBowtie, 0));
    EXPECT_TRUE(nonIndexed.getCombineFlag());
    ASSERT_EQ(newPoints.size(), 2);
    EXPECT_NEAR(newPoints[1].x, 0.8f, 1e-5);
    EXPECT_NEAR(newPoints[1].y, 0.8f, 1e-5);
    ASSERT_EQ(weights.size(), 3);
    // A weight is the number of an edge's first corner plus the fraction travelled along that
    // edge: 0 + 0.2 on edge 0-1 and 2 + 0.8 on edge 2-3. Sorting the pair keeps the test free of
    // the order in which the two edges are reported.
    const float low = std::min(weights[1], weights[2]);
    const float high = std::max(weights[1], weights[2]);
    EXPECT_NEAR(low, 0.2f, 1e-5);
    EXPECT_NEAR(high, 2.8f, 1e-5);
    // Created vertex k is numbered point count + k; k counts what newPoints
    // held before.
    EXPECT_NE(triangles.find(4 + 1), -1);
    // The corners are 0 to 3, and 5 is the created point because newPoints already held one entry.
    for (int index : triangles) {
        EXPECT_TRUE(index >= 0 && index <= 5) << index;
    }
}

TEST_F(KRGLUTriangulerTest, CoincidingVerticesRaiseTheFlag) {
    // Two squares touching at (1, 1), traced as one contour.
    const KRArray<KRVec2f> repeated = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
    KRArray<int> triangles;
    // No edges cross here. Corners 2 and 6 lie on the same spot, and merging them is enough to
    // raise the flag and make the call return false.
    EXPECT_FALSE(nonIndexed.triangulatePolygon(triangles, repeated, 0));
    EXPECT_TRUE(nonIndexed.getCombineFlag());
}

TEST_F(KRGLUTriangulerTest, EveryRunStartsWithTheFlagDown) {
    KRArray<int> triangles, corners;
    KRArray<KRVec2f> newPoints;
    KRArray<float> weights;
    const KRArray<int> bowtie = {0, 1, 2, 3};
    EXPECT_FALSE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, bowtie, kBowtie));
    // Fatal, since the second run proves nothing about resetting unless the first one left the
    // flag raised.
    ASSERT_TRUE(indexed.getCombineFlag());

    KRArray<int> clean, cleanCorners;
    // Runs on the same triangulator as the crossing, so the flag has to be lowered by the call
    // itself. Fresh index arrays make the size below count this run alone: two triangles, 6
    // indices.
    EXPECT_TRUE(indexed.triangulatePolygon(clean, cleanCorners, newPoints, weights, {0, 1, 2, 3}, kSquare));
    EXPECT_FALSE(indexed.getCombineFlag());
    EXPECT_EQ(clean.size(), 6);
}

TEST_F(KRGLUTriangulerTest, IndexedTrianglesNameThePointsAndCornersTheirPositions) {
    // Point numbers 5, 7 and 9 share no value with the positions 0 to 2, so mixing up triangles
    // and corners would show.
    KRArray<KRVec2f> points(10);
    points[5] = {0, 0};
    points[7] = {1, 0};
    points[9] = {0, 1};
    const KRArray<int> polygon = {5, 7, 9};
    KRArray<int> triangles, corners;
    KRArray<KRVec2f> newPoints;
    KRArray<float> weights;
    EXPECT_TRUE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, polygon, points));
    // Which corner a triangle starts with is left to the tessellator, so a sorted copy is
    // compared. The original order is kept because corners matches triangles entry by entry.
    KRArray<int> sortedTriangles = triangles;
    std::sort(sortedTriangles.begin(), sortedTriangles.end());
    EXPECT_EQ(sortedTriangles, (KRArray<int>{5, 7, 9}));
    ASSERT_EQ(corners.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(triangles[i], polygon[corners[i]]);
    }
    EXPECT_TRUE(newPoints.empty());
    EXPECT_TRUE(weights.empty());
}

TEST_F(KRGLUTriangulerTest, MorePointsExtendThePointsAndCreatedPointsComeAfterBoth) {
    // Square corners split over both lists; the polygon reads 0 and 2 from
    // points and 4 and 3 from morePoints.
    const KRArray<KRVec2f> points = {{0, 0}, {9, 9}, {1, 0}};
    // Numbering runs on from points, which take 0 to 2: here 3 is (0,1) and 4 is (1,1). The first
    // created point is therefore 3 + 2 + 0 = 5. Point 1 at (9,9) is a decoy that the polygon does
    // not name.
    const KRArray<KRVec2f> morePoints = {{0, 1}, {1, 1}};
    KRArray<int> triangles, corners;
    KRArray<KRVec2f> newPoints;
    KRArray<float> weights;
    EXPECT_TRUE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, {0, 2, 4, 3}, points, morePoints));
    ASSERT_EQ(triangles.size(), 6);
    for (int index : triangles) {
        EXPECT_NE(index, 1);
    }

    // Bowtie (0,0) (1,1) (1,0) (0,1): its created point must not alias a
    // more point.
    triangles.clear();
    corners.clear();
    const KRArray<int> bowtie = {0, 4, 2, 3};
    EXPECT_FALSE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, bowtie, points, morePoints));
    // The square before created nothing, so newPoints was still empty and the single entry comes
    // from this bowtie.
    ASSERT_EQ(newPoints.size(), 1);
    bool sawCreated = false;
    for (long long i = 0; i < triangles.size(); ++i) {
        // The two arrays number a created vertex differently. In corners it follows the polygon's
        // 4 positions and is 4; in triangles it follows all 5 points and is 5.
        if (corners[i] < 4) {
            EXPECT_EQ(triangles[i], bowtie[corners[i]]);
        } else {
            EXPECT_EQ(corners[i], 4);
            EXPECT_EQ(triangles[i], 5);
            sawCreated = true;
        }
    }
    // Without this, the loop would also pass on output that holds no created vertex.
    EXPECT_TRUE(sawCreated);
}

TEST_F(KRGLUTriangulerTest, PlanarHexagonIn3D) {
    // A hexagon in a tilted plane, listed counter-clockwise about n.
    const KRVec3f n = KRVec3f(1, 2, 2).normalized();
    KRVec3f u;
    // u is perpendicular to n, and w = n x u completes a right-handed frame. Growing angles from u
    // towards w therefore run counter-clockwise seen from the tip of n, which the final dot
    // product relies on.
    n.findOrthogonalVector(u);
    u.normalize();
    const KRVec3f w = n.cross(u);
    const KRVec3f centre(5, -3, 2);
    KRArray<KRVec3f> points;
    for (int i = 0; i < 6; ++i) {
        // Steps of 60 degrees on an ellipse with half axes 2 and 1.5, which keeps the hexagon
        // convex.
        const float a = static_cast<float>(i) * 1.0471976f;
        points.push_back(centre + u * (2 * std::cos(a)) + w * (1.5f * std::sin(a)));
    }
    KRArray<int> polygon = {0, 1, 2, 3, 4, 5};

    // Picks one of three overloads. split is tested first and passes the normal as well.
    struct Variant {
        const char* name;
        bool useNormal;
        bool split;
    };
    for (const Variant& v : {Variant{"own normal", false, false}, Variant{"given normal", true, false},
                             Variant{"more points", true, true}}) {
        SCOPED_TRACE(v.name);
        // The 3D calls replace the output, unlike the 2D ones that append: the 42 has to vanish,
        // leaving exactly 4 triangles, or 12 indices.
        KRArray<int> triangles = {42};
        bool ok = false;
        if (v.split) {
            // Points 0 to 3 go into head, 4 and 5 into tail. The polygon's numbers stay unchanged
            // because the second list continues the first.
            const KRArray<KRVec3f> head(points.begin(), points.begin() + 4);
            const KRArray<KRVec3f> tail(points.begin() + 4, points.end());
            ok = nonIndexed.triangulatePolygon3D(triangles, polygon, head, tail, n);
        } else if (v.useNormal) {
            ok = nonIndexed.triangulatePolygon3D(triangles, polygon, points, n);
        } else {
            // Without a given normal the facing has to come from the polygon itself, and it must
            // still agree with n below.
            ok = nonIndexed.triangulatePolygon3D(triangles, polygon, points);
        }
        EXPECT_TRUE(ok);
        ASSERT_EQ(triangles.size(), 12);
        for (long long t = 0; t < 12; t += 3) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_TRUE(triangles[t + k] >= 0 && triangles[t + k] < 6);
            }
            const KRVec3f& a = points[triangles[t]];
            const KRVec3f normal = (points[triangles[t + 1]] - a).cross(points[triangles[t + 2]] - a);
            EXPECT_GT(normal.dot(n), 0);
        }
    }
}

// A square with a square hole (running the other way round), in 2D and in a
// tilted plane: n + 2 holes - 2 triangles of the contours' own points,
// covering the ring and not the hole; contour starts that do not cut the
// points are refused.
TEST_F(KRGLUTriangulerTest, AContourInsideAnotherRunningTheOtherWayIsAHole) {
    const KRArray<KRVec2f> ring = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}};
    // One start per contour and then the total count: the outer square is 0 to 3, the clockwise
    // hole 4 to 7. With 8 points and one hole that makes 8 + 2 - 2 = 8 triangles.
    const KRArray<int> starts = {0, 4, 8};
    KRArray<int> triangles;
    ASSERT_TRUE(nonIndexed.triangulatePolygon(triangles, ring, starts, 0));
    ASSERT_EQ(triangles.size(), 3 * 8);
    double area = 0;
    for (long long t = 0; t < triangles.size(); t += 3) {
        const double a = signedArea(ring[triangles[t]], ring[triangles[t + 1]], ring[triangles[t + 2]]);
        EXPECT_GT(a, 0);
        area += a;
    }
    // The outer square's 16 less the hole's 4.
    EXPECT_NEAR(area, 12.0, 1e-5);

    const KRVec3f n = KRVec3f(1, 2, 2).normalized();
    KRVec3f u;
    n.findOrthogonalVector(u);
    u.normalize();
    const KRVec3f w = n.cross(u);
    KRArray<KRVec3f> points;
    for (const KRVec2f& p : ring) {
        // u and w are perpendicular unit vectors, so the ring keeps its shape in the tilted plane
        // and the expected area is 12 again.
        points.push_back(KRVec3f(5, -3, 2) + u * p.x + w * p.y);
    }
    const KRArray<int> polygon = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(nonIndexed.triangulatePolygon3D(triangles, polygon, starts, points, n));
    ASSERT_EQ(triangles.size(), 3 * 8);
    double area3 = 0;
    for (long long t = 0; t < triangles.size(); t += 3) {
        const KRVec3f& a = points[triangles[t]];
        // The dot product with n gives a signed area, so a triangle facing the wrong way would
        // lower the sum.
        area3 += 0.5 * (points[triangles[t + 1]] - a).cross(points[triangles[t + 2]] - a).dot(n);
    }
    EXPECT_NEAR(area3, 12.0, 1e-4);

    // In turn: the last entry falls short of the 8 points, the first is not 0, and the starts run
    // backwards from 5 to 4.
    for (const KRArray<int>& bad : {KRArray<int>{0, 4}, KRArray<int>{1, 8}, KRArray<int>{0, 5, 4, 8}}) {
        KRArray<int> untouched = {9};
        EXPECT_FALSE(nonIndexed.triangulatePolygon(untouched, ring, bad, 0));
        EXPECT_EQ(untouched, (KRArray<int>{9}));
    }
}

TEST_F(KRGLUTriangulerTest, SelfCrossingPolygonIn3DLeavesTheOutput) {
    const KRArray<KRVec3f> points = {{0, 0, 1}, {4, 4, 1}, {4, 0, 1}, {0, 1, 1}};
    KRArray<int> triangles = {1, 2, 3};
    // These are the points of kBowtie at height 1. The call has no list to hand a created point
    // back in, and on a crossing it keeps the old triangles, where the 2D overloads still write
    // theirs.
    EXPECT_FALSE(nonIndexed.triangulatePolygon3D(triangles, KRArray<int>{0, 1, 2, 3}, points));
    EXPECT_EQ(triangles, (KRArray<int>{1, 2, 3}));
}

TEST_F(KRGLUTriangulerTest, DegeneratePolygonsIn3DGiveAnEmptyOutput) {
    const KRArray<KRVec3f> points = {{0, 0, 0}, {1, 0, 0}};
    for (const KRArray<int>& polygon : {KRArray<int>(), KRArray<int>{0}, KRArray<int>{0, 1}}) {
        // Success with an empty result clears the old entries, whereas a refusal keeps them.
        KRArray<int> triangles = {7, 7, 7};
        EXPECT_TRUE(nonIndexed.triangulatePolygon3D(triangles, polygon, points));
        EXPECT_TRUE(triangles.empty());
    }
}

TEST_F(KRGLUTriangulerTest, BadInputIsRefusedAndWritesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const KRArray<KRVec2f> nanSquare = {{0, 0}, {1, 0}, {1, nan}, {0, 1}};
    const KRArray<KRVec3f> points3 = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, inf}};
    KRArray<int> triangles = {9};
    KRArray<int> corners;
    KRArray<KRVec2f> newPoints;
    KRArray<float> weights;

    EXPECT_FALSE(nonIndexed.triangulatePolygon(triangles, nanSquare, 0));
    EXPECT_FALSE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, {0, 1, 2, 3}, nanSquare));
    // Index 4 is one past the last corner of kSquare. With two lists of four points, as two lines
    // below, the first bad index is 8.
    EXPECT_FALSE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, {0, 1, 4}, kSquare));
    EXPECT_FALSE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, {0, -1, 2}, kSquare));
    EXPECT_FALSE(indexed.triangulatePolygon(triangles, corners, newPoints, weights, {0, 1, 8}, kSquare, kSquare));
    EXPECT_FALSE(nonIndexed.triangulatePolygon3D(triangles, KRArray<int>{0, 1, 2, 3}, points3));
    // This polygon and the next leave out point 3 with its infinite coordinate, so what is wrong
    // with them is the index.
    EXPECT_FALSE(nonIndexed.triangulatePolygon3D(triangles, KRArray<int>{0, 1, 4}, points3));
    EXPECT_FALSE(nonIndexed.triangulatePolygon3D(triangles, KRArray<int>{0, -2, 1}, points3));

    // One set of arrays went through all the refusals, so a single stray write would show here.
    EXPECT_EQ(triangles, KRArray<int>{9});
    EXPECT_TRUE(corners.empty());
    EXPECT_TRUE(newPoints.empty());
    EXPECT_TRUE(weights.empty());
}

TEST_F(KRGLUTriangulerTest, WrongModeOrNoTessellatorIsRefused) {
    KRGLUTrianguler unstarted;
    KRArray<int> triangles, corners;
    KRArray<KRVec2f> newPoints;
    KRArray<float> weights;
    const KRArray<int> square = {0, 1, 2, 3};

    EXPECT_FALSE(unstarted.triangulatePolygon(triangles, kSquare, 0));
    // The rule is a valid one; there is simply no tessellator yet to set it on.
    EXPECT_FALSE(unstarted.setWindingRuleProperty(GLU_TESS_WINDING_ODD));
    EXPECT_FALSE(indexed.triangulatePolygon(triangles, kSquare, 0));
    EXPECT_FALSE(indexed.triangulatePolygon3D(triangles, square, KRArray<KRVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_FALSE(nonIndexed.triangulatePolygon(triangles, corners, newPoints, weights, square, kSquare));
    EXPECT_TRUE(triangles.empty());
    EXPECT_TRUE(corners.empty());

    // A second start replaces the tessellator and its mode.
    nonIndexed.startUsing_Indexed();
    // The roles have swapped: the overload with corners was refused on this object above and now
    // works, while the offset overload is refused from here on.
    EXPECT_TRUE(nonIndexed.triangulatePolygon(triangles, corners, newPoints, weights, square, kSquare));
    EXPECT_EQ(triangles.size(), 6);
    EXPECT_FALSE(nonIndexed.triangulatePolygon(triangles, kSquare, 0));
}

TEST_F(KRGLUTriangulerTest, WindingRuleIsApplied) {
    // An unknown rule is turned down, and the object goes on to accept the real rules below.
    EXPECT_FALSE(nonIndexed.setWindingRuleProperty(12345));
    // A pentagram traced in one contour winds twice around its centre: the
    // non-zero rule fills the centre, the odd rule leaves it out.
    const KRArray<KRVec2f> tips = star(5, 2.0f, 2.0f);
    // With equal radii star gives 10 points on a circle, the even ones 72 degrees apart. Going on
    // by 4 places, or 144 degrees, joins every second one and makes the five edges cross.
    const KRArray<KRVec2f> pentagram = {tips[0], tips[4], tips[8], tips[2], tips[6]};
    double area[2] = {0, 0};
    const int rules[2] = {GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_ODD};
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(nonIndexed.setWindingRuleProperty(rules[r]));
        KRArray<int> triangles;
        KRArray<KRVec2f> newPoints;
        KRArray<float> weights;
        // The crossings make the result false under both rules, yet the triangles and new points
        // are complete enough to measure.
        EXPECT_FALSE(nonIndexed.triangulatePolygon(triangles, newPoints, weights, pentagram, 0));
        KRArray<KRVec2f> all = pentagram;
        // Offset 0 and an empty newPoints number created point k as 5 + k, which is exactly its
        // place once the new points follow the five corners.
        all.push_back(newPoints);
        for (long long t = 0; t + 2 < triangles.size(); t += 3) {
            area[r] += std::fabs(signedArea(all[triangles[t]], all[triangles[t + 1]], all[triangles[t + 2]]));
        }
    }
    // For radius 2 the whole star covers about 4.49 and the star without its centre about 3.10, a
    // ratio near 1.45. If the rule had no effect, both areas would be equal and this would fail.
    EXPECT_GT(area[0], area[1] * 1.2);
}
