/*
 * Checks how KRCurvOnMeshAlgo turns a sparse curve, points that each name a vertex or a face, into
 * contiguous curves that step from edge to edge across a mesh. Tests either give points and items
 * by hand through sparse and convert, or start from a free polyline with projectAndConvert. The
 * results then go through shared checks: liesOnMesh for contiguity and distance to the surface,
 * followsPolyline for the order of the points, pointVertex for the vertices passed. Tests that
 * need other options than keepFacePoints set up their own algorithm object. Expected indices rely
 * on the row by row numbering of the generated grids.
 */
#include "KRCurvOnMeshTestSupport.h"
#include "algo/curves/KRCurvOnMeshAlgo.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "KRMeshTubeFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using KRMeshTopologyFixtures::edgeOf;

KRTopoItem vertex(int v) { return KRTopoItem{kKRTopoItemVertex, v}; }
KRTopoItem face(int f) { return KRTopoItem{kKRTopoItemFace, f}; }

// points and items run in parallel: item i tells where on the mesh point i stands. pointTags stays
// empty, so a test that looks at sourceIndices has to fill it in afterwards.
KRCurvOnMesh sparse(const KRArray<KRVec3f>& points, const KRArray<KRTopoItem>& items) {
    KRCurvOnMesh curve;
    curve.points = points;
    curve.items = items;
    return curve;
}

// A new algorithm object per call keeps options from leaking between conversions. The result may
// hold no curve or several, so callers check its size before they read out[0] unless the case is
// known to give one.
KRArray<KRContiguousCurvOnMesh> convert(const KRMesh& mesh, const KRCurvOnMesh& curve, bool keepFacePoints = false) {
    KRCurvOnMeshAlgo algo;
    algo.setMesh(&mesh);
    algo.keepFacePoints = keepFacePoints;
    KRArray<KRContiguousCurvOnMesh> out;
    algo.convertToContiguousCurves(out, curve);
    return out;
}

// Contiguous on the mesh, and every point on its surface.
::testing::AssertionResult liesOnMesh(const KRMesh& mesh, const KRContiguousCurvOnMesh& curve) {
    if (!curve.checkIntegrity(&mesh, false, false)) {
        return ::testing::AssertionFailure() << "not contiguous";
    }
    // The loop below runs over positions only, so a curve with too few of them would otherwise
    // pass without its remaining points being looked at.
    if (curve.positions.size() != curve.getNumPoints()) {
        return ::testing::AssertionFailure() << "positions missing";
    }
    // Scaled by the bounding box, so that the same check serves meshes of different size: a
    // diameter of 10 allows a distance of 1e-5.
    const float tolerance = 1e-6f * mesh.getBBox().getDiameter();
    const KRMeshTreeCache* tree = mesh.getTreeCache(true);
    for (long long i = 0; i < curve.positions.size(); ++i) {
        int f = -1;
        int t = -1;
        KRVec3f onMesh;
        float distance = 0.0f;
        tree->projectPointOnMesh(f, t, onMesh, distance, curve.positions[i], -1.0f);
        // f keeps its initial -1 when the projection reports no face; distance means nothing then,
        // so that case is tested first.
        if (f == -1 || distance > tolerance) {
            return ::testing::AssertionFailure() << "point " << i << " is " << distance << " off the surface";
        }
    }
    return ::testing::AssertionSuccess();
}

// The vertex a point stands for, -1 inside an edge or a face.
int pointVertex(const KRMesh& mesh, const KRContiguousCurvOnMesh& curve, long long i) {
    // A point is stored as an edge and a parameter along it. At an end of the edge it stands for
    // that end's vertex, and the same vertex can be reached through several edges, which is why
    // tests compare vertices rather than edge indices.
    return getVtx(curve.edgeIndices[i], curve.edgeParams[i], mesh.getTopoCache(true)->edges);
}

// Arc length of the foot of p on the polyline.
float arcParameter(const KRArray<KRVec3f>& polyline, const KRVec3f& p) {
    // Starts at the largest float so that the first segment is taken whatever its distance.
    float best = std::numeric_limits<float>::max();
    float at = 0.0f;
    float walked = 0.0f;
    for (long long i = 0; i + 1 < polyline.size(); ++i) {
        float t = 0.0f;
        KRVec3f nearest;
        const float d = KRBasicGeom::distPointSegment(p, polyline[i], polyline[i + 1], t, nearest);
        const float length = polyline[i].distance(polyline[i + 1]);
        // On the polyline (0,0), (2,0), (2,3) the point (2,1) is 1 away from the first segment and
        // 0 from the second, where t = 1/3, which gives 2 + 1/3 * 3 = 3. The strict comparison
        // keeps the earliest of equally near segments, so the closing point of a closed polyline
        // gets 0 and not the full length; use this on open polylines.
        if (d < best) {
            best = d;
            at = walked + t * length;
        }
        walked += length;
    }
    return at;
}

::testing::AssertionResult followsPolyline(const KRArray<KRVec3f>& polyline, const KRContiguousCurvOnMesh& curve) {
    // Below every arc length, so the first point cannot fail.
    float last = -1.0f;
    for (long long i = 0; i < curve.positions.size(); ++i) {
        const float at = arcParameter(polyline, curve.positions[i]);
        // The slack of 1e-4 absorbs the rounding of the projected positions; without it, two
        // points at nearly the same place could count as a step back.
        if (at + 1e-4f < last) {
            return ::testing::AssertionFailure() << "point " << i << " goes back along the polyline";
        }
        last = at;
    }
    return ::testing::AssertionSuccess();
}

TEST(CurvConversionTest, AcrossAFlatGrid) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(6, 6, 1.0f);
    const KRArray<KRVec3f> polyline = {KRVec3f(0.3f, 0.4f, 0.05f), KRVec3f(2.7f, 1.9f, 0.05f),
                                       KRVec3f(5.4f, 5.2f, -0.05f)};
    const KRArray<KRContiguousCurvOnMesh> out = projectAndConvert(*grid, polyline);
    ASSERT_EQ(out.size(), 1);
    const KRContiguousCurvOnMesh& curve = out[0];
    EXPECT_TRUE(liesOnMesh(*grid, curve));
    EXPECT_TRUE(followsPolyline(polyline, curve));
    // The polyline crosses 4 grid or diagonal lines before its bend and 7 after it. With the two
    // ends that makes 13 points, so the bound leaves a little room.
    EXPECT_GT(curve.getNumPoints(), 10);
    EXPECT_EQ(curve.edgeIndices.front(), -1) << "starts inside its face";
    EXPECT_EQ(curve.edgeIndices.back(), -1) << "ends inside its face";
    // The last source point lies 0.05 below the grid; the curve ends at its projection, with z =
    // 0.
    EXPECT_NEAR(curve.positions.back().distance(KRVec3f(5.4f, 5.2f, 0)), 0.0f, 1e-5f);
}

TEST(CurvConversionTest, ThroughAVertexExactly) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    const KRArray<KRVec3f> polyline = {KRVec3f(0.2f, 0.6f, 0), KRVec3f(1.0f, 2.0f, 0), KRVec3f(1.5f, 3.5f, 0)};
    const KRArray<KRContiguousCurvOnMesh> out = projectAndConvert(*grid, polyline);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(liesOnMesh(*grid, out[0]));
    bool throughVertex = false;
    for (long long i = 0; i < out[0].getNumPoints(); ++i) {
        // The grid has 5 vertices per row, so vertex (1, 2) has the index 2 * 5 + 1 = 11.
        throughVertex = throughVertex || pointVertex(*grid, out[0], i) == 11;
    }
    EXPECT_TRUE(throughVertex) << "vertex (1, 2) is a point of the curve";
}

TEST(CurvConversionTest, AroundACylinderClosed) {
    auto quads = KRMeshTubeFixtures::makeQuadCylinder(12, 3, 1.0f, 3.0f);
    auto triangles = KRMeshTubeFixtures::triangulateFaces(*quads);
    KRArray<KRVec3f> circle;
    for (int k = 0; k <= 7; ++k) {
        // k % 7 repeats the first angle exactly at k = 7, which is what makes the source closed.
        // The radius 1.01 puts the points off the unit cylinder, so they have to be projected
        // first.
        const double phi = 2.0 * 3.141592653589793 * (k % 7) / 7 + 0.1;
        circle.push_back(KRVec3f(static_cast<float>(1.01 * std::cos(phi)), static_cast<float>(1.01 * std::sin(phi)),
                                 1.3f + 0.2f * static_cast<float>(std::sin(phi))));
    }
    for (const KRMesh* mesh : {quads.get(), triangles.get()}) {
        const KRArray<KRContiguousCurvOnMesh> out = projectAndConvert(*mesh, circle);
        ASSERT_EQ(out.size(), 1);
        const KRContiguousCurvOnMesh& curve = out[0];
        EXPECT_TRUE(liesOnMesh(*mesh, curve));
        // Going round once crosses at least 12 column edges, and the repeated end point adds one
        // more.
        EXPECT_GE(curve.getNumPoints(), 13) << "crosses every one of the 12 columns";
        // The ends are compared exactly, without a tolerance: a closed curve has to end in the
        // very record it starts with, not merely near it.
        EXPECT_EQ(curve.edgeIndices.back(), curve.edgeIndices.front());
        EXPECT_EQ(curve.edgeParams.back(), curve.edgeParams.front());
        EXPECT_EQ(curve.positions.back(), curve.positions.front());
    }
}

TEST(CurvConversionTest, OverACubeEdge) {
    auto cube = KRMeshTestFixtures::makeCube();
    // One point is on the top face z = 1 and the other on the side x = 1, so the curve has to turn
    // over the edge that those two faces share.
    const KRArray<KRVec3f> polyline = {KRVec3f(0.3f, 0.5f, 1.0f), KRVec3f(1.0f, 0.6f, 0.3f)};
    const KRArray<KRContiguousCurvOnMesh> out = projectAndConvert(*cube, polyline);
    ASSERT_EQ(out.size(), 1);
    const KRContiguousCurvOnMesh& curve = out[0];
    EXPECT_TRUE(liesOnMesh(*cube, curve));
    bool onTheEdge = false;
    for (const KRVec3f& p : curve.positions) {
        onTheEdge = onTheEdge || (std::fabs(p.x - 1.0f) < 1e-6f && std::fabs(p.z - 1.0f) < 1e-6f);
    }
    EXPECT_TRUE(onTheEdge) << "the curve crosses the edge x = 1, z = 1";
}

TEST(CurvConversionTest, LeavingTheMesh) {
    // The middle points lie beyond the grid's border: those near it are
    // projected back onto it, the far one is dropped by the projection.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(8, 8, 1.0f);
    const KRArray<KRVec3f> polyline = {KRVec3f(6.5f, 2.5f, 0), KRVec3f(8.1f, 3.5f, 0), KRVec3f(20.0f, 4.0f, 0),
                                       KRVec3f(8.1f, 4.5f, 0), KRVec3f(6.5f, 5.5f, 0)};
    const KRArray<KRContiguousCurvOnMesh> out = projectAndConvert(*grid, polyline);
    // The number of curves is left open, since the dropped point may or may not split the curve.
    // What is required is that something comes out and that the last curve ends at the last source
    // point.
    ASSERT_FALSE(out.empty());
    for (const KRContiguousCurvOnMesh& curve : out) {
        EXPECT_TRUE(liesOnMesh(*grid, curve));
    }
    EXPECT_NEAR(out.back().positions.back().distance(KRVec3f(6.5f, 5.5f, 0)), 0.0f, 1e-5f);
}

TEST(CurvConversionTest, QuadAndNGonMeshesGiveTheChainOfTheirTriangulation) {
    auto quads = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 1.0f);
    auto ngons = std::make_unique<KRMesh>();
    // Copying before the conversion keeps the vertex numbering of the quads, so the chains of the
    // two meshes can be compared index by index.
    ngons->copy(*quads, false);
    ngons->convertToNGonMeshType();
    auto triangles = KRMeshTubeFixtures::triangulateFaces(*quads);

    // Along mesh edges: the same vertex chain on all three.
    const KRCurvOnMesh alongEdges =
        sparse({KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 3, 0)}, {vertex(0), vertex(2), vertex(17)});
    KRArray<KRArray<int>> chains;
    for (const KRMesh* mesh : {quads.get(), ngons.get(), triangles.get()}) {
        const KRArray<KRContiguousCurvOnMesh> out = convert(*mesh, alongEdges);
        ASSERT_EQ(out.size(), 1);
        EXPECT_TRUE(liesOnMesh(*mesh, out[0]));
        KRArray<int> chain;
        for (long long i = 0; i < out[0].getNumPoints(); ++i) {
            chain.push_back(pointVertex(*mesh, out[0], i));
        }
        chains.push_back(chain);
    }
    // With 5 vertices per row the chain runs along the bottom through 0, 1, 2 and then climbs one
    // row at a time: 7, 12, 17.
    EXPECT_EQ(chains[0], (KRArray<int>{0, 1, 2, 7, 12, 17}));
    EXPECT_EQ(chains[1], chains[0]);
    EXPECT_EQ(chains[2], chains[0]);

    // Across faces: every crossing of the quad chain is a crossing of the
    // triangle chain, in the same order; the others lie on diagonals.
    const KRArray<KRVec3f> polyline = {KRVec3f(0.5f, 0.3f, 0), KRVec3f(3.6f, 2.2f, 0)};
    const KRArray<KRContiguousCurvOnMesh> onQuads = projectAndConvert(*quads, polyline);
    const KRArray<KRContiguousCurvOnMesh> onNGons = projectAndConvert(*ngons, polyline);
    const KRArray<KRContiguousCurvOnMesh> onTriangles = projectAndConvert(*triangles, polyline);
    ASSERT_EQ(onQuads.size(), 1);
    ASSERT_EQ(onNGons.size(), 1);
    ASSERT_EQ(onTriangles.size(), 1);
    // Exact equality is expected because both meshes have the same faces and differ only in how
    // they store them.
    EXPECT_EQ(onNGons[0].positions, onQuads[0].positions);
    long long j = 0;
    for (const KRVec3f& p : onQuads[0].positions) {
        // Walks both chains once, with j never moving back, so a quad point that appears out of
        // order is not found and the assertion below fails. The bound is tested before the
        // position is read.
        while (j < onTriangles[0].positions.size() && onTriangles[0].positions[j].distance(p) > 1e-5f) {
            const KRVec3f& extra = onTriangles[0].positions[j];
            // Each cell is split along the diagonal from its lower left to its upper right corner,
            // where the fractional parts of x and y are equal.
            EXPECT_NEAR(extra.x - std::floor(extra.x), extra.y - std::floor(extra.y), 1e-5f) << "on a diagonal";
            ++j;
        }
        ASSERT_LT(j, onTriangles[0].positions.size()) << "quad point missing from the triangle chain";
        ++j;
    }
}

TEST(CurvConversionTest, CrossingBeyondTheSharedEdgeIsNotTaken) {
    // Two triangles forming a chevron on their shared edge 0-1: the straight
    // line between points near the tips meets that edge's line beyond vertex
    // 1, outside the surface. The points are joined by a path instead, which
    // passes vertex 1.
    KRMesh chevron;
    // The shared edge runs along y = 0 from x = 0 to x = 1, but the line between the two source
    // points meets y = 0 at x = 1.8. Both points are inside their triangles: at x = 1.8 the upper
    // one spans y from 0.8 to 0.9, and the lower one mirrors it.
    KRMeshTestFixtures::setMesh(chevron, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 1, 0), KRVec3f(2, -1, 0)},
                                {0, 3, 6}, {0, 1, 2, 1, 0, 3}, kKRTriMeshType);
    const KRCurvOnMesh curve = sparse({KRVec3f(1.8f, 0.85f, 0), KRVec3f(1.8f, -0.85f, 0)}, {face(0), face(1)});
    const KRArray<KRContiguousCurvOnMesh> out = convert(chevron, curve);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(liesOnMesh(chevron, out[0]));
    bool throughTheEnd = false;
    for (long long i = 0; i < out[0].getNumPoints(); ++i) {
        throughTheEnd = throughTheEnd || pointVertex(chevron, out[0], i) == 1;
    }
    EXPECT_TRUE(throughTheEnd);
}

TEST(CurvConversionTest, EdgePathsFromFacePointsCrossThatFace) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRCurvOnMeshAlgo algo;
    algo.setMesh(grid.get());
    // Turns off straight tracing, so the points are joined by a path along mesh edges even though
    // a straight line would do on this flat grid.
    algo.dijkstraOnly = true;
    // Two triangles per cell and 4 cells per row: cell 11 is row 2, column 3, and the + 1 picks
    // the triangle above the diagonal, which holds (3.3, 2.6).
    const KRCurvOnMesh curve = sparse({KRVec3f(0.7f, 0.2f, 0), KRVec3f(3.3f, 2.6f, 0)}, {face(0), face(2 * 11 + 1)});
    KRArray<KRContiguousCurvOnMesh> out;
    algo.convertToContiguousCurves(out, curve);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(liesOnMesh(*grid, out[0]));
    // The path runs between vertices, yet the curve has to begin and end in the faces of its
    // source points, so its first and last steps cross those faces.
    EXPECT_EQ(out[0].faceIndices.front(), 0);
    EXPECT_EQ(out[0].faceIndices.back(), 2 * 11 + 1);
}

TEST(CurvConversionTest, SourceIndicesFollowTheirPoints) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRCurvOnMesh curve = sparse({KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(3.5f, 2.6f, 0)},
                                {vertex(0), vertex(2), face(2 * (2 * 4 + 3) + 1)});
    // Tags have to match the points in number to be passed on as sourceIndices; the second half of
    // this test gives one too few.
    curve.pointTags = {0, 1, 2};
    const KRArray<KRContiguousCurvOnMesh> out = convert(*grid, curve, true);
    ASSERT_EQ(out.size(), 1);
    const KRContiguousCurvOnMesh& c = out[0];
    ASSERT_EQ(c.sourceIndices.size(), c.getNumPoints());
    EXPECT_EQ(c.sourceIndices.front(), 0);
    EXPECT_EQ(c.sourceIndices.back(), 2);
    int sources = 0;
    for (long long i = 0; i < c.getNumPoints(); ++i) {
        if (c.sourceIndices[i] != -1) {
            ++sources;
        } else {
            // A point without a source comes from the tracing and therefore has to lie on an edge;
            // only source points may stand inside a face.
            EXPECT_NE(c.edgeIndices[i], -1) << "crossings carry -1";
        }
    }
    EXPECT_EQ(sources, 3);

    // Two tags for three points cannot be matched up, so the curve is still converted but carries
    // no sourceIndices at all.
    curve.pointTags = {0, 1};
    const KRArray<KRContiguousCurvOnMesh> untagged = convert(*grid, curve);
    ASSERT_EQ(untagged.size(), 1);
    EXPECT_TRUE(untagged[0].sourceIndices.empty());
}

TEST(CurvConversionTest, SmallSourcesAndFacePoints) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    EXPECT_TRUE(convert(*grid, KRCurvOnMesh()).empty());

    // A single point is still a curve, with no edge because it stands inside its face.
    const KRArray<KRContiguousCurvOnMesh> single = convert(*grid, sparse({KRVec3f(0.7f, 0.2f, 0)}, {face(0)}));
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].getNumPoints(), 1);
    EXPECT_EQ(single[0].edgeIndices[0], -1);

    // Two source points on the same vertex give one point, so that the curve has no step of zero
    // length.
    const KRCurvOnMesh sameVertex = sparse({KRVec3f(1, 1, 0), KRVec3f(1, 1, 0)}, {vertex(4), vertex(4)});
    EXPECT_EQ(convert(*grid, sameVertex)[0].getNumPoints(), 1);

    const KRCurvOnMesh sameFace = sparse({KRVec3f(0.7f, 0.2f, 0), KRVec3f(0.8f, 0.25f, 0)}, {face(0), face(0)});
    // Within one face there is no edge to cross. The two points merge into one unless
    // keepFacePoints asks for both.
    EXPECT_EQ(convert(*grid, sameFace)[0].getNumPoints(), 1);
    EXPECT_EQ(convert(*grid, sameFace, true)[0].getNumPoints(), 2);

    // Faces 0 (0, 1, 4) and 1 (0, 4, 3) share the diagonal 0-4.
    const KRCurvOnMesh adjacent = sparse({KRVec3f(0.7f, 0.2f, 0), KRVec3f(0.2f, 0.7f, 0)}, {face(0), face(1)});
    const KRContiguousCurvOnMesh crossing = convert(*grid, adjacent)[0];
    ASSERT_EQ(crossing.getNumPoints(), 3);
    EXPECT_EQ(crossing.edgeIndices[1], edgeOf(*grid, 0, 4));
    // faceIndices[i] is the face crossed on the way from point i to the next one: face 0 up to the
    // diagonal, face 1 after it.
    EXPECT_EQ(crossing.faceIndices[0], 0);
    EXPECT_EQ(crossing.faceIndices[1], 1);
    // Both source points are ends of the curve, which stay in any case, so keepFacePoints adds
    // nothing and the count is again 3.
    const KRContiguousCurvOnMesh kept = convert(*grid, adjacent, true)[0];
    ASSERT_EQ(kept.getNumPoints(), 3);
    EXPECT_EQ(kept.faceIndices[1], 1);
    EXPECT_EQ(kept.positions[2], KRVec3f(0.2f, 0.7f, 0));
}

TEST(CurvConversionTest, ClosedSourceEndsAtItsFirstPoint) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    const KRCurvOnMesh square =
        sparse({KRVec3f(1, 1, 0), KRVec3f(2, 1, 0), KRVec3f(2, 2, 0), KRVec3f(1, 2, 0), KRVec3f(1, 1, 0)},
               {vertex(5), vertex(6), vertex(10), vertex(9), vertex(5)});
    const KRArray<KRContiguousCurvOnMesh> out = convert(*grid, square);
    ASSERT_EQ(out.size(), 1);
    const KRContiguousCurvOnMesh& curve = out[0];
    EXPECT_TRUE(liesOnMesh(*grid, curve));
    EXPECT_EQ(pointVertex(*grid, curve, 0), 5);
    EXPECT_EQ(pointVertex(*grid, curve, curve.getNumPoints() - 1), 5);
    // Vertex 5 belongs to several edges, so agreeing on the vertex alone would not be enough: both
    // ends must also name it through the same edge and parameter.
    EXPECT_EQ(curve.edgeIndices.back(), curve.edgeIndices.front());
    EXPECT_EQ(curve.edgeParams.back(), curve.edgeParams.front());
}

TEST(CurvConversionTest, NoPathSplitsTheCurve) {
    const std::unique_ptr<KRMesh> parts = KRMeshTubeFixtures::makeSeparateTriangles();
    const KRMesh& twoParts = *parts;
    const KRCurvOnMesh curve =
        sparse({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(3, 0, 0), KRVec3f(4, 0, 0), KRVec3f(3, 1, 0)},
               {vertex(0), vertex(1), vertex(3), vertex(4), vertex(5)});
    const KRArray<KRContiguousCurvOnMesh> out = convert(twoParts, curve);
    // Vertices 0 to 2 and 3 to 5 form separate triangles, so no path leads from vertex 1 to vertex
    // 3. The first curve stops at 1, and the second starts with the next pair that can be joined,
    // 4 and 5.
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].getNumPoints(), 2);
    EXPECT_EQ(pointVertex(twoParts, out[1], 0), 4) << "the point after the gap is in neither curve";
    EXPECT_EQ(out[1].getNumPoints(), 2);
    EXPECT_TRUE(liesOnMesh(twoParts, out[0]));
    EXPECT_TRUE(liesOnMesh(twoParts, out[1]));
}

TEST(CurvConversionTest, HostPointsThatNameNothingAreDropped) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KRCurvOnMesh curve =
        sparse({KRVec3f(nan, 0, 0), KRVec3f(0.5f, 0.2f, 0), KRVec3f(1, 1, 0), KRVec3f(9, 9, 9), KRVec3f(2, 2, 0),
                KRVec3f(2.5f, 2.6f, 0), KRVec3f(2.6f, 2.7f, 0)},
               {face(0), face(0), vertex(5), vertex(999), KRTopoItem{kKRTopoItemCorner, 3}, face(17), face(-1)});
    // Tags equal to the point indices show which points survive. Dropped are the NaN position,
    // vertex 999 of 16, the corner item and face -1, which leaves 1, 2 and 5.
    curve.pointTags = {0, 1, 2, 3, 4, 5, 6};
    const KRArray<KRContiguousCurvOnMesh> out = convert(*grid, curve);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(liesOnMesh(*grid, out[0]));
    EXPECT_EQ(out[0].sourceIndices.front(), 1);
    EXPECT_EQ(out[0].sourceIndices.back(), 5);

    // Points without items name no place on the mesh, and the conversion does not project them
    // itself.
    KRCurvOnMesh withoutItems;
    withoutItems.points = {KRVec3f(0.5f, 0.2f, 0), KRVec3f(1.5f, 0.2f, 0)};
    EXPECT_TRUE(convert(*grid, withoutItems).empty());

    // Without a mesh the call has to return an empty result rather than fail.
    KRCurvOnMeshAlgo noMesh;
    KRArray<KRContiguousCurvOnMesh> none;
    noMesh.convertToContiguousCurves(none, curve);
    EXPECT_TRUE(none.empty());
}

// Random guide curves around curved surfaces of each mesh type, some points
// off the surface, far away or not finite: every curve that comes out is
// contiguous and on the surface.
TEST(CurvConversionTest, RandomHostCurvesStayOnTheSurface) {
    const KRArray<std::unique_ptr<KRMesh>> surfaces = KRMeshTubeFixtures::makeCurvedSurfaces();
    // The fixed seed gives the same curves on each run, so a failure can be repeated. Adding or
    // moving a call to random() changes every curve after it.
    KRMeshTubeFixtures::KRTestRandom generator(12345u);
    const auto random = [&generator]() { return generator.next(); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const std::unique_ptr<KRMesh>& surface : surfaces) {
        const KRMesh* mesh = surface.get();
        const float size = mesh->getBBox().getDiameter();
        int traced = 0;
        for (int c = 0; c < 25; ++c) {
            KRArray<KRVec3f> polyline;
            const int n = 2 + static_cast<int>(random() * 8);
            for (int k = 0; k < n; ++k) {
                // Decides below whether the point is spoiled: under 0.05 it becomes NaN, from 0.05
                // to 0.1 it is thrown far away, otherwise it stays near the surface.
                const float roll = random();
                // Near a random point of a random face.
                const int f = static_cast<int>(random() * (mesh->getNumFaces() - 1));
                const KRStaticArray<const int> corners = mesh->getFaceVertices(f);
                const float a = random();
                // Limiting b to 1 - a keeps a + b at 1 or less, so the point starts inside the
                // triangle of the face's first three corners before the small offset is added.
                const float b = random() * (1.0f - a);
                const KRVec3f& p0 = mesh->getPositions()[corners[0]];
                KRVec3f p = p0 + (mesh->getPositions()[corners[1]] - p0) * a +
                            (mesh->getPositions()[corners[2]] - p0) * b +
                            KRVec3f(random() - 0.5f, random() - 0.5f, random() - 0.5f) * (0.01f * size);
                if (roll < 0.05f) {
                    p.x = nan;
                } else if (roll < 0.1f) {
                    p = p * 100.0f;
                }
                polyline.push_back(p);
            }
            // Closes every fifth curve, so that closed sources are covered too.
            if (c % 5 == 0) {
                polyline.push_back(polyline.front());
            }
            for (const KRContiguousCurvOnMesh& curve : projectAndConvert(*mesh, polyline)) {
                EXPECT_TRUE(liesOnMesh(*mesh, curve)) << "curve " << c;
                traced += curve.getNumPoints() > 2 ? 1 : 0;
            }
        }
        // The checks above hold trivially when no curve comes out. This makes sure that enough
        // curves with at least one point between their ends were really tested on each surface.
        EXPECT_GT(traced, 15);
    }
}

TEST(CurvConversionTest, PathsPulledOntoTheSegmentBetweenTheirPoints) {
    // Around vertex 0 of the triangle grid: edges of length 1, 1 and the
    // diagonal, so the threshold is their mean, about 1.14.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRCurvOnMeshAlgo algo;
    algo.setMesh(grid.get());
    const KRVec3f a(0, 0, 0);
    const KRVec3f b(3, 0, 0);
    KRArray<KRVec3f> near = {KRVec3f(1, 0.3f, 0), KRVec3f(2, 0.1f, 0)};
    // The distances 0.3 and 0.1 are below the threshold, so both points move to their feet on the
    // segment.
    EXPECT_TRUE(algo.projectOnCurveSegment(near, a, b, vertex(0), face(5), false));
    EXPECT_EQ(near, (KRArray<KRVec3f>{KRVec3f(1, 0, 0), KRVec3f(2, 0, 0)}));

    KRArray<KRVec3f> far = {KRVec3f(1, 0.3f, 0), KRVec3f(2, 1.5f, 0)};
    // The second point is 1.5 away, above 1.14. With the last argument false the call stops there
    // and returns false, but it works in place, so the first point has already moved.
    EXPECT_FALSE(algo.projectOnCurveSegment(far, a, b, vertex(0), face(5), false));
    EXPECT_EQ(far[0], KRVec3f(1, 0, 0)) << "points before the far one stay moved";
    // Refilled because the call before changed the array.
    far = {KRVec3f(1, 0.3f, 0), KRVec3f(2, 1.5f, 0)};
    // With the last argument true a point that is too far is left where it is and the call still
    // succeeds.
    EXPECT_TRUE(algo.projectOnCurveSegment(far, a, b, vertex(0), face(5), true));
    EXPECT_EQ(far, (KRArray<KRVec3f>{KRVec3f(1, 0, 0), KRVec3f(2, 1.5f, 0)}));

    // A point past an end of the segment (the walk crossed an edge beyond
    // the curve point) is not pulled onto that end: it would stand on the
    // curve point itself, where the cut would make a second vertex.
    for (const bool moveAll : {false, true}) {
        // The segment runs from x = 0 to x = 3, so the points at -0.2 and 3.2 lie past its ends
        // and only the middle one may move.
        KRArray<KRVec3f> beyond = {KRVec3f(-0.2f, 0.1f, 0), KRVec3f(1, 0.3f, 0), KRVec3f(3.2f, 0.3f, 0)};
        EXPECT_TRUE(algo.projectOnCurveSegment(beyond, a, b, vertex(0), face(5), moveAll));
        EXPECT_EQ(beyond, (KRArray<KRVec3f>{KRVec3f(-0.2f, 0.1f, 0), KRVec3f(1, 0, 0), KRVec3f(3.2f, 0.3f, 0)}))
            << "moveAll " << moveAll;
    }

    KRArray<KRVec3f> noVertex = {KRVec3f(1, 0.01f, 0)};
    // The threshold comes from the edges around a vertex item. Two face items give none, so even a
    // distance of 0.01 is too far.
    EXPECT_FALSE(algo.projectOnCurveSegment(noVertex, a, b, face(0), face(5), false)) << "threshold 0";
    KRArray<KRVec3f> none;
    // With no points nothing can be too far, so the call succeeds even at threshold 0.
    EXPECT_TRUE(algo.projectOnCurveSegment(none, a, b, face(0), face(5), false));

    // Vertex curves with the projection on: the chain between two vertices
    // that no edge joins lies on the straight segment between them.
    algo.projectOnSegment = true;
    KRCurvOnMesh interpolating = sparse({KRVec3f(0, 0, 0), KRVec3f(3, 0, 0)}, {vertex(0), vertex(3)});
    interpolating.pointTags = {0, 1};
    KRArray<KRContiguousCurvOnMesh> out;
    algo.convertToContiguousCurves(out, interpolating);
    ASSERT_EQ(out.size(), 1);
    // Vertices 0 to 3 of the bottom row; the two in between are not source points and carry -1.
    EXPECT_EQ(out[0].getNumPoints(), 4);
    EXPECT_EQ(out[0].sourceIndices, (KRArray<int>{0, -1, -1, 1}));
    for (const KRVec3f& p : out[0].positions) {
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST(CurvConversionTest, TracingInUVs) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f);
    KRCurvOnMeshAlgo algo;
    algo.setMesh(grid.get());
    algo.useUVs = true;
    const KRCurvOnMesh curve = sparse({KRVec3f(0.5f, 0.5f, 0), KRVec3f(2.5f, 1.5f, 0)}, {face(0), face(5)});
    KRArray<KRContiguousCurvOnMesh> out;
    algo.convertToContiguousCurves(out, curve);
    EXPECT_TRUE(out.empty()) << "no UV set to trace in";

    // UVs at twice the positions: the crossings are those of the doubled
    // polyline.
    KRArray<KRVec2f> coords;
    for (const KRVec3f& p : grid->getPositions()) {
        // Pushed in vertex order, so the mesh's own corner indices also index the UVs, and the UV
        // set has no seams.
        coords.push_back(KRVec2f(2 * p.x, 2 * p.y));
    }
    KRMeshUVsTestFixtures::installUVs(*grid, 0, grid->getCornerIndices(), coords);
    // Has to come before the conversion and before getCurrentUVs below, which both depend on the
    // current set.
    grid->setCurrentUVSetIndex(0);
    const KRCurvOnMesh inUVs = sparse({KRVec3f(1, 1, 0), KRVec3f(5, 3, 0)}, {face(0), face(5)});
    algo.convertToContiguousCurves(out, inUVs);
    ASSERT_EQ(out.size(), 1);
    // Checked against the UV set instead of the mesh, since that is where the curve was traced.
    EXPECT_TRUE(out[0].checkIntegrity(grid->getCurrentUVs(), false, false));
    // In grid units the line from (0.5, 0.5) to (2.5, 1.5) crosses x = 1, y = 1 and x = 2; three
    // crossings and two ends make 5.
    EXPECT_EQ(out[0].getNumPoints(), 5);
    for (const KRVec3f& p : out[0].positions) {
        EXPECT_EQ(p.z, 0.0f);
    }
}

}  // namespace
