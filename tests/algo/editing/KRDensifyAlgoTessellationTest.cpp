/*
 * Splits chosen edges of small meshes and compares the resulting faces corner by corner, so the
 * order of the faces and the corner each one starts from are part of what is expected. The edges
 * go in as numbers looked up from their two end vertices, new vertices are numbered after the
 * existing ones, and each face is then cut by a pattern that depends on which of its sides were
 * split. Most tests go through the public calls; the triangle patterns fill the split table by
 * hand and run the inner step alone. Edge numbers hold only for the current mesh, so they are
 * looked up again before each further split.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRDensifyAlgo.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

namespace {

using KRMeshGeneratedSurfaces::faceVertexLists;
using KRMeshGeneratedSurfaces::makeTwoTriangles;
using KRMeshTopologyFixtures::edgeOf;

// A right triangle with legs of length 2 on the x and y axes and its right angle at vertex 0; the
// diagonal case in the triangle patterns relies on these lengths.
std::unique_ptr<KRMesh> makeTriangle() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 2, 0)}, {0, 3}, {0, 1, 2},
                                kKRTriMeshType);
    return mesh;
}

// Gives every edge of the split table -1.
void splitTable(KRDensifyAlgo& algo, const KRMesh& mesh) {
    // An entry of -1 means the edge is not split. Clearing first makes every entry a fresh one, so
    // no vertex number from an earlier use stays behind.
    algo.edgeNewVertex.clear();
    algo.edgeNewVertex.resize(mesh.getTopoCache(true)->numEdges, -1);
}

// A vertex map holding 10 v at vertex v.
void addVertexMap(KRMesh& mesh) {
    KRArray<float> values;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        // The values are linear in the vertex number, so an interpolated value shows which
        // vertices were mixed and in what shares.
        values.push_back(static_cast<float>(10 * v));
    }
    mesh.getMeshMapsForModif().easySwapMap<float>("weights", values, 2, nullptr);
}

const KRArray<float>& vertexMapValues(const KRMesh& mesh) {
    // The mesh must already hold a float map of that name, since the cast's result is read without
    // a check. The reference points into the mesh's own map, so fetch it after the split.
    return dynamic_cast<KRMeshMap<float>*>(mesh.getMeshMaps().findMap("weights"))->values;
}

}  // namespace

TEST(KRDensifyAlgoTessellationTest, NoSplitKeepsEveryFaceInOrder) {
    auto mesh = KRMeshTestFixtures::makeMixedNGons();
    const KRArray<KRArray<int>> before = faceVertexLists(*mesh);
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    // An empty list of edges is valid input and counts as success, not as a failure to split.
    EXPECT_TRUE(algo.tesselateEdges(KRArray<int>()));
    EXPECT_EQ(before, faceVertexLists(*mesh));
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDensifyAlgoTessellationTest, ASharedEdgeSplitsBothTrianglesAndABorderEdgeOnlyItsFace) {
    auto mesh = makeTwoTriangles();
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    ASSERT_TRUE(algo.tesselateEdges({edgeOf(*mesh, 1, 2)}));
    EXPECT_EQ(kKRTriMeshType, mesh->getMeshType());
    ASSERT_EQ(5, mesh->getNumVertices());
    EXPECT_EQ(KRVec3f(0.5f, 0.5f, 0), mesh->getPositions()[4]);
    // The faces start as {0, 1, 2} and {2, 1, 3}. Each is replaced in place by a fan from the new
    // vertex 4, beginning at the end of its split side: side 1 to 2 gives {4, 2, 0} and then {4,
    // 0, 1}.
    EXPECT_EQ(KRArray<KRArray<int>>({{4, 2, 0}, {4, 0, 1}, {4, 1, 3}, {4, 3, 2}}), faceVertexLists(*mesh));
    EXPECT_TRUE(validateConnectivity(*mesh));

    // The first split renumbered the topology, so the edge is looked up anew. Only face {4, 0, 1}
    // holds it, hence four faces become five.
    ASSERT_TRUE(algo.tesselateEdges({edgeOf(*mesh, 0, 1)}));
    EXPECT_EQ(5, mesh->getNumFaces()) << "the border edge has one face";
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDensifyAlgoTessellationTest, ASecondCallNumbersItsVerticesFromTheCurrentMesh) {
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 1, 1.0f);
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    ASSERT_TRUE(algo.tesselateEdges({edgeOf(*mesh, 0, 1), edgeOf(*mesh, 1, 2)}));
    ASSERT_EQ(8, mesh->getNumVertices());
    // The grid has 6 vertices and the first call added 6 and 7, so this one must hand out 8,
    // halfway between vertices 3 and 4. Starting again from 6 would overwrite a vertex in use.
    ASSERT_TRUE(algo.tesselateEdges({edgeOf(*mesh, 3, 4)}));
    ASSERT_EQ(9, mesh->getNumVertices());
    EXPECT_EQ(KRVec3f(0.5f, 1, 0), mesh->getPositions()[8]);
    EXPECT_EQ(1, algo.newVertexPositions.size()) << "the first call's vertices are not handed over again";
    EXPECT_TRUE(validateConnectivity(*mesh));
}

// Fills the split table directly because two edges may then share one new vertex, the sharp corner
// of the table below. With vertex 3 on both sides that meet at V0, the tip has no width and {0, 1,
// 2} becomes just {3, 1, 2}.
TEST(KRDensifyAlgoTessellationTest, TrianglePatterns) {
    struct Case {
        const char* name;
        // New vertex per edge of the triangle (0, 1, 2): 0 none, k: the k-th
        // new vertex (3 + k - 1).
        int newVertexOfEdge[3];
        KRArray<KRArray<int>> faces;
    };
    const Case cases[] = {
        {"three splits", {1, 2, 3}, {{0, 3, 5}, {1, 4, 3}, {2, 5, 4}, {3, 4, 5}}},
        {"sharp corner at V0", {1, 0, 1}, {{3, 1, 2}}},
        {"sharp corner at V0 and edge 1", {1, 2, 1}, {{1, 4, 3}, {2, 3, 4}}},
        {"edges 0 and 2, shorter diagonal from N0", {1, 0, 2}, {{0, 3, 4}, {3, 1, 2}, {3, 2, 4}}},
        {"one edge", {0, 1, 0}, {{3, 2, 0}, {3, 0, 1}}},
    };
    for (const Case& c : cases) {
        auto mesh = makeTriangle();
        KRDensifyAlgo algo;
        algo.setMesh(mesh.get());
        splitTable(algo, *mesh);
        const int corners[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const int n = c.newVertexOfEdge[k];
            if (n == 0) {
                continue;
            }
            // The triangle owns vertices 0 to 2, so n = 1 stands for vertex 3.
            algo.edgeNewVertex[edgeOf(*mesh, corners[k][0], corners[k][1])] = 2 + n;
            // The highest n, not the number of split edges, gives the vertices to add: {1, 0, 1}
            // splits two edges but needs one position.
            count = std::max(count, n);
        }
        for (int n = 0; n < count; ++n) {
            algo.newVertexPositions.push_back(KRVec3f(0.5f + n, 0.25f, 0));
        }
        // Vertex 3 at (0.5, 0.25) lies nearer V2 than vertex 4 lies to V1.
        if (count == 2 && c.newVertexOfEdge[1] == 0) {
            // Cutting off corner 0 leaves the quad 3, 1, 2, 4. With these positions the diagonal
            // from 3 to 2 is about 2.24 long and the one from 4 to 1 is 2.5, so the cut runs from
            // vertex 3.
            algo.newVertexPositions[0] = KRVec3f(1, 0, 0);
            algo.newVertexPositions[1] = KRVec3f(0, 1.5f, 0);
        }
        // The inner step takes the table and the positions as they stand; entry i of
        // newVertexPositions belongs to vertex 3 + i.
        ASSERT_TRUE(algo._tesselateEdgesAndFaces_()) << c.name;
        EXPECT_EQ(c.faces, faceVertexLists(*mesh)) << c.name;
        EXPECT_TRUE(validateConnectivity(*mesh)) << c.name;
    }
}

TEST(KRDensifyAlgoTessellationTest, KeepingQuadsMakesAnNGonMeshOfATriangleMesh) {
    auto mesh = makeTriangle();
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    algo.keepQuads = true;
    ASSERT_TRUE(algo.tesselateEdges({edgeOf(*mesh, 0, 1), edgeOf(*mesh, 2, 0)}));
    EXPECT_EQ(kKRNGonMeshType, mesh->getMeshType());
    // New vertices are numbered in the order the edges are listed: 3 on edge 0-1, 4 on edge 2-0.
    // The rest of the triangle stays the quad {1, 2, 4, 3}, and a triangle beside a quad needs the
    // n-gon type.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 3, 4}, {1, 2, 4, 3}}), faceVertexLists(*mesh));
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDensifyAlgoTessellationTest, FlaggedTrianglesWithoutSplitEdgeAreCutAtTheirCentroid) {
    auto mesh = makeTwoTriangles();
    // One flag per face; only face 1 is set, so face 0 must come out untouched.
    KRBoolArray flags(2, false);
    flags.setBit(1);
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    ASSERT_TRUE(algo.tesselateEdgesAndFaces(KRArray<int>(), flags));
    ASSERT_EQ(5, mesh->getNumVertices());
    const KRVec3f centroid = mesh->getPositions()[4];
    EXPECT_NEAR(2.0f / 3.0f, centroid.x, 1e-6f);
    EXPECT_NEAR(2.0f / 3.0f, centroid.y, 1e-6f);
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2}, {2, 1, 4}, {1, 3, 4}, {3, 2, 4}}), faceVertexLists(*mesh));
}

TEST(KRDensifyAlgoTessellationTest, AQuadMeshBecomesAnNGonMeshOfFourQuadsAroundItsCentre) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    ASSERT_TRUE(
        algo.tesselateEdges({edgeOf(*mesh, 0, 1), edgeOf(*mesh, 1, 2), edgeOf(*mesh, 2, 3), edgeOf(*mesh, 3, 0)}));
    EXPECT_EQ(kKRNGonMeshType, mesh->getMeshType()) << "no quad-type mesh with faces that are no quads";
    ASSERT_EQ(9, mesh->getNumVertices());
    EXPECT_EQ(KRVec3f(0.5f, 0.5f, 0), mesh->getPositions()[8]) << "the centre comes after every edge vertex";
    // Each quad runs from an old corner to the vertex on the side after it, the centre, and the
    // vertex on the side before it.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 4, 8, 7}, {1, 5, 8, 4}, {2, 6, 8, 5}, {3, 7, 8, 6}}), faceVertexLists(*mesh));
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDensifyAlgoTessellationTest, QuadPatterns) {
    struct Case {
        const char* name;
        KRArray<int> splitEdges;  // by the index of their first corner
        bool triangulateOneSplitQuads;
        // Counts only where two neighbouring sides are split: 1 cuts off the shared corner as a
        // triangle and leaves a pentagon, 0 adds a centre vertex and makes three quads.
        int twoAdjacentMode;
        KRArray<KRArray<int>> faces;
    };
    // New vertices count from 4 in the order of splitEdges. For {3, 0}, vertex 4 lies on side 3-0,
    // 5 on side 0-1 and 6 is the centre, so the quad at corner 0 reads {6, 4, 0, 5}.
    const Case cases[] = {
        {"one split, pentagon", {1}, false, 0, {{0, 1, 4, 2, 3}}},
        {"one split, triangles", {1}, true, 0, {{4, 2, 3}, {4, 3, 0}, {4, 0, 1}}},
        {"two opposite", {1, 3}, true, 0, {{4, 2, 3, 5}, {5, 0, 1, 4}}},
        {"two adjacent, triangle and pentagon", {0, 1}, true, 1, {{4, 1, 5}, {5, 2, 3, 0, 4}}},
        {"two adjacent around a centre", {3, 0}, true, 0, {{6, 4, 0, 5}, {6, 5, 1, 2}, {6, 2, 3, 4}}},
        {"three", {0, 1, 2}, true, 0, {{4, 1, 5}, {4, 5, 6}, {5, 2, 6}, {4, 6, 3, 0}}},
    };
    for (const Case& c : cases) {
        auto mesh = KRMeshTestFixtures::makeQuad();
        KRDensifyAlgo algo;
        algo.setMesh(mesh.get());
        algo.triangulateOneSplitQuads = c.triangulateOneSplitQuads;
        algo.twoAdjacentSplitQuadMode = c.twoAdjacentMode;
        KRArray<int> edges;
        for (const int k : c.splitEdges) {
            // The modulo closes the loop: side 3 runs from corner 3 back to corner 0.
            edges.push_back(edgeOf(*mesh, k, (k + 1) % 4));
        }
        ASSERT_TRUE(algo.tesselateEdges(edges)) << c.name;
        EXPECT_EQ(c.faces, faceVertexLists(*mesh)) << c.name;
        EXPECT_TRUE(validateConnectivity(*mesh)) << c.name;
    }
}

TEST(KRDensifyAlgoTessellationTest, WeightedSplitsInterpolateMapsAndMirrorThePointOnTheMirrorEdge) {
    auto mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(1, 1);
    // Without symmetry there is no mirror edge to split, and the checks below would fail for a
    // reason unrelated to the split.
    ASSERT_TRUE(mesh->getSymmetryCache(true)->hasSymmetry());
    addVertexMap(*mesh);
    const int left = KRMeshSymmetryFixtures::gridVertex(1, 0, 0);
    const int middle = KRMeshSymmetryFixtures::gridVertex(1, 1, 0);
    const KRVec3f a = mesh->getPositions()[left];
    const KRVec3f b = mesh->getPositions()[middle];
    // A quarter of the way from left to middle, which matches the weight 0.25 passed below as the
    // share of the second end.
    const KRVec3f point = a * 0.75f + b * 0.25f;
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    algo.handleSymmetry = true;
    algo.shortestDiagonal = false;
    ASSERT_TRUE(algo.tesselateEdgesAndFaces({edgeOf(*mesh, left, middle)}, {point}, {0.25f}, nullptr));
    // One edge is listed, yet two vertices join the grid's 6: vertex 6 on that edge and 7 on its
    // mirror image.
    ASSERT_EQ(8, mesh->getNumVertices());
    const KRVec3f mirrored = mesh->getPositions()[7];
    EXPECT_NEAR(-point.x, mirrored.x, 1e-6f) << "the mirror edge runs the other way";
    EXPECT_NEAR(point.y, mirrored.y, 1e-6f);
    EXPECT_NEAR(point.z, mirrored.z, 1e-6f);
    const KRArray<float>& values = vertexMapValues(*mesh);
    ASSERT_EQ(8, values.size());
    EXPECT_FLOAT_EQ(0.75f * 10 * left + 0.25f * 10 * middle, values[6]);
    const int right = KRMeshSymmetryFixtures::gridVertex(1, 2, 0);
    // The middle vertex keeps its share of 0.25 and the right one takes the left one's 0.75. Using
    // the weight unturned on the mirror edge would swap these shares.
    EXPECT_FLOAT_EQ(0.25f * 10 * middle + 0.75f * 10 * right, values[7]);
    EXPECT_EQ(kKRNGonMeshType, mesh->getMeshType());
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDensifyAlgoTessellationTest, QuadCentresTakeEqualWeightsAndFacesKeepTheirMaterial) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    addVertexMap(*mesh);
    KRArray<int> materials = {7};
    mesh->getMeshMapsForModif().swapMaterialIds(materials, false);
    KRDensifyAlgo algo;
    algo.setMesh(mesh.get());
    const KRArray<int> edges = {edgeOf(*mesh, 0, 1), edgeOf(*mesh, 1, 2), edgeOf(*mesh, 2, 3), edgeOf(*mesh, 3, 0)};
    // Points and weights run parallel to the edges, one entry each; these are the sides'
    // midpoints.
    const KRArray<KRVec3f> points = {KRVec3f(0.5f, 0, 0), KRVec3f(1, 0.5f, 0), KRVec3f(0.5f, 1, 0),
                                     KRVec3f(0, 0.5f, 0)};
    ASSERT_TRUE(algo.tesselateEdgesAndFaces(edges, points, {0.5f, 0.5f, 0.5f, 0.5f}, nullptr));
    ASSERT_EQ(9, mesh->getNumVertices());
    // The weights lie end to end, two for each of the four edge vertices and then four for the
    // centre, which therefore start at 8.
    EXPECT_EQ(KRArray<float>({0.25f, 0.25f, 0.25f, 0.25f}),
              KRArray<float>(algo.newVertexWeights.begin() + 8, algo.newVertexWeights.end()));
    const KRArray<float>& after = vertexMapValues(*mesh);
    // The corners hold 0, 10, 20 and 30, and a quarter of each adds up to 15.
    EXPECT_FLOAT_EQ(15.0f, after[8]);
    const KRArray<int>* faceMaterials = mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    ASSERT_NE(nullptr, faceMaterials);
    EXPECT_EQ(KRArray<int>(4, 7), *faceMaterials);
}
