/*
 * Checks the mesh object as a whole: what a new one holds, how copy, clone, swap, clear and
 * release treat its content, UV sets and caches, and what reaches the scene when the mesh belongs
 * to one. Asking for a cache with false returns it as it stands, which is how the tests read its
 * validity without starting a build. KRFakeSceneHooks records undo steps, signals and important
 * changes. Tests that attach a mesh to it detach the mesh again with null before they end.
 */
#include "KRFakeSceneHooks.h"
#include "KRMeshTestFixtures.h"
#include "framework/app/KRFourCharCode.h"
#include "framework/core/KRTypedMacros.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Gives a braced list a type, which the EXPECT_EQ templates cannot deduce on their own.
KRArray<int> arrayOf(std::initializer_list<int> values) { return KRArray<int>(values); }

void expectSameContent(const KRMesh& a, const KRMesh& b) {
    EXPECT_EQ(a.getMeshType(), b.getMeshType());
    EXPECT_EQ(a.getCornerIndices(), b.getCornerIndices());
    EXPECT_EQ(a.getVerticesArray().size(), b.getVerticesArray().size());
    // Bounded by both counts, so that a size mismatch is reported above without reading past the
    // shorter mesh.
    for (int v = 0; v < a.getNumVertices() && v < b.getNumVertices(); ++v) {
        EXPECT_EQ(a.getPositions()[v], b.getPositions()[v]) << "vertex " << v;
    }
}

}  // namespace

TEST(KRMeshTest, NewMeshIsEmptyWithOneCurrentUVSet) {
    KRMesh mesh;
    EXPECT_EQ(0, mesh.getNumVertices());
    EXPECT_EQ(0, mesh.getNumFaces());
    EXPECT_EQ(1, mesh.getNumUVSets());
    EXPECT_EQ(0, mesh.getCurrentUVSetIndex());
    ASSERT_NE(nullptr, mesh.getCurrentUVs());
    // A UV set points back to its mesh; copy and swap have to keep this link right.
    EXPECT_EQ(&mesh, mesh.getCurrentUVs()->getMesh3D());
    EXPECT_TRUE(mesh.getNeedMeshColorUpdate());
    EXPECT_FALSE(mesh.isInScene());
    EXPECT_EQ(-1, mesh.getMeshChannel());
    EXPECT_FALSE(mesh.getTopoCache(false)->isValid());
    EXPECT_TRUE(mesh.checkIntegrity(true, false, false, 0));
}

TEST(KRMeshTest, RegisteredAndClonedThroughTheClassRegistry) {
    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_STREQ("KRMesh", cube->getClassType()->getName());
    // The clone is owned through the base pointer; the cast below only borrows it.
    std::unique_ptr<KRTyped> clone(cube->copyClone());
    KRMesh* mesh = dynamic_cast<KRMesh*>(clone.get());
    ASSERT_NE(nullptr, mesh);
    expectSameContent(*cube, *mesh);
    std::unique_ptr<KRTyped> made(KRTyped::createInstanceByName<KRMesh>("KRMesh"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0, dynamic_cast<KRMesh*>(made.get())->getNumFaces());
}

TEST(KRMeshTest, CopyCloneCarriesTheSymmetrySettingsButNoCache) {
    auto cube = KRMeshTestFixtures::makeCube();
    // The enabled switch is a setting and must be copied. The symmetry that a search would find is
    // a cached result, and the copy has to work it out again.
    cube->getSymmetryCache(false)->setSymmetryEnabled(true);
    cube->getTreeCache(true);
    cube->getTopoCache(true);
    KRMesh copy(*cube);
    expectSameContent(*cube, copy);
    EXPECT_TRUE(copy.getSymmetryCache(false)->isSymmetryEnabled());
    EXPECT_FALSE(copy.getSymmetryCache(false)->isValid());
    EXPECT_FALSE(copy.getTreeCache(false)->isValid());
    EXPECT_FALSE(copy.getTopoCache(false)->isValid());
    EXPECT_FALSE(copy.isInScene());
}

TEST(KRMeshTest, CopyWithCachesKeepsValidCachesExceptTheRenderCache) {
    auto cube = KRMeshTestFixtures::makeCube();
    cube->getTreeCache(true);
    cube->getRenderCache(true);
    KRMesh copy;
    copy.copy(*cube, true);
    EXPECT_TRUE(copy.getTreeCache(false)->isValid());
    EXPECT_FALSE(copy.getRenderCache(false)->isValid());
    // The copied tree must be attached to its new mesh, or queries on the copy would read the
    // cube.
    EXPECT_EQ(&copy, copy.getTreeCache(false)->mesh);
}

// A mesh reused for a smaller one, its caches not copied: none of the
// caches it had built for the cube may stay valid, or the tree would hand
// out the cube's faces.
TEST(KRMeshTest, CopyWithoutCachesLeavesNoneOfThePreviousContentsCachesValid) {
    auto cube = KRMeshTestFixtures::makeCube();
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMesh mesh;
    mesh.copy(*cube, true);
    mesh.getTreeCache(true);
    mesh.getNormalsCache(true);
    mesh.getTrianglesCache(true);
    mesh.getCentersCache(true);
    mesh.copy(*quad, false);
    EXPECT_FALSE(mesh.getTreeCache(false)->isValid());
    EXPECT_FALSE(mesh.getNormalsCache(false)->isValid());
    EXPECT_FALSE(mesh.getTrianglesCache(false)->isValid());
    EXPECT_FALSE(mesh.getCentersCache(false)->isValid());
    // Starts at -1, so that finding nothing cannot pass for face 0, the only face the quad has.
    int face = -1;
    int triangle = -1;
    KRVec3f closest;
    float distance = 0.0f;
    mesh.getTreeCache(true)->projectPointOnMesh(face, triangle, closest, distance, mesh.getPositions()[0], 100.0f);
    EXPECT_EQ(0, face);
}

TEST(KRMeshTest, SwapExchangesContentAndReattachesTheUVSets) {
    auto cube = KRMeshTestFixtures::makeCube();
    // Asking for set 2 with true creates it. The loop below expects no gaps in the list, so set 1
    // has to exist as well.
    KRMeshUVs* cubeSet2 = cube->getUVs(2, true);
    ASSERT_TRUE(cube->setCurrentUVSetIndex(2));
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMeshUVs* quadSet0 = quad->getCurrentUVs();

    cube->swap(*quad);
    EXPECT_EQ(1, cube->getNumFaces());
    EXPECT_EQ(6, quad->getNumFaces());
    // The set objects themselves change hands, so pointers taken before the swap are still good
    // but are now found in the other mesh. Their links to the mesh and its face starts have to be
    // redirected, which the loop checks by address.
    EXPECT_EQ(quadSet0, cube->getCurrentUVs());
    EXPECT_EQ(cubeSet2, quad->getCurrentUVs());
    EXPECT_EQ(2, quad->getCurrentUVSetIndex());
    for (const KRMesh* mesh : {cube.get(), quad.get()}) {
        for (int i = 0; i < mesh->getNumUVSets(); ++i) {
            const KRMeshUVs* uvs = mesh->getUVs(i, false);
            ASSERT_NE(nullptr, uvs);
            EXPECT_EQ(mesh, uvs->getMesh3D());
            EXPECT_EQ(&mesh->getFaceStarts(), &uvs->getFaceStarts()) << "a set shares its own mesh's face starts";
            EXPECT_EQ(mesh->getMeshType(), uvs->getMeshType());
        }
    }
}

TEST(KRMeshTest, SwapFullMeshOutsideAScene) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRMesh mesh;
    mesh.swapFullMesh(*cube);
    EXPECT_EQ(6, mesh.getNumFaces());
    // The new mesh was empty, so the cube is left with nothing.
    EXPECT_EQ(0, cube->getNumFaces());
    EXPECT_EQ(0, cube->getNumVertices());
}

TEST(KRMeshTest, SwapFullMeshInASceneRecordsThePreviousContent) {
    // Declared before the mesh, and so destroyed after it.
    KRFakeSceneHooks scene;
    auto mesh = KRMeshTestFixtures::makeQuad();
    mesh->setSceneObject(scene.sceneObject());
    auto cube = KRMeshTestFixtures::makeCube();
    mesh->swapFullMesh(*cube);
    // The content being replaced goes into the undo step: one face for the quad, not the six of
    // the cube. A full swap also counts as an important change, unlike the plain face replacement
    // tested further down.
    ASSERT_EQ(1, scene.undoSteps.size());
    EXPECT_EQ(1, scene.undoSteps[0]->getNumFaces()) << "the undo step holds the quad";
    EXPECT_EQ(1, scene.importantChanges);
    EXPECT_EQ(6, mesh->getNumFaces());
    mesh->setSceneObject(nullptr);
}

TEST(KRMeshTest, CopyAndSwapSignalTheSceneOnlyWhenInOne) {
    KRFakeSceneHooks scene;
    auto cube = KRMeshTestFixtures::makeCube();
    KRMesh mesh;
    // The same copy is made before and after the mesh joins the scene, so that only the membership
    // differs.
    mesh.copy(*cube, false);
    EXPECT_TRUE(scene.signals.empty()) << "a mesh in no scene changes silently";

    mesh.setSceneObject(scene.sceneObject());
    mesh.setMeshChannel(3);
    mesh.copy(*cube, false);
    mesh.swap(*cube);
    ASSERT_EQ(2, scene.signals.size());
    EXPECT_EQ(krFourCharCode("MCpy"), scene.signals[0].code);
    EXPECT_EQ(krFourCharCode("MSwp"), scene.signals[1].code);
    EXPECT_EQ(&mesh, scene.signals[0].changed);
    // The mesh channel travels with the signal.
    EXPECT_EQ(3, scene.signals[0].number);
    mesh.setSceneObject(nullptr);
}

TEST(KRMeshTest, FaceReplacementInASceneRecordsUndoAndClearsCaches) {
    KRFakeSceneHooks scene;
    auto mesh = KRMeshTestFixtures::makeCube();
    mesh->setSceneObject(scene.sceneObject());
    mesh->getTreeCache(true);
    // One quad on the cube's existing vertices, which is enough to tell the new faces from the six
    // in the undo step.
    KRArray<int> quads = {0, 1, 2, 3};
    mesh->swapQuads(quads);
    ASSERT_EQ(1, scene.undoSteps.size());
    EXPECT_EQ(6, scene.undoSteps[0]->getNumFaces());
    EXPECT_EQ(0, scene.importantChanges) << "a face replacement is no auto-save event";
    EXPECT_TRUE(scene.hasSignal(krFourCharCode("MshT")));
    EXPECT_FALSE(mesh->getTreeCache(false)->isValid());
    // The undo copy is reached through the class, not through a mesh, so content left in it would
    // go on taking up memory after the step was recorded.
    EXPECT_EQ(0, KRMesh::getMeshCopyForUndo().getNumFaces()) << "the undo copy gives its memory back";
    mesh->setSceneObject(nullptr);
}

TEST(KRMeshTest, FaceReplacementClearsTheCurrentUVSet) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    KRMeshUVs* uvs = mesh->getCurrentUVs();
    KRArray<int> uvCorners = {0, 1, 2, 3};
    // The UV set is given corners and coordinates first, so that finding it empty later means
    // something.
    uvs->swapQuads(uvCorners);
    uvs->getUVCoordsForModif_internal().resize(4);
    KRArray<int> starts = {0, 3};
    KRArray<int> corners = {0, 1, 2};
    mesh->swapFaces(starts, corners);
    EXPECT_EQ(0, uvs->getNumCorners());
    EXPECT_EQ(0, uvs->getNumUVCoords());
    // swapFaces takes explicit face starts, which makes the mesh an n-gon mesh even for a single
    // triangle, and the emptied UV set has to follow that type.
    EXPECT_EQ(kKRNGonMeshType, uvs->getMeshType());
}

TEST(KRMeshTest, ClearKeepsTheUVSetList) {
    auto cube = KRMeshTestFixtures::makeCube();
    cube->getUVs(2, true);
    ASSERT_TRUE(cube->setCurrentUVSetIndex(2));
    cube->clear();
    EXPECT_EQ(0, cube->getNumFaces());
    EXPECT_EQ(0, cube->getNumVertices());
    // Sets 0 to 2 exist since set 2 was created. clear() empties the mesh but drops neither the
    // list nor the choice of current set.
    EXPECT_EQ(3, cube->getNumUVSets());
    EXPECT_EQ(2, cube->getCurrentUVSetIndex());
    EXPECT_TRUE(cube->checkIntegrity(true, false, false, 0));
}

TEST(KRMeshTest, ClearInternalOnlyReportsWhetherAnythingWasEmptied) {
    auto cube = KRMeshTestFixtures::makeCube();
    cube->getTreeCache(true);
    EXPECT_TRUE(cube->clearInternalOnly());
    EXPECT_EQ(0, cube->getNumFaces());
    EXPECT_FALSE(cube->getTreeCache(false)->isValid());
}

TEST(KRMeshTest, ReleaseMemoryLeavesAnUsableEmptyMesh) {
    auto cube = KRMeshTestFixtures::makeCube();
    cube->releaseMemory();
    EXPECT_EQ(0, cube->getNumFaces());
    EXPECT_EQ(0, cube->getNumVertices());
    // There is always one more start than there are faces, so an empty mesh holds a single 0 and
    // not an empty array.
    EXPECT_EQ(arrayOf({0}), cube->getFaceStarts());
    EXPECT_TRUE(cube->checkIntegrity(true, false, false, 0));
}

TEST(KRMeshTest, IntegrityRefusesBadInput) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // Becomes a fifth vertex, number 4, which no face uses; a bad coordinate there must be
        // noticed all the same.
        KRVec3f extraPosition;
        // Passed to checkIntegrity, where it widens the range of accepted indices. With 5
        // vertices, index 5 is refused when this is 0 and accepted when it is 1.
        int extraVertices;
        int lastCorner;
        bool expected;
    };
    const Case cases[] = {
        {"good", KRVec3f(0, 0, 0), 0, 3, true},
        {"NaN coordinate", KRVec3f(std::nanf(""), 0, 0), 0, 3, false},
        {"infinite coordinate", KRVec3f(0, -inf, 0), 0, 3, false},
        {"index equal to the vertex count", KRVec3f(0, 0, 0), 0, 5, false},
        {"index equal to the vertex count, one extra allowed", KRVec3f(0, 0, 0), 1, 5, true},
    };
    for (const Case& c : cases) {
        KRMesh mesh;
        KRMeshTestFixtures::setMesh(
            mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), c.extraPosition}, {0, 4},
            {0, 1, 2, c.lastCorner});
        EXPECT_EQ(c.expected, mesh.checkIntegrity(false, false, false, c.extraVertices)) << c.name;
    }
}

TEST(KRMeshTest, ObjectSizeIsTheConstantPartOfTheMemoryCount) {
    KRMesh empty;
    auto cube = KRMeshTestFixtures::makeCube();
    cube->getUVs(3, true);
    // Total minus dynamic memory leaves the size of the object itself, which must not grow with
    // the faces or the extra UV sets; those belong in the dynamic part.
    EXPECT_EQ(empty.getMemoryUsed() - empty.getDynMemoryUsed(), cube->getMemoryUsed() - cube->getDynMemoryUsed());
    EXPECT_GT(cube->getDynMemoryUsed(), empty.getDynMemoryUsed());
}

TEST(KRMeshTest, RemovalFromASceneClearsTheCaches) {
    auto cube = KRMeshTestFixtures::makeCube();
    // Both caches are built first, so that finding them invalid afterwards is the work of the
    // removal.
    cube->getTreeCache(true);
    cube->getSymmetryCache(true);
    cube->onRemovedFromScene(0);
    EXPECT_FALSE(cube->getTreeCache(false)->isValid());
    EXPECT_FALSE(cube->getSymmetryCache(false)->isValid());
}
