/*
 * Walks a point over a reference mesh by a displacement and checks where it ends up and which face
 * or vertex it is then said to lie on. Each test builds a small mesh, calls startMovePoints on it
 * and hands movePoint an item and a position, which the call updates in place. Item and position
 * describe one state, so a test that starts a new walk sets both again. The expected ends are
 * worked out by hand from unit cells, and faceHolds confirms the returned face where its index is
 * not fixed in advance.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRMoveOnRefMeshAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// Compares by distance and prints the point reached, since a failed distance alone would not show
// where the walk went.
void expectNear(const KRVec3f& expected, const KRVec3f& actual, float tolerance = 1e-4f) {
    EXPECT_LT(expected.distance(actual), tolerance) << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// A 4 x 4 grid of unit cells in z = 0 in the three layouts: quads, n-gons
// (the same quads stored with face starts) and triangles.
std::unique_ptr<KRMesh> makeFlatGrid(_KRMeshType type) {
    if (type == kKRTriMeshType) {
        return KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    }
    // Quads and n-gons start from the same grid, so face and vertex numbers can be compared
    // between those two layouts; the triangle grid has its own face numbers.
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 1.0f);
    if (type == kKRNGonMeshType) {
        grid->convertToNGonMeshType();
    }
    return grid;
}

// The face of the grid holding p, by a search over the faces' boxes.
bool faceHolds(const KRMesh& mesh, int face, const KRVec3f& p) {
    // The box starts inside out, so the first vertex sets both bounds. For a grid quad the box is
    // the face itself, but for a triangle it is the whole unit cell, so both halves of a cell pass
    // for a point in it.
    KRVec3f low(1e9f, 1e9f, 1e9f);
    KRVec3f high(-1e9f, -1e9f, -1e9f);
    for (const int v : mesh.getFaceVertices(face)) {
        const KRVec3f& q = mesh.getPositions()[v];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], q[axis]);
            high[axis] = std::max(high[axis], q[axis]);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        // The margin lets a point that rounding has put just outside an edge still count as held.
        if (p[axis] < low[axis] - 1e-4f || p[axis] > high[axis] + 1e-4f) {
            return false;
        }
    }
    return true;
}

// Two unit squares folded at a right angle along x = 1: the floor z = 0 for
// x in [0, 1] and the wall x = 1 for z in [0, 1], y in [0, 1] for both.
std::unique_ptr<KRMesh> makeFold() {
    auto mesh = std::make_unique<KRMesh>();
    // Both faces use the edge 1-2, the floor from 1 to 2 and the wall from 2 to 1, so they are
    // neighbours with matching orientation.
    KRMeshTestFixtures::setMesh(
        *mesh,
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(1, 0, 1), KRVec3f(1, 1, 1)},
        {0, 4, 8}, {0, 1, 2, 3, 1, 4, 5, 2}, kKRQuadMeshType);
    return mesh;
}

}  // namespace

TEST(KRMoveOnRefMeshAlgoTest, ZeroAndNormalDisplacements) {
    auto grid = makeFlatGrid(kKRQuadMeshType);
    KRMoveOnRefMeshAlgo algo;
    algo.startMovePoints(grid.get());
    KRTopoItem item{kKRTopoItemFace, 5};
    KRVec3f position(1.5f, 1.5f, 0.0f);
    // A zero displacement counts as a successful move that changes nothing, while one wholly along
    // the normal has no part left in the face and returns false.
    EXPECT_TRUE(algo.movePoint(item, position, KRVec3f()));
    EXPECT_EQ(KRVec3f(1.5f, 1.5f, 0.0f), position);
    EXPECT_FALSE(algo.movePoint(item, position, KRVec3f(0, 0, 2)));
    EXPECT_EQ(KRVec3f(1.5f, 1.5f, 0.0f), position);
    EXPECT_EQ((KRTopoItem{kKRTopoItemFace, 5}), item);
    // A corner is not a place a walk can start from, so even a displacement within the plane is
    // refused.
    KRTopoItem corner{kKRTopoItemCorner, 0};
    EXPECT_FALSE(algo.movePoint(corner, position, KRVec3f(0.1f, 0, 0)));
    algo.endMovePoints();
    EXPECT_EQ(nullptr, algo.workData);
}

TEST(KRMoveOnRefMeshAlgoTest, WalksAcrossFacesOfEveryLayout) {
    for (_KRMeshType type : {kKRQuadMeshType, kKRNGonMeshType, kKRTriMeshType}) {
        auto grid = makeFlatGrid(type);
        KRMoveOnRefMeshAlgo algo;
        algo.startMovePoints(grid.get());
        const KRVec3f start(0.3f, 0.4f, 0.0f);
        int startFace = -1;
        // The search ends at the first face that passes, as the loop condition also tests
        // startFace.
        for (int f = 0; f < grid->getNumFaces() && startFace < 0; ++f) {
            startFace = faceHolds(*grid, f, start) ? f : -1;
        }
        ASSERT_GE(startFace, 0);

        // A short move stays in the face; the normal part is dropped.
        KRTopoItem item{kKRTopoItemFace, startFace};
        KRVec3f position = start;
        ASSERT_TRUE(algo.movePoint(item, position, KRVec3f(0.05f, 0.02f, 0.7f))) << type;
        expectNear(KRVec3f(0.35f, 0.42f, 0.0f), position);
        EXPECT_EQ(kKRTopoItemFace, item.type);

        // A long one crosses several faces and ends where a straight move would.
        item = {kKRTopoItemFace, startFace};
        position = start;
        ASSERT_TRUE(algo.movePoint(item, position, KRVec3f(2.5f, 1.9f, 0.0f))) << type;
        expectNear(KRVec3f(2.8f, 2.3f, 0.0f), position);
        ASSERT_EQ(kKRTopoItemFace, item.type);
        EXPECT_TRUE(faceHolds(*grid, item.index, position)) << type;
    }
}

TEST(KRMoveOnRefMeshAlgoTest, StopsOnTheBorderInTheLastFaceEntered) {
    for (_KRMeshType type : {kKRQuadMeshType, kKRTriMeshType}) {
        auto grid = makeFlatGrid(type);
        KRMoveOnRefMeshAlgo algo;
        algo.startMovePoints(grid.get());
        // Vertex 6 is row 1, column 1 of the five vertices per row, so it sits at (1, 1). The walk
        // starts on a vertex but must report a face at the end.
        KRTopoItem item{kKRTopoItemVertex, 6};
        KRVec3f position(1.0f, 1.0f, 0.0f);
        ASSERT_TRUE(algo.movePoint(item, position, KRVec3f(10.0f, 0.5f, 0.0f))) << type;
        EXPECT_NEAR(4.0f, position.x, 1e-4f);
        // The displacement rises 0.5 over 10, a slope of 0.05; the border at x = 4 is 3 away, so y
        // ends at 1 + 3 * 0.05 = 1.15 and the rest of the move is dropped.
        EXPECT_NEAR(1.0f + 3.0f * 0.05f, position.y, 1e-4f);
        ASSERT_EQ(kKRTopoItemFace, item.type);
        EXPECT_TRUE(faceHolds(*grid, item.index, position));
    }
}

TEST(KRMoveOnRefMeshAlgoTest, StraightDistanceModeEndsAtTheDisplacementLength) {
    auto grid = makeFlatGrid(kKRQuadMeshType);
    KRMoveOnRefMeshAlgo algo;
    // On a flat grid the straight distance and the path length agree, so a move of 2 from x = 0.5
    // must end at 2.5.
    algo.measureAlongPath = false;
    algo.startMovePoints(grid.get());
    KRTopoItem item{kKRTopoItemFace, 0};
    KRVec3f position(0.5f, 0.5f, 0.0f);
    ASSERT_TRUE(algo.movePoint(item, position, KRVec3f(2.0f, 0.0f, 0.0f)));
    expectNear(KRVec3f(2.5f, 0.5f, 0.0f), position);
}

TEST(KRMoveOnRefMeshAlgoTest, SlidesAlongFeatureEdgesAndStopsAtTheirEnds) {
    auto grid = makeFlatGrid(kKRQuadMeshType);
    // A feature curve along the row y = 2 from x = 0 to x = 3 (vertices 10 to 13).
    KRBoolArray features(grid->getTopoCache(true)->numEdges, false);
    // Flags are indexed by edge, not by vertex, so each pair of neighbours is looked up; three
    // edges are set, 10-11, 11-12 and 12-13.
    for (int v = 10; v < 13; ++v) {
        features.setBit(edgeOf(*grid, v, v + 1));
    }
    KRMoveOnRefMeshAlgo algo;
    algo.featureEdgeFlags = &features;
    algo.startMovePoints(grid.get());

    KRTopoItem item{kKRTopoItemVertex, 11};
    KRVec3f position(1.0f, 2.0f, 0.0f);
    ASSERT_TRUE(algo.movePoint(item, position, KRVec3f(0.6f, 0.3f, 0.0f)));
    // The sideways 0.3 is lost to the curve. How far the point slides is left open within the
    // first edge, between x = 1 and x = 2.
    EXPECT_NEAR(2.0f, position.y, 1e-5f) << "stays on the curve";
    EXPECT_GT(position.x, 1.0f);
    EXPECT_LT(position.x, 2.0f);

    // Past the curve's end (vertex 13) the point stops there.
    item = {kKRTopoItemVertex, 11};
    position = KRVec3f(1.0f, 2.0f, 0.0f);
    // The curve leaves 2 units of room for a move of 5. The grid itself goes on to x = 4, so it is
    // the curve's end and not the border that stops the point.
    ASSERT_TRUE(algo.movePoint(item, position, KRVec3f(5.0f, 0.0f, 0.0f)));
    expectNear(KRVec3f(3.0f, 2.0f, 0.0f), position);
    EXPECT_EQ((KRTopoItem{kKRTopoItemVertex, 13}), item);

    // The same point does not slide when feature edges are not followed.
    KRMoveOnRefMeshAlgo free;
    free.followFeatureEdges = false;
    free.startMovePoints(grid.get());
    item = {kKRTopoItemVertex, 11};
    position = KRVec3f(1.0f, 2.0f, 0.0f);
    ASSERT_TRUE(free.movePoint(item, position, KRVec3f(0.6f, 0.3f, 0.0f)));
    expectNear(KRVec3f(1.6f, 2.3f, 0.0f), position);
}

TEST(KRMoveOnRefMeshAlgoTest, FoldsOverASharpCreaseWithTheFaces) {
    auto fold = makeFold();
    KRMoveOnRefMeshAlgo algo;
    algo.followFeatureEdges = false;
    algo.startMovePoints(fold.get());
    KRTopoItem item{kKRTopoItemFace, 0};
    KRVec3f position(0.5f, 0.5f, 0.0f);
    // The first 0.5 reaches the crease at x = 1 and the remaining 0.3 turns up the wall, which
    // gives z = 0.3.
    ASSERT_TRUE(algo.movePoint(item, position, KRVec3f(0.8f, 0.0f, 0.0f)));
    EXPECT_EQ((KRTopoItem{kKRTopoItemFace, 1}), item);
    expectNear(KRVec3f(1.0f, 0.5f, 0.3f), position);
}

TEST(KRMoveOnRefMeshAlgoTest, AnEndlessWalkStopsOnTheSurface) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRMoveOnRefMeshAlgo algo;
    algo.followFeatureEdges = false;
    algo.startMovePoints(cube.get());
    const KRStaticArray<const int> face = cube->getFaceVertices(0);
    const KRStaticArray<KRVec3f>& p = cube->getPositions();
    // The middle of a face's diagonal is its centre, well away from the edges.
    const KRVec3f start = (p[face[0]] + p[face[2]]) * 0.5f;
    // Along the face, slanted so that the walk winds round the cube.
    const KRVec3f tangent = (p[face[1]] - p[face[0]]) * 0.8f + (p[face[2]] - p[face[1]]) * 0.3f;
    KRTopoItem item{kKRTopoItemFace, 0};
    KRVec3f position = start;
    // A cube has no border to end the walk, and the length is far beyond what could be walked face
    // by face in reasonable time. Only a face item and a position within that face are asked for,
    // not a particular end point.
    ASSERT_TRUE(algo.movePoint(item, position, tangent * 1e6f));
    ASSERT_EQ(kKRTopoItemFace, item.type);
    EXPECT_TRUE(faceHolds(*cube, item.index, position));
}
