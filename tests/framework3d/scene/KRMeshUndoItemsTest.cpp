/*
 * Tests the undo items for mesh edits: moved vertices and UVs, replaced UV sets, whole meshes,
 * deleted maps and the choice of current map. Some tests edit the mesh of a scene object and let
 * the scene's stack record the items, then undo and redo. Others build an item by hand and apply
 * it through an event. Applying an item generally exchanges its content with the mesh, so one item
 * serves both directions. The rest covers merging within an undo step, records that do not fit,
 * and reading items back from a file.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapDeleteURI.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSetCurMapURI.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRSetUVCoordsData.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/scene/KRFullMeshURI.h"
#include "framework3d/scene/KRMeshUVsURI.h"
#include "framework3d/scene/KRMovePointsURI.h"
#include "framework3d/scene/KRMoveUVsURI.h"

#include <gtest/gtest.h>

namespace {

// A 2 x 2 grid with a cut UV set 0 and a plain UV set 1, in the
// application's current scene, which records undo.
class KRMeshUndoItemsTest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        KRSceneTestEnv::SetUp();
        scene = app->getCurScene();
        scene->setUndoRedoEnabled(true);
        std::unique_ptr<KRMesh> grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
        KRMeshUVsTestFixtures::installVertexUVs(*grid, 1);
        object = scene->addMesh(*grid);
        // Adding the mesh may leave items of its own, and the tests count what is on the stack, so
        // they start from an empty one.
        stack().clearUndoRedoStack();
    }
    // Looked up on each call, so the tests see the object's mesh as it stands after an undo or
    // redo.
    KRMesh& mesh() { return *object->getBaseMesh(-1); }
    KRMeshUVs& uvs(int index) { return *mesh().getUVsForModif(index, false); }
    KRUndoRedoStack& stack() { return *scene->getUndoRedoStack(); }
    // The data object holds pointers to the two arrays. They are taken by value so that they live
    // in this call until setUVCoords has returned.
    void moveUVs(int set, KRArray<int> indices, KRArray<KRVec2f> coords, bool merge = false) {
        KRSetUVCoordsData data;
        data.uvIndices = &indices;
        data.newCoords = &coords;
        data.mergeUndo = merge;
        uvs(set).setUVCoords(data);
    }
    // Replaces UV set `set` by one coordinate per vertex shifted by dx.
    void replaceUVFaces(int set, float dx) {
        // Copies, because the commit swaps its arguments with the set's arrays and may leave other
        // content in them.
        KRArray<int> corners = mesh().getCornerIndices();
        KRArray<KRVec2f> coords;
        for (const KRVec3f& p : mesh().getPositions()) {
            coords.push_back(KRVec2f(p.x + dx, p.y));
        }
        ASSERT_TRUE(uvs(set).commitUVs_swap(corners, coords));
    }
    // Writes the item with its class type and reads it back.
    KRCountedPtr<KRUndoRedoItem> roundTrip(const KRSerializable& item) {
        {
            // The inner block ends the writer's life, which closes the file before the reader
            // opens it.
            KRNativeFormatIO io;
            EXPECT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("item.bin").c_str()), "wb"));
            EXPECT_TRUE(io.writeSerializableObject(&item));
        }
        KRNativeFormatIO io;
        EXPECT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("item.bin").c_str()), "rb"));
        // The result is null if the object read is not an undo item, so callers check it before
        // use. The counted pointer keeps the object alive, and a raw pointer taken from it is
        // valid only as long as it is held.
        return KRCountedPtr<KRUndoRedoItem>(dynamic_cast<KRUndoRedoItem*>(io.readSerializableObject()));
    }
    // Returns a copy, since a reference to the live array would change along with the mesh and
    // make a before-and-after comparison worthless.
    KRArray<KRVec3f> positions() {
        const KRStaticArray<KRVec3f>& p = mesh().getPositions();
        return KRArray<KRVec3f>(p.begin(), p.end());
    }
    std::string userLog() { return readFileBytes(KRLogServer::getUserLogFile().toUtf8()); }

    KRScene* scene = nullptr;
    KRCountedPtr<KR3DShapeSO> object;
};

TEST_F(KRMeshUndoItemsTest, UVMoveUndoRedoRestoresEitherState) {
    const KRArray<KRVec2f> before = uvs(0).getUVCoords();
    // UV 9 exists because the cut gives set 0 more UVs than the grid has vertices, which are
    // numbered 0 to 8.
    moveUVs(0, {1, 9}, {KRVec2f(7, 7), KRVec2f(8, 8)});
    const KRArray<KRVec2f> after = uvs(0).getUVCoords();
    auto* item = dynamic_cast<KRMoveUVsURI*>(stack().getLastUndoRedoItem(true));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->uvSetIndex, 0);
    // The item names its object by id and finds it again when applied, so it holds no pointer to
    // the mesh.
    EXPECT_EQ(item->objectUId, static_cast<int>(object->getUId()));
    KRStringW desc;
    item->onGetDesc(item, desc);
    EXPECT_EQ(desc, KRStringW("Move 2 UVs"));
    EXPECT_EQ(stack().getLastUndoBlockSize(), 1);
    stack().doUndo();
    EXPECT_EQ(uvs(0).getUVCoords(), before);
    stack().doRedo();
    EXPECT_EQ(uvs(0).getUVCoords(), after);
}

TEST_F(KRMeshUndoItemsTest, UVMovesMergeOnlyIntoTheSameSet) {
    const KRArray<KRVec2f> before = uvs(0).getUVCoords();
    moveUVs(0, {2}, {KRVec2f(1, 1)});
    // Merging keeps the values from before the first move: undo must lead back to the start and
    // not to (1, 1).
    moveUVs(0, {2}, {KRVec2f(2, 2)}, true);
    EXPECT_EQ(stack().getLastUndoBlockSize(), 1);
    // Merging is asked for, but the last item belongs to set 0, so a second item is added. Both
    // lie in one step, and a single undo takes back both.
    moveUVs(1, {2}, {KRVec2f(3, 3)}, true);
    EXPECT_EQ(stack().getLastUndoBlockSize(), 2);
    stack().doUndo();
    EXPECT_EQ(uvs(0).getUVCoords(), before);
}

TEST_F(KRMeshUndoItemsTest, UVTopologyEditsOfOneSetMergeWithinAStep) {
    // Full copies of the set, since the edits replace corner indices as well as coordinates.
    const KRMeshUVs before(uvs(0));
    replaceUVFaces(0, 1.0f);
    const KRMeshUVs middle(uvs(0));
    replaceUVFaces(0, 2.0f);
    const KRMeshUVs after(uvs(0));
    // No merge flag is passed here: two replacements of the same set in one step share an item
    // without being asked to.
    EXPECT_EQ(stack().getLastUndoBlockSize(), 1);
    replaceUVFaces(1, 3.0f);
    EXPECT_EQ(stack().getLastUndoBlockSize(), 2);
    auto* item = dynamic_cast<KRMeshUVsURI*>(stack().getLastUndoRedoItem(true));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->uvSetIndex, 1);
    stack().doUndo();
    EXPECT_EQ(uvs(0).getUVCoords(), before.getUVCoords());
    EXPECT_EQ(uvs(0).getCornerIndices(), before.getCornerIndices());
    stack().doRedo();
    EXPECT_EQ(uvs(0).getUVCoords(), after.getUVCoords());
    EXPECT_EQ(uvs(0).getCornerIndices(), after.getCornerIndices());
    // Makes sure the two edits differ, so that a redo reaching only the first of them could not
    // pass.
    EXPECT_NE(middle.getUVCoords(), after.getUVCoords());
    // Another step: another item.
    stack().defineNewUndoStep();
    replaceUVFaces(0, 4.0f);
    EXPECT_EQ(stack().getLastUndoBlockSize(), 1);
}

TEST_F(KRMeshUndoItemsTest, UVTopologyUndoWithoutItsSetChangesNothing) {
    replaceUVFaces(1, 1.0f);
    auto* item = dynamic_cast<KRMeshUVsURI*>(stack().getLastUndoRedoItem(true));
    ASSERT_NE(item, nullptr);
    // The mesh has two sets, so index 5 finds none. Undo would normally exchange the item's UVs
    // with the set's; here both sides have to stay as they were, or the saved state would be lost.
    item->uvSetIndex = 5;
    const KRArray<KRVec2f> held = item->uvs.getUVCoords();
    const KRArray<KRVec2f> live = uvs(1).getUVCoords();
    stack().doUndo();
    EXPECT_EQ(item->uvs.getUVCoords(), held);
    EXPECT_EQ(uvs(1).getUVCoords(), live);
}

TEST_F(KRMeshUndoItemsTest, MoveRecordsThatDoNotFitTheMeshAreSkippedAndReported) {
    // The skipped records are reported in the user log, which has to be on while the items are
    // applied. It is turned off again at the end because the setting is global.
    KRLogServer::enableUserLog(true);
    struct Case {
        KRArray<int> indices;
        long long numValues;
    };
    // In order: an index past the end, a negative index, two indices with one value, and three
    // values without an index. Each would read or write outside an array, or pair values wrongly,
    // if the record were applied unchecked.
    const Case cases[] = {{{99}, 1}, {{-1}, 1}, {{0, 1}, 1}, {{}, 3}};
    for (const Case& c : cases) {
        KRCountedPtr<KRMovePointsURI> points(new KRMovePointsURI());
        points->objectUId = static_cast<int>(object->getUId());
        points->vertexIndices = c.indices;
        // The value 9 occurs nowhere in the mesh, so even one written entry would make the
        // comparison fail.
        points->positions.resize(c.numValues, KRVec3f(9, 9, 9));
        KRCountedPtr<KRMoveUVsURI> coords(new KRMoveUVsURI());
        coords->objectUId = points->objectUId;
        coords->uvSetIndex = 0;
        coords->uvIndices = c.indices;
        coords->uvCoords.resize(c.numValues, KRVec2f(9, 9));
        const KRArray<KRVec3f> before = positions();
        const KRArray<KRVec2f> uvCoords = uvs(0).getUVCoords();
        // The event has no stack, so the item looks for its object in the current scene.
        KRUndoRedoEvent event(points);
        event.setKind(KRUndoRedoEvent::kUndo);
        points->applyUndo(event);
        KRUndoRedoEvent uvEvent(coords);
        uvEvent.setKind(KRUndoRedoEvent::kUndo);
        coords->applyUndo(uvEvent);
        EXPECT_EQ(positions(), before);
        EXPECT_EQ(points->positions.size(), c.numValues);
        EXPECT_EQ(uvs(0).getUVCoords(), uvCoords);
        EXPECT_EQ(coords->uvCoords.size(), c.numValues);
    }
    const std::string log = userLog();
    EXPECT_NE(log.find("KRMovePointsURI: undo record skipped"), std::string::npos);
    EXPECT_NE(log.find("KRMoveUVsURI: undo record skipped"), std::string::npos);
    KRLogServer::enableUserLog(false);
}

TEST_F(KRMeshUndoItemsTest, VertexMoveListingAVertexTwiceUndoesToItsFirstPosition) {
    const KRVec3f first = mesh().getPositions()[4];
    // The later entry wins, so the vertex ends at (2, 2, 2). Had the item saved the old position
    // at each write, its second entry would be (1, 1, 1), and an undo in list order would stop
    // there; it must return to the position before the move.
    KRArray<int> listed = {4, 4};
    KRArray<KRVec3f> moved = {KRVec3f(1, 1, 1), KRVec3f(2, 2, 2)};
    KRSetVerticesData move;
    move.vertexIndices = &listed;
    move.newPositions = &moved;
    mesh().setVertices(move);
    EXPECT_EQ(mesh().getPositions()[4], KRVec3f(2, 2, 2));
    stack().doUndo();
    EXPECT_EQ(mesh().getPositions()[4], first);
    stack().doRedo();
    EXPECT_EQ(mesh().getPositions()[4], KRVec3f(2, 2, 2));
}

TEST_F(KRMeshUndoItemsTest, FullMeshUndoRedoCarriesMapsAndUVSets) {
    KRArray<int> groups = {1, 2, 3, 4};
    mesh().getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, 1, nullptr);
    // Begins a new step so that the undo below takes back the mesh swap alone; in the same step,
    // the map would go too.
    stack().defineNewUndoStep();
    const KRArray<KRVec3f> before = positions();
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    // The cube has 6 faces and neither the groups nor the second UV set, so finding them after
    // undo shows that the item kept the complete old mesh.
    mesh().swapFullMesh(*cube);
    EXPECT_EQ(mesh().getNumFaces(), 6);
    stack().doUndo();
    EXPECT_EQ(positions(), before);
    ASSERT_NE(mesh().getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId), nullptr);
    EXPECT_EQ(*mesh().getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId), (KRArray<int>{1, 2, 3, 4}));
    EXPECT_EQ(mesh().getNumUVSets(), 2);
    stack().doRedo();
    EXPECT_EQ(mesh().getNumFaces(), 6);
}

TEST_F(KRMeshUndoItemsTest, ItemsComeBackFromTheirRecordsWithoutTheirObject) {
    KRMovePointsURI points;
    points.vertexIndices = {1, 2};
    points.positions = {KRVec3f(1, 2, 3), KRVec3f(4, 5, 6)};
    // Object id and UV set index are not part of a record. Both come back as -1, which stands for
    // none, whatever was set before writing.
    points.objectUId = 7;
    const KRCountedPtr<KRUndoRedoItem> readPointsHeld = roundTrip(points);
    auto* readPoints = dynamic_cast<KRMovePointsURI*>(readPointsHeld.get());
    ASSERT_NE(readPoints, nullptr);
    EXPECT_EQ(readPoints->vertexIndices, points.vertexIndices);
    EXPECT_EQ(readPoints->positions, points.positions);
    EXPECT_EQ(readPoints->objectUId, -1);

    KRMoveUVsURI coords;
    coords.uvIndices = {3};
    coords.uvCoords = {KRVec2f(0.5f, 0.25f)};
    coords.uvSetIndex = 1;
    const KRCountedPtr<KRUndoRedoItem> readCoordsHeld = roundTrip(coords);
    auto* readCoords = dynamic_cast<KRMoveUVsURI*>(readCoordsHeld.get());
    ASSERT_NE(readCoords, nullptr);
    EXPECT_EQ(readCoords->uvIndices, coords.uvIndices);
    EXPECT_EQ(readCoords->uvCoords, coords.uvCoords);
    EXPECT_EQ(readCoords->uvSetIndex, -1);

    KRMeshUVsURI set;
    KRArray<int> corners = {0, 1, 2};
    KRArray<KRVec2f> uv = {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(0, 1)};
    set.uvs.commitUVs_swap(corners, uv);
    const KRCountedPtr<KRUndoRedoItem> readSetHeld = roundTrip(set);
    auto* readSet = dynamic_cast<KRMeshUVsURI*>(readSetHeld.get());
    ASSERT_NE(readSet, nullptr);
    EXPECT_EQ(readSet->uvs.getCornerIndices(), set.uvs.getCornerIndices());
    EXPECT_EQ(readSet->uvs.getUVCoords(), set.uvs.getUVCoords());
    EXPECT_EQ(readSet->onGetEstimatedTime(readSet), -1);

    // Read back, they find no object and change nothing.
    const KRArray<KRVec3f> before = positions();
    KRUndoRedoEvent event(readPoints);
    readPoints->applyUndo(event);
    EXPECT_EQ(positions(), before);
}

TEST_F(KRMeshUndoItemsTest, CutRecordOfAUVSetInstallsNothing) {
    // The length of 12 is given because the bytes include zeros. The data ends before the set is
    // complete, so reading must return false and leave the item's UVs empty.
    writeTempFile("cut.bin", std::string("\x03\0\0\0\0\0\0\0\x01\0\0\0", 12));
    KRNativeFormatIO io;
    ASSERT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("cut.bin").c_str()), "rb"));
    KRMeshUVsURI item;
    KRUndoRedoItem& asItem = item;
    EXPECT_FALSE(item.onDeserialize(&asItem, io));
    EXPECT_TRUE(item.uvs.getCornerIndices().empty());
}

TEST_F(KRMeshUndoItemsTest, DeleteItemOwnsItsMapAlone) {
    KRArray<int> groups = {1, 2, 3, 4};
    mesh().getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, 1, nullptr);
    KRCountedPtr<KRMeshMapDeleteURI> item(new KRMeshMapDeleteURI());
    item->mapId = KRMeshMaps::s_polygroupMapId;
    // Must equal the target the map was installed with above, since a map is found by id and
    // target together.
    item->target = 1;
    item->objectUId = object->getUId();
    item->meshChannel = static_cast<short>(mesh().getMeshChannel());
    KRUndoRedoEvent doEvent(item);
    // Doing the item takes the map out of the mesh and into the item, which owns it until an undo
    // hands it back.
    item->applyDo(doEvent);
    EXPECT_EQ(mesh().getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId), nullptr);
    ASSERT_NE(item->getHeldMap(), nullptr);
    KRCountedPtr<KRMeshMapDeleteURI> copy(dynamic_cast<KRMeshMapDeleteURI*>(item->copyClone()));
    ASSERT_NE(copy->getHeldMap(), nullptr);
    // The copy needs a map of its own: with a shared one, releasing the copy would destroy a map
    // that the original or the mesh still uses.
    EXPECT_NE(copy->getHeldMap(), item->getHeldMap());
    KRStringW desc;
    copy->onGetDesc(copy, desc);
    EXPECT_EQ(desc, KRStringW("DelMap:polygroups"));
    // Undo puts the original's map back; the copy (and its map) go with it.
    KRUndoRedoEvent undoEvent(item);
    undoEvent.setKind(KRUndoRedoEvent::kUndo);
    item->applyUndo(undoEvent);
    EXPECT_EQ(item->getHeldMap(), nullptr);
    EXPECT_NE(mesh().getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId), nullptr);
    copy = nullptr;
    // A record holds the identity alone.
    const KRCountedPtr<KRUndoRedoItem> readHeld = roundTrip(*item);
    auto* read = dynamic_cast<KRMeshMapDeleteURI*>(readHeld.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mapId, KRMeshMaps::s_polygroupMapId);
    EXPECT_EQ(read->getHeldMap(), nullptr);
}

TEST_F(KRMeshUndoItemsTest, CurrentMapItemSwapsTheCurrentMapByIdAndTarget) {
    KRArray<int> groups = {1, 2, 3, 4};
    KRMeshMaps& maps = mesh().getMeshMapsForModif();
    const KRMeshMapBase* map = maps.easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, 1, nullptr);
    // Clears the choice first, so that the map becoming current can only come from the item.
    maps.setCurrentMap(nullptr);
    KRCountedPtr<KRSetCurMapURI> item(new KRSetCurMapURI());
    item->mapId = KRMeshMaps::s_polygroupMapId;
    item->target = 1;
    item->objectUId = object->getUId();
    item->meshChannel = static_cast<short>(mesh().getMeshChannel());
    KRUndoRedoEvent event(item);
    item->applyDo(event);
    EXPECT_EQ(maps.getCurrentMap(), map);
    // The item now holds what was current before. That was no map, written as an empty id with
    // target 0, and applying it again therefore clears the choice.
    EXPECT_TRUE(item->mapId.empty());
    EXPECT_EQ(item->target, 0);
    EXPECT_TRUE(event.isConsumed());
    // The same event serves again: undo is the same exchange, after which the item names the
    // polygroup map once more.
    item->applyUndo(event);
    EXPECT_EQ(maps.getCurrentMap(), nullptr);
    // Another target does not match: no map is current.
    item->target = 2;
    item->applyDo(event);
    EXPECT_EQ(maps.getCurrentMap(), nullptr);
}

TEST_F(KRMeshUndoItemsTest, SceneOfAnEventIsItsStacksDocumentElseTheCurrentScene) {
    KRScene other;
    KRCountedPtr<KRMovePointsURI> item(new KRMovePointsURI());
    KRUndoRedoEvent withStack(item);
    // An event that has a stack leads to the scene owning that stack, even while another scene is
    // current, so an undo acts on the document it was recorded in.
    withStack.setUndoRedoStack(other.getUndoRedoStack());
    EXPECT_EQ(KRUndoRedoItem3D::getScene(withStack), &other);
    KRUndoRedoEvent without(item);
    EXPECT_EQ(KRUndoRedoItem3D::getScene(without), scene);
    // The common base class cannot be created by a reader: its builder gives null, and only the
    // concrete items come back from records.
    EXPECT_EQ(KRUndoRedoItem3D::classBuilder(), nullptr);
}

}  // namespace
