/*
 * Checks that mesh map changes in a scene can be undone and redone, and that the undo items can be
 * written to a file and read back. The fixture puts a cube in a scene with undo enabled, and
 * install swaps a polygroup map in and closes the step, so one undo reverts one install. Undo and
 * redo exchange the state held by the item with that of the map. The last tests build items by
 * hand to check a missing object, the description, the record size and failing files.
 */
#include "framework3d/maps/KRMeshTMapURI.h"

#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshBoolMapURI.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"

#include <gtest/gtest.h>

namespace {

// The item's own record operations, which forward to its handler.
KRUndoRedoItem& asItem(KRUndoRedoItem& item) { return item; }

// A cube in a scene that records undo: map installs go through the items.
class KRMeshMapURITest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        KRSceneTestEnv::SetUp();
        scene.setUndoRedoEnabled(true);
        std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
        object = scene.addMesh(*cube);
        // Adding the cube may leave its own steps behind; clearing them makes the installs the
        // first thing to undo.
        stack().clearUndoRedoStack();
    }
    KRMeshMaps& maps() { return object->getBaseMesh(-1)->getMeshMapsForModif(); }
    KRUndoRedoStack& stack() { return *scene.getUndoRedoStack(); }
    const KRArray<int>* groups() { return maps().getMapArray<int>(KRMeshMaps::s_polygroupMapId); }
    // The values are taken by swapping, so the local array is empty afterwards, whether or not a
    // map existed. The returned pointer belongs to the mesh's maps. A cube needs six values, one
    // per face.
    KRMeshMap<int>* install(KRArray<int> values, const char* category) {
        KRSetMeshMapOptions options;
        options.category = KRStringC(category);
        KRMeshMap<int>* map = maps().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, values, 1, &options);
        EXPECT_TRUE(values.empty());
        stack().defineNewUndoStep();
        return map;
    }

    KRScene scene;
    KRCountedPtr<KR3DShapeSO> object;
};

TEST_F(KRMeshMapURITest, NewMapIsDeletedByUndoAndComesBackWithItsCategory) {
    install({1, 2, 3, 4, 5, 6}, "cat");
    ASSERT_NE(groups(), nullptr);
    EXPECT_NE(dynamic_cast<KRMeshTMapURI<int>*>(stack().getLastUndoRedoItem(false)), nullptr);
    stack().doUndo();
    // No map existed before the install, so undo removes it entirely instead of leaving an empty
    // one.
    EXPECT_EQ(groups(), nullptr);
    stack().doRedo();
    ASSERT_NE(groups(), nullptr);
    EXPECT_EQ(*groups(), (KRArray<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(maps().findMap(KRMeshMaps::s_polygroupMapId)->category, KRStringC("cat"));
}

TEST_F(KRMeshMapURITest, ExistingMapAlternatesValuesAndCategoriesInPlace) {
    KRMeshMap<int>* map = install({0, 0, 0, 0, 0, 0}, "old");
    install({1, 1, 1, 1, 1, 1}, "new");
    // The second install changes the existing map object, so pointers to it stay valid across
    // installs, undo and redo.
    EXPECT_EQ(maps().findMap(KRMeshMaps::s_polygroupMapId), map);
    stack().doUndo();
    // Parentheses matter here: they give six zeros, while braces would make a list of the two
    // numbers 6 and 0.
    EXPECT_EQ(*groups(), (KRArray<int>(6, 0)));
    EXPECT_EQ(map->category, KRStringC("old"));
    EXPECT_EQ(maps().findMap(KRMeshMaps::s_polygroupMapId), map);
    stack().doRedo();
    EXPECT_EQ(*groups(), (KRArray<int>(6, 1)));
    EXPECT_EQ(map->category, KRStringC("new"));
}

TEST_F(KRMeshMapURITest, HardEdgeFormsSwapInOneStep) {
    KRBoolArray edgeUses;
    // Hard edges have two forms: target 7 with a bit per edge use, 6 * 4 = 24 on a cube, and
    // target 5 with a bit per edge, 12.
    edgeUses.assign(24, false);
    edgeUses.setBit(0);
    ASSERT_TRUE(maps().swapHardEdges(edgeUses, 7));
    stack().defineNewUndoStep();
    KRBoolArray edges;
    edges.assign(12, false);
    edges.setBit(3);
    // Installing one form removes the other within the same step, so a single undo must both
    // delete the edge map and restore the edge use map with its bits.
    ASSERT_TRUE(maps().swapHardEdges(edges, 5));
    EXPECT_EQ(maps().findBoolMap(KRMeshMaps::s_hardEdgesMapId, 7), nullptr);
    stack().doUndo();
    EXPECT_EQ(maps().findBoolMap(KRMeshMaps::s_hardEdgesMapId, 5), nullptr);
    ASSERT_NE(maps().findBoolMap(KRMeshMaps::s_hardEdgesMapId, 7), nullptr);
    EXPECT_TRUE(maps().findBoolMap(KRMeshMaps::s_hardEdgesMapId, 7)->values.getBit(0));
    stack().doRedo();
    EXPECT_TRUE(maps().findBoolMap(KRMeshMaps::s_hardEdgesMapId, 5)->values.getBit(3));
    EXPECT_EQ(maps().findBoolMap(KRMeshMaps::s_hardEdgesMapId, 7), nullptr);
}

TEST_F(KRMeshMapURITest, UndoAfterTheObjectLeftTheSceneIsNotConsumed) {
    // Built by hand and never put on the stack, so the event must be given its stack and kind
    // explicitly.
    KRCountedPtr<KRMeshTMapURI<int>> item(new KRMeshTMapURI<int>());
    item->mapId = KRMeshMaps::s_polygroupMapId;
    item->target = 1;
    item->objectUId = object->getUId();
    item->meshChannel = -1;
    // The item knows the object by its id alone. Once the object has left the scene the lookup
    // finds nothing, and the event stays unconsumed although the fixture still holds a pointer.
    scene.removeObject(object, 0);
    KRUndoRedoEvent event(item);
    event.setUndoRedoStack(&stack());
    event.setKind(KRUndoRedoEvent::kUndo);
    item->applyUndo(event);
    EXPECT_FALSE(event.isConsumed());
}

TEST_F(KRMeshMapURITest, DescriptionAndRecordRoundTrip) {
    KRMeshTMapURI<unsigned short> item;
    item.mapId = KRStringC("polygroups");
    item.target = 5;
    item.meshChannel = 2;
    item.objectUId = 9;
    item.category = KRStringC("lost");
    item.values = {7, 8};
    KRStringW desc;
    EXPECT_TRUE(item.onGetDesc(&item, desc));
    EXPECT_EQ(desc, KRStringW("MeshMap:polygroups"));
    {
        // The inner block ends the writer before the bytes of its file are counted.
        KRNativeFormatIO io;
        ASSERT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("uri.bin").c_str()), "wb"));
        EXPECT_TRUE(asItem(item).onSerialize(io));
    }
    const std::string bytes = readFileBytes(tempPath("uri.bin"));
    // 34 bytes in total. The 10 is the length of the map id, and the final 4 are two values of 2
    // bytes. The category is not written, which is why it reads back empty.
    EXPECT_EQ(bytes.size(), 4u + 2 + 2 + 4 + 10 + 8 + 4);
    KRMeshTMapURI<unsigned short> read;
    {
        KRNativeFormatIO io;
        ASSERT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("uri.bin").c_str()), "rb"));
        EXPECT_TRUE(asItem(read).onDeserialize(io));
    }
    EXPECT_EQ(read.objectUId, 9u);
    EXPECT_EQ(read.meshChannel, 2);
    EXPECT_EQ(read.target, 5);
    EXPECT_EQ(read.mapId, KRStringC("polygroups"));
    EXPECT_EQ(read.values, (KRArray<unsigned short>{7, 8}));
    EXPECT_TRUE(read.category.empty());
}

TEST_F(KRMeshMapURITest, RecordReadersAndWritersReportFileFailures) {
    KRMeshBoolMapURI item;
    KRNativeFormatIO closed;
    EXPECT_FALSE(asItem(item).onSerialize(closed));
    // The length is given because the literal contains zero bytes; without it the string would end
    // after the first byte. Five bytes stop short of a full record.
    writeTempFile("cut.bin", std::string("\x01\0\0\0\x02", 5));
    KRNativeFormatIO io;
    ASSERT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("cut.bin").c_str()), "rb"));
    EXPECT_FALSE(asItem(item).onDeserialize(io));
    // Each value type is registered under its full name, template argument included.
    EXPECT_NE(KRClassType::getFromName("KRMeshTMapURI<KRColor3ub>"), nullptr);
}

}  // namespace
