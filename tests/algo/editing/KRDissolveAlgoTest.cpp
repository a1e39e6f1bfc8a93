#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRDissolveAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using KRMeshGeneratedSurfaces::faceVertexLists;
using KRMeshGeneratedSurfaces::makeTwoTriangles;
using KRMeshTopologyFixtures::edgeOf;

// Two quads a b e d and b c f e over a pentagon g h c b a whose corner at b
// is straight: b = 1 and e = 4 sit in the middle of straight sides.
std::unique_ptr<KRMesh> makeStripOverPentagon() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 1, 0), KRVec3f(1, 1, 0), KRVec3f(2, 1, 0), KRVec3f(0, 2, 0),
                                 KRVec3f(1, 2, 0), KRVec3f(2, 2, 0), KRVec3f(0, 0, 0), KRVec3f(2, 0, 0)},
                                {0, 4, 8, 13}, {0, 1, 4, 3, 1, 2, 5, 4, 6, 7, 2, 1, 0});
    return mesh;
}

bool sameCycle(const KRArray<int>& face, const KRArray<int>& expected) {
    if (face.size() != expected.size()) {
        return false;
    }
    for (long long shift = 0; shift < face.size(); ++shift) {
        bool same = true;
        for (long long i = 0; i < face.size() && same; ++i) {
            same = face[(i + shift) % face.size()] == expected[i];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(KRDissolveAlgoTest, NoEdgeKeepsTheFacesOfAnNGonMesh) {
    auto mesh = KRMeshTestFixtures::makeCube();
    const KRArray<KRArray<int>> before = faceVertexLists(*mesh);
    KRDissolveAlgo algo;
    algo.setMesh(mesh.get());
    EXPECT_TRUE(algo.dissolveEdges(KRArray<int>()));
    EXPECT_EQ(kKRNGonMeshType, mesh->getMeshType());
    EXPECT_EQ(before, faceVertexLists(*mesh));
}

TEST(KRDissolveAlgoTest, TheSharedEdgeOfTwoTrianglesGivesAQuadRunningTheSameWay) {
    auto mesh = makeTwoTriangles();
    KRDissolveAlgo algo;
    algo.setMesh(mesh.get());
    ASSERT_TRUE(algo.dissolveEdges(KRArray<int>({edgeOf(*mesh, 1, 2)})));
    ASSERT_EQ(1, mesh->getNumFaces());
    EXPECT_TRUE(sameCycle(faceVertexLists(*mesh)[0], {0, 1, 3, 2})) << "the triangles run 0 -> 1 and 1 -> 3";
    EXPECT_EQ(kKRNGonMeshType, mesh->getMeshType());
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRDissolveAlgoTest, StraightOutlineVerticesLeaveTheMergedAndTheNeighbourFaces) {
    for (const bool dissolveVertices : {false, true}) {
        auto mesh = makeStripOverPentagon();
        KRDissolveAlgo algo;
        algo.setMesh(mesh.get());
        algo.setDissolveRemaining2EdgeVertices(dissolveVertices);
        ASSERT_TRUE(algo.dissolveEdges(KRArray<int>({edgeOf(*mesh, 1, 4)})));
        const KRArray<KRArray<int>> faces = faceVertexLists(*mesh);
        if (!dissolveVertices) {
            ASSERT_EQ(2, faces.size());
            EXPECT_EQ(KRArray<int>({6, 7, 2, 1, 0}), faces[0]) << "the pentagon is kept first";
            EXPECT_TRUE(sameCycle(faces[1], {0, 1, 2, 5, 4, 3}));
        } else {
            // The corners of the merged face turn by 90 degrees and stay.
            ASSERT_EQ(2, faces.size());
            EXPECT_TRUE(sameCycle(faces[0], {0, 2, 5, 3}));
            EXPECT_TRUE(sameCycle(faces[1], {6, 7, 2, 0})) << "the pentagon loses its straight corner";
        }
        EXPECT_TRUE(validateConnectivity(*mesh));
        EXPECT_TRUE(KRMeshGeneratedSurfaces::isConsistentlyOriented(*mesh));
    }
}

TEST(KRDissolveAlgoTest, AnEdgeWithTheSameFaceOnBothSidesLeavesTheOutline) {
    // A unit square whose face runs a slit to vertex 4 and back.
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(
        *mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(0.5f, 0.5f, 0)}, {0, 6},
        {0, 1, 4, 1, 2, 3});
    KRDissolveAlgo algo;
    algo.setMesh(mesh.get());
    ASSERT_TRUE(algo.dissolveEdges(KRArray<int>({edgeOf(*mesh, 1, 4)})));
    ASSERT_EQ(1, mesh->getNumFaces());
    EXPECT_TRUE(sameCycle(faceVertexLists(*mesh)[0], {0, 1, 2, 3}));
}

TEST(KRDissolveAlgoTest, ARingAroundAHoleGivesOneFacePerLoop) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    KRArray<int> inner;
    for (int e = 0; e < cache.numEdges; ++e) {
        if (cache.e2c.getBlocSize(e) == 2) {
            inner.push_back(e);
        }
    }
    // Each loop edge is run by the new faces as the ring's quads ran it.
    KRArray<int> directed;
    const KRArray<int>& before = mesh->getCornerIndices();
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        for (int c = mesh->getFaceStart(f); c < mesh->getFaceEnd(f); ++c) {
            const int e = cache.fae[c];
            if (cache.e2c.getBlocSize(e) == 1) {
                const int next = c + 1 == mesh->getFaceEnd(f) ? mesh->getFaceStart(f) : c + 1;
                directed.push_back(before[c]);
                directed.push_back(before[next]);
            }
        }
    }
    KRDissolveAlgo algo;
    algo.setMesh(mesh.get());
    algo.dissolveRemaining2EdgeVertices = false;
    ASSERT_TRUE(algo.dissolveEdges(inner));
    ASSERT_EQ(2, mesh->getNumFaces());
    EXPECT_EQ(16, mesh->getNumCorners()) << "the outer loop of 12 and the hole of 4";
    for (long long i = 0; i < directed.size(); i += 2) {
        bool found = false;
        for (int f = 0; f < 2 && !found; ++f) {
            const KRStaticArray<const int> face = mesh->getFaceVertices(f);
            for (long long k = 0; k < face.size() && !found; ++k) {
                found = face[k] == directed[i] && face[(k + 1) % face.size()] == directed[i + 1];
            }
        }
        EXPECT_TRUE(found) << directed[i] << " -> " << directed[i + 1];
    }
}

TEST(KRDissolveAlgoTest, ASkippedGroupKeepsItsFaces) {
    auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(2, 1, 1.0f);
    KRDissolveAlgo algo;
    algo.setMesh(mesh.get());
    algo.skipGroupsWithDissolvedBorderEdge = true;
    // The shared edge and a border edge of the strip.
    ASSERT_TRUE(algo.dissolveEdges(KRArray<int>({edgeOf(*mesh, 1, 4), edgeOf(*mesh, 0, 1)})));
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 4, 3}, {1, 2, 5, 4}}), faceVertexLists(*mesh)) << "no hole is left";
    EXPECT_TRUE(validateConnectivity(*mesh));

    algo.skipGroupsWithDissolvedBorderEdge = false;
    ASSERT_TRUE(algo.dissolveEdges(KRArray<int>({edgeOf(*mesh, 1, 4), edgeOf(*mesh, 0, 1)})));
    ASSERT_EQ(1, mesh->getNumFaces());
    EXPECT_TRUE(sameCycle(faceVertexLists(*mesh)[0], {0, 2, 5, 3}));
}

TEST(KRDissolveAlgoTest, UnusedVerticesOfTheMergedFacesCanBeDeleted) {
    for (const bool deleteUnused : {false, true}) {
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(3, 1, 1.0f);
        KRDissolveAlgo algo;
        algo.setMesh(mesh.get());
        algo.deleteUnusedVertices = deleteUnused;
        ASSERT_TRUE(algo.dissolveEdges(KRArray<int>({edgeOf(*mesh, 1, 5), edgeOf(*mesh, 2, 6)})));
        ASSERT_EQ(1, mesh->getNumFaces());
        EXPECT_EQ(4, mesh->getFaceSize(0));
        EXPECT_EQ(deleteUnused ? 4 : 8, mesh->getNumVertices());
        EXPECT_TRUE(validateConnectivity(*mesh));
    }
}

TEST(KRDissolveAlgoTest, MergedFacesKeepTheirGroupsMaterialAndCornersTheirNormals) {
    auto mesh = makeStripOverPentagon();
    KRArray<int> materials = {4, 9, 7};
    mesh->getMeshMapsForModif().swapMaterialIds(materials, false);
    KRArray<int> edgeUseIds;
    KRArray<int> indices;
    for (int c = 0; c < mesh->getNumCorners(); ++c) {
        edgeUseIds.push_back(c);
        indices.push_back(c);
    }
    mesh->getMeshMapsForModif().easySwapMap<int>("edgeUseIds", edgeUseIds, 7, nullptr);
    KRArray<KRVec3f> normals(indices.size(), KRVec3f(0, 0, 1));
    ASSERT_TRUE(mesh->getNormalsCache(true)->swapIndexedNormalsAsData(indices, normals));
    KRDissolveAlgo algo;
    algo.setMesh(mesh.get());
    algo.dissolveRemaining2EdgeVertices = false;
    ASSERT_TRUE(algo.dissolveEdges(KRArray<int>({edgeOf(*mesh, 1, 4)})));
    ASSERT_EQ(2, mesh->getNumFaces());
    const KRArray<int>* faceMaterials = mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    ASSERT_NE(nullptr, faceMaterials);
    EXPECT_EQ(KRArray<int>({7, 4}), *faceMaterials) << "the kept pentagon, then the merge of faces 0 and 1";
    // Every corner keeps the normal of the corner that ran its edge: the
    // pentagon's its own (old corners 8 to 12), the merged face's those of
    // the quads (old corners 0 to 7 but 1 and 7, which ran the dissolved edge).
    const KRMeshNormalsCache& cache = *mesh->getNormalsCache(false);
    ASSERT_EQ(11, mesh->getNumCorners());
    ASSERT_EQ(11, cache.normalIndices.size());
    EXPECT_EQ(KRArray<int>({8, 9, 10, 11, 12}),
              KRArray<int>(cache.normalIndices.begin(), cache.normalIndices.begin() + 5));
    KRArray<int> merged(cache.normalIndices.begin() + 5, cache.normalIndices.end());
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(KRArray<int>({0, 2, 3, 4, 5, 6}), merged);
}

TEST(KRDissolveAlgoTest, TwoEdgeTwoCornerVertices) {
    // Two faces sharing the side 1-4 split by vertex 6.
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0),
                                 KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(1, 0.5f, 0)},
                                {0, 5, 10}, {0, 1, 6, 4, 5, 1, 2, 3, 4, 6});
    KRDissolveAlgo algo;
    algo.setMesh(mesh.get());
    EXPECT_EQ(1, algo.dissolve2edg2facVertices());
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 4, 5}, {1, 2, 3, 4}}), faceVertexLists(*mesh));
    EXPECT_EQ(0, algo.dissolve2edg2facVertices());

    // A pillow of two triangles: every vertex qualifies.
    auto pillow = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*pillow, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3, 6},
                                {0, 1, 2, 1, 0, 2}, kKRTriMeshType);
    algo.setMesh(pillow.get());
    EXPECT_EQ(-1, algo.dissolve2edg2facVertices()) << "a triangle mesh is refused";
    EXPECT_EQ(2, pillow->getNumFaces());
    EXPECT_FALSE(algo.removeVerticesFromAdjFaces(KRArray<int>({0})));
    pillow->convertToNGonMeshType();
    EXPECT_EQ(3, algo.dissolve2edg2facVertices());
    EXPECT_EQ(0, pillow->getNumFaces()) << "faces left with fewer than three corners vanish";
}

TEST(KRDissolveAlgoSymmetryTest, TheMirrorEdgesDissolveToo) {
    for (bool symmetric : {true, false}) {
        // Four quads in a row over x in [-2, 2], symmetric about x = 0.
        auto row = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 1);
        KRMeshSymmetryCache* cache = row->getSymmetryCache(false);
        cache->setSymmetryEnabled(true);
        cache->setInputSymmetryPlaneAxis(0);
        ASSERT_TRUE(row->getSymmetryCache(true)->hasSymmetry());
        const int left =
            edgeOf(*row, KRMeshSymmetryFixtures::gridVertex(2, 1, 0), KRMeshSymmetryFixtures::gridVertex(2, 1, 1));
        KRDissolveAlgo dissolve;
        dissolve.mesh = row.get();
        dissolve.symmetric = symmetric;
        ASSERT_TRUE(dissolve.dissolveEdges(KRArray<int>{left}));
        EXPECT_EQ(symmetric ? 2 : 3, row->getNumFaces()) << (symmetric ? "with" : "without") << " symmetry";
        EXPECT_TRUE(validateConnectivity(*row));
    }
}
