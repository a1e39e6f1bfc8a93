/*
 * Checks how the selection manager keeps its ordered list in step with the selected flag on each
 * object and with the scene tree. The fixture borrows the application's current scene, places
 * three groups under its root and records the scene's events. Tests then select by pointer, by id
 * or through the undoable call, and also disturb the list from outside by removing, deleting or
 * swapping objects. Flags, list order and signals are compared after each change.
 */
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework/app/KRUndoMgr.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/scene/KRObjectsSelectionURI.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRSelectionMgr.h"

#include <gtest/gtest.h>

namespace {

class KRSelectionMgrTest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        // The base class must run first, because app is used on the next line.
        KRSceneTestEnv::SetUp();
        scene = app->getCurScene();
        scene->addSceneListener(&listener);
        a = add(scene->getRoot());
        b = add(scene->getRoot());
        c = add(scene->getRoot());
        // The three insertions are logged as well. Emptying the log lets the tests count from
        // zero.
        listener.log.clear();
    }
    void TearDown() override {
        // The listener is taken off while the scene pointer still holds; the base TearDown comes
        // after it.
        scene->removeSceneListener(&listener);
        KRSceneTestEnv::TearDown();
    }
    KRSelectionMgr& mgr() { return scene->getSelectionMgr(); }

    // Borrowed from the application in SetUp, not owned by the fixture.
    KRScene* scene = nullptr;
    KRRecordingSceneListener listener;
    KRCountedPtr<KRGroupSO> a, b, c;
};

TEST_F(KRSelectionMgrTest, SelectingAnAlreadySelectedObjectChangesNothing) {
    mgr().setSelectedObjects({a, b});
    listener.log.clear();
    // The object is one of two selected ones. Selecting it again does not narrow the selection to
    // it: the call returns false, both stay selected and no 'S' is sent.
    EXPECT_FALSE(mgr().selectObject_Internal(a));
    EXPECT_EQ(mgr().getNumSelectedObjects(), 2);
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(listener.count('S'), 0);
}

TEST_F(KRSelectionMgrTest, SelectingReplacesTheListAndSignalsOnce) {
    mgr().selectObject_Internal(b);
    listener.log.clear();
    EXPECT_TRUE(mgr().selectObject_Internal(a));
    ASSERT_EQ(mgr().getNumSelectedObjects(), 1);
    EXPECT_EQ(mgr().getSelectedObject(0), a.get());
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    // Two flags changed, one off and one on, but the replacement is announced once.
    EXPECT_EQ(listener.count('S'), 1);
    // Null is a valid argument that empties the selection, and it counts as a change.
    EXPECT_TRUE(mgr().selectObject_Internal(nullptr));
    EXPECT_EQ(mgr().getFirstSelectedObject(), nullptr);
    EXPECT_FALSE(a->isSelected());
}

TEST_F(KRSelectionMgrTest, UIdsKeepTheirOrderAndSkipUnknownOnes) {
    // No object has id 999, so that entry is dropped without failing the call. The rest keep the
    // order given, b before a, although a comes first in the tree.
    EXPECT_TRUE(mgr().setSelectedObjectsFromUIds_internal({b->getUId(), 999u, a->getUId()}));
    ASSERT_EQ(mgr().getNumSelectedObjects(), 2);
    EXPECT_EQ(mgr().getSelectedObject(0), b.get());
    EXPECT_EQ(mgr().getSelectedObject(1), a.get());
    KRArray<unsigned int> uids;
    mgr().getSelectedObjectsUIds(uids);
    EXPECT_EQ(uids, (KRArray<unsigned int>{b->getUId(), a->getUId()}));
}

TEST_F(KRSelectionMgrTest, RebuildFromFlagsFollowsTreeOrder) {
    KRCountedPtr<KRGroupSO> child = add(a);
    mgr().setSelectedObjects({c, child});
    // The list goes in as c, child. The rebuild walks the tree, where the child hangs under the
    // first group and c is third, so the order turns round and the order of picking is lost.
    mgr().updateSelectedObjectsListFromSelectedFlags();
    ASSERT_EQ(mgr().getNumSelectedObjects(), 2);
    EXPECT_EQ(mgr().getSelectedObject(0), child.get());
    EXPECT_EQ(mgr().getSelectedObject(1), c.get());
}

TEST_F(KRSelectionMgrTest, FirstSelectedIndexIsThePositionUnderItsParent) {
    // With nothing selected the answer is -1. The third group under the root then gives 2, as
    // positions count from 0.
    EXPECT_EQ(mgr().getFirstSelectedObjectIndex(), -1);
    mgr().selectObject_Internal(c);
    EXPECT_EQ(mgr().getFirstSelectedObjectIndex(), 2);
}

TEST_F(KRSelectionMgrTest, ModifiersGiveTheSelectionMode) {
    struct Case {
        KRModifierFlags modifiers;
        int mode;
    };
    // Shift wins when combined with Control and gives 3. Control or Alt alone gives 2, and no
    // modifier or the bit 0x100 gives 0.
    const Case cases[] = {{kKRModifierShift, 3},
                          {kKRModifierShift | kKRModifierControl, 3},
                          {kKRModifierControl, 2},
                          {kKRModifierAlt, 2},
                          {0, 0},
                          {0x100, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(KRSelectionMgr::getSelectionModeFromModifiers(k.modifiers), k.mode) << k.modifiers;
    }
}

TEST_F(KRSelectionMgrTest, MeshSelectionIsCreatedOnlyForModification) {
    KR3DShapeSO* shape = scene->addMesh(*KRMeshTestFixtures::makeCube());
    mgr().selectObject_Internal(shape);
    EXPECT_EQ(mgr().getCurSel(), nullptr);
    // Reading alone returned null just above. Asking for modification creates the selection, and
    // from then on the reading call returns the same object.
    KRSelection* selection = mgr().getCurSelForModif();
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->getId(), KRStringC("main-selection"));
    EXPECT_EQ(mgr().getCurSel(), selection);
    // A group object has no mesh.
    mgr().selectObject_Internal(a);
    EXPECT_EQ(mgr().getCurSelForModif(), nullptr);
    // The cast picks the overload that takes a shape; null gives null back.
    EXPECT_EQ(KRSelectionMgr::getCurSelForModif(static_cast<KR3DShape*>(nullptr)), nullptr);
}

TEST_F(KRSelectionMgrTest, SwapMovesListsAndFlagsButNotScenes) {
    KRScene other;
    KRCountedPtr<KRGroupSO> d = add(other.getRoot());
    mgr().setSelectedObjects({a});
    other.getSelectionMgr().setSelectedObjects({d});
    // Scenes swap their trees and their selection lists together.
    scene->swap(other);
    // The lists change places, but each manager goes on pointing at its own scene. Swapping a
    // second time restores the first state.
    EXPECT_EQ(mgr().getScene(), scene);
    EXPECT_EQ(other.getSelectionMgr().getScene(), &other);
    EXPECT_EQ(mgr().getFirstSelectedObject(), d.get());
    EXPECT_EQ(other.getSelectionMgr().getFirstSelectedObject(), a.get());
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(d->isSelected());
    EXPECT_FALSE(b->isSelected());
    scene->swap(other);
    EXPECT_EQ(mgr().getFirstSelectedObject(), a.get());
}

TEST_F(KRSelectionMgrTest, RemovedSubtreeLeavesTheList) {
    KRCountedPtr<KRGroupSO> child = add(a);
    KRCountedPtr<KRGroupSO> grandChild = add(child);
    // Listed twice through its UId: both entries must go.
    mgr().setSelectedObjectsFromUIds_internal(
        {grandChild->getUId(), b->getUId(), grandChild->getUId(), child->getUId()});
    // The list is grandChild, b, grandChild, child. Taking out their common ancestor must drop
    // three of the four entries and leave b.
    scene->getRoot()->rmvChild(a, 0);
    ASSERT_EQ(mgr().getNumSelectedObjects(), 1);
    EXPECT_EQ(mgr().getSelectedObject(0), b.get());
}

TEST_F(KRSelectionMgrTest, DeletedObjectLeavesTheListBeforeTheSceneListenersHear) {
    struct Probe : KRSceneListener {
        KRSelectionMgr* mgr = nullptr;
        KRSceneObject* object = nullptr;
        // Starts as true, so the test also fails if the callback is never reached.
        bool listedWhenTold = true;
        void onSODeleted(KRSODeletedEvent&) override { listedWhenTold = mgr->isInList(object); }
    } probe;
    probe.mgr = &mgr();
    probe.object = b.get();
    scene->addSceneListener(&probe);
    mgr().setSelectedObjects({a, b});
    // What a destroyed object's destructor signals.
    scene->signalSceneObjectDeleted(b);
    // The probe is a local variable and the scene outlives it, so it has to be unregistered before
    // the test returns.
    scene->removeSceneListener(&probe);
    EXPECT_FALSE(probe.listedWhenTold);
    ASSERT_EQ(mgr().getNumSelectedObjects(), 1);
    EXPECT_EQ(mgr().getSelectedObject(0), a.get());
}

TEST_F(KRSelectionMgrTest, ObjectsOutsideTheSceneAreNeverListed) {
    KRCountedPtr<KRGroupSO> outside(new KRGroupSO());
    EXPECT_FALSE(mgr().selectObject_Internal(outside));
    // In a mixed list the outside object is filtered out and the other is kept. Its selected flag
    // must stay off too, or flag and list would disagree.
    mgr().setSelectedObjects({outside, a});
    ASSERT_EQ(mgr().getNumSelectedObjects(), 1);
    EXPECT_EQ(mgr().getSelectedObject(0), a.get());
    EXPECT_FALSE(outside->isSelected());
}

TEST_F(KRSelectionMgrTest, UndoableSelectionIsPushedAndSwapsBack) {
    scene->setUndoRedoEnabled(true);
    mgr().setSelectedObjects({b, c});
    EXPECT_TRUE(mgr().setSelectedObjectsFromUIds_URI({a->getUId()}));
    EXPECT_EQ(mgr().getFirstSelectedObject(), a.get());
    // The cast yields null for an item of another type, which the next line catches.
    auto* item = dynamic_cast<KRObjectsSelectionURI*>(scene->getUndoRedoStack()->getLastUndoRedoItem(true));
    ASSERT_NE(item, nullptr);
    // After the change, the item holds the previous ids, not the new ones. Undo and redo can then
    // exchange its content with the current selection.
    EXPECT_EQ(item->selectedUIds, (KRArray<unsigned int>{b->getUId(), c->getUId()}));
    scene->getUndoRedoStack()->doUndo();
    ASSERT_EQ(mgr().getNumSelectedObjects(), 2);
    EXPECT_EQ(mgr().getSelectedObject(0), b.get());
    scene->getUndoRedoStack()->doRedo();
    EXPECT_EQ(mgr().getFirstSelectedObject(), a.get());
}

}  // namespace
