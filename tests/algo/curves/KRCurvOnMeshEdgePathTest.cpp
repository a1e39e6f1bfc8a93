/*
 * Tests the shortest-path search that joins two mesh items by walking along mesh edges. Each test
 * builds a small mesh and hands two items with their points to search(), which runs the algorithm
 * and returns its output arrays with the found flag. pathVertices() then turns pairs of edge and
 * parameter back into vertex numbers, so expectations need not know how the mesh numbers its
 * edges. Refusals are covered too: separate parts, a quad mesh, a goal too far along the surface
 * and items outside the mesh.
 */
#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "algo/curves/KRCurvOnMeshEdgePath.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopologyFixtures.h"
#include "KRMeshTubeFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

namespace {

using KRMeshTopologyFixtures::edgeOf;

KRTopoItem vertex(int v) { return KRTopoItem{kKRTopoItemVertex, v}; }

// Entry i of edges and entry i of params belong together and name one path point, a vertex at one
// end of that edge. A face of -1 marks a step along an edge.
struct PathResult {
    bool found = false;
    KRArray<int> edges;
    KRArray<float> params;
    KRArray<KRVec3f> positions;
    KRArray<int> faces;
};

PathResult search(const KRMesh& mesh, const KRTopoItem& from, const KRVec3f& a, const KRTopoItem& to,
                  const KRVec3f& b) {
    // A new algorithm object for each search keeps one case from influencing the next. It receives
    // only the mesh's address, so the mesh must stay alive during the call.
    KRCurvOnMeshAlgo algo;
    algo.setMesh(&mesh);
    PathResult r;
    r.found = algo.findPathBetweenPoints_Dijkstra(r.edges, r.params, r.positions, r.faces, from, a, to, b);
    return r;
}

// The vertices a path stands for.
KRArray<int> pathVertices(const KRMesh& mesh, const PathResult& r) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRArray<int> vertices;
    for (long long i = 0; i < r.edges.size(); ++i) {
        vertices.push_back(getVtx(r.edges[i], r.params[i], cache.edges));
    }
    return vertices;
}

// A 4 x 4 triangle grid of unit cells: vertex (c, r) is 5 r + c.
class EdgePathTest : public ::testing::Test {
protected:
    void SetUp() override { grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f); }
    KRVec3f at(int v) const { return grid->getPositions()[v]; }

    std::unique_ptr<KRMesh> grid;
};

TEST_F(EdgePathTest, VertexToVertex) {
    EXPECT_FALSE(search(*grid, vertex(6), at(6), vertex(6), at(6)).found) << "one vertex is seed and goal";

    const PathResult neighbour = search(*grid, vertex(6), at(6), vertex(7), at(7));
    ASSERT_TRUE(neighbour.found);
    // A path that starts at a vertex leaves that vertex out, so the single step from 6 to 7 gives
    // just 7.
    EXPECT_EQ(pathVertices(*grid, neighbour), (KRArray<int>{7}));
    EXPECT_EQ(neighbour.faces, (KRArray<int>{-1}));

    const PathResult across = search(*grid, vertex(0), at(0), vertex(24), at(24));
    ASSERT_TRUE(across.found);
    const KRArray<int> chain = pathVertices(*grid, across);
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.back(), 24);
    // Vertex 0 is not in the chain, so it is put in here to have the first step checked like the
    // later ones.
    int previous = 0;
    for (int v : chain) {
        EXPECT_NE(edgeOf(*grid, previous, v), -1) << previous << " to " << v;
        previous = v;
    }
    // Going from (0, 0) to (4, 4) takes eight steps along cell sides but four along diagonals: 0,
    // 6, 12, 18, 24.
    EXPECT_EQ(chain.size(), 4) << "the diagonals make the shortest path";
}

TEST_F(EdgePathTest, EdgeAndFaceItemsStartAndEndAtTheirVertices) {
    const int e01 = edgeOf(*grid, 0, 1);
    const int e2324 = edgeOf(*grid, 23, 24);
    const PathResult r = search(*grid, KRTopoItem{kKRTopoItemEdge, e01}, KRVec3f(0.5f, 0, 0),
                                KRTopoItem{kKRTopoItemEdge, e2324}, KRVec3f(3.5f, 4, 0));
    ASSERT_TRUE(r.found);
    const KRArray<int> chain = pathVertices(*grid, r);
    // With an edge as start, the first entry is one of that edge's own ends. Either end is
    // accepted, since the test does not fix which one the search prefers.
    EXPECT_TRUE(chain.front() == 0 || chain.front() == 1);
    EXPECT_TRUE(chain.back() == 23 || chain.back() == 24);
    EXPECT_NE(r.positions.back(), KRVec3f(3.5f, 4, 0)) << "ends at a vertex of the edge, not at the point";

    const PathResult fromFace =
        search(*grid, KRTopoItem{kKRTopoItemFace, 0}, KRVec3f(0.7f, 0.3f, 0), vertex(12), at(12));
    ASSERT_TRUE(fromFace.found);
    EXPECT_EQ(pathVertices(*grid, fromFace).back(), 12);
}

TEST(EdgePathSearchTest, SeparatePartsAndQuadMeshesHaveNoPath) {
    const std::unique_ptr<KRMesh> parts = KRMeshTubeFixtures::makeSeparateTriangles();
    const KRMesh& twoParts = *parts;
    const PathResult r = search(twoParts, vertex(0), KRVec3f(0, 0, 0), vertex(4), KRVec3f(4, 0, 0));
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.edges.empty());
    EXPECT_TRUE(r.positions.empty());

    auto quads = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    // Vertices 0 and 1 are neighbours in this grid, so the refusal comes from the quads and not
    // from the distance.
    EXPECT_FALSE(search(*quads, vertex(0), KRVec3f(0, 0, 0), vertex(1), KRVec3f(1, 0, 0)).found);
}

TEST(EdgePathSearchTest, PathsLongerThanTheBoundAreNotFollowed) {
    // A strip of 40 cells folded back over itself at its middle: its two ends
    // lie 0.1 apart but 40 edges apart along the surface.
    auto strip = KRMeshGeneratedSurfaces::makeTriangleGrid(40, 1, 1.0f);
    KRArray<KRVec3f> positions(strip->getVerticesArray());
    for (KRVec3f& p : positions) {
        // Columns 21 to 40 are mirrored about x = 20 and raised by 1.1, while columns 0 to 20
        // stay. Vertex 40 thus goes from (40, 0) to (0, 1.1), just above vertex 41 at (0, 1).
        if (p.x > 20.5f) {
            p = KRVec3f(40.0f - p.x, p.y + 1.1f, 0.0f);
        }
    }
    strip->swapVertices(positions);
    const int top = 41;     // (0, 1)
    const int folded = 40;  // (40, 0), now at (0, 1.1)
    const KRVec3f a = strip->getPositions()[top];
    const KRVec3f b = strip->getPositions()[folded];
    EXPECT_FALSE(search(*strip, vertex(top), a, vertex(folded), b).found);
    // The counter-check: three edges along the part that did not move, from (0, 1) to (3, 1), are
    // within the bound.
    EXPECT_TRUE(search(*strip, vertex(top), a, vertex(top + 3), strip->getPositions()[top + 3]).found);
}

TEST(EdgePathSearchTest, ItemsOutsideTheMeshAreRefused) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    // A 2 x 2 grid has vertices 0 to 8, so 900 lies past the end; the face below tries a negative
    // index.
    EXPECT_FALSE(search(*grid, vertex(0), KRVec3f(0, 0, 0), vertex(900), KRVec3f(1, 0, 0)).found);
    EXPECT_FALSE(search(*grid, KRTopoItem{kKRTopoItemFace, -3}, KRVec3f(0, 0, 0), vertex(1), KRVec3f(1, 0, 0)).found);
}

}  // namespace
