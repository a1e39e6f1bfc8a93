/*
 * Checks the triangulation of 3D faces and of 2D point sets with segments by geometric properties
 * instead of fixed triangle lists, so the choice of diagonals is left open. Helpers build the
 * input, such as closed segment loops and a tilted 3D copy of an outline, and measure the result
 * by signed areas and centroids. The algorithm object collects its results in outTriangles, three
 * indices per triangle, and in outPoints. Tests of refused input fill the output beforehand, so
 * that clearing or extending it shows up.
 */
#include "framework3d/mesh/KRDelaunayTriAlgo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Positive when a, b, c turn counter-clockwise, zero when they are collinear: (0,0), (1,0), (0,1)
// gives 0.5, and swapping b and c gives -0.5.
double signedArea(const KRVec2d& a, const KRVec2d& b, const KRVec2d& c) { return 0.5 * (b - a).cross(c - a); }

// Ray casting; the points tested are triangle centroids, never on an edge.
bool insidePolygon(const KRVec2d& p, const KRArray<KRVec2d>& polygon) {
    bool inside = false;
    const long long n = polygon.size();
    for (long long i = 0, j = n - 1; i < n; j = i++) {
        const KRVec2d& a = polygon[i];
        const KRVec2d& b = polygon[j];
        // An edge counts only if its ends lie on different sides of p's height. A horizontal edge
        // is therefore skipped before the division, where b.y - a.y would be zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

KRVec2d centroid(const KRArray<KRVec2d>& points, const KRArray<int>& triangles, long long t) {
    return (points[triangles[3 * t]] + points[triangles[3 * t + 1]] + points[triangles[3 * t + 2]]) / 3.0;
}

// Sum of the triangles' areas; every triangle must be counter-clockwise.
double totalArea(const KRArray<KRVec2d>& points, const KRArray<int>& triangles) {
    double area = 0.0;
    for (long long t = 0; t < triangles.size() / 3; ++t) {
        const double a =
            signedArea(points[triangles[3 * t]], points[triangles[3 * t + 1]], points[triangles[3 * t + 2]]);
        // Checked per triangle because a clockwise one would subtract from the sum and could hide
        // an overlap elsewhere.
        EXPECT_GT(a, 0.0) << "triangle " << t;
        area += a;
    }
    return area;
}

// A closed loop over the points first .. first + count - 1, as segments.
void addLoop(KRArray<int>& segments, int first, int count) {
    for (int i = 0; i < count; ++i) {
        segments.push_back(first + i);
        // The modulo closes the loop: first 4 and count 4 append 4 5, 5 6, 6 7, 7 4.
        segments.push_back(first + (i + 1) % count);
    }
}

KRArray<KRVec3f> onTiltedPlane(const KRArray<KRVec2d>& points) {
    KRArray<KRVec3f> positions;
    for (const KRVec2d& p : points) {
        const float x = static_cast<float>(p.x);
        const float y = static_cast<float>(p.y);
        // Since 0.36 + 0.64 = 1, the map keeps lengths and areas: (0, 2) lands at (0, 1.2, 4.6),
        // still 2 away from (0, 0, 3), the image of the origin.
        positions.push_back(KRVec3f(x, 0.6f * y, 0.8f * y + 3.0f));
    }
    return positions;
}

KRArray<int> firstIndices(int n) {
    KRArray<int> indices;
    for (int i = 0; i < n; ++i) {
        indices.push_back(i);
    }
    return indices;
}

double polygonArea(const KRArray<KRVec2d>& outline) {
    double area = 0.0;
    for (long long i = 0; i < outline.size(); ++i) {
        area += 0.5 * outline[i].cross(outline[(i + 1) % outline.size()]);
    }
    return area;
}

// Triangles given as indices into the outline tile the polygon: each lies
// inside it, counter-clockwise, and together they have its area. (The tilted
// plane of the 3D faces is a rotation of the outline's plane.)
void expectPolygonTiled(const KRArray<KRVec2d>& outline, const KRArray<int>& triangles) {
    for (long long t = 0; t < triangles.size() / 3; ++t) {
        EXPECT_TRUE(insidePolygon(centroid(outline, triangles, t), outline)) << "triangle " << t;
    }
    EXPECT_NEAR(polygonArea(outline), totalArea(outline, triangles), 1e-9);
}

}  // namespace

TEST(KRDelaunayTriAlgoTest, MeshFacesGiveTheirCornerCountMinusTwoTrianglesInsideTheFace) {
    struct Case {
        const char* name;
        KRArray<KRVec2d> outline;
    };
    // The notched pentagon has its reflex corner at (2, 1). A plain fan from corner 0 would
    // include (0, 0), (4, 4), (2, 1), whose signed area is -2, so it would fail here.
    const Case cases[] = {
        {"convex pentagon", {{0, 0}, {2, 0}, {3, 1.5}, {1, 3}, {-1, 1.5}}},
        {"L-shaped hexagon", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"notched pentagon", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KRArray<KRVec3f> positions = onTiltedPlane(c.outline);
        const KRArray<int> indices = firstIndices(static_cast<int>(c.outline.size()));
        KRDelaunayTriAlgo algo;
        ASSERT_TRUE(algo.triangulateMeshFace(indices, positions));
        ASSERT_EQ(3 * (c.outline.size() - 2), algo.outTriangles.size());
        expectPolygonTiled(c.outline, algo.outTriangles);
    }
}

TEST(KRDelaunayTriAlgoTest, FaceTrianglesIndexTheFaceCornersNotTheVertices) {
    const KRArray<KRVec2d> outline = {{0, 0}, {2, 0}, {3, 1.5}, {1, 3}, {-1, 1.5}};
    KRArray<KRVec3f> positions = onTiltedPlane(outline);
    // Shifts vertex numbers against corner numbers: corner 0 is vertex 1 and corner 4 is vertex 5.
    // A result given in vertex numbers would contain 5, which the range check below rejects.
    positions.insert(positions.begin(), KRVec3f(100.0f, 100.0f, 100.0f));
    const KRArray<int> face = {1, 2, 3, 4, 5};
    KRDelaunayTriAlgo algo;
    ASSERT_TRUE(algo.triangulateMeshFace(face, positions));
    ASSERT_EQ(9, algo.outTriangles.size());
    for (const int corner : algo.outTriangles) {
        EXPECT_GE(corner, 0);
        EXPECT_LT(corner, 5);
    }
    expectPolygonTiled(outline, algo.outTriangles);
}

TEST(KRDelaunayTriAlgoTest, RefusedFacesAppendNothing) {
    struct Case {
        const char* name;
        KRArray<KRVec3f> positions;
        KRArray<int> face;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two rows repeat a position under different indices, the third repeats the index
    // itself. The bow-tie's edges 0-1 and 2-3 cross at (0.5, 0.5), which makes its signed area
    // zero. Index 3 is one past the end of three positions.
    const Case cases[] = {
        {"second corner repeats the first", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3, 4}},
        {"last corner repeats the first", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, {0, 1, 2, 3, 4}},
        {"one vertex used twice in a row", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 1, 2, 3}},
        {"bow-tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 3}},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}, {0, 1}},
        {"collinear corners", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2, 3}},
        {"index outside the positions", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 3}},
        {"NaN coordinate", {{0, 0, 0}, {1, 0, 0}, {1, nan, 0}, {0, 1, 0}}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRDelaunayTriAlgo algo;
        // Marker values: neither clearing the earlier results nor appending part of a
        // triangulation passes.
        algo.outTriangles = {7, 8, 9};
        EXPECT_FALSE(algo.triangulateMeshFace(c.face, c.positions));
        EXPECT_EQ((KRArray<int>{7, 8, 9}), algo.outTriangles);
    }
}

TEST(KRDelaunayTriAlgoTest, ASecondCallAppendsAfterTheFirst) {
    const KRArray<KRVec3f> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const KRArray<int> face = {0, 1, 2, 3};
    KRDelaunayTriAlgo algo;
    ASSERT_TRUE(algo.triangulateMeshFace(face, quad));
    const KRArray<int> first = algo.outTriangles;
    ASSERT_TRUE(algo.triangulateMeshFace(face, quad));
    ASSERT_EQ(12, algo.outTriangles.size());
    // Equal halves show that the second call's indices count from the face's first corner again
    // and are not shifted by the six already stored.
    EXPECT_EQ(first, KRArray<int>(algo.outTriangles.begin(), algo.outTriangles.begin() + 6));
    EXPECT_EQ(first, KRArray<int>(algo.outTriangles.begin() + 6, algo.outTriangles.end()));
}

TEST(KRDelaunayTriAlgoTest, ConvexHullOfFourPointsWithoutSegments) {
    const KRArray<KRVec2d> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    KRDelaunayTriAlgo algo;
    ASSERT_TRUE(algo.triangulatePointSetWithSegments(square, KRArray<int>(), true));
    // The four corners lie on one circle, so either diagonal gives a Delaunay triangulation; only
    // count and area are fixed.
    EXPECT_EQ(6, algo.outTriangles.size());
    EXPECT_EQ(square, algo.outPoints);
    EXPECT_NEAR(1.0, totalArea(algo.outPoints, algo.outTriangles), 1e-12);
}

TEST(KRDelaunayTriAlgoTest, NestedLoopsBoundARingWithAHole) {
    KRArray<KRVec2d> points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
    KRArray<int> segments;
    addLoop(segments, 0, 4);
    addLoop(segments, 4, 4);
    KRDelaunayTriAlgo algo;
    ASSERT_TRUE(algo.triangulatePointSetWithSegments(points, segments, false));
    EXPECT_EQ(points, algo.outPoints);
    // Eight points around one hole, none in the interior, give 8 + 2 - 2 = 8 triangles, and the
    // area is 16 - 4 = 12. Both loops run counter-clockwise, so the hole follows from nesting, not
    // from direction.
    EXPECT_EQ(3 * 8, algo.outTriangles.size());
    EXPECT_NEAR(12.0, totalArea(algo.outPoints, algo.outTriangles), 1e-12);
    const KRArray<KRVec2d> hole(points.begin() + 4, points.end());
    for (long long t = 0; t < algo.outTriangles.size() / 3; ++t) {
        EXPECT_FALSE(insidePolygon(centroid(algo.outPoints, algo.outTriangles, t), hole)) << "triangle " << t;
    }

    KRDelaunayTriAlgo hull;
    ASSERT_TRUE(hull.triangulatePointSetWithSegments(points, segments, true));
    EXPECT_NEAR(16.0, totalArea(hull.outPoints, hull.outTriangles), 1e-12);
}

TEST(KRDelaunayTriAlgoTest, CrossingSegmentsMeetAtOneNewPointAfterTheInputPoints) {
    const KRArray<KRVec2d> points = {{0, 0}, {3, 0}, {3, 1}, {0, 1}};
    const KRArray<int> segments = {0, 2, 1, 3};
    KRDelaunayTriAlgo algo;
    ASSERT_TRUE(algo.triangulatePointSetWithSegments(points, segments, true));
    ASSERT_EQ(5, algo.outPoints.size());
    // Both diagonals pass through (1.5, 0.5), which a double holds exactly, so comparing for
    // equality works. Index 4 is the first after the four input points.
    EXPECT_EQ(KRVec2d(1.5, 0.5), algo.outPoints[4]);
    ASSERT_EQ(12, algo.outTriangles.size());
    for (long long t = 0; t < 4; ++t) {
        const KRArray<int> triangle(algo.outTriangles.begin() + 3 * t, algo.outTriangles.begin() + 3 * t + 3);
        // Each triangle joins one side of the rectangle to the crossing; one without index 4 would
        // have a segment running through it.
        EXPECT_NE(-1, triangle.find(4)) << "triangle " << t;
    }
    EXPECT_NEAR(3.0, totalArea(algo.outPoints, algo.outTriangles), 1e-12);

    KRDelaunayTriAlgo enclosed;
    ASSERT_TRUE(enclosed.triangulatePointSetWithSegments(points, segments, false));
    EXPECT_TRUE(enclosed.outTriangles.empty()) << "two crossing segments enclose nothing";
}

TEST(KRDelaunayTriAlgoTest, WithoutTheHullNoTriangleLiesOutsideAConcavePolygon) {
    const KRArray<KRVec2d> points = {{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 1}, {1, 1}, {1, 4}, {0, 4}};
    KRArray<int> segments;
    addLoop(segments, 0, 8);
    KRDelaunayTriAlgo algo;
    ASSERT_TRUE(algo.triangulatePointSetWithSegments(points, segments, false));
    EXPECT_EQ(3 * 6, algo.outTriangles.size());
    // No segments cross, so no point is added and the indices can be looked up in the input
    // points. The U covers 16 - 6 = 10, its hull 16.
    expectPolygonTiled(points, algo.outTriangles);
}

TEST(KRDelaunayTriAlgoTest, SinglePrecisionPointsLeaveTheOutputPointsAlone) {
    const KRArray<KRVec2f> points = {{0, 0}, {3, 0}, {3, 1}, {0, 1}};
    KRDelaunayTriAlgo algo;
    algo.outPoints = {{9, 9}};
    ASSERT_TRUE(algo.triangulatePointSetWithSegments(points, KRArray<int>{0, 2, 1, 3}, true));
    // Four triangles need the crossing as a fifth point, so indices can refer to a point whose
    // coordinates are not delivered in outPoints.
    EXPECT_EQ(12, algo.outTriangles.size());
    EXPECT_EQ((KRArray<KRVec2d>{{9, 9}}), algo.outPoints);
}

TEST(KRDelaunayTriAlgoTest, UnusablePointSetsAreRefusedWithoutOutput) {
    struct Case {
        const char* name;
        KRArray<KRVec2d> points;
        KRArray<int> segments;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"two points", {{0, 0}, {1, 0}}, {0, 1}},
        {"infinite coordinate", {{0, 0}, {1, 0}, {inf, 1}}, {}},
        {"segment to a missing point", {{0, 0}, {1, 0}, {0, 1}}, {0, 3}},
        {"negative segment index", {{0, 0}, {1, 0}, {0, 1}}, {-1, 0}},
        {"collinear points", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRDelaunayTriAlgo algo;
        algo.outTriangles = {1, 2, 3};
        algo.outPoints = {{5, 5}};
        // The hull is requested so that the refusal cannot come from segments that enclose
        // nothing; the input itself must cause it.
        EXPECT_FALSE(algo.triangulatePointSetWithSegments(c.points, c.segments, true));
        EXPECT_EQ((KRArray<int>{1, 2, 3}), algo.outTriangles);
        EXPECT_EQ((KRArray<KRVec2d>{{5, 5}}), algo.outPoints);
    }
}

TEST(KRDelaunayTriAlgoTest, TheLoopDiagnosticWritesNothingToStandardOutput) {
    const KRArray<KRVec2f> loop = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    KRDelaunayTriAlgo algo;
    // Output is redirected from here until GetCapturedStdout, which restores it and returns the
    // text, so the call under test must stand between the two.
    testing::internal::CaptureStdout();
    algo.triangulateLoop2D(loop);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(algo.outTriangles.empty());
    EXPECT_TRUE(algo.outPoints.empty());
}
