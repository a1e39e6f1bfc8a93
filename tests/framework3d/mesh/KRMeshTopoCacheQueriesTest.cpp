/*
 * Checks the lookups of KRMeshTopoCache that go from vertices, edges and faces to a common item,
 * and the walks that find border edges at a vertex. The fixture holds a closed cube and an open
 * fan of three triangles; their caches are built on first use and then shared within a test.
 * Expected faces and corners follow from the corner lists given there, while most edges are looked
 * up through edge() instead of being written as numbers. Besides the plain hits, the tests pin
 * down misses, repeated arguments, unused vertices and whether results are appended or replaced.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTestTopology.h"
#include "KRMeshTopoCacheTestSupport.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KRMeshTopoCacheTestSupport;

namespace {

// The unit cube's quads: f0 (0,3,2,1), f1 (4,5,6,7), f2 (0,1,5,4),
// f3 (1,2,6,5), f4 (2,3,7,6), f5 (3,0,4,7).
class KRMeshTopoCacheQueriesTest : public ::testing::Test {
protected:
    // Needs the edge list and the vertex-to-edge table of the same build, since the table holds
    // indices into the list.
    int edge(int a, int b) const { return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cube().edges, cube().v2e); }
    const KRMeshTopoCache& cube() const { return *m_cube->getTopoCache(true); }
    // Three triangles around vertex 0: (0,1,2), (0,2,3), (0,3,4); edges
    // 0 (0,1) and 3 (0,4) are its border edges at vertex 0.
    const KRMeshTopoCache& fan() const { return *m_fan.getTopoCache(true); }

    std::unique_ptr<KRMesh> m_cube = KRMeshTestFixtures::makeCube();
    // The face starts are left empty because a triangle mesh implies them: corner c belongs to
    // face c / 3.
    KRMeshTestTopology m_fan{5, {}, {0, 1, 2, 0, 2, 3, 0, 3, 4}, kKRTriMeshType};
};

}  // namespace

TEST_F(KRMeshTopoCacheQueriesTest, EdgeFromTwoVertices) {
    // The same vertex given twice answers the first edge of its bloc, not -1.
    EXPECT_EQ(cube().v2e.getBloc(0)[0], edge(0, 0));
    EXPECT_EQ(-1, edge(0, 6));
    EXPECT_EQ(edge(1, 0), edge(0, 1));
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    // Vertex 4 has an empty bloc, so even the doubled vertex finds nothing here.
    EXPECT_EQ(-1, KRMeshTopoCache::findEdgeFrom2Vertices(4, 4, cache.edges, cache.v2e));

    // An edge list of its own with two edges over the same pair.
    const KRArray<int> edges{0, 1, 1, 2, 1, 0};
    KRArrayByBlocs<int> v2e;
    KRMeshTopoCache::build_v2e(v2e, 3, edges);
    // Edges 0 and 2 join the same pair in opposite directions; direction does not matter and the
    // lower number wins.
    EXPECT_EQ(0, KRMeshTopoCache::findEdgeFrom2Vertices(1, 0, edges, v2e));
    KRArray<int> common{9};
    KRMeshTopoCache::findCommonEdgesFrom2Points(common, 0, 1, edges, v2e);
    // The 9 stays in front: common edges are appended, so a caller who reuses an array must clear
    // it first.
    EXPECT_EQ((std::vector<int>{9, 0, 2}), toVector(common));
}

TEST_F(KRMeshTopoCacheQueriesTest, FaceFromVertices) {
    // The same vertex twice answers its first face. Two different vertices need not be neighbours:
    // 0 and 2 are a diagonal of f0, 0 and 5 one of f2, while 0 and 6 share no face.
    EXPECT_EQ(0, cube().findFaceFrom2Vertex(0, 0));
    EXPECT_EQ(0, cube().findFaceFrom2Vertex(0, 2));
    EXPECT_EQ(2, cube().findFaceFrom2Vertex(0, 5));
    EXPECT_EQ(-1, cube().findFaceFrom2Vertex(0, 6));
    EXPECT_EQ(2, cube().findFaceFrom3Vertex(0, 5, 1));
    // The order of the vertices is free: f3 is (1,2,6,5) and is found from 6, 1, 5.
    EXPECT_EQ(3, cube().findFaceFrom3Vertex(6, 1, 5));
    EXPECT_EQ(-1, cube().findFaceFrom3Vertex(0, 1, 6));
}

TEST_F(KRMeshTopoCacheQueriesTest, EdgeFromTwoFaces) {
    // For one face given twice the answer is the edge of its first corner, here 0-3 because f0
    // starts (0,3).
    EXPECT_EQ(edge(0, 3), cube().findEdgeFrom2Faces(0, 0));
    EXPECT_EQ(edge(0, 1), cube().findEdgeFrom2Faces(0, 2));
    EXPECT_EQ(edge(5, 6), cube().findEdgeFrom2Faces(1, 3));
    EXPECT_EQ(-1, cube().findEdgeFrom2Faces(0, 1));
    // A face whose first corner has no edge answers its next edge.
    KRMeshTestTopology degenerate(3, {0, 4}, {0, 0, 1, 2});
    const KRMeshTopoCache& cache = *degenerate.getTopoCache(true);
    // The face runs 0, 0, 1, 2, so corner 0 spans no edge and holds -1; the lookup must pass over
    // it to corner 1.
    EXPECT_EQ(cache.fae[1], cache.findEdgeFrom2Faces(0, 0));

    auto triangles = KRMeshTestFixtures::makeTriangulatedCube();
    const KRMeshTopoCache& tri = *triangles->getTopoCache(true);
    // Triangles 0 and 1 are the halves of the first quad and meet on its diagonal 0-2. The static
    // variant for triangles must agree with the general lookup.
    EXPECT_EQ(KRMeshTopoCache::findEdgeFrom2Vertices(0, 2, tri.edges, tri.v2e),
              KRMeshTopoCache::findCommonEdgeFrom2Faces_TriMesh(0, 1, tri.fae, tri.e2c));
    EXPECT_EQ(tri.findEdgeFrom2Faces(0, 2), KRMeshTopoCache::findCommonEdgeFrom2Faces_TriMesh(0, 2, tri.fae, tri.e2c));
    EXPECT_EQ(-1, KRMeshTopoCache::findCommonEdgeFrom2Faces_TriMesh(0, 3, tri.fae, tri.e2c));
    EXPECT_EQ(0, triangles->findTriangleFromIndices(0, 2, 3));
    EXPECT_EQ(1, triangles->findTriangleFromIndices(2, 0, 1));
    EXPECT_EQ(-1, triangles->findTriangleFromIndices(0, 2, 6));
}

TEST_F(KRMeshTopoCacheQueriesTest, FaceFromTwoEdges) {
    EXPECT_EQ(2, cube().findFaceFrom2Edges(edge(0, 1), edge(1, 5)));
    // The edges 0-1 and 2-3 have no common vertex, yet both belong to f0, which is all that
    // counts.
    EXPECT_EQ(0, cube().findFaceFrom2Edges(edge(0, 1), edge(2, 3)));
    EXPECT_EQ(-1, cube().findFaceFrom2Edges(edge(0, 1), edge(6, 7)));
    auto quad = KRMeshTestFixtures::makeQuad();
    const KRMeshTopoCache& border = *quad->getTopoCache(true);
    // Edges 0 and 3 of the lone quad are border edges with a single use each, so the lookup must
    // not expect a second face.
    EXPECT_EQ(0, border.findFaceFrom2Edges(0, 3));
    EXPECT_EQ(0, fan().findFaceFrom2Edges(0, 1));
    // Edge 0 belongs to the first triangle and edge 3 to the last; the shared vertex 0 does not
    // make a common face.
    EXPECT_EQ(-1, fan().findFaceFrom2Edges(0, 3));
}

TEST_F(KRMeshTopoCacheQueriesTest, FaceFromVertexAndEdge) {
    // A vertex that is an end of the edge gives -1, although f0 and f2 contain both; the question
    // is about a vertex across from the edge.
    EXPECT_EQ(-1, cube().findFaceFromVertexAndEdge(0, edge(0, 1)));
    EXPECT_EQ(0, cube().findFaceFromVertexAndEdge(3, edge(0, 1)));
    EXPECT_EQ(2, cube().findFaceFromVertexAndEdge(5, edge(0, 1)));
    EXPECT_EQ(-1, cube().findFaceFromVertexAndEdge(7, edge(0, 1)));
    // The result is the end where the face starts to run the edge: f0 (0,3,2,1) runs 2 to 1 and
    // gives 2, f2 (0,1,5,4) runs 1 to 5 and gives 1.
    EXPECT_EQ(2, cube().findVertexFromEdgeAndFace(edge(1, 2), 0));
    EXPECT_EQ(1, cube().findVertexFromEdgeAndFace(edge(1, 5), 2));
    EXPECT_EQ(-1, cube().findVertexFromEdgeAndFace(edge(6, 7), 0));
}

TEST_F(KRMeshTopoCacheQueriesTest, CommonFaceOfTwoItems) {
    struct Case {
        KRTopoItem a, b;
        int face;
    };
    const int e01 = edge(0, 1);
    const int e15 = edge(1, 5);
    // A face item is the answer at once and the other item is not used, which the index 999 shows.
    // Corner and undefined items give -1 in the remaining cases, even corner 0 with vertex 0,
    // which both lie in f0.
    const Case cases[] = {
        {{kKRTopoItemFace, 3}, {kKRTopoItemCorner, 999}, 3},
        {{kKRTopoItemVertex, 999}, {kKRTopoItemFace, 5}, 5},
        {{kKRTopoItemVertex, 0}, {kKRTopoItemVertex, 5}, 2},
        {{kKRTopoItemVertex, 5}, {kKRTopoItemEdge, e01}, 2},
        {{kKRTopoItemEdge, e01}, {kKRTopoItemVertex, 3}, 0},
        {{kKRTopoItemEdge, e01}, {kKRTopoItemEdge, e15}, 2},
        {{kKRTopoItemUndefined, 0}, {kKRTopoItemVertex, 0}, -1},
        {{kKRTopoItemVertex, 0}, {kKRTopoItemUndefined, 0}, -1},
        {{kKRTopoItemCorner, 0}, {kKRTopoItemVertex, 0}, -1},
        {{kKRTopoItemEdge, e01}, {kKRTopoItemCorner, 0}, -1},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.face, cube().findCommonFace(test.a, test.b)) << test.a.toStr() << " " << test.b.toStr();
    }
}

TEST_F(KRMeshTopoCacheQueriesTest, BorderWalksAroundAVertex) {
    int corner = -1;
    EXPECT_EQ(0, fan().findAdjBorderEdgeCCW(0, corner));
    EXPECT_EQ(0, corner);
    EXPECT_EQ(3, fan().findAdjBorderEdgeCW(0, corner, m_fan));
    // Corner 8 holds vertex 4, not vertex 0: the clockwise walk reports the corner that runs the
    // border edge, here 4 to 0. The other walk reports corner 0, which runs 0 to 1.
    EXPECT_EQ(8, corner);
    EXPECT_EQ(3, fan().findOtherAdjBorderEdge(0, 0));
    EXPECT_EQ(0, fan().findOtherAdjBorderEdge(0, 3));
    KRArray<int> edges{7};
    KRArray<int> vertices;
    fan().findAdjBorderEdges(edges, 0);
    // The edges go behind the 7 already there, so the array is cleared before the next call.
    EXPECT_EQ((std::vector<int>{7, 0, 3}), toVector(edges));
    edges.clear();
    fan().findAdjBorderEdges(edges, vertices, 0);
    EXPECT_EQ((std::vector<int>{0, 3}), toVector(edges));
    // Each vertex is the far end of the edge at the same position: edge 0 leads to 1 and edge 3 to
    // 4.
    EXPECT_EQ((std::vector<int>{1, 4}), toVector(vertices));

    // On a closed mesh no walk finds a border; the corner is the last one
    // examined.
    EXPECT_EQ(-1, cube().findAdjBorderEdgeCCW(0, corner));
    EXPECT_EQ(21, corner);
    EXPECT_EQ(-1, cube().findAdjBorderEdgeCW(0, corner, *m_cube));
    // Vertex 0 has the corners 0, 8 and 21. The clockwise walk looks at the corner before each of
    // them in its face, and the one before 21 is 20.
    EXPECT_EQ(20, corner);
    EXPECT_EQ(-1, cube().findOtherAdjBorderEdge(0, -1));

    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    // A vertex without corners gives the walks nothing to examine, so the marker 77 must survive
    // both calls.
    corner = 77;
    EXPECT_EQ(-1, mesh->getTopoCache(true)->findAdjBorderEdgeCCW(4, corner));
    EXPECT_EQ(-1, mesh->getTopoCache(true)->findAdjBorderEdgeCW(4, corner, *mesh));
    EXPECT_EQ(77, corner);
}

TEST_F(KRMeshTopoCacheQueriesTest, BorderWalksOnNGons) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshTopoCache& cache = *mixed->getTopoCache(true);
    // Vertex 4 sits on the quad (1,3,4,2) and the pentagon (3,5,6,7,4):
    // the quad leaves it along the border 4-2, the pentagon enters it from 7.
    int corner = -1;
    EXPECT_EQ(KRMeshTopoCache::findEdgeFrom2Vertices(4, 2, cache.edges, cache.v2e),
              cache.findAdjBorderEdgeCCW(4, corner));
    EXPECT_EQ(5, corner);
    EXPECT_EQ(KRMeshTopoCache::findEdgeFrom2Vertices(7, 4, cache.edges, cache.v2e),
              cache.findAdjBorderEdgeCW(4, corner, *mixed));
    // The pentagon has the corners 7 to 11 and vertex 7 is its fourth, so corner 10 runs the
    // border edge 7-4.
    EXPECT_EQ(10, corner);
}

TEST_F(KRMeshTopoCacheQueriesTest, FaceAsEdgesAndCornerToFace) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshTopoCache& cache = *mixed->getTopoCache(true);
    KRStaticArray<const int> faceEdges;
    cache.getOneFaceAsEdges(faceEdges, 1);
    ASSERT_EQ(4, faceEdges.size());
    // The result is a view into fae and not a copy: the triangle takes the entries 0 to 2, so face
    // 1 starts at 3. It must not be used after the tables are rebuilt or released.
    EXPECT_EQ(cache.fae.data() + 3, faceEdges.data());
    KRArray<int> scratch;
    // An n-gon cache has its own corner-to-face table and returns that, leaving scratch alone.
    EXPECT_EQ(&cache.c2f, &cache.getOrFillCornerToFace(scratch));
    EXPECT_TRUE(scratch.empty());

    KRMeshTestTopology quads(8, {}, {0, 1, 2, 3, 4, 5, 6, 7}, kKRQuadMeshType);
    const KRArray<int>& quadFaces = quads.getTopoCache(true)->getOrFillCornerToFace(scratch);
    // A quad cache holds no such table, so the answer is written to scratch and returned by
    // reference; it lasts no longer than the caller's array.
    EXPECT_EQ(&scratch, &quadFaces);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}), toVector(scratch));
    // The same scratch is refilled from 8 to 9 entries, so old content does not leak into the next
    // mesh.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2}),
              toVector(m_fan.getTopoCache(true)->getOrFillCornerToFace(scratch)));
}
