/*
 * Checks how a mesh's map container copies, clones, swaps, extracts and transfers its maps, and
 * how those maps are renumbered, resized or dropped when the mesh topology changes. Most cases
 * build on two cubes: maps() is the container under test and other() is the source. Maps go
 * straight into a container, one call is made, and the test then reads back values, selection,
 * owner and update flag, or the signals recorded by a fake scene. Topology changes arrive in two
 * forms, a KRTopoModif notice or a KRMeshTopoModifData edit, and the two treat maps of an
 * unexpected size differently. Targets are plain numbers throughout: 1 faces, 2 vertices, 3
 * corners, 4 UV coordinates, 5 edges, 7 edge uses.
 */
#include "KRMeshMapsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <gtest/gtest.h>

namespace {

// Maps put straight into a container, whatever the mesh's counts, so that a
// test can give a map the size an edit expects of it.
template <typename T>
KRMeshMap<T>* putMap(KRMeshMaps& maps, const KRStringC& id, int target, const KRArray<T>& values) {
    // The container takes the map over, so the returned pointer is only good while the map stays
    // there; extractMap is what hands it back to a caller.
    auto* map = new KRMeshMap<T>();
    map->id = id;
    map->target = target;
    map->values = values;
    maps.addMap_internal(map);
    return map;
}

// Same as putMap for flags, one digit per element. bitsOf turns '1' into true and any other
// character into false.
KRMeshBoolMap* putFlags(KRMeshMaps& maps, const KRStringC& id, int target, const std::string& digits) {
    auto* map = new KRMeshBoolMap();
    map->id = id;
    map->target = target;
    map->values = bitsOf(digits);
    maps.addMap_internal(map);
    return map;
}

// Looks a map up by id and target and gives null when there is none or when its value type is not
// T. The pointer leads into the live map, so read it before a later call can drop that map.
template <typename T>
const KRArray<T>* valuesOf(const KRMeshMaps& maps, const KRStringC& id, int target) {
    const auto* map = dynamic_cast<const KRMeshMap<T>*>(maps.findMap(id, target));
    return map != nullptr ? &map->values : nullptr;
}

// Two separate cubes, each with a container owned by its mesh. The sizes used below follow from
// the cube: 8 vertices, 6 faces, 12 edges and 24 corners, four for each quad.
class KRMeshMapsTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_mesh = KRMeshTestFixtures::makeCube();
        m_other = KRMeshTestFixtures::makeCube();
    }
    KRMesh& mesh() { return *m_mesh; }
    KRMeshMaps& maps() { return m_mesh->getMeshMapsForModif(); }
    KRMeshMaps& other() { return m_other->getMeshMapsForModif(); }

private:
    std::unique_ptr<KRMesh> m_mesh;
    std::unique_ptr<KRMesh> m_other;
};

TEST_F(KRMeshMapsTransferTest, CopyClonesTheMapsAndPointsTheSelectionAtThem) {
    putMap<int>(other(), "polygroups", 1, {1, 1, 2, 2, 3, 3});
    KRMeshMap<int>* matIds = putMap<int>(other(), "matIds", 1, {0, 1, 0, 1, 0, 1});
    // The second map is selected, so that the copy's selection has to be matched to the right
    // clone and cannot pass by falling on the first map.
    other().setCurrentMap(matIds);
    other().setDisplayModeFlags(8);
    other().getExtraMapIdsForModif().push_back("theirs");
    maps().getExtraMapIdsForModif().push_back("mine");
    // Lowered first, so that the raised flag checked below can only come from copy().
    maps().setColorsNeedUpdate(false);
    maps().copy(other());
    ASSERT_EQ(maps().getNumMaps(), 2);
    EXPECT_NE(maps().getMap(1), matIds);
    EXPECT_EQ(maps().getCurrentMap(), maps().getMap(1));
    EXPECT_EQ(maps().getCurrentMapId(), KRStringC("matIds"));
    EXPECT_EQ(maps().getDisplayModeFlags(), 8);
    EXPECT_TRUE(maps().getColorsNeedUpdate());
    EXPECT_EQ(maps().getOwner(), &mesh());
    // Extra ids belong to the receiver: copy() neither takes "theirs" nor loses "mine".
    EXPECT_EQ(maps().getExtraMapIds(), KRArray<KRStringC>({"mine"}));
    EXPECT_EQ(*valuesOf<int>(maps(), "matIds", 1), matIds->values);
}

TEST_F(KRMeshMapsTransferTest, ACloneOwnsMapsOfItsOwn) {
    putMap<int>(maps(), "a", 1, {1, 2, 3, 4, 5, 6});
    KRMeshMap<int>* b = putMap<int>(maps(), "b", 2, {0, 0, 0, 0, 0, 0, 0, 0});
    maps().setCurrentMap(b);
    maps().setColoredMap(b);
    maps().getExtraMapIdsForModif().push_back("x");
    // The caller owns the clone. Its current and colored maps must both point at the clone's own
    // second map, because the original's maps are destroyed by the clear() further down.
    std::unique_ptr<KRMeshMaps> clone(dynamic_cast<KRMeshMaps*>(maps().copyClone()));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->getNumMaps(), 2);
    EXPECT_NE(clone->getMap(1), b);
    EXPECT_EQ(clone->getCurrentMap(), clone->getMap(1));
    EXPECT_EQ(clone->getColoredMap(), clone->getMap(1));
    EXPECT_EQ(clone->getOwner(), &mesh());
    // A clone does take the extra ids along, unlike copy(), which leaves the receiver's list
    // alone.
    EXPECT_EQ(clone->getExtraMapIds(), KRArray<KRStringC>({"x"}));
    maps().clear();
    EXPECT_EQ(maps().getNumMaps(), 0);
    EXPECT_EQ(maps().getColoredMap(), nullptr);
    // The clone's maps outlive the original's (the sanitizer would see a
    // shared map destroyed twice).
    EXPECT_EQ(*valuesOf<int>(*clone, "a", 1), KRArray<int>({1, 2, 3, 4, 5, 6}));
}

TEST_F(KRMeshMapsTransferTest, SwapKeepsOwnersAndExtraIds) {
    putMap<int>(other(), "a", 1, {1, 2, 3, 4, 5, 6});
    other().setDisplayModeFlags(4);
    other().getExtraMapIdsForModif().push_back("theirs");
    other().setColorsNeedUpdate(false);
    maps().setColorsNeedUpdate(false);
    maps().swap(other());
    EXPECT_EQ(maps().getNumMaps(), 1);
    EXPECT_EQ(other().getNumMaps(), 0);
    EXPECT_EQ(maps().getDisplayModeFlags(), 4);
    // 3 is what maps() held before the swap, as this test sets no display mode on it; the 4 went
    // the other way.
    EXPECT_EQ(other().getDisplayModeFlags(), 3);
    EXPECT_EQ(maps().getOwner(), &mesh());
    EXPECT_TRUE(maps().getExtraMapIds().empty());
    EXPECT_EQ(other().getExtraMapIds().size(), 1);
    // Both flags were lowered before the call, and only the container that swap() is called on
    // raises its own again.
    EXPECT_TRUE(maps().getColorsNeedUpdate());
    EXPECT_FALSE(other().getColorsNeedUpdate());
}

TEST_F(KRMeshMapsTransferTest, CopyMapMakesPlainCopiesOnly) {
    // The scope ends with the test body, before the fixture destroys the cube, so its destructor
    // can still detach the scene object and uninstall the hooks.
    KRFakeSceneScope scene(mesh());
    const KRMeshMap<int>* a = putMap<int>(other(), "a", 1, {1, 2, 3, 4, 5, 6});
    KRMeshMapBase* copy = maps().copyMap(other(), "a", nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(maps().getNumMaps(), 1);
    // With a renumbering given, copyMap refuses: it returns null and adds nothing. It still sends
    // the maps-changed signal, which makes two with the plain copy above.
    KRArray<int> toOld = {0};
    EXPECT_EQ(maps().copyMap(*a, &toOld), nullptr);
    EXPECT_EQ(maps().getNumMaps(), 1);
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 2) << "signalled in every case";
    // An id that is not found ends the call before the signal, so the count stays at 2.
    EXPECT_EQ(maps().copyMap(other(), "none", nullptr), nullptr);
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 2);
}

TEST_F(KRMeshMapsTransferTest, RebuiltCopiesFromAnotherContainer) {
    putMap<int>(other(), "v", 2, {10, 11, 12, 13, 14, 15, 16, 17});
    putFlags(other(), "sel", 2, "10000001");
    putMap<int>(other(), "f", 1, {1, 2, 3, 4, 5, 6});
    // The reversal is its own inverse, so the result is the same whichever way the array is read:
    // the 10 at index 0 lands at index 7. Target 2 leaves the face map "f" out, hence two maps.
    const KRArray<int> reversed = {7, 6, 5, 4, 3, 2, 1, 0};
    maps().addMapsFromOtherWithOtherToThis(other(), 2, KRStaticArray<const int>(reversed), -1);
    ASSERT_EQ(maps().getNumMaps(), 2);
    EXPECT_EQ(*valuesOf<int>(maps(), "v", 2), KRArray<int>({17, 16, 15, 14, 13, 12, 11, 10}));
    EXPECT_EQ(digitsOf(maps().findBoolMap("sel", 2)->values), "10000001");

    maps().clear();
    // Here the index array sets the size: two entries give a map of two values, although the
    // receiving cube has 6 faces.
    const KRArray<int> firstTwo = {0, 1};
    maps().addMapsFromOtherWithThisToOther(other(), 1, KRStaticArray<const int>(firstTwo));
    EXPECT_EQ(*valuesOf<int>(maps(), "f", 1), KRArray<int>({1, 2}));

    maps().clear();
    // The set bits pick faces 1, 3 and 5, whose values 2, 4 and 6 are packed at the front; zeros
    // fill the rest up to 6.
    maps().addMapsFromOtherWithBoolArray(other(), 1, bitsOf("010101"), true, -1);
    EXPECT_EQ(*valuesOf<int>(maps(), "f", 1), KRArray<int>({2, 4, 6, 0, 0, 0})) << "sized to the face count";

    KRMeshMaps ownerless;
    ownerless.addMapsFromOtherWithOtherToThis(other(), 2, KRStaticArray<const int>(reversed), -1);
    EXPECT_EQ(ownerless.getNumMaps(), 0) << "no count to size the vertex maps to";
}

TEST_F(KRMeshMapsTransferTest, ExtractingHandsTheMapOver) {
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        putMap<int>(maps(), id, 1, {0, 0, 0, 0, 0, 0});
    }
    // Five maps make 0 to 4 the valid indices; an index past either end gives null.
    EXPECT_EQ(maps().extractMap(5), nullptr);
    EXPECT_EQ(maps().extractMap(-1), nullptr);
    maps().setCurrentMap(maps().getMap(0));
    maps().setColorsNeedUpdate(false);
    // Ownership passes to the caller, which is why each extracted map goes into a unique_ptr.
    std::unique_ptr<KRMeshMapBase> first(maps().extractMap(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, KRStringC("a"));
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
    // The first selection slot stays in the list when its map leaves; only its pointer is emptied.
    EXPECT_EQ(maps().getCurrentMapIds().size(), 1);
    EXPECT_TRUE(maps().getColorsNeedUpdate());

    // With "a" gone, indices 0 and 1 are "b" and "c". Extracting "b" must also take its id out of
    // the selection.
    maps().setSelectedMaps({maps().getMap(0), maps().getMap(1)});
    std::unique_ptr<KRMeshMapBase> b(maps().extractMap("b"));
    ASSERT_NE(b, nullptr);
    for (const KRStringC& id : maps().getCurrentMapIds()) {
        EXPECT_NE(id, KRStringC("b"));
    }
    std::unique_ptr<KRMeshMapBase> none(maps().extractMap("b", 1));
    EXPECT_EQ(none, nullptr);
    std::unique_ptr<KRMeshMapBase> e(maps().extractMap("e", 1));
    EXPECT_NE(e, nullptr);
    // "a", "b" and "e" have left, so "c" and "d" remain; the failed second request for "b" changed
    // nothing.
    EXPECT_EQ(maps().getNumMaps(), 2);
}

TEST_F(KRMeshMapsTransferTest, ExtractingRemovesASlotNamingTheIdWithoutPointer) {
    putMap<int>(maps(), "y", 1, {0, 0, 0, 0, 0, 0});
    // Named before the map existed: the slot holds the id and no pointer.
    maps().setCurrentMapId("x");
    // Adding the map does not fill in the pointer of a slot that already names it, so the slot
    // still has only the id.
    putMap<int>(maps(), "x", 1, {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(maps().getCurrentMap(), nullptr);
    ASSERT_EQ(maps().getCurrentMapId(), KRStringC("x"));
    // The slot has no pointer to compare with the extracted map, so it has to be found by its id;
    // otherwise the selection would go on naming a map that has left.
    std::unique_ptr<KRMeshMapBase> x(maps().extractMap("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(maps().getCurrentMapId().empty());
    EXPECT_EQ(maps().getNumMaps(), 1);
}

TEST_F(KRMeshMapsTransferTest, TransfersMoveOrCopyByTarget) {
    for (const char* id : {"v1", "v2", "v3", "v4"}) {
        putMap<int>(other(), id, 2, {0, 0, 0, 0, 0, 0, 0, 0});
    }
    putMap<int>(other(), "f", 1, {0, 0, 0, 0, 0, 0});
    // Four matching maps in a row check that none is passed over while the source list shrinks,
    // and that their order is kept.
    maps().transferMapsFromOther(other(), 2, true);
    ASSERT_EQ(maps().getNumMaps(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(maps().getMap(i)->id, KRStringC("v" + std::to_string(i + 1)));
    }
    ASSERT_EQ(other().getNumMaps(), 1);
    EXPECT_EQ(other().getMap(0)->id, KRStringC("f"));

    maps().clear();
    putMap<int>(other(), "a", 1, {1, 1, 1, 1, 1, 1});
    putMap<int>(other(), "a", 2, {2, 2, 2, 2, 2, 2, 2, 2});
    // Target -1 accepts any target, and the first "a" in the list, the face map, is the one taken.
    // The last argument false copies it, so the source keeps its three maps.
    EXPECT_TRUE(maps().transferMapFromOther(other(), "a", -1, false));
    ASSERT_EQ(maps().getNumMaps(), 1);
    EXPECT_EQ(maps().getMap(0)->target, 1);
    EXPECT_EQ(other().getNumMaps(), 3);
    EXPECT_FALSE(maps().transferMapFromOther(other(), "none", -1, false));

    maps().clear();
    // In this mode the result is false even though "f" and the face map "a" both move, so a caller
    // cannot use it to learn whether anything was transferred.
    EXPECT_FALSE(maps().transferMapFromOther(other(), KRMeshMaps::s_allMapsId, 1, true));
    EXPECT_EQ(maps().getNumMaps(), 2) << "every face map moved";
    EXPECT_EQ(other().getNumMaps(), 1);
    // The wildcard is recognised by the object passed and not by its text, so callers must pass
    // s_allMapsId itself and not a copy of it.
    const KRStringC emptyId;
    EXPECT_FALSE(maps().transferMapFromOther(other(), emptyId, -1, true)) << "only that very object means all";
}

// ---- Topology notices ----

TEST_F(KRMeshMapsTransferTest, AppendedVerticesExtendVertexMapsOfTheRightSize) {
    // The cube has 8 vertices: maps of 5 values lack the 3 appended ones.
    putMap<float>(maps(), "short3", 2, {1, 3, 5, 7, 9});
    // 6 values and 3 appended vertices would make 9, which does not match the cube's 8, so the
    // notice leaves this map as it is.
    putMap<float>(maps(), "short2", 2, {1, 3, 5, 7, 9, 11});
    putMap<int>(maps(), "faces", 1, {0, 0, 0, 0, 0, 0});
    KRArrayByBlocs<int> sources;
    sources.clear();
    // Each bloc lists the old vertices that one new vertex is averaged from: {0, 1} gives (1 + 3)
    // / 2 = 2, {2} gives 5, and {3, 4} gives (7 + 9) / 2 = 8.
    for (const KRArray<int>& bloc : {KRArray<int>{0, 1}, KRArray<int>{2}, KRArray<int>{3, 4}}) {
        sources.addBloc(KRStaticArray<const int>(bloc));
    }
    KRTopoModif notice;
    notice.kind = KRTopoModif::kVerticesKind;
    notice.verticesAppended = 1;
    notice.sources = &sources;
    maps().applyMeshTopoModif(notice);
    EXPECT_EQ(*valuesOf<float>(maps(), "short3", 2), KRArray<float>({1, 3, 5, 7, 9, 2, 5, 8}));
    EXPECT_EQ(valuesOf<float>(maps(), "short2", 2)->size(), 6) << "a size that does not agree is left";
    EXPECT_NE(maps().findMap("faces", 1), nullptr) << "other targets are not touched";
}

TEST_F(KRMeshMapsTransferTest, VertexNoticesRenumberOrDrop) {
    KRFakeSceneScope scene(mesh());
    putMap<int>(maps(), "v", 2, {0, 1, 2, 3, 4, 5, 6, 7});
    // Entry i names the old vertex that new vertex i takes its value from. The map holds its own
    // old indices, so the result equals this array.
    KRArray<int> toOld = {7, 6, 5, 4, 3, 2, 1, 0};
    KRTopoModif renumbered;
    renumbered.kind = KRTopoModif::kVerticesKind;
    renumbered.verticesRemap.setToOld(&toOld, false);
    maps().applyMeshTopoModif(renumbered);
    EXPECT_EQ(*valuesOf<int>(maps(), "v", 2), KRArray<int>({7, 6, 5, 4, 3, 2, 1, 0}));
    // With no renumbering and no appended vertices, nothing tells which old value belongs to which
    // vertex, so the vertex map is dropped and not left with misplaced values.
    KRTopoModif unknown;
    unknown.kind = KRTopoModif::kVerticesKind;
    scene.sceneHooks.signals.clear();
    maps().applyMeshTopoModif(unknown);
    EXPECT_EQ(maps().getNumMaps(), 0);
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 1);
}

// One row of the table below: the notice to send, the renumberings it carries and the maps
// expected to survive. The order of kept must match the targets array of the test.
struct KRNoticeCase {
    const char* what;
    int kind;
    bool withFacesRemap;
    bool withCornersRemap;
    // Whether the vertex, face, corner, edge, UV coordinate and edge-use maps
    // are still there afterwards.
    bool kept[6];
};

TEST_F(KRMeshMapsTransferTest, FaceNoticesKeepRenumberOrDropEachTarget) {
    // Vertex maps survive in each row, while corner, edge and UV maps are dropped in each. Face
    // maps survive new corner indices, since the faces keep their numbers, but need a renumbering
    // when the faces are replaced. Edge-use maps survive only where corners are renumbered.
    const KRNoticeCase cases[] = {
        {"corner indices replaced",
         KRTopoModif::kCornerIndicesKind,
         false,
         false,
         {true, true, false, false, false, false}},
        {"corner indices replaced, corners renumbered",
         KRTopoModif::kCornerIndicesKind,
         false,
         true,
         {true, true, false, false, false, true}},
        {"faces replaced, unknown renumbering",
         KRTopoModif::kMeshFacesKind,
         false,
         false,
         {true, false, false, false, false, false}},
        {"faces replaced with renumberings",
         KRTopoModif::kMeshFacesKind,
         true,
         true,
         {true, true, false, false, false, true}},
    };
    const int targets[6] = {2, 1, 3, 5, 4, 7};
    KRArray<int> faceToOld = {5, 4, 3, 2, 1, 0};
    KRArray<int> cornerToOld(24);
    for (int c = 0; c < 24; ++c) {
        cornerToOld[c] = 23 - c;
    }
    for (const KRNoticeCase& c : cases) {
        maps().clear();
        // All six maps share the id "m", so the target alone tells them apart in the lookups
        // below.
        putMap<int>(maps(), "m", 2, KRArray<int>(8, 2));
        putMap<int>(maps(), "m", 1, {0, 1, 2, 3, 4, 5});
        putMap<int>(maps(), "m", 3, KRArray<int>(24, 3));
        putMap<int>(maps(), "m", 5, KRArray<int>(12, 5));
        putMap<int>(maps(), "m", 4, KRArray<int>(14, 4));
        // Only the last flag is set. The corner reversal takes 23 to 0, so a renumbered map must
        // start with the 1.
        putFlags(maps(), "m", 7, std::string(23, '0') + "1");
        KRTopoModif notice;
        notice.kind = c.kind;
        if (c.withFacesRemap) {
            notice.facesRemap.setToOld(&faceToOld, false);
        }
        if (c.withCornersRemap) {
            // Edge uses are numbered like corners, one for each, so the corner renumbering is
            // given as theirs.
            notice.edgeUsesRemap.setToOld(&cornerToOld, false);
        }
        maps().applyMeshTopoModif(notice);
        for (int t = 0; t < 6; ++t) {
            EXPECT_EQ(maps().findMap("m", targets[t]) != nullptr, c.kept[t]) << c.what << ", target " << targets[t];
        }
        if (c.withFacesRemap && c.kind == KRTopoModif::kMeshFacesKind) {
            EXPECT_EQ(*valuesOf<int>(maps(), "m", 1), KRArray<int>({5, 4, 3, 2, 1, 0})) << c.what;
        }
        if (c.withCornersRemap) {
            EXPECT_EQ(digitsOf(maps().findBoolMap("m", 7)->values), "1" + std::string(23, '0')) << c.what;
        }
    }
}

TEST_F(KRMeshMapsTransferTest, ReplacingTheMeshFacesCarriesTheMapsAlong) {
    KRArray<int> groups = {10, 11, 12, 13, 14, 15};
    maps().swapPolygroups(groups, false);
    KRArray<float> perCorner(24, 1.0f);
    maps().easySwapMap_internal("c", perCorner, 3, nullptr);
    KRArray<int> vertexIds = {0, 1, 2, 3, 4, 5, 6, 7};
    maps().easySwapMap_internal("v", vertexIds, 2, nullptr);
    KRBoolArray uses(24, false);
    // Use 4 is the first corner of the second quad. Once the first quad's four corners are gone it
    // becomes use 0, which the last check expects.
    uses.setBit(4);
    maps().easySwapBoolMap_internal("u", uses, 7, nullptr);

    // Drop the first quad.
    KRArray<int> corners(mesh().getCornerIndices().begin() + 4, mesh().getCornerIndices().end());
    // New face 0 is old face 1 and so on, so polygroup 10 goes with the first quad.
    KRArray<int> toOldFaces = {1, 2, 3, 4, 5};
    KRArray<int> toOldCorners;
    for (int c = 4; c < 24; ++c) {
        toOldCorners.push_back(c);
    }
    // The description holds pointers to the two local arrays, which must stay alive until
    // swapQuads returns. Here the mesh itself passes the change on to its maps.
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldFaces = &toOldFaces;
    desc.toOldCorners = &toOldCorners;
    mesh().swapQuads(corners, &desc);
    ASSERT_EQ(mesh().getNumFaces(), 5);
    EXPECT_EQ(*valuesOf<int>(maps(), "polygroups", 1), KRArray<int>({11, 12, 13, 14, 15}));
    // Corner maps are dropped even when a corner renumbering is supplied.
    EXPECT_EQ(maps().findMap("c", 3), nullptr);
    EXPECT_NE(maps().findMap("v", 2), nullptr);
    EXPECT_EQ(digitsOf(maps().findBoolMap("u", 7)->values), "1" + std::string(19, '0'));
}

// ---- Topological edits ----

class KRMeshMapsEditTest : public KRMeshMapsTransferTest {};

TEST_F(KRMeshMapsEditTest, VertexMapsFollowTheEdit) {
    // The sizes choose the path: 7 values plus one appended vertex make 8, so this map is
    // interpolated. The other three match neither way and are resized to 8, where a notice would
    // have left them alone.
    putMap<float>(maps(), "interp", 2, {1, 3, 5, 7, 9, 11, 13});
    putMap<int>(maps(), "matIds", 2, {4, 4, 4, 4});
    putMap<float>(maps(), "other", 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    putFlags(maps(), "flags", 2, "11");
    KRArrayByBlocs<int> sources;
    sources.clear();
    const KRArray<int> bloc = {0, 1};
    sources.addBloc(KRStaticArray<const int>(bloc));
    // The weights run parallel to the bloc's sources, and the sum is divided by their total: (1 *
    // 1 + 3 * 3) / (1 + 3) = 2.5.
    const KRArray<float> weights = {1.0f, 3.0f};
    KRMeshTopoModifData edit;
    edit.interpSources = &sources;
    edit.interpWeights = &weights;
    edit.verticesRemap.mode = KRToNewToOld::kModeAppended;
    maps().applyMeshTopoModif(edit);
    EXPECT_EQ(*valuesOf<float>(maps(), "interp", 2), KRArray<float>({1, 3, 5, 7, 9, 11, 13, 2.5f}));
    EXPECT_EQ(*valuesOf<int>(maps(), "matIds", 2), KRArray<int>({4, 4, 4, 4, -1, -1, -1, -1}))
        << "int maps of another size take -1 for the vertices they lack";
    EXPECT_EQ(valuesOf<float>(maps(), "other", 2)->size(), 8) << "cut to the vertex count";
    EXPECT_EQ(digitsOf(maps().findBoolMap("flags", 2)->values), "11000000");

    KRMeshTopoModifData unchanged;
    // In this mode the size is not held against the map: one value for 8 vertices is still kept.
    unchanged.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
    putMap<float>(maps(), "odd", 2, {1});
    maps().applyMeshTopoModif(unchanged);
    EXPECT_NE(maps().findMap("odd", 2), nullptr);

    // Indexed by old vertex, the reverse of setToOld. Old vertex 1 moves to 0, so its value 3
    // comes first.
    KRArray<int> toNew = {1, 0, 2, 3, 4, 5, 6, 7};
    KRMeshTopoModifData renumbered;
    renumbered.verticesRemap.setToNew(&toNew, 8, false);
    maps().applyMeshTopoModif(renumbered);
    EXPECT_EQ((*valuesOf<float>(maps(), "interp", 2))[0], 3.0f);

    KRMeshTopoModifData unknown;
    maps().applyMeshTopoModif(unknown);
    EXPECT_FALSE(maps().hasMapsByTarget(2));
}

TEST_F(KRMeshMapsEditTest, FaceEdgeAndEdgeUseMapsFollowTheirRemaps) {
    // Each edit below drops some of the maps, so the full set is put back before the next one.
    const auto fill = [&] {
        maps().clear();
        putMap<int>(maps(), "f", 1, {0, 1, 2, 3, 4, 5});
        putMap<int>(maps(), "e", 5, KRArray<int>(12, 1));
        putFlags(maps(), "u", 7, "1" + std::string(23, '0'));
        putMap<int>(maps(), "c", 3, KRArray<int>(24, 1));
    };
    fill();
    KRMeshTopoModifData unchanged;
    unchanged.facesRemap.mode = KRToNewToOld::kModeUnchanged;
    unchanged.edgesRemap.mode = KRToNewToOld::kModeUnchanged;
    unchanged.cornersRemap.mode = KRToNewToOld::kModeUnchanged;
    maps().applyMeshTopoModif(unchanged);
    EXPECT_NE(maps().findMap("f", 1), nullptr);
    EXPECT_NE(maps().findMap("e", 5), nullptr);
    EXPECT_NE(maps().findMap("u", 7), nullptr) << "corners kept: the edge uses are kept too";
    EXPECT_EQ(maps().findMap("c", 3), nullptr) << "corner maps never follow an edit";

    fill();
    KRArray<int> faceToOld = {1, 2, 3, 4, 5};
    KRArray<int> useToOld;
    for (int c = 4; c < 24; ++c) {
        useToOld.push_back(c);
    }
    // New use 0 is taken from old use 0 and not from use 4. The one set flag therefore survives,
    // though the first quad's other uses go, which shows that edge uses can follow a renumbering
    // of their own.
    useToOld[0] = 0;
    KRMeshTopoModifData removal;
    removal.facesRemap.setToOld(&faceToOld, false);
    removal.edgeUsesRemap.setToOld(&useToOld, false);
    maps().applyMeshTopoModif(removal);
    EXPECT_EQ(*valuesOf<int>(maps(), "f", 1), KRArray<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(digitsOf(maps().findBoolMap("u", 7)->values), "1" + std::string(19, '0'));
    EXPECT_EQ(maps().findMap("e", 5), nullptr) << "edges renumbered in an unknown way";

    fill();
    // A default edit knows no renumbering at all, so maps of every target put in by fill are
    // dropped.
    KRMeshTopoModifData unknown;
    maps().applyMeshTopoModif(unknown);
    EXPECT_EQ(maps().getNumMaps(), 0);
}

TEST_F(KRMeshMapsEditTest, ADroppedCurrentMapEmptiesTheCurrentSlot) {
    KRFakeSceneScope scene(mesh());
    KRMeshMap<int>* f = putMap<int>(maps(), "f", 1, {0, 1, 2, 3, 4, 5});
    KRMeshMap<int>* g = putMap<int>(maps(), "g", 1, {0, 1, 2, 3, 4, 5});
    maps().setSelectedMaps({f, g});
    scene.sceneHooks.signals.clear();
    maps().setDisplayModeFlags(0);
    maps().setColorsNeedUpdate(false);
    // Discards whatever the two setters may have sent, so that the counts below belong to the edit
    // alone.
    scene.sceneHooks.signals.clear();
    KRMeshTopoModifData unknown;
    maps().applyMeshTopoModif(unknown);
    EXPECT_EQ(maps().getNumMaps(), 0);
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
    // Two selected maps go, yet one current-map signal is sent. An edit sends no maps-changed
    // signal for the drop, unlike the vertex notice tested earlier.
    EXPECT_EQ(scene.sceneHooks.count(kCMap), 1);
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 0);
    EXPECT_TRUE(maps().getColorsNeedUpdate());
}

TEST_F(KRMeshMapsEditTest, TheExtraMapsOfAnEditFollowItWithTheMeshAsOwner) {
    KRMeshTopoModifData edit;
    KRMeshMaps* extra = edit.getExtraMaps();
    putMap<int>(*extra, "v", 2, {1, 2, 3, 4, 5, 6});
    edit.verticesRemap.mode = KRToNewToOld::kModeAppended;
    KRArrayByBlocs<int> sources;
    sources.clear();
    const KRArray<int> one = {0};
    const KRArray<int> two = {1};
    sources.addBloc(KRStaticArray<const int>(one));
    sources.addBloc(KRStaticArray<const int>(two));
    edit.interpSources = &sources;
    // The mesh supplies the vertex count the sizes are checked against: 6 values and two blocs
    // make 8, so the new vertices copy values 1 and 2 and are not filled with -1. The owner is set
    // for this call only, so that the edit's container keeps no pointer to the mesh.
    extra->setOwner(&mesh());
    extra->applyMeshTopoModif(edit);
    extra->setOwner(nullptr);
    EXPECT_EQ(*valuesOf<int>(*extra, "v", 2), KRArray<int>({1, 2, 3, 4, 5, 6, 1, 2}));
}

}  // namespace

namespace {

// The same rules seen from the mesh: copying, swapping and clearing a KRMesh must carry its
// container along while each container goes on naming its own mesh as owner.
TEST(KRMeshMapsWithTheirMesh, CopiesSwapsAndClearsFollowTheMesh) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRArray<int> ids = {0, 1, 2, 3, 4, 5};
    cube->getMeshMapsForModif().swapMaterialIds(ids, true);
    // The 0 hides the first face, so hasHiddenFaces() shows which mesh holds the visibility map
    // after each step.
    KRBoolArray visible = bitsOf("011111");
    cube->getMeshMapsForModif().swapVisibility(visible);
    KRMesh copy(*cube);
    ASSERT_NE(copy.getMeshMaps().getCurrentMap(), nullptr);
    EXPECT_NE(copy.getMeshMaps().getCurrentMap(), cube->getMeshMaps().getCurrentMap());
    EXPECT_EQ(copy.getMeshMaps().getOwner(), &copy);
    EXPECT_TRUE(copy.hasHiddenFaces());
    KRMesh empty;
    // The maps change places but the owners do not: the hidden face moves to empty, whose
    // container still names empty.
    empty.swap(copy);
    EXPECT_TRUE(empty.hasHiddenFaces());
    EXPECT_FALSE(copy.hasHiddenFaces());
    EXPECT_EQ(empty.getMeshMaps().getOwner(), &empty);
    empty.clear();
    EXPECT_EQ(empty.getMeshMaps().getNumMaps(), 0);
    EXPECT_GT(cube->getMemoryUsed(), empty.getMemoryUsed());
}

}  // namespace
