/*
 * Checks curves that run over a mesh from edge to edge. A point is an edge index with a parameter
 * along it, or edge -1 when it lies inside a face; each segment between two points names the face
 * it crosses, or -1 when it follows an edge. The fixture builds a fresh grid for each test and
 * appends points so that these parallel arrays stay in step. The tests then probe the integrity
 * check, the closing of loops, partial lengths and the reading of a vertex from an edge parameter.
 */
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// A 2 x 2 quad grid: vertex (c, r) is 3 r + c, face (c, r) is 2 r + c.
class ContiguousCurveTest : public ::testing::Test {
protected:
    void SetUp() override { grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f); }

    // A point at vertex v through the edge v-w.
    void addVertex(KRContiguousCurvOnMesh& curve, int v, int w, int face) {
        const int e = edgeOf(*grid, v, w);
        // The edge table holds two vertices per edge, at 2e and 2e + 1, and parameter 0 means the
        // first of them. The stored direction is not known here, so it is looked up: for an edge
        // stored as 0, 3, vertex 0 gives 0 and vertex 3 gives 1.
        const int first = grid->getTopoCache(true)->edges[2 * e];
        addPoint(curve, e, first == v ? 0.0f : 1.0f, face);
    }
    void addPoint(KRContiguousCurvOnMesh& curve, int edge, float t, int face) {
        // There is one face fewer than points, because the face belongs to the segment that
        // arrives at the new point. The face given for the first point is therefore ignored.
        if (curve.getNumPoints() > 0) {
            curve.faceIndices.push_back(face);
        }
        curve.edgeIndices.push_back(edge);
        curve.edgeParams.push_back(t);
    }

    std::unique_ptr<KRMesh> grid;
};

TEST_F(ContiguousCurveTest, EmptyCurveIsValidAndHasNoLength) {
    KRContiguousCurvOnMesh curve;
    EXPECT_TRUE(curve.checkIntegrity(nullptr, false, false));
    EXPECT_TRUE(curve.checkIntegrity(grid.get(), false, false));
    EXPECT_EQ(curve.getPartLength(0, 0), 0.0f);
}

TEST_F(ContiguousCurveTest, CountsAreChecked) {
    KRContiguousCurvOnMesh curve;
    curve.edgeIndices = {-1, -1};
    curve.edgeParams = {0.0f, 0.0f};
    EXPECT_FALSE(curve.checkIntegrity(nullptr, false, false)) << "two points, no segment face";
    curve.faceIndices = {0};
    EXPECT_TRUE(curve.checkIntegrity(nullptr, false, false)) << "positions may be empty";
    // Positions are optional, but once present there must be one per point: one position for two
    // points fails, two pass.
    curve.positions = {KRVec3f(0.2f, 0.2f, 0)};
    EXPECT_FALSE(curve.checkIntegrity(nullptr, false, false));
    curve.positions.push_back(KRVec3f(0.6f, 0.6f, 0));
    EXPECT_TRUE(curve.checkIntegrity(grid.get(), false, false));
}

TEST_F(ContiguousCurveTest, SegmentsAlongEdges) {
    KRContiguousCurvOnMesh joined;
    // The two vertices are stored through edges 0-3 and 1-2, neither of which joins them. The
    // check has to resolve each point to its vertex before looking for a common edge.
    addVertex(joined, 0, 3, -1);
    addVertex(joined, 1, 2, -1);
    EXPECT_TRUE(joined.checkIntegrity(grid.get(), false, false)) << "0 and 1 share an edge";

    KRContiguousCurvOnMesh diagonal;
    addVertex(diagonal, 0, 1, -1);
    addVertex(diagonal, 4, 1, -1);
    EXPECT_FALSE(diagonal.checkIntegrity(grid.get(), false, false)) << "0 and 4 share no edge";

    KRContiguousCurvOnMesh twoEdges;
    addPoint(twoEdges, edgeOf(*grid, 0, 1), 0.5f, -1);
    addPoint(twoEdges, edgeOf(*grid, 1, 2), 0.5f, -1);
    EXPECT_FALSE(twoEdges.checkIntegrity(grid.get(), false, false)) << "inside two edges sharing vertex 1";

    KRContiguousCurvOnMesh oneEdge;
    addPoint(oneEdge, edgeOf(*grid, 0, 1), 0.25f, -1);
    // Both points lie on edge 0-1, and the next one is its end vertex 1 stored through edge 1-4.
    // This counts as staying on the edge although the stored edge index changes.
    addPoint(oneEdge, edgeOf(*grid, 0, 1), 0.75f, -1);
    addVertex(oneEdge, 1, 4, -1);
    EXPECT_TRUE(oneEdge.checkIntegrity(grid.get(), false, false));

    KRContiguousCurvOnMesh faceToEdge;
    addPoint(faceToEdge, -1, 0.0f, -1);
    addPoint(faceToEdge, edgeOf(*grid, 0, 1), 0.5f, -1);
    EXPECT_FALSE(faceToEdge.checkIntegrity(grid.get(), false, false));
}

TEST_F(ContiguousCurveTest, SegmentsAcrossFaces) {
    KRContiguousCurvOnMesh curve;
    // Vertex 4 stored through the edge 4-7, which face 0 does not hold.
    addVertex(curve, 4, 7, -1);
    addPoint(curve, edgeOf(*grid, 0, 1), 0.5f, 0);
    EXPECT_TRUE(curve.checkIntegrity(grid.get(), false, false));
    // Edge 5-8 lies on the outline and belongs to face 3 alone.
    addPoint(curve, edgeOf(*grid, 5, 8), 0.5f, 0);
    EXPECT_FALSE(curve.checkIntegrity(grid.get(), false, false)) << "edge 5-8 is not on face 0";
}

TEST_F(ContiguousCurveTest, IndicesOutsideTheMeshFailWithoutReadingIt) {
    KRContiguousCurvOnMesh curve;
    // The grid has 12 edges and 4 faces. Both points name the same edge, so a test for equal edges
    // would accept them unless the range is checked as well.
    addPoint(curve, 1000, 0.5f, -1);
    addPoint(curve, 1000, 0.7f, -1);
    EXPECT_FALSE(curve.checkIntegrity(grid.get(), false, false));
    KRContiguousCurvOnMesh badFace;
    addPoint(badFace, -1, 0.0f, -1);
    addPoint(badFace, -1, 0.0f, 99);
    EXPECT_FALSE(badFace.checkIntegrity(grid.get(), false, false));
}

TEST_F(ContiguousCurveTest, ClosureAtFaceEnds) {
    KRContiguousCurvOnMesh single;
    addPoint(single, -1, 0.0f, -1);
    EXPECT_FALSE(single.handleContiguousCurvClosure());

    KRContiguousCurvOnMesh onEdges;
    addPoint(onEdges, edgeOf(*grid, 0, 1), 0.5f, -1);
    addPoint(onEdges, edgeOf(*grid, 1, 4), 0.5f, 0);
    // Both ends already lie on edges, so there is nothing to trim and the points stay as they are.
    EXPECT_TRUE(onEdges.handleContiguousCurvClosure());
    EXPECT_EQ(onEdges.getNumPoints(), 2);

    // Inside face 0, out through 1-4, round through faces 1, 3, 2 and back in
    // through 3-4, ending inside face 0.
    KRContiguousCurvOnMesh loop;
    const int e14 = edgeOf(*grid, 1, 4);
    const int e45 = edgeOf(*grid, 4, 5);
    const int e47 = edgeOf(*grid, 4, 7);
    const int e34 = edgeOf(*grid, 3, 4);
    // Only the two end points carry a source index, 7 and 8, which makes it visible below that
    // neither of them survives the closure.
    loop.sourceIndices = {7, -1, -1, -1, -1, 8};
    loop.positions = {KRVec3f(0.5f, 0.5f, 0), KRVec3f(1, 0.5f, 0), KRVec3f(1.5f, 1, 0),
                      KRVec3f(1, 1.5f, 0),    KRVec3f(0.5f, 1, 0), KRVec3f(0.4f, 0.5f, 0)};
    addPoint(loop, -1, 0.0f, -1);
    addPoint(loop, e14, 0.5f, 0);
    addPoint(loop, e45, 0.5f, 1);
    addPoint(loop, e47, 0.5f, 3);
    addPoint(loop, e34, 0.5f, 2);
    addPoint(loop, -1, 0.0f, 0);
    ASSERT_TRUE(loop.checkIntegrity(grid.get(), false, false));
    EXPECT_TRUE(loop.handleContiguousCurvClosure());
    // The start inside face 0 gives way to a copy of the last crossing, on edge 3-4, and the end
    // inside face 0 is dropped: 6 points become 5. The segment faces go from 0, 1, 3, 2, 0 to 0,
    // 1, 3, 2, so the joined segment from 3-4 to 1-4 still crosses face 0.
    ASSERT_EQ(loop.getNumPoints(), 5);
    EXPECT_EQ(loop.faceIndices.size(), 4);
    EXPECT_EQ(loop.edgeIndices.front(), e34);
    EXPECT_EQ(loop.edgeIndices.back(), e34);
    EXPECT_EQ(loop.positions.front(), loop.positions.back());
    EXPECT_EQ(loop.sourceIndices.front(), -1);
    EXPECT_EQ(loop.sourceIndices.size(), 5);
    EXPECT_EQ(loop.faceIndices.front(), 0);
    EXPECT_TRUE(loop.checkIntegrity(grid.get(), false, false));
}

TEST_F(ContiguousCurveTest, PartLength) {
    KRContiguousCurvOnMesh curve;
    curve.positions = {KRVec3f(0, 0, 0), KRVec3f(3, 0, 0), KRVec3f(3, 4, 0)};
    // The segments measure 3 and 4. Positions alone are enough here, and a range whose end comes
    // before its start has length 0.
    EXPECT_FLOAT_EQ(curve.getPartLength(0, 2), 7.0f);
    EXPECT_FLOAT_EQ(curve.getPartLength(1, 2), 4.0f);
    EXPECT_EQ(curve.getPartLength(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(curve.getPartLength(0, 10), 7.0f) << "clipped to the points held";
}

TEST(CurvePointEncodingTest, VertexOfAnEdgeParameter) {
    const KRArray<int> edges = {4, 9};
    // Edge 0 joins vertices 4 and 9. The parameter must be exactly 0 or 1 to name a vertex, so
    // 1e-9 still counts as inside the edge. Edge -1 has no vertices and gives -1.
    EXPECT_EQ(getVtx(0, 0.0, edges), 4);
    EXPECT_EQ(getVtx(0, 1.0, edges), 9);
    EXPECT_EQ(getVtx(0, 0.5, edges), -1);
    EXPECT_EQ(getVtx(0, 1e-9, edges), -1);
    EXPECT_EQ(getVtx(0, 1.0f, edges), 9);
    EXPECT_EQ(getVtx(-1, 0.0, edges), -1);
    EXPECT_TRUE(vertexInIsEdge(9, 0, edges));
    EXPECT_FALSE(vertexInIsEdge(5, 0, edges));
    EXPECT_FALSE(vertexInIsEdge(4, -1, edges));
}

}  // namespace
