/*
 * Checks how a mesh changes its faces and vertices, either through an edit description given to
 * applyTopoModif or through direct calls such as removeFaces, addNewFaces and addMeshes. A test
 * builds a small mesh, attaches maps, UVs or caches where they matter, applies the change, then
 * compares face starts, mesh type and attached data with values worked out by hand. Added faces
 * must refer to the receiver's own vertex array, while whole meshes must bring a different one.
 * Refused changes are expected to leave the receiver as it was.
 */
#include "KRFakeSceneHooks.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRRecordingTopology.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoEditHelpers.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The parentheses of this call keep the commas of a braced list from splitting the arguments of
// the EXPECT_EQ macro.
KRArray<int> arrayOf(std::initializer_list<int> values) { return KRArray<int>(values); }

// A mesh whose notices are counted.
class KRCountingMesh : public KRMesh {
public:
    // The base handler still runs, so counting does not replace the mesh's own reaction to a
    // notice.
    void onAfterTopoModif(KRTopoModif& notice) override {
        ++notices;
        KRMesh::onAfterTopoModif(notice);
    }
    int notices = 0;
};

// Faces 0-1-2, 3-4-5-6, 7-8-9 over ten vertices in a row (n-gons).
void fillThreeFaces(KRMesh& mesh) {
    KRArray<KRVec3f> positions;
    for (int v = 0; v < 10; ++v) {
        positions.push_back(KRVec3f(static_cast<float>(v), static_cast<float>(v % 2), 0));
    }
    // The starts hold one entry more than there are faces: face 1 covers corners 3 to 6, and the
    // last entry, 10, is the total corner count.
    KRMeshTestFixtures::setMesh(mesh, positions, {0, 3, 7, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
}

// The values come by copy because the swap needs an array it may modify. A failed ASSERT leaves
// only this helper, not the test that called it.
void installFaceMap(KRMesh& mesh, KRArray<int> values) {
    ASSERT_NE(nullptr, mesh.getMeshMapsForModif().swapPolygroups(values, false));
}

// The map must exist, since the pointer is dereferenced unchecked. A test in which the map may be
// dropped looks it up itself.
const KRArray<int>& faceMapValues(const KRMesh& mesh) {
    return *mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
}

// Reuses the mesh's corner indices as UV corner indices, with one UV coordinate per vertex. The UV
// corner count therefore equals the mesh's, 24 for the cube and 4 for the quad, and a later count
// of 0 shows that the set was emptied.
void giveCurrentUVs(KRMesh& mesh) {
    KRMeshUVs* uvs = mesh.getCurrentUVs();
    KRArray<int> corners(mesh.getCornerIndices());
    uvs->getUVCoordsForModif_internal().resize(mesh.getNumVertices());
    uvs->swapFaceIndices(corners);
    uvs->setMeshType_internal(mesh.getMeshType());
}

}  // namespace

// Two edits that both look empty differ in effect. The first carries a face mesh with no faces,
// which adds nothing; the second carries no face data at all, which stands for an empty face list.
// The eight vertices stay in both cases.
TEST(KRMeshTopoEditsTest, AnEmptyAdditionDoesNothingButNoFaceDataEmptiesTheFaces) {
    auto cube = KRMeshTestFixtures::makeCube();
    giveCurrentUVs(*cube);
    KRMesh nothing;
    nothing.setExternalVertices(*cube);
    KRMeshTopoModifData empty;
    empty.addNewFaces(nothing);
    cube->applyTopoModif(empty);
    EXPECT_EQ(6, cube->getNumFaces());
    EXPECT_EQ(24, cube->getCurrentUVs()->getNumCorners());

    KRMeshTopoModifData noFaces;
    cube->applyTopoModif(noFaces);
    EXPECT_EQ(0, cube->getNumFaces());
    // With no faces left the starts still hold their closing entry, 0.
    EXPECT_EQ(arrayOf({0}), cube->getFaceStarts());
    EXPECT_EQ(kKRNGonMeshType, cube->getMeshType());
    EXPECT_EQ(0, cube->getCurrentUVs()->getNumCorners());
    EXPECT_EQ(8, cube->getNumVertices());
    EXPECT_TRUE(validateConnectivity(*cube));
}

// Removing face 1 makes old face 2 the new face 1, hence the renumbering {0, 2} and the map values
// {10, 12}. The two remaining triangles give starts 0, 3, 6. Vertices 3 to 6 lose their face but
// stay in the array, so vertex numbers do not change.
TEST(KRMeshTopoEditsTest, RemovalOnlyKeepsTheVerticesAndRenumbersTheFaceMaps) {
    KRMesh mesh;
    fillThreeFaces(mesh);
    installFaceMap(mesh, {10, 11, 12});
    KRMeshTopoModifData edit;
    KRArray<int> removed = {1};
    edit.removeFaces(removed);
    mesh.applyTopoModif(edit);
    EXPECT_EQ(KRToNewToOld::kModeUnchanged, edit.verticesRemap.getMode());
    ASSERT_NE(nullptr, edit.facesRemap.toOld);
    EXPECT_EQ(arrayOf({0, 2}), *edit.facesRemap.toOld);
    EXPECT_EQ(arrayOf({0, 3, 6}), mesh.getFaceStarts());
    EXPECT_EQ(arrayOf({10, 12}), faceMapValues(mesh));
    EXPECT_EQ(10, mesh.getNumVertices());
    EXPECT_EQ(nullptr, edit.oldFaceStarts) << "the old arrays lived only during the call";
    EXPECT_TRUE(validateConnectivity(mesh));
}

// The edit is refused as a whole: the extra vertex, which is valid by itself, is not added either,
// and the count stays at 4.
TEST(KRMeshTopoEditsTest, AddedFacesOverAnotherVertexArrayAreRefusedWithNothingChanged) {
    auto quad = KRMeshTestFixtures::makeQuad();
    giveCurrentUVs(*quad);
    auto strangers = KRMeshTestFixtures::makeNonManifoldFan();
    KRMeshTopoModifData edit;
    edit.addNewFaces(*strangers);
    KRArray<KRVec3f> more = {KRVec3f(5, 5, 5)};
    edit.addNewVertices(more);
    quad->applyTopoModif(edit);
    EXPECT_EQ(1, quad->getNumFaces());
    EXPECT_EQ(4, quad->getNumVertices());
    EXPECT_EQ(kKRQuadMeshType, quad->getMeshType());
    EXPECT_EQ(4, quad->getCurrentUVs()->getNumCorners());
}

TEST(KRMeshTopoEditsTest, AddedFacesAndVerticesComeWithTheirRenumberings) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMesh added;
    added.setExternalVertices(*quad);
    KRMeshTopoModifData edit;
    KRArray<KRVec3f> apex = {KRVec3f(0.5f, 0.5f, 1)};
    edit.addNewVertices(apex);
    KRArray<int> starts = {0, 3};
    // Corner 4 names the apex, which the quad does not have yet. Added faces are numbered against
    // the vertex array as it will be after the edit, where the first new vertex follows the
    // existing 0 to 3.
    KRArray<int> corners = {0, 1, 4};
    added.swapFaces(starts, corners);
    edit.addNewFaces(added);
    quad->applyTopoModif(edit);
    EXPECT_EQ(5, quad->getNumVertices());
    EXPECT_EQ(2, quad->getNumFaces());
    EXPECT_EQ(kKRNGonMeshType, quad->getMeshType()) << "a triangle joins the quads";
    EXPECT_EQ(arrayOf({0, 4, 7}), quad->getFaceStarts());
    EXPECT_TRUE(validateConnectivity(*quad));
}

// Both edits pass true as the second argument, so only the corner count differs. The first
// supplies 24 corners, matching the UV set, which is kept; the second supplies 4, and the set is
// emptied because its corners no longer pair with the mesh's.
TEST(KRMeshTopoEditsTest, SameFacesKeepTheCurrentUVSetOnlyWithTheSameCornerCount) {
    auto cube = KRMeshTestFixtures::makeCube();
    giveCurrentUVs(*cube);
    KRArray<int> rotated(cube->getCornerIndices());
    KRMeshTopoModifData same;
    same.swapFaceIndices(rotated, true);
    cube->applyTopoModif(same);
    EXPECT_EQ(24, cube->getCurrentUVs()->getNumCorners());

    KRArray<int> fewer = {0, 1, 2, 3};
    KRMeshTopoModifData other;
    other.swapFaceIndices(fewer, true);
    cube->applyTopoModif(other);
    EXPECT_EQ(0, cube->getCurrentUVs()->getNumCorners());
    EXPECT_TRUE(validateConnectivity(*cube));
}

TEST(KRMeshTopoEditsTest, EditsClearTheCaches) {
    auto cube = KRMeshTestFixtures::makeCube();
    // Both caches are built before the edit, as otherwise there would be nothing stale to detect.
    cube->getTopoCache(true);
    cube->getTreeCache(true);
    KRMeshTopoModifData edit;
    KRArray<int> removed = {0};
    edit.removeFaces(removed);
    cube->applyTopoModif(edit);
    EXPECT_FALSE(cube->getTreeCache(false)->isValid());
    EXPECT_TRUE(validateConnectivity(*cube)) << "no stale topology cache";
    EXPECT_EQ(5, cube->getNumFaces());
}

TEST(KRMeshTopoEditsTest, HardEdgesFollowAnEdgeSplitAndNeedAFaceRenumbering) {
    // A quad 0-1-2-3 whose edge 0-1 is hard becomes two quads sharing the new
    // vertex 4 in the middle of 0-1: both halves stay hard.
    auto quad = KRMeshTestFixtures::makeQuad();
    quad->convertToNGonMeshType();
    const KRMeshTopoCache* cache = quad->getTopoCache(true);
    // An edge's number is known only to the cache, so the hard edge is looked up by its end
    // vertices before its flag is set.
    const int hard = KRMeshTopoCache::findEdgeFrom2Vertices(0, 1, cache->edges, cache->v2e);
    KRBoolArray flags;
    flags.assign(cache->numEdges, false);
    flags.setBit(hard);
    ASSERT_TRUE(quad->getMeshMapsForModif().swapHardEdges(flags, 5));

    KRMeshTopoModifData edit;
    KRArray<KRVec3f> middle = {KRVec3f(0.5f, 0, 0), KRVec3f(0.5f, 1, 0)};
    edit.addNewVertices(middle);
    KRArray<int> starts = {0, 4, 8};
    // Vertex 4 splits edge 0-1 and vertex 5 splits edge 2-3. The left quad is 0, 4, 5, 3 and the
    // right one 4, 1, 2, 5, and they share edge 4-5.
    KRArray<int> corners = {0, 4, 5, 3, 4, 1, 2, 5};
    edit.swapFaces(starts, corners, kKRNGonMeshType);
    // Both new faces name old face 0 as their origin. Without this the hard edges could not be
    // carried over, as the last part of this test shows.
    KRArray<int> bothFromTheQuad = {0, 0};
    edit.facesRemap.setToOld(&bothFromTheQuad, false);
    quad->applyTopoModif(edit);
    EXPECT_TRUE(validateConnectivity(*quad));
    const KRBoolArray* after = quad->getMeshMaps().getHardEdges_AsEdge(false);
    ASSERT_NE(nullptr, after);
    // The edit renumbers the edges, so numbers taken from the earlier cache no longer apply and
    // both halves are looked up in a newly requested one.
    const KRMeshTopoCache* fresh = quad->getTopoCache(true);
    const int left = KRMeshTopoCache::findEdgeFrom2Vertices(0, 4, fresh->edges, fresh->v2e);
    const int right = KRMeshTopoCache::findEdgeFrom2Vertices(4, 1, fresh->edges, fresh->v2e);
    EXPECT_TRUE(after->getBit(left));
    EXPECT_TRUE(after->getBit(right));
    // Exactly two flags are set, so the new inner edge 4-5 did not become hard.
    EXPECT_EQ(2, after->getNumberOfBitSet());

    // The face arrays are handed back with equal content, yet the hard edges are dropped: it is
    // the absent face renumbering that counts, not whether the arrays changed.
    KRMeshTopoModifData unknown;
    KRArray<int> same(quad->getFaceStarts());
    KRArray<int> sameCorners(quad->getCornerIndices());
    unknown.swapFaces(same, sameCorners, kKRNGonMeshType);
    quad->applyTopoModif(unknown);
    EXPECT_EQ(nullptr, quad->getMeshMaps().getHardEdges_AsEdge(false)) << "faces renumbered in an unknown way";
}

// The commit exchanges content with its arguments. Afterwards the triangle array holds the quad's
// four corners and the position array its four points, so the caller can restore or reuse them.
TEST(KRMeshTopoEditsTest, CommitTrianglesHandsBackThePreviousContent) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRArray<int> triangles = {0, 1, 2};
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)};
    quad->commitTriangles_swap(triangles, positions);
    EXPECT_EQ(kKRTriMeshType, quad->getMeshType());
    EXPECT_EQ(3, quad->getNumVertices());
    EXPECT_EQ(arrayOf({0, 1, 2, 3}), triangles);
    EXPECT_EQ(4, positions.size());
    EXPECT_TRUE(validateConnectivity(*quad));
}

TEST(KRMeshTopoEditsTest, EditsInASceneRecordUndo) {
    KRFakeSceneHooks scene;
    auto cube = KRMeshTestFixtures::makeCube();
    cube->setSceneObject(scene.sceneObject());
    KRMeshTopoModifData edit;
    KRArray<int> removed = {2};
    edit.removeFaces(removed);
    cube->applyTopoModif(edit);
    ASSERT_EQ(1, scene.undoSteps.size());
    // The undo step holds the mesh as it was before the removal, with six faces rather than five.
    EXPECT_EQ(6, scene.undoSteps[0]->getNumFaces());
    EXPECT_EQ(1, scene.importantChanges);
    EXPECT_TRUE(scene.hasSignal(krFourCharCode("MshT")));
    // Detaches the cube first, so that neither object is destroyed while the mesh still refers to
    // the scene object.
    cube->setSceneObject(nullptr);
}

TEST(KRMeshTopoEditsTest, ExtraMapsTravelWithTheEdit) {
    KRMesh mesh;
    fillThreeFaces(mesh);
    KRMeshTopoModifData edit;
    KRArray<int> extra = {7, 8, 9};
    KRMeshMaps* maps = edit.getExtraMaps();
    // These maps belong to the edit, not to the mesh. The owner is set only while the map is
    // created, and the edit must not leave one behind. Removing face 0 shortens the map from {7,
    // 8, 9} to {8, 9}.
    maps->setOwner(&mesh);
    ASSERT_NE(nullptr, maps->easySwapMap_internal<int>("extra", extra, 1, nullptr));
    maps->setOwner(nullptr);
    KRArray<int> removed = {0};
    edit.removeFaces(removed);
    mesh.applyTopoModif(edit);
    EXPECT_EQ(arrayOf({8, 9}), *maps->getMapArray<int>("extra"));
    EXPECT_EQ(nullptr, maps->getOwner());
}

// ---- Removing and adding faces and meshes ----

TEST(KRMeshFaceEditsTest, RemovingNothingStillClearsTheCurrentUVSet) {
    KRCountingMesh mesh;
    fillThreeFaces(mesh);
    giveCurrentUVs(mesh);
    // Filling the mesh and giving it UVs may raise notices too, so the counter restarts just
    // before the call under test.
    mesh.notices = 0;
    mesh.removeFaces(KRBoolArray(), false, true);
    EXPECT_EQ(3, mesh.getNumFaces());
    EXPECT_EQ(0, mesh.getCurrentUVs()->getNumCorners());
    EXPECT_EQ(1, mesh.notices);
}

TEST(KRMeshFaceEditsTest, RemovingAFaceRenumbersFaceMapsWhenAsked) {
    for (bool keep : {true, false}) {
        KRMesh mesh;
        fillThreeFaces(mesh);
        installFaceMap(mesh, {10, 11, 12});
        mesh.removeFaces(arrayOf({1}), keep, keep);
        EXPECT_EQ(arrayOf({0, 3, 6}), mesh.getFaceStarts());
        // Looked up directly because the pointer is null in the second run, where the map is
        // dropped instead of keeping three values for two faces.
        const KRArray<int>* values = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
        if (keep) {
            ASSERT_NE(nullptr, values);
            EXPECT_EQ(arrayOf({10, 12}), *values);
        } else {
            EXPECT_EQ(nullptr, values) << "without a renumbering the face map cannot follow";
        }
        EXPECT_TRUE(validateConnectivity(mesh));
    }
}

// The face to remove comes as a flagged index list here, where the tests above pass a bool array
// and an index array. Each remaining face has four corners, so the mesh need not become n-gons.
TEST(KRMeshFaceEditsTest, RemovingAQuadKeepsTheTypeAndTheVertices) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRFlaggedIndexArray<int> faces;
    faces.addIndex(3);
    grid->removeFaces(faces, false, false);
    EXPECT_EQ(kKRQuadMeshType, grid->getMeshType());
    EXPECT_EQ(3, grid->getNumFaces());
    EXPECT_EQ(9, grid->getNumVertices());
    EXPECT_TRUE(validateConnectivity(*grid));
}

TEST(KRMeshFaceEditsTest, AppendedVerticesAreInterpolatedByVertexMaps) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRArray<float> heights = {0, 2, 4, 6};
    ASSERT_NE(nullptr, quad->getMeshMapsForModif().easySwapMap_internal<float>("h", heights, 2, nullptr));
    KRArray<KRVec3f> positions = {KRVec3f(0.5f, 0, 0), KRVec3f(0.5f, 1, 0)};
    // Four sources for two new vertices make blocs of two. Vertex 4 averages heights 0 and 2 to 1,
    // and vertex 5 averages 4 and 6 to 5.
    KRArray<int> sources = {0, 1, 2, 3};
    quad->addNewVertices(positions, sources);
    EXPECT_TRUE(sources.empty());
    EXPECT_EQ(6, quad->getNumVertices());
    const auto* map = dynamic_cast<const KRMeshMap<float>*>(quad->getMeshMaps().findMap("h"));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(KRArray<float>({0, 2, 4, 6, 1, 5}), map->values);

    // Two positions with three sources: 3 is not a multiple of 2, so the vertices are appended,
    // from 6 to 8, but the source array is left as it was instead of being emptied.
    KRArray<KRVec3f> three = {KRVec3f(), KRVec3f()};
    KRArray<int> odd = {0, 1, 2};
    quad->addNewVertices(three, odd);
    EXPECT_EQ(8, quad->getNumVertices());
    EXPECT_EQ(3, odd.size()) << "no whole bloc size: no interpolation";

    quad->addNewVertex(KRVec3f(9, 9, 9), nullptr);
    EXPECT_EQ(9, quad->getNumVertices());
    EXPECT_EQ(KRVec3f(9, 9, 9), quad->getPositions()[8]);
}

TEST(KRMeshFaceEditsTest, AddingFacesOverTheSameVertices) {
    auto quad = KRMeshTestFixtures::makeQuad();
    quad->addNewVertex(KRVec3f(0.5f, 0.5f, 1), nullptr);
    KRMesh triangles;
    triangles.setExternalVertices(*quad);
    KRArray<int> corners = {0, 1, 4, 1, 2, 4};
    triangles.swapTriangles(corners);

    KRMesh receiver;
    receiver.setExternalVertices(*quad);
    // The type is set beforehand because the plain copy of the faces depends on an empty receiver
    // already having the added mesh's type.
    receiver.setMeshType_internal(kKRTriMeshType);
    EXPECT_TRUE(receiver.addNewFaces(triangles, nullptr));
    EXPECT_EQ(2, receiver.getNumFaces());
    EXPECT_EQ(kKRTriMeshType, receiver.getMeshType()) << "an empty mesh of the same type copies the faces";

    // The list has one entry for two added faces. The addition must accept it and still append
    // both, giving starts 0, 4, 7, 10.
    KRArray<int> shortList = {5};
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldFaces = &shortList;
    EXPECT_TRUE(quad->addNewFaces(triangles, &desc));
    EXPECT_EQ(kKRNGonMeshType, quad->getMeshType());
    EXPECT_EQ(3, quad->getNumFaces());
    EXPECT_EQ(arrayOf({0, 4, 7, 10}), quad->getFaceStarts());
    EXPECT_TRUE(validateConnectivity(*quad));
}

// What counts is that both meshes use the same vertex array, not that their positions are equal: a
// second quad with the same values is refused.
TEST(KRMeshFaceEditsTest, AFaceMeshWithItsOwnPositionsIsRefusedWithNothingChanged) {
    auto quad = KRMeshTestFixtures::makeQuad();
    giveCurrentUVs(*quad);
    auto sameValues = KRMeshTestFixtures::makeQuad();
    // As n-gons the added mesh differs in type from the receiver, so a refusal that came after the
    // type change would show in the check below.
    sameValues->convertToNGonMeshType();
    EXPECT_FALSE(quad->addNewFaces(*sameValues, nullptr));
    EXPECT_EQ(kKRQuadMeshType, quad->getMeshType());
    EXPECT_EQ(4, quad->getCurrentUVs()->getNumCorners());
}

TEST(KRMeshFaceEditsTest, AddingWholeMeshes) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRMesh shared;
    shared.setExternalVertices(*cube);
    // The rule is the reverse of addNewFaces: a whole mesh brings its own vertices, so one that
    // borrows the receiver's array is refused.
    EXPECT_FALSE(cube->addMesh(shared, nullptr));

    KRMesh empty;
    EXPECT_TRUE(empty.addMesh(*cube, nullptr));
    EXPECT_EQ(6, empty.getNumFaces());

    auto quad = KRMeshTestFixtures::makeQuad();
    installFaceMap(*quad, {4});
    installFaceMap(*cube, {1, 1, 1, 2, 2, 2});
    EXPECT_TRUE(quad->addMesh(*cube, nullptr));
    EXPECT_EQ(12, quad->getNumVertices());
    EXPECT_EQ(7, quad->getNumFaces());
    EXPECT_EQ(kKRQuadMeshType, quad->getMeshType());
    EXPECT_EQ(arrayOf({4, 1, 1, 1, 2, 2, 2}), faceMapValues(*quad));
    // The cube's corner indices are shifted by the quad's four vertices, so its first corner, 0,
    // becomes 4.
    EXPECT_EQ(4, quad->getCornerIndices()[4]) << "the appended corners index the appended vertices";
    EXPECT_TRUE(validateConnectivity(*quad));
}

// The merge of a run's parts appends them all at once: the result must be
// what appending them one after the other gives, whatever their types and
// maps.
TEST(KRMeshFaceEditsTest, AddingMeshesAtOnceEqualsAddingThemOneByOne) {
    using Maker = std::unique_ptr<KRMesh> (*)();
    struct Case {
        const char* name;
        // The table stores functions, not meshes, because a vector filled from a braced list
        // copies its entries and a unique_ptr cannot be copied.
        std::vector<Maker> meshes;
        // Where this is false no face map is installed, and the comparison through faceMapValues
        // must be skipped because it needs an existing map.
        bool withFaceMaps;
    };
    const Case cases[] = {
        {"quads onto an empty mesh", {KRMeshTestFixtures::makeQuad, KRMeshTestFixtures::makeCube}, true},
        {"quads onto quads",
         {KRMeshTestFixtures::makeCube, KRMeshTestFixtures::makeQuad, KRMeshTestFixtures::makeGridWithBorder},
         true},
        {"triangles after quads turn the whole into n-gons",
         {KRMeshTestFixtures::makeQuad, KRMeshTestFixtures::makeCube, KRMeshTestFixtures::makeTriangulatedCube,
          KRMeshTestFixtures::makeQuad},
         true},
        {"n-gons then typed meshes",
         {KRMeshTestFixtures::makeMixedNGons, KRMeshTestFixtures::makeQuad, KRMeshTestFixtures::makeNonManifoldFan},
         false},
        {"an unused vertex keeps the later indices past it",
         {KRMeshTestFixtures::makeWithUnusedVertex, KRMeshTestFixtures::makeWithUnusedVertex},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<KRMesh>> added;
        for (Maker make : c.meshes) {
            added.push_back(make());
            if (c.withFaceMaps) {
                // Every face of a mesh gets that mesh's place in the list, counted from 1, so
                // values appended in the wrong order would show up in the comparison.
                installFaceMap(*added.back(),
                               KRArray<int>(added.back()->getNumFaces(), static_cast<int>(added.size())));
            }
        }
        // Both results are built from the same source meshes, so appending one by one must leave
        // the sources unchanged for the later call.
        KRMesh oneByOne;
        KRMesh atOnce;
        KRArray<const KRMesh*> all;
        for (const auto& mesh : added) {
            ASSERT_TRUE(oneByOne.addMesh(*mesh, nullptr));
            all.push_back(mesh.get());
        }
        ASSERT_TRUE(atOnce.addMeshes(all));
        EXPECT_EQ(oneByOne.getMeshType(), atOnce.getMeshType());
        EXPECT_EQ(oneByOne.getPositions().size(), atOnce.getPositions().size());
        for (int v = 0; v < oneByOne.getNumVertices(); ++v) {
            EXPECT_EQ(oneByOne.getPositions()[v], atOnce.getPositions()[v]) << "vertex " << v;
        }
        EXPECT_EQ(oneByOne.getCornerIndices(), atOnce.getCornerIndices());
        EXPECT_EQ(oneByOne.getFaceStarts(), atOnce.getFaceStarts());
        if (c.withFaceMaps) {
            EXPECT_EQ(faceMapValues(oneByOne), faceMapValues(atOnce));
        }
        EXPECT_TRUE(validateConnectivity(atOnce));
    }
}

// One unsuitable mesh refuses the whole list: the quad before it is not appended either, and the
// cube keeps 8 vertices instead of 12. An empty list counts as success and changes nothing.
TEST(KRMeshFaceEditsTest, AddingMeshesOneOfWhichSharesTheVertexArrayChangesNothing) {
    auto cube = KRMeshTestFixtures::makeCube();
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMesh shared;
    shared.setExternalVertices(*cube);
    EXPECT_FALSE(cube->addMeshes(KRArray<const KRMesh*>{quad.get(), &shared}));
    EXPECT_EQ(8, cube->getNumVertices());
    EXPECT_EQ(6, cube->getNumFaces());
    EXPECT_TRUE(cube->addMeshes(KRArray<const KRMesh*>()));
    EXPECT_EQ(6, cube->getNumFaces());
}

TEST(KRMeshFaceArraysBuilderTest, RemoveOneAddOneWithEdgeUses) {
    KRMesh mesh;
    // The positions keep their default values, since the checks look only at indices.
    KRArray<KRVec3f> positions(8);
    KRMeshTestFixtures::setMesh(mesh, positions, {0, 3, 6}, {0, 1, 2, 2, 3, 0});
    KRMesh added;
    added.setExternalVertices(mesh);
    KRArray<int> starts = {0, 4};
    KRArray<int> corners = {4, 5, 6, 7};
    added.swapFaces(starts, corners);
    KRFlaggedIndexArray<int> removed;
    removed.addIndex(0);

    KRArray<int> newStarts, newCorners, toOldFaces, toOldEdgeUses;
    KRArray<KRArray<int>> uvCorners;
    ASSERT_TRUE(__buildArraysForRmvAndAddNewFaces(newStarts, newCorners, uvCorners, mesh, &added, removed, nullptr,
                                                  toOldFaces, toOldEdgeUses, true));
    // The kept triangle comes first with three corners, then the added quad with four, so the
    // starts are 0, 3, 7.
    EXPECT_EQ(arrayOf({0, 3, 7}), newStarts);
    // New face 0 was old face 1, and -1 marks a face with no predecessor.
    EXPECT_EQ(arrayOf({1, -1}), toOldFaces);
    // Edge uses are numbered like corners. The kept triangle held old corners 3, 4 and 5, whose
    // vertices 2, 3, 0 open the new corner array, and the quad's four uses have no old
    // counterpart.
    EXPECT_EQ(arrayOf({3, 4, 5, -1, -1, -1, -1}), toOldEdgeUses);
    EXPECT_EQ(arrayOf({2, 3, 0, 4, 5, 6, 7}), newCorners);

    // This mesh does not share the vertex array, so the builder reports failure even though it has
    // no faces to add.
    KRMesh stranger;
    EXPECT_FALSE(__buildArraysForRmvAndAddNewFaces(newStarts, newCorners, uvCorners, mesh, &stranger, removed, nullptr,
                                                   toOldFaces, toOldEdgeUses, true));
}
