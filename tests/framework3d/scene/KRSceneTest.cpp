/*
 * Exercises a whole scene: its starting content, id reuse, clearing, merging, swapping, bounding
 * box and undo. The plain tests change the tree directly and read the effect from object
 * positions, ids, the selection and the listener's event counts. The undo tests switch the scene's
 * undo stack on first, then make changes through the calls ending in _URI and step back and forth.
 * Throughout, the tree, the id generator and the selection have to stay in agreement after each
 * change.
 */
#include "framework3d/scene/KRScene.h"

#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework/app/KRUndoMgr.h"
#include "framework3d/scene/KRGrid.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRLight.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRSelectionMgr.h"

#include <gtest/gtest.h>

namespace {

class KRSceneTest : public KRSceneTestEnv {
protected:
    KRScene scene;
};

TEST_F(KRSceneTest, NewSceneHoldsRootLightsAndGrid) {
    // The root is not counted: it exists with id 0, yet an empty scene reports no objects.
    EXPECT_EQ(scene.getNumObjects(false), 0);
    EXPECT_EQ(scene.findSOFromUId(0), scene.getRoot());
    EXPECT_EQ(scene.getRoot()->scene, &scene);
    ASSERT_EQ(scene.getDefaultLights().size(), 3);
    EXPECT_EQ(scene.getDefaultLights()[1]->kind, 1);
    EXPECT_FLOAT_EQ(scene.getDefaultLights()[1]->direction.length(), 1.0f);
    EXPECT_EQ(scene.getDefaultLights()[0]->colorA, KRColor4ub(119, 119, 105, 178));
    KRVec3f y;
    // The grid's Y axis is expected along the third coordinate, not the second.
    scene.getGrid()->axisY->getValueAsVec3f(y);
    EXPECT_EQ(y, KRVec3f(0, 0, 1));
}

TEST_F(KRSceneTest, RemovedObjectKeepsItsUIdWhileANewOneTakesItAgain) {
    KRCountedPtr<KRGroupSO> first = add(scene.getRoot());
    EXPECT_EQ(first->getUId(), 1u);
    scene.removeObject(first, 0);
    // Mode 0 freed id 1, so the new object receives it while the removed one still carries it. An
    // id therefore identifies an object only as long as that object is in the scene.
    KRCountedPtr<KRGroupSO> second = add(scene.getRoot());
    EXPECT_EQ(second->getUId(), 1u);
    EXPECT_EQ(first->getUId(), 1u);
}

TEST_F(KRSceneTest, RemovingAnObjectDropsItsSelectedDescendantsFromTheSelection) {
    KRCountedPtr<KRGroupSO> group = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> child = add(group);
    KRCountedPtr<KRGroupSO> other = add(scene.getRoot());
    // Only the child is selected, not the group that gets removed, so the removal has to search
    // the whole subtree for selected objects.
    scene.getSelectionMgr().setSelectedObjects({child, other});
    scene.removeObject(group, 0);
    ASSERT_EQ(scene.getSelectionMgr().getNumSelectedObjects(), 1);
    EXPECT_EQ(scene.getSelectionMgr().getFirstSelectedObject(), other.get());
    // The test gives up its references to the removed objects. The selection must read the same
    // afterwards, which it could not if it still relied on them.
    group = nullptr;
    child = nullptr;
    EXPECT_EQ(scene.getSelectionMgr().getFirstSelectedObject(), other.get());
}

TEST_F(KRSceneTest, ClearKeepsTheFileNameOfAnEmptyScene) {
    scene.setFileName(KRStringW("a.varno"));
    // Clearing a scene without objects leaves the file name alone. With one object added, the same
    // call drops the name and frees id 1.
    scene.clear();
    EXPECT_EQ(scene.getFileName(), KRStringW("a.varno"));
    add(scene.getRoot());
    scene.clear();
    EXPECT_FALSE(scene.hasFileName());
    EXPECT_EQ(scene.getNumObjects(true), 0);
    EXPECT_FALSE(scene.getUIdGenerator().isUIdUsed(1));
}

TEST_F(KRSceneTest, MergeMovesTopLevelObjectsWithNewUIdsAndOneChange) {
    KRScene other;
    KRCountedPtr<KRGroupSO> kept = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> a = add(other.getRoot());
    KRCountedPtr<KRGroupSO> b = add(other.getRoot());
    KRCountedPtr<KRGroupSO> c = add(other.getRoot());
    other.getSelectionMgr().setSelectedObjects({b});
    KRRecordingSceneListener mine;
    KRRecordingSceneListener theirs;
    scene.addSceneListener(&mine);
    other.addSceneListener(&theirs);
    KRScene::MergeSceneOptions options;
    // Index 0 puts the merged objects ahead of the present one while keeping their order: a 0, b
    // 1, c 2, kept 3.
    options.index = 0;
    scene.mergeScene(other, options);
    // Each moved object gives an 'A' here and an 'R' in the source scene, but the closing 'G'
    // comes once for the whole merge.
    EXPECT_EQ(mine.count('A'), 3);
    EXPECT_EQ(mine.count('G'), 1);
    EXPECT_EQ(theirs.count('R'), 3);
    EXPECT_EQ(scene.getObject(0), a.get());
    EXPECT_EQ(scene.getObject(2), c.get());
    EXPECT_EQ(scene.getObject(3), kept.get());
    // Both objects were the first in their own scene and so held id 1. The arriving one has to
    // take another id, and its selected state must survive the renumbering.
    EXPECT_NE(a->getUId(), kept->getUId());
    EXPECT_EQ(scene.findSOFromUId(b->getUId()), b.get());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(other.getNumObjects(false), 0);
}

TEST_F(KRSceneTest, SwapExchangesTreesAndKeepsListeners) {
    KRScene other;
    KRCountedPtr<KRGroupSO> mine = add(scene.getRoot());
    KRRecordingSceneListener listener;
    scene.addSceneListener(&listener);
    scene.swap(other);
    EXPECT_EQ(scene.getNumObjects(false), 0);
    // The objects change scenes, so their scene pointer must follow. The listener stays with the
    // scene it was added to and hears one 'S' and two 'G'.
    EXPECT_EQ(mine->getScene(), &other);
    EXPECT_EQ(listener.count('S'), 1);
    EXPECT_EQ(listener.count('G'), 2);
}

TEST_F(KRSceneTest, UndoableAdditionFollowsItsOptions) {
    KRCountedPtr<KRGroupSO> anchor = add(scene.getRoot());
    add(scene.getRoot());
    KRCountedPtr<KRGroupSO> appended(new KRGroupSO());
    // Null options mean append: two objects are present, so the new one lands at index 2.
    scene.addObject_URI(appended, nullptr);
    EXPECT_EQ(scene.getObject(2), appended.get());
    KRCountedPtr<KRGroupSO> after(new KRGroupSO());
    // The anchor is at index 0, so the new object goes to 1 and pushes the later ones back by one.
    const KRSceneAddObjectOptions afterAnchor = KRSceneAddObjectOptions::After(anchor);
    scene.addObject_URI(after, &afterAnchor);
    EXPECT_EQ(scene.getObject(1), after.get());
    KRCountedPtr<KRGroupSO> inside(new KRGroupSO());
    const KRSceneAddObjectOptions inAnchor = KRSceneAddObjectOptions::InParent(anchor, 0);
    scene.addObject_URI(inside, &inAnchor);
    EXPECT_EQ(inside->getParent(), anchor.get());
}

TEST_F(KRSceneTest, SceneBoxAsksTopLevelObjectsOnly) {
    KRCountedPtr<KRGroupSO> group = add(scene.getRoot());
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    KRCountedPtr<KR3DShapeSO> shape(new KR3DShapeSO());
    shape->swap3DShape(cube.get(), -1);
    group->addChild(shape);
    // The cube sits one level down, inside a group, and does not count towards the scene box. A
    // cube added at the top level does.
    EXPECT_TRUE(scene.getSceneBBox(false).isEmpty());
    std::unique_ptr<KRMesh> second = KRMeshTestFixtures::makeCube();
    scene.addMesh(*second);
    EXPECT_FALSE(scene.getSceneBBox(false).isEmpty());
}

// ---- Undo of the tree ----

class KRSceneUndoTest : public KRSceneTest {
protected:
    void SetUp() override {
        KRSceneTest::SetUp();
        // Has to be on before a test makes its changes, since the tests expect those changes on
        // the stack.
        scene.setUndoRedoEnabled(true);
    }
    KRUndoRedoStack& stack() { return *scene.getUndoRedoStack(); }
};

TEST_F(KRSceneUndoTest, InsertUndoRedoKeepsPositionAndUId) {
    add(scene.getRoot());
    add(scene.getRoot());
    KRCountedPtr<KRGroupSO> child(new KRGroupSO());
    scene.getRoot()->addChild_URI(child, 1);
    // Noted before undo takes the object out, so that redo can be checked for bringing back the
    // same id as well as index 1.
    const unsigned int uid = child->getUId();
    stack().defineNewUndoStep();
    stack().doUndo();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(scene.getNumObjects(true), 2);
    stack().doRedo();
    EXPECT_EQ(scene.getObject(1), child.get());
    EXPECT_EQ(child->getUId(), uid);
}

TEST_F(KRSceneUndoTest, ClearSceneUndoRestoresNameChildrenAndSelection) {
    KRCountedPtr<KRGroupSO> a = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> b = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> c = add(scene.getRoot());
    scene.setFileName(KRStringW("f"));
    KRUndoMgr::getUndoMgr()->setCurStack(scene.getUndoRedoStack());
    // Selected before the clear, so that undo has a selection to bring back.
    scene.getSelectionMgr().setSelectedObjects({b});
    EXPECT_TRUE(scene.clearScene_URI());
    EXPECT_EQ(scene.getNumObjects(true), 0);
    EXPECT_EQ(scene.getSelectionMgr().getNumSelectedObjects(), 0);
    EXPECT_FALSE(scene.hasFileName());
    // A single undo restores the file name, the three children in their old order and the
    // selection, so the clear must be recorded as one step.
    stack().doUndo();
    EXPECT_EQ(scene.getFileName(), KRStringW("f"));
    EXPECT_EQ(scene.getObject(0), a.get());
    EXPECT_EQ(scene.getObject(1), b.get());
    EXPECT_EQ(scene.getObject(2), c.get());
    EXPECT_EQ(scene.getSelectionMgr().getFirstSelectedObject(), b.get());
}

TEST_F(KRSceneUndoTest, RemoveAndMoveUndoPutObjectsBack) {
    KRCountedPtr<KRGroupSO> a = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> b = add(scene.getRoot());
    KRCountedPtr<KRGroupSO> moved = add(a);
    scene.getRoot()->moveChild_URI(moved, b, 0);
    // The object is a grandchild of the root. A move must be asked of the direct parent, so the
    // root refuses and the next line asks a.
    EXPECT_FALSE(scene.getRoot()->moveChild_URI(moved, b, 0));
    a->moveChild_URI(moved, b, 0);
    EXPECT_EQ(moved->getParent(), b.get());
    // Ends the step here so that the move and the removal can be undone one by one. The first undo
    // brings a back, the second returns the moved child to it, and redo repeats the move.
    stack().defineNewUndoStep();
    scene.removeObject_URI(a);
    // The group b still holds the moved child, yet the count is 1: with true, nested objects are
    // left out.
    EXPECT_EQ(scene.getNumObjects(true), 1);
    stack().defineNewUndoStep();
    stack().doUndo();
    EXPECT_EQ(scene.getObject(0), a.get());
    stack().doUndo();
    EXPECT_EQ(moved->getParent(), a.get());
    stack().doRedo();
    EXPECT_EQ(moved->getParent(), b.get());
}

}  // namespace
