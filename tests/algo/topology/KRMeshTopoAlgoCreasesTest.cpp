/*
 * Checks how crease tags are derived from indexed normals and how a mesh is cut open along chosen
 * edges. The crease tests first install normal indices on a mesh, then either read the tags into a
 * bit array or write them to the mesh as hard edges, and count the bits. The installed normals
 * have equal vectors, so two faces differ at an edge by their indices alone. The cutting tests
 * pass a list of edges and judge the result by vertex count, chart count and connectivity.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

using KRMeshTopologyFixtures::edgeOf;

namespace {

using Options = KRMeshTopoAlgo::AddEdgeCreaseTagsFromIndexedNormalsOptions;

// One installed normal index per corner: the corner's face (flat shading) or
// the corner's vertex (smooth shading).
void installNormals(KRMesh& mesh, bool perFace) {
    KRArray<int> indices;
    const int count = perFace ? mesh.getNumFaces() : mesh.getNumVertices();
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            // On a cube, flat shading gives the four corners of face 2 the index 2, while smooth
            // shading repeats a vertex index in each face around that vertex.
            indices.push_back(perFace ? f : mesh.getCornerIndices()[c]);
        }
    }
    KRArray<KRVec3f> normals(count, KRVec3f(0, 0, 1));
    // A fatal assertion leaves just this helper, not the calling test, which would go on with no
    // normals installed.
    ASSERT_TRUE(mesh.getNormalsCache(false)->swapIndexedNormalsAsData(indices, normals));
}

// A null array counts as zero hard edges, so callers need not tell an absent map from an empty
// one.
long long hardEdgeCount(const KRMesh& mesh) {
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(true);
    return hard == nullptr ? 0 : hard->getNumberOfBitSet();
}

void setHardEdges(KRMesh& mesh, std::initializer_list<int> edges) {
    // The array needs one flag per edge, so the size comes from the topology cache and not from
    // the number of listed edges.
    KRBoolArray flags(mesh.getTopoCache(true)->numEdges, false);
    for (const int e : edges) {
        flags.setBit(e);
    }
    ASSERT_TRUE(mesh.getMeshMapsForModif().swapHardEdges(flags, KRMeshMapBase::kTargetEdge));
}

long long chartCount(const KRMesh& mesh) { return mesh.getChartsCache(true)->getNumCharts(); }

}  // namespace

TEST(KRMeshTopoAlgoCreasesTest, FlatShadedCubeHasTwelveCreases) {
    auto cube = KRMeshTestFixtures::makeCube();
    installNormals(*cube, true);
    // The first flag asks for border edges and the second for non-manifold ones; with both off, a
    // tag can come only from differing normals.
    Options options{false, false};
    KRBoolArray tags;
    EXPECT_EQ(0, KRMeshTopoAlgo::getEdgeCreaseTagsFromIndexedNormals(tags, *cube, options));
    // Six quads have 24 corners and each edge is shared by two faces, which gives 24 / 2 = 12
    // edges, each between two normal indices.
    EXPECT_EQ(12, tags.size());
    EXPECT_EQ(12, tags.getNumberOfBitSet());

    EXPECT_EQ(0, KRMeshTopoAlgo::addEdgeCreaseTagsFromIndexedNormals(*cube, options));
    EXPECT_EQ(12, hardEdgeCount(*cube));
    EXPECT_EQ(0, KRMeshTopoAlgo::addEdgeCreaseTagsFromIndexedNormals(*cube, options));
    EXPECT_EQ(12, hardEdgeCount(*cube)) << "equal tags change nothing";
}

TEST(KRMeshTopoAlgoCreasesTest, SmoothNormalsRemoveTheHardEdges) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 6, 8, 1.0f);
    // These three edges are set beforehand to show that the computed tags replace the hard edges:
    // a merge would leave three.
    setHardEdges(sphere, {0, 3, 5});
    installNormals(sphere, false);
    Options options{false, false};
    EXPECT_EQ(0, KRMeshTopoAlgo::addEdgeCreaseTagsFromIndexedNormals(sphere, options));
    EXPECT_EQ(0, hardEdgeCount(sphere));
    EXPECT_FALSE(sphere.getMeshMaps().hasSomeHardEdges());
}

TEST(KRMeshTopoAlgoCreasesTest, MissingNormalIndicesLeaveTagsAndHardEdgesAlone) {
    auto cube = KRMeshTestFixtures::makeCube();
    setHardEdges(*cube, {1, 4});
    Options options{true, true};
    // Three set bits fit neither the size nor the content expected for a cube of 12 edges, so a
    // resize or a clear before the early return would show.
    KRBoolArray tags(3, true);
    EXPECT_EQ(2, KRMeshTopoAlgo::getEdgeCreaseTagsFromIndexedNormals(tags, *cube, options));
    EXPECT_EQ(KRBoolArray(3, true), tags);
    // The reading call reports the missing indices as 2, whereas the writing call returns 0 and
    // keeps the two hard edges.
    EXPECT_EQ(0, KRMeshTopoAlgo::addEdgeCreaseTagsFromIndexedNormals(*cube, options));
    EXPECT_EQ(2, hardEdgeCount(*cube)) << "no normals to read: the hard edges stay";
}

TEST(KRMeshTopoAlgoCreasesTest, BorderNonManifoldAndMisorientedEdges) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    // One index per vertex keeps the four inner edges of the grid smooth, so the 8 tags among its
    // 12 edges come from the border option.
    installNormals(*grid, false);
    KRBoolArray tags;
    Options borders{true, false};
    ASSERT_EQ(0, KRMeshTopoAlgo::getEdgeCreaseTagsFromIndexedNormals(tags, *grid, borders));
    EXPECT_EQ(8, tags.getNumberOfBitSet()) << "the border edges only";

    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    // Flat shading makes the three faces at edge 0-1 disagree, yet the count of one also shows
    // that the outer edges stay untagged while the border option is off.
    installNormals(*fan, true);
    Options nonManifold{false, true};
    tags.clearArray();
    ASSERT_EQ(0, KRMeshTopoAlgo::getEdgeCreaseTagsFromIndexedNormals(tags, *fan, nonManifold));
    EXPECT_EQ(1, tags.getNumberOfBitSet());
    EXPECT_TRUE(tags.getBit(edgeOf(*fan, 0, 1)));

    // Both triangles run 0 -> 1: their normals say nothing about a crease.
    auto misoriented = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*misoriented, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, -1, 0)},
                                {0, 3, 6}, {0, 1, 2, 0, 1, 3}, kKRTriMeshType);
    // The two faces get the indices 0 and 1, so a comparison that ignored the direction of the
    // edge would tag it.
    installNormals(*misoriented, true);
    Options none{false, false};
    tags.clearArray();
    ASSERT_EQ(0, KRMeshTopoAlgo::getEdgeCreaseTagsFromIndexedNormals(tags, *misoriented, none));
    EXPECT_EQ(0, tags.getNumberOfBitSet());
}

TEST(KRMeshTopoAlgoCreasesTest, DissociatingALoopAroundACylinderCutsItInTwo) {
    const int segments = 8;
    auto tube = KRMeshFeatureFixtures::makeCappedCylinder(segments, 2, 1.0f, 2.0f);
    KRArray<int> ids;
    for (int v = 0; v < tube->getNumVertices(); ++v) {
        // Numbering from 100 keeps the ids apart from vertex indices: a copy of vertex 9 must
        // carry 109.
        ids.push_back(100 + v);
    }
    ASSERT_NE(nullptr, tube->getMeshMapsForModif().easySwapMap<int>("ids", ids, KRMeshMapBase::kTargetVertex, nullptr));
    // Positions are copied before the cut so that the new vertices can be compared with their
    // sources.
    const KRArray<KRVec3f> before(tube->getVerticesArray());
    const int vertexCount = tube->getNumVertices();
    // The ring is a closed loop of eight edges with no loose ends, so each of its eight vertices
    // is split once.
    const KRArray<int> loop = KRMeshFeatureFixtures::cylinderRingEdges(*tube, segments, 1);
    KRMeshTopoAlgo::dissociateEdges(*tube, loop, nullptr);
    EXPECT_TRUE(validateConnectivity(*tube));
    ASSERT_EQ(vertexCount + segments, tube->getNumVertices());
    EXPECT_EQ(2, chartCount(*tube));
    const KRArray<int>* idMap = tube->getMeshMaps().getMapArray<int>("ids");
    ASSERT_NE(nullptr, idMap);
    ASSERT_EQ(vertexCount + segments, idMap->size());
    // Ring 1 holds the vertices 8 to 15. This list fixes the order in which their copies are
    // appended: the first new vertex comes from 9, and the copy of 8 is the seventh.
    const KRArray<int> sources = {9, 10, 11, 12, 13, 14, 8, 15};
    for (int k = 0; k < segments; ++k) {
        const int source = sources[k];
        EXPECT_EQ(before[source], tube->getVerticesArray()[vertexCount + k]) << "positions are copied exactly";
        EXPECT_EQ(100 + source, (*idMap)[vertexCount + k]) << "vertex maps copy their source";
    }
}

TEST(KRMeshTopoAlgoCreasesTest, DissociatingAQuadGridAlongAFullCut) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    // The path 1-4-7 runs from border to border through the middle column, so its three vertices
    // are doubled and 9 + 3 = 12 remain in two charts.
    KRMeshTopoAlgo::dissociateEdges(*grid, {edgeOf(*grid, 1, 4), edgeOf(*grid, 4, 7)}, nullptr);
    EXPECT_TRUE(validateConnectivity(*grid));
    EXPECT_EQ(kKRQuadMeshType, grid->getMeshType());
    EXPECT_EQ(12, grid->getNumVertices());
    EXPECT_EQ(2, chartCount(*grid));
}

TEST(KRMeshTopoAlgoCreasesTest, DissociatingOneInnerEdgeChangesNothing) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f);
    const KRArray<int> corners(grid->getCornerIndices());
    // Both ends lie inside the grid, and the faces around each are still joined through its other
    // edges. Neither vertex can be split, so the corners stay as they were.
    KRMeshTopoAlgo::dissociateEdges(*grid, {edgeOf(*grid, 5, 6)}, nullptr);
    EXPECT_EQ(16, grid->getNumVertices());
    EXPECT_EQ(corners, grid->getCornerIndices());
    EXPECT_TRUE(validateConnectivity(*grid));
}
