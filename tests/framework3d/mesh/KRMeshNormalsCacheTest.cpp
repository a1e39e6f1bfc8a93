/*
 * Checks the normals a mesh works out on demand (per face, per corner, and an indexed list of
 * smooth normals) and the other mode, in which a caller installs a list of its own. Mode 0 stands
 * for the computed list and mode 1 for an installed one. An installed list outlives cache clears
 * and vertex moves, follows the removal of faces, and gives way to computed normals when it is
 * invalidated or when an edit renumbers corners without saying how. Several tests keep a reference
 * to the cache across mesh changes, so they also rely on the mesh keeping the same cache object.
 */
#include "KRMeshCacheTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

using KRMeshCacheTestSupport::makeMesh;

namespace {

// Passing true has the cache built if need be. The reference points into the mesh, so the mesh
// must outlive it.
const KRMeshNormalsCache& normalsOf(const KRMesh& mesh) { return *mesh.getNormalsCache(true); }

// Three quads in a row, normals installed: normal i on every corner of face i.
std::unique_ptr<KRMesh> makeStripWithGivenNormals() {
    auto strip = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(3, 0, 0), KRVec3f(0, 1, 0),
                           KRVec3f(1, 1, 0), KRVec3f(2, 1, 0), KRVec3f(3, 1, 0)},
                          {0, 4, 8, 12}, {0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6}, kKRNGonMeshType);
    // One index per corner, four corners per face: corner 5 belongs to face 1 and so gets (0, 1,
    // 0). The strip lies flat in z = 0, where computed normals are (0, 0, 1), so on faces 0 and 1
    // an installed normal cannot be mistaken for a computed one.
    KRArray<int> indices = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    KRArray<KRVec3f> given = {KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)};
    // ASSERT_TRUE would not compile in a function that returns a value, hence EXPECT_TRUE.
    EXPECT_TRUE(strip->getNormalsCache(true)->swapIndexedNormalsAsData(indices, given));
    return strip;
}

}  // namespace

TEST(KRMeshNormalsCacheTest, TriangleMeshTakesItsFaceNormalsFromTheTrianglesCache) {
    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    const KRMeshNormalsCache& cache = normalsOf(*cube);
    // Addresses are compared, not values: a triangle mesh hands out the array of the triangles
    // cache itself, which is why the cache's own faceNormals stays empty below.
    EXPECT_EQ(&cube->getTrianglesCache(false)->triangleNormals, &cache.getFaceNormals());
    EXPECT_EQ(12, cache.getFaceNormals().size());
    EXPECT_TRUE(cache.getCornerNormals().empty());
    EXPECT_TRUE(cache.faceNormals.empty());
}

TEST(KRMeshNormalsCacheTest, UnitCubeFaceAndCornerNormalsAreTheAxes) {
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshNormalsCache& cache = normalsOf(*cube);
    const KRVec3f expected[] = {KRVec3f(0, 0, -1), KRVec3f(0, 0, 1), KRVec3f(0, -1, 0),
                                KRVec3f(1, 0, 0),  KRVec3f(0, 1, 0), KRVec3f(-1, 0, 0)};
    // The sizes are asserted because the loop indexes both arrays. Corners 4f to 4f + 3 belong to
    // face f, so corner 9 is checked against face 2, (0, -1, 0).
    ASSERT_EQ(6, cache.getFaceNormals().size());
    ASSERT_EQ(24, cache.getCornerNormals().size());
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(expected[f], cache.getFaceNormals()[f]) << "face " << f;
        for (int c = 4 * f; c < 4 * f + 4; ++c) {
            EXPECT_EQ(expected[f], cache.getCornerNormals()[c]) << "corner " << c;
        }
    }
}

TEST(KRMeshNormalsCacheTest, DegenerateFaceKeepsZeroNormals) {
    // All four corners name the same vertex, so every edge has length zero and there is no
    // direction to normalise. The result has to be a plain zero vector; a division by the zero
    // length would give NaN, which compares unequal to everything.
    auto point = makeMesh({KRVec3f(1, 1, 1)}, {0, 4}, {0, 0, 0, 0}, kKRNGonMeshType);
    const KRMeshNormalsCache& cache = normalsOf(*point);
    EXPECT_EQ(KRVec3f(0, 0, 0), cache.getFaceNormals()[0]);
    for (const KRVec3f& n : cache.getCornerNormals()) {
        EXPECT_EQ(KRVec3f(0, 0, 0), n);
    }
}

TEST(KRMeshNormalsCacheTest, VertexMovesRecomputeEveryComputedNormal) {
    auto quad = KRMeshTestFixtures::makeQuad();
    const KRMeshNormalsCache& cache = normalsOf(*quad);
    EXPECT_EQ(KRVec3f(0, 0, 1), cache.getFaceNormals()[0]);
    EXPECT_EQ(KRVec3f(0, 0, 1), cache.getNormals()[cache.getNormalIndices()[0]]);
    // Tilt the square about the x axis: every normal turns with it.
    KRMeshCacheTestSupport::moveVerticesLocally(*quad, {2, 3}, {KRVec3f(1, 0, 1), KRVec3f(0, 0, 1)});
    // The square now spans +x and +z, and (1, 0, 0) x (0, 0, 1) = (0, -1, 0). Face, corner and
    // smooth normals were obtained through separate getters, so each is read again after the move.
    EXPECT_EQ(KRVec3f(0, -1, 0), cache.getFaceNormals()[0]);
    EXPECT_EQ(KRVec3f(0, -1, 0), cache.getCornerNormals()[3]);
    EXPECT_EQ(KRVec3f(0, -1, 0), cache.getNormals()[cache.getNormalIndices()[3]]);
}

TEST(KRMeshNormalsCacheTest, InstalledNormalsAreCheckedAndRefusedWhenAnIndexIsOutOfRange) {
    struct Case {
        const char* name;
        KRArray<int> indices;
    };
    // Two normals are offered for a quad, so the valid indices are 0 and 1, the 2 is the first one
    // past the end, and four indices are needed.
    const Case refused[] = {{"an index -1", {0, 0, -1, 0}},
                            {"an index past the normals", {0, 0, 2, 0}},
                            {"fewer indices than corners", {0, 0, 0}}};
    for (const Case& test : refused) {
        // The flag is preset to both values to show that the refusal rests on the indices handed
        // in and not on what an earlier check left behind.
        for (const unsigned char initialFlag : {0, 1}) {
            auto quad = KRMeshTestFixtures::makeQuad();
            KRMeshNormalsCache* cache = quad->getNormalsCache(true);
            cache->setBadNormalIndicesFlags(initialFlag);
            // A fresh copy for each run, since the call under test is a swap and the table entry
            // is compared with it afterwards.
            KRArray<int> indices(test.indices);
            KRArray<KRVec3f> given = {KRVec3f(0, 0, 1), KRVec3f(0, 1, 0)};
            EXPECT_FALSE(cache->swapIndexedNormalsAsData(indices, given)) << test.name;
            EXPECT_EQ(test.indices, indices) << "the caller keeps its data: " << test.name;
            EXPECT_EQ(2, given.size()) << test.name;
            // A refusal leaves the cache in computed mode, and the mesh still offers one usable
            // index for each of its four corners.
            EXPECT_EQ(0, cache->getNormalsMode()) << test.name;
            EXPECT_EQ(4, cache->getNormalIndices().size()) << "computed normals instead: " << test.name;
            for (const int i : cache->getNormalIndices()) {
                EXPECT_TRUE(i >= 0 && i < cache->getNormals().size()) << test.name;
            }
        }
    }
}

TEST(KRMeshNormalsCacheTest, InstalledNormalsSurviveClearsAndVertexMoves) {
    auto strip = makeStripWithGivenNormals();
    KRMeshNormalsCache* cache = strip->getNormalsCache(false);
    EXPECT_EQ(1, cache->getNormalsMode());
    EXPECT_EQ(1, cache->badNormalIndicesFlags);
    // Both a full clear and a local vertex move follow, since either would make computed normals
    // out of date.
    strip->clearCaches(true);
    KRMeshCacheTestSupport::moveVerticesLocally(*strip, {0}, {KRVec3f(0, 0, 5)});
    EXPECT_EQ(KRVec3f(0, 1, 0), cache->getNormals()[cache->getNormalIndices()[5]]);
    EXPECT_EQ(3, cache->getNormals().size());
    // This is the explicit way back to computed normals. Corner 5 is vertex 2, whose faces do not
    // use the moved vertex 0; they are still flat, so its recomputed normal is (0, 0, 1) instead
    // of the installed (0, 1, 0).
    cache->invalidateSmoothNormals();
    EXPECT_EQ(0, cache->getNormalsMode());
    EXPECT_EQ(12, cache->getNormalIndices().size());
    EXPECT_EQ(KRVec3f(0, 0, 1), cache->getNormals()[cache->getNormalIndices()[5]]) << "recomputed";
}

TEST(KRMeshNormalsCacheTest, RemovingFacesKeepsTheInstalledNormalOfEveryRemainingCorner) {
    auto strip = makeStripWithGivenNormals();
    KRMeshNormalsCache* cache = strip->getNormalsCache(false);
    // Held by value, because swapFaces replaces the mesh's own starts and the edit record needs
    // the old ones to tell which corners went with the removed face.
    const KRArray<int> oldStarts = strip->getFaceStarts();
    KRArray<int> starts = {0, 4, 8};
    KRArray<int> corners = {0, 1, 5, 4, 2, 3, 7, 6};
    // The mesh is changed first and the cache told afterwards, as editedMesh has to show the faces
    // as they are after the edit. Old corners 8 to 11 become corners 4 to 7.
    strip->swapFaces(starts, corners);
    const KRArray<int> removed = {1};
    KRMeshTopoModifData edit;
    edit.removeFaces(removed);
    edit.editedMesh = strip.get();
    edit.oldFaceStarts = &oldStarts;
    cache->onApplyMeshTopoModif(edit);
    EXPECT_EQ(1, cache->getNormalsMode());
    // The remaining corners keep index 2; the list of normals is not renumbered to close the gap
    // left by normal 1.
    EXPECT_EQ((KRArray<int>{0, 0, 0, 0, 2, 2, 2, 2}), cache->getNormalIndices());
    EXPECT_EQ(KRVec3f(0, 0, 1), cache->getNormals()[cache->getNormalIndices()[4]]);
}

TEST(KRMeshNormalsCacheTest, EditsThatRenumberOtherwiseDropTheInstalledNormals) {
    auto strip = makeStripWithGivenNormals();
    KRMeshNormalsCache* cache = strip->getNormalsCache(false);
    KRMeshTopoModifData unchanged;
    unchanged.facesRemap.mode = KRToNewToOld::kModeUnchanged;
    unchanged.cornersRemap.mode = KRToNewToOld::kModeUnchanged;
    cache->onApplyMeshTopoModif(unchanged);
    EXPECT_EQ(1, cache->getNormalsMode()) << "nothing renumbered";
    EXPECT_EQ(3, cache->normals.size());
    // A record left at its defaults claims neither that faces and corners are unchanged nor which
    // were removed, so the installed indices cannot be carried over.
    KRMeshTopoModifData renumbered;
    cache->onApplyMeshTopoModif(renumbered);
    EXPECT_EQ(0, cache->getNormalsMode());
    EXPECT_EQ(KRVec3f(0, 0, 1), cache->getNormals()[cache->getNormalIndices()[0]]) << "computed smooth normals";
}

TEST(KRMeshNormalsCacheTest, CopyCarriesInstalledNormalsButNotTheBadIndexFlag) {
    auto strip = makeStripWithGivenNormals();
    KRMeshNormalsCache copy;
    // The source's flag is 1 after a successful install. Starting from 0 shows that copy() leaves
    // the target's flag alone, and that updateBadNormalIndicesFlags() has to derive it from the
    // copied indices.
    copy.setBadNormalIndicesFlags(0);
    copy.copy(*strip->getNormalsCache(false));
    EXPECT_EQ(1, copy.getNormalsMode());
    EXPECT_EQ(3, copy.normals.size());
    EXPECT_EQ(0, copy.badNormalIndicesFlags);
    copy.updateBadNormalIndicesFlags(false);
    EXPECT_EQ(1, copy.badNormalIndicesFlags);
    KRMeshNormalsCache other;
    // The mode travels with the arrays: the fresh cache's mode 0 ends up in copy.
    other.swap(copy);
    EXPECT_EQ(1, other.getNormalsMode());
    EXPECT_EQ(0, copy.getNormalsMode());
    other.releaseMemory();
    EXPECT_EQ(0, other.getNormalsMode());
    EXPECT_EQ(0, other.getDynMemoryUsed());
}

TEST(KRMeshNormalsCacheTest, AveragesOverBlocsAreUnit) {
    // Bloc 0 lists corners, not triangles: corner 3 belongs to triangle 3 / 3 = 1. The sum (1, 0,
    // 0) + (0, 1, 0) normalises to equal x and y of about 0.707.
    KRArrayByBlocs<int> blocs;
    blocs.addBloc(KRArray<int>{0, 3});
    blocs.addBloc(KRArray<int>());
    const KRArray<KRVec3f> triangleNormals = {KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)};
    const KRVec3f v = KRMeshNormalsCache::getAverageVtxNormal_TriMesh(0, blocs, triangleNormals);
    EXPECT_NEAR(1.0f, v.length(), 1e-6f);
    EXPECT_NEAR(v.x, v.y, 1e-7f);
    // Bloc 1 is empty, and an average of nothing is the zero vector, not NaN.
    EXPECT_EQ(KRVec3f(0, 0, 0), KRMeshNormalsCache::getAverageEdgNormal_TriMesh(1, blocs, triangleNormals));
    // Here the entries index the array directly, so corners 0 and 3 are read. Their normals have
    // length 2, which shows that the result is normalised and not just divided by the count.
    const KRArray<KRVec3f> cornerNormals = {KRVec3f(0, 0, 2), KRVec3f(), KRVec3f(), KRVec3f(0, 0, 2)};
    EXPECT_EQ(KRVec3f(0, 0, 1), KRMeshNormalsCache::getAverageVtxNormal_FromCornerNormals(0, blocs, cornerNormals));
}
