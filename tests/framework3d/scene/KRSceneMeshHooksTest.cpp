/*
 * Checks that edits made directly on the mesh of a scene object reach the scene, as change codes
 * for its listeners and, with undo switched on, as items on the undo stack. The fixture builds a
 * scene with one cube, and each test edits it through mesh(). The test then reads the recorded
 * codes, or runs doUndo and doRedo and looks at the mesh again. Undo has to be enabled before the
 * edit, or there is nothing to take back.
 */
#include "framework3d/scene/KRSceneMeshHooks.h"

#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/scene/KRFullMeshURI.h"
#include "framework3d/scene/KRMovePointsURI.h"

#include <gtest/gtest.h>

namespace {

class KRSceneMeshHooksTest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        KRSceneTestEnv::SetUp();
        std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
        object = scene.addMesh(*cube);
        // Registered after addMesh, so the listener does not hear the cube being added.
        scene.addSceneListener(&listener);
    }
    // Fetches the mesh afresh on each call, so no test keeps a reference across a swap or an undo.
    KRMesh& mesh() { return *object->getBaseMesh(-1); }
    KRUndoRedoStack& stack() { return *scene.getUndoRedoStack(); }

    KRScene scene;
    KRCountedPtr<KR3DShapeSO> object;
    KRRecordingSceneListener listener;
};

TEST_F(KRSceneMeshHooksTest, MeshEditsReachTheSceneAsContentChanges) {
    EXPECT_EQ(mesh().getUId(), static_cast<int>(object->getUId()));
    KRArray<int> listed = {0};
    KRArray<KRVec3f> moved = {KRVec3f(0, 0, -1)};
    KRSetVerticesData move;
    // Both arrays are passed by address and must outlive the setVertices call. They run in
    // parallel: vertex 0 goes to (0, 0, -1).
    move.vertexIndices = &listed;
    move.newPositions = &moved;
    mesh().setVertices(move);
    EXPECT_TRUE(listener.hasCode(KRSOChangeCode::kMeshPositions));

    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    mesh().copy(*quad, false);
    EXPECT_TRUE(listener.hasCode(KRSOChangeCode::kMeshCopied));
    mesh().swap(*quad);
    EXPECT_TRUE(listener.hasCode(KRSOChangeCode::kMeshSwapped));
    KRArray<int> starts = {0, 3};
    KRArray<int> corners = {0, 1, 2};
    mesh().swapFaces(starts, corners);
    EXPECT_TRUE(listener.hasCode(KRSOChangeCode::kMeshTopology));
    KRArray<int> picked = {0};
    // The hook is called by hand and no colour is written, so the code comes from the call alone.
    mesh().onAfterColorsValueModif(&picked);
    EXPECT_TRUE(listener.hasCode(KRSOChangeCode::kMeshColors));
}

TEST_F(KRSceneMeshHooksTest, NothingIsRecordedWhileUndoIsOff) {
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    mesh().swapFullMesh(*quad);
    EXPECT_EQ(stack().getLastUndoRedoItem(false), nullptr);
}

TEST_F(KRSceneMeshHooksTest, TwoFullMeshSwapsInOneStepGiveOneItemRestoringTheFirstState) {
    scene.setUndoRedoEnabled(true);
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    std::unique_ptr<KRMesh> tri = KRMeshTestFixtures::makeTriangulatedCube();
    // The face count goes from 6 to 1 and then to 12. Both swaps share one item that keeps the
    // first state, so undo returns to 6 quads, not to the single quad in between.
    mesh().swapFullMesh(*quad);
    mesh().swapFullMesh(*tri);
    EXPECT_EQ(stack().getLastUndoBlockSize(), 1);
    EXPECT_NE(dynamic_cast<KRFullMeshURI*>(stack().getLastUndoRedoItem(true)), nullptr);
    EXPECT_EQ(scene.getImportantChangeCount(), 2);
    EXPECT_EQ(mesh().getNumFaces(), 12);
    stack().doUndo();
    EXPECT_EQ(mesh().getMeshType(), kKRQuadMeshType);
    EXPECT_EQ(mesh().getNumFaces(), 6);
    stack().doRedo();
    EXPECT_EQ(mesh().getNumFaces(), 12);
}

TEST_F(KRSceneMeshHooksTest, VertexMovesAreRecordedAndUndone) {
    scene.setUndoRedoEnabled(true);
    // Taken by value, because a reference could follow the move and make the check after undo
    // meaningless.
    const KRVec3f before = mesh().getPositions()[0];
    KRArray<int> listed = {0};
    KRArray<KRVec3f> moved = {KRVec3f(5, 5, 5)};
    KRSetVerticesData move;
    move.vertexIndices = &listed;
    move.newPositions = &moved;
    mesh().setVertices(move);
    auto* item = dynamic_cast<KRMovePointsURI*>(stack().getLastUndoRedoItem(true));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->vertexIndices, (KRArray<int>{0}));
    stack().doUndo();
    EXPECT_EQ(mesh().getPositions()[0], before);
    stack().doRedo();
    EXPECT_EQ(mesh().getPositions()[0], KRVec3f(5, 5, 5));
}

TEST_F(KRSceneMeshHooksTest, UndoAfterTheObjectLeftTheSceneChangesNothing) {
    scene.setUndoRedoEnabled(true);
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    mesh().swapFullMesh(*quad);
    // The object pointer still holds the shape, so mesh() stays usable after removal. A working
    // undo would bring back 6 faces; 1 shows it was skipped.
    scene.removeObject(object, 0);
    stack().doUndo();
    EXPECT_EQ(mesh().getNumFaces(), 1);
}

}  // namespace
