/*
 * Tests the walk that follows a straight line from one mesh item to another across faces and
 * records each edge crossing on the way. walk() picks the topology adapter for the mesh, runs
 * findPathToNextPoint with it and gathers the outputs in a WalkResult. The tests compare the
 * crossed edges, the parameters on them and the faces left behind with values worked out by hand
 * on small unit grids. Further cases cover snapping to vertices, the step budget and a sharp fold.
 */
#include "algo/curves/KRCurvOnMeshFaceWalk.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// Entry i of the arrays describes crossing i: the edge, the place on it, the position, and the
// face walked through to get there, or -1 for a step along an edge. The target point itself gets
// no entry when it lies inside a face.
struct WalkResult {
    bool reached = false;
    char approximate = 0;
    KRArray<int> edges;
    KRArray<float> params;
    KRArray<KRVec3f> positions;
    KRArray<int> faces;
};

WalkResult walk(const KRMesh& mesh, const KRTopoItem& from, const KRVec3f& start, const KRTopoItem& to,
                const KRVec3f& target, bool snapToVertices = true, float snapDist = 5e-6f) {
    WalkResult result;
    // The adapter's type is known only inside the generic lambda, so the call is made there and
    // the results leave through the captured reference. The decay strips const and reference from
    // the type, which the explicit template argument needs.
    krDispatchOnTopoAdapter(mesh, *mesh.getTopoCache(true), [&](const auto& adapter) {
        using Adapter = std::decay_t<decltype(adapter)>;
        result.reached = findPathToNextPoint<Adapter, KRVec3f>(
            result.edges, result.params, result.positions, result.faces, result.approximate, from, start, to, target,
            snapToVertices, snapDist, 1e-5f, mesh, KRStaticArray<const KRVec3f>(mesh.getPositions()), adapter);
    });
    return result;
}

KRTopoItem face(int f) { return KRTopoItem{kKRTopoItemFace, f}; }
KRTopoItem vertex(int v) { return KRTopoItem{kKRTopoItemVertex, v}; }
KRTopoItem edge(int e) { return KRTopoItem{kKRTopoItemEdge, e}; }

// A 3 x 3 unit quad grid: vertex (c, r) is 4 r + c, face (c, r) is 3 r + c.
class FaceWalkTest : public ::testing::Test {
protected:
    void SetUp() override { grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f); }
    // Gives the vertex that crossing i sits on, or -1 when it lies between the ends. The
    // comparison with 0 and 1 is exact, so a crossing that is merely near an end does not count:
    // the walk must have set the parameter to the end itself.
    int vertexOf(const WalkResult& r, long long i) const {
        const KRMeshTopoCache& cache = *grid->getTopoCache(true);
        const float t = r.params[i];
        return t == 0.0f ? cache.edges[2 * r.edges[i]] : (t == 1.0f ? cache.edges[2 * r.edges[i] + 1] : -1);
    }

    std::unique_ptr<KRMesh> grid;
};

TEST_F(FaceWalkTest, DirectArrivals) {
    const WalkResult sameFace = walk(*grid, face(4), KRVec3f(1.2f, 1.2f, 0), face(4), KRVec3f(1.8f, 1.7f, 0));
    EXPECT_TRUE(sameFace.reached);
    // No edge is crossed inside one face, so success comes with empty arrays.
    EXPECT_TRUE(sameFace.edges.empty());

    const WalkResult neighbour = walk(*grid, face(4), KRVec3f(1.5f, 1.5f, 0), face(5), KRVec3f(2.5f, 1.5f, 0));
    ASSERT_TRUE(neighbour.reached);
    ASSERT_EQ(neighbour.edges.size(), 1);
    // Faces 4 and 5 share the side x = 2 between vertices 6 and 10. The line meets it at y = 1.5,
    // its middle, so the parameter is 0.5 whichever way the edge is stored.
    EXPECT_EQ(neighbour.edges[0], edgeOf(*grid, 6, 10));
    EXPECT_FLOAT_EQ(neighbour.params[0], 0.5f);
    EXPECT_EQ(neighbour.faces[0], 4);
    EXPECT_EQ(neighbour.approximate, 0);

    const WalkResult alongEdge = walk(*grid, vertex(5), KRVec3f(1, 1, 0), vertex(6), KRVec3f(2, 1, 0));
    ASSERT_TRUE(alongEdge.reached);
    ASSERT_EQ(alongEdge.edges.size(), 1);
    EXPECT_EQ(alongEdge.faces[0], -1);
    EXPECT_EQ(vertexOf(alongEdge, 0), 6);

    const WalkResult acrossQuad = walk(*grid, vertex(5), KRVec3f(1, 1, 0), vertex(10), KRVec3f(2, 2, 0));
    ASSERT_TRUE(acrossQuad.reached);
    ASSERT_EQ(acrossQuad.edges.size(), 1);
    // Vertices 5 and 10 are opposite corners of face 4. No edge joins them, so the step is
    // recorded as crossing that face and arriving on an edge that ends at 10.
    EXPECT_EQ(acrossQuad.faces[0], 4);
    EXPECT_EQ(vertexOf(acrossQuad, 0), 10);

    const WalkResult edgeEnd = walk(*grid, edge(edgeOf(*grid, 5, 6)), KRVec3f(1.5f, 1, 0), vertex(6), KRVec3f(2, 1, 0));
    ASSERT_TRUE(edgeEnd.reached);
    ASSERT_EQ(edgeEnd.edges.size(), 1);
    EXPECT_EQ(vertexOf(edgeEnd, 0), 6);
    EXPECT_EQ(edgeEnd.positions[0], KRVec3f(2, 1, 0));
}

TEST_F(FaceWalkTest, CrossesFacesInOrder) {
    // From face 0 to face 8 along y = 0.25 + x / 2: crossings of x = 1, y = 1,
    // x = 2 and y = 2 ... in walking order.
    const WalkResult r = walk(*grid, face(0), KRVec3f(0.5f, 0.5f, 0), face(8), KRVec3f(2.5f, 2.4f, 0));
    ASSERT_TRUE(r.reached);
    ASSERT_EQ(r.edges.size(), 4);
    EXPECT_EQ(r.faces, (KRArray<int>{0, 1, 4, 5}));
    for (long long i = 0; i + 1 < r.positions.size(); ++i) {
        EXPECT_LT(r.positions[i].x, r.positions[i + 1].x + 1e-6f);
    }
}

TEST_F(FaceWalkTest, CrossingNearAnEdgeEndBecomesTheVertex) {
    // Within the snap distance of vertex 5 (1, 1): the walk steps onto it and
    // goes on from there, keeping the crossing's position.
    const WalkResult r = walk(*grid, face(0), KRVec3f(0.5f, 0.5f, 0), face(8), KRVec3f(2.5f, 2.5002f, 0), true, 1e-3f);
    ASSERT_TRUE(r.reached);
    ASSERT_FALSE(r.edges.empty());
    EXPECT_EQ(vertexOf(r, 0), 5);
    EXPECT_NE(r.positions[0], KRVec3f(1, 1, 0));
    EXPECT_NEAR(r.positions[0].distance(KRVec3f(1, 1, 0)), 0.0f, 1e-3f);

    // A crossing half an epsilon from the end counts as the end.
    const WalkResult nearEnd = walk(*grid, face(0), KRVec3f(0.5f, 0.5f, 0), face(4), KRVec3f(1.5f, 1.49999f, 0), false);
    ASSERT_TRUE(nearEnd.reached);
    ASSERT_EQ(nearEnd.edges.size(), 1);
    EXPECT_EQ(vertexOf(nearEnd, 0), 5);
}

TEST_F(FaceWalkTest, SamePositionOnItemsThatDoNotMeetFails) {
    // Start and target coincide, which leaves no direction to walk in, and faces 0 and 8 share no
    // corner.
    const WalkResult r = walk(*grid, face(0), KRVec3f(0.5f, 0.5f, 0), face(8), KRVec3f(0.5f, 0.5f, 0));
    EXPECT_FALSE(r.reached);
    EXPECT_EQ(r.approximate, 0);
}

TEST(FaceWalkBudgetTest, LongWalksGiveUp) {
    // 1100 faces in a row: more crossings than the step budget.
    auto strip = KRMeshGeneratedSurfaces::makeQuadGrid(1100, 1, 1.0f);
    const WalkResult r = walk(*strip, face(0), KRVec3f(0.5f, 0.5f, 0), face(1099), KRVec3f(1099.5f, 0.5f, 0));
    EXPECT_FALSE(r.reached);
    // Giving up also drops the crossings found so far; the caller gets no partial path.
    EXPECT_TRUE(r.edges.empty());
    EXPECT_TRUE(r.positions.empty());

    auto shorter = KRMeshGeneratedSurfaces::makeQuadGrid(900, 1, 1.0f);
    const WalkResult ok = walk(*shorter, face(0), KRVec3f(0.5f, 0.5f, 0), face(899), KRVec3f(899.5f, 0.5f, 0));
    EXPECT_TRUE(ok.reached);
    // A row of 900 faces has 899 inner edges, so the budget must allow 899 crossings yet refuse
    // the 1099 above.
    EXPECT_EQ(ok.edges.size(), 899);
}

TEST(FaceWalkFoldTest, CrossesASharpFold) {
    // Two unit squares meeting at y = 1 at a right angle. The line towards the
    // target runs nearly along the start face's normal: too steep for the
    // first pass, taken by the second.
    KRMesh mesh;
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(1, 2, 1.0f);
    mesh.copy(*grid, false);
    KRArray<KRVec3f> positions(grid->getVerticesArray());
    for (KRVec3f& p : positions) {
        // Only the row at y = 2 moves, to y = 1 and z = -1. The shared row at y = 1 stays, so face
        // 1 now hangs straight down from it.
        if (p.y > 1.5f) {
            p = KRVec3f(p.x, 1.0f, -1.0f);
        }
    }
    mesh.swapVertices(positions);
    // From start to target the line goes 0.02 forward and 0.2 down, while the crossing expected on
    // the fold is (0.5, 1, 0).
    const WalkResult r = walk(mesh, face(0), KRVec3f(0.5f, 0.98f, 0), face(1), KRVec3f(0.5f, 1.0f, -0.2f));
    ASSERT_TRUE(r.reached);
    ASSERT_EQ(r.edges.size(), 1);
    EXPECT_EQ(r.faces[0], 0);
    EXPECT_NEAR(r.positions[0].distance(KRVec3f(0.5f, 1, 0)), 0.0f, 1e-5f);
}

}  // namespace
