/*
 * Covers the general rules of the maps container on a cube: installing, finding, deleting and
 * selecting maps, and marking colours as stale. An install swaps its values with the caller's
 * array, so a refused call leaves the caller's data in place and a replaced map hands its old
 * values back. Calls ending in _internal act directly, while their plain forms can go through an
 * undo item when the mesh is in a scene. The fake scene scope records signals and undo steps, and
 * tests clear the signals before the part they measure. Targets are numbers: 1 for faces, 2 for
 * vertices, 3 for corners and 5 for edges.
 */
#include "KRMeshMapsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"

#include <gtest/gtest.h>

namespace {

// The cube: 8 vertices, 6 faces, 24 corners.
class KRMeshMapsTest : public ::testing::Test {
protected:
    void SetUp() override { m_mesh = KRMeshTestFixtures::makeCube(); }

    KRMesh& mesh() { return *m_mesh; }
    KRMeshMaps& maps() { return m_mesh->getMeshMapsForModif(); }

    // The count has to match the target on the cube (6 faces, 8 vertices or 24 corners). Otherwise
    // the install is refused and the result is null.
    KRMeshMap<int>* addIntMap(const KRStringC& id, int target, int count, int value = 0) {
        KRArray<int> values(count, value);
        return maps().easySwapMap_internal(id, values, target, nullptr);
    }

private:
    std::unique_ptr<KRMesh> m_mesh;
};

TEST_F(KRMeshMapsTest, ANewContainerHasOneEmptySlot) {
    KRMeshMaps fresh;
    EXPECT_EQ(fresh.getNumMaps(), 0);
    // The list of current ids holds one empty id rather than nothing, and deleting or deselecting
    // maps brings it back to that state.
    EXPECT_EQ(fresh.getCurrentMapIds().size(), 1);
    EXPECT_EQ(fresh.getCurrentMap(), nullptr);
    EXPECT_TRUE(fresh.getCurrentMapId().empty());
    EXPECT_EQ(fresh.getDisplayModeFlags(), 3);
    EXPECT_TRUE(fresh.getColorsNeedUpdate());
    EXPECT_EQ(fresh.getOwner(), nullptr);
    EXPECT_EQ(maps().getOwner(), &mesh());
    // The class can also be created by name through the type registry. The caller owns the
    // instance, which is why it goes straight into a smart pointer.
    const KRClassType* type = KRClassType::getFromName("KRMeshMaps");
    ASSERT_NE(type, nullptr);
    std::unique_ptr<KRTyped> built(type->createInstance());
    EXPECT_NE(dynamic_cast<KRMeshMaps*>(built.get()), nullptr);
}

TEST_F(KRMeshMapsTest, TargetsAreDeducedFromTheCount) {
    struct Case {
        int count;
        int target;
    };
    // Target 0 asks for deduction from the number of values. The cube's counts of 8, 6 and 24 all
    // differ, so each one points to a single target.
    for (const Case& c : {Case{8, 2}, Case{6, 1}, Case{24, 3}}) {
        KRArray<float> values(c.count, 1.0f);
        KRMeshMap<float>* map = maps().easySwapMap_internal("m", values, 0, nullptr);
        ASSERT_NE(map, nullptr) << c.count;
        EXPECT_EQ(map->target, c.target);
    }
    // Edges are deduced once the topology cache knows them (the cube has 12).
    KRArray<float> perEdge(12, 1.0f);
    EXPECT_EQ(maps().easySwapMap_internal("e", perEdge, 0, nullptr), nullptr);
    EXPECT_EQ(perEdge.size(), 12) << "refused: the caller keeps the values";
    // Building the cache makes the 12 edges known, so the same call that was refused above now
    // succeeds with the same array.
    mesh().getTopoCache(true);
    KRMeshMap<float>* edges = maps().easySwapMap_internal("e", perEdge, 0, nullptr);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->target, 5);
    // No kind of element on the cube occurs five times, so the result is 0, meaning no target.
    EXPECT_EQ(maps().getTargetTypeFromMesh(5), 0);
    KRMeshMaps ownerless;
    EXPECT_EQ(ownerless.getTargetTypeFromMesh(8), 0);
    EXPECT_FALSE(ownerless.checkDataSize(2, 8, "x"));
}

TEST_F(KRMeshMapsTest, InstallsSwapValuesAndRefuseWrongSizes) {
    KRArray<int> values = {1, 2, 3, 4, 5, 6};
    const KRSetMeshMapOptions options = KRSetMeshMapOptions::withCategory("cat");
    KRMeshMap<int>* map = maps().easySwapMap_internal("ids", values, 1, &options);
    ASSERT_NE(map, nullptr);
    // A new map starts out empty, so that is what the swap hands back on the first install. A
    // second install with the same id and target reuses the map object and returns the values it
    // held.
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(map->values, KRArray<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(map->category, KRStringC("cat"));

    KRArray<int> next(6, 9);
    EXPECT_EQ(maps().easySwapMap_internal("ids", next, 1, nullptr), map);
    EXPECT_EQ(next, KRArray<int>({1, 2, 3, 4, 5, 6})) << "the previous values come back";
    EXPECT_EQ(map->category, KRStringC("cat")) << "no options keep the category";

    KRArray<int> wrong(5, 0);
    EXPECT_EQ(maps().easySwapMap_internal("ids", wrong, 1, nullptr), nullptr);
    EXPECT_EQ(wrong.size(), 5);
    // Deduction fails for five values just as the explicit face target does, so target 0 is no way
    // round the size check.
    EXPECT_EQ(maps().easySwapMap_internal("ids", wrong, 0, nullptr), nullptr);
    EXPECT_EQ(maps().easySwapMap_internal("ids", wrong, 6, nullptr)->target, 6) << "UV edges are not checked";

    KRMeshMaps ownerless;
    KRArray<int> any(3, 0);
    // Without a mesh there is nothing to check the size against. A typed map is refused, while a
    // boolean map is accepted and keeps the target it was given, even 0.
    EXPECT_EQ(ownerless.easySwapMap_internal("ids", any, 1, nullptr), nullptr);
    KRBoolArray flags = bitsOf("101");
    KRMeshBoolMap* unchecked = ownerless.easySwapBoolMap_internal("f", flags, 0, nullptr);
    ASSERT_NE(unchecked, nullptr) << "without owner mesh boolean maps are not checked";
    EXPECT_EQ(unchecked->target, 0);
}

TEST_F(KRMeshMapsTest, InstallingIntoAnExistingMapDropsItsStatistics) {
    KRMeshMap<int>* map = addIntMap("ids", 1, 6, 1);
    // The maximum is read before the second install on purpose. If the map kept that result, the
    // later check would still see 1 instead of 5.
    EXPECT_EQ(map->getRealMaxValue(), 1.0f);
    KRArray<int> values(6, 5);
    maps().easySwapMap_internal("ids", values, 1, nullptr);
    EXPECT_EQ(map->getRealMaxValue(), 5.0f);
    KRBoolArray flags = bitsOf("111111");
    KRMeshBoolMap* vis = maps().easySwapBoolMap_internal("vis", flags, 1, nullptr);
    EXPECT_FALSE(mesh().hasHiddenFaces());
    KRBoolArray hidden = bitsOf("101111");
    // The same rule holds for visibility: the mesh has already answered that no face is hidden,
    // and the new flags with face 1 clear must change that answer.
    EXPECT_EQ(maps().easySwapBoolMap_internal("vis", hidden, 1, nullptr), vis);
    EXPECT_TRUE(mesh().hasHiddenFaces());
}

TEST_F(KRMeshMapsTest, InstallsSignalTheScene) {
    KRFakeSceneScope scene(mesh());
    KRArray<int> values(6, 0);
    KRMeshMap<int>* map = maps().easySwapMap_internal("ids", values, 1, nullptr);
    // A first install announces the map's values and then the changed list of maps, with the map
    // and the container as the respective subjects. Installing into an existing map leaves the
    // list as it was, so the second signal is missing below.
    EXPECT_EQ(scene.sceneHooks.codes(), std::vector<unsigned int>({kMapC, kMaps}));
    EXPECT_EQ(scene.sceneHooks.signals[0].changed, static_cast<KRTyped*>(map));
    EXPECT_EQ(scene.sceneHooks.signals[1].changed, static_cast<KRTyped*>(&maps()));
    scene.sceneHooks.signals.clear();
    KRArray<int> next(6, 1);
    maps().easySwapMap_internal("ids", next, 1, nullptr);
    EXPECT_EQ(scene.sceneHooks.codes(), std::vector<unsigned int>({kMapC}));
    scene.sceneHooks.signals.clear();
    KRArray<int> wrong(2, 0);
    maps().easySwapMap_internal("ids", wrong, 1, nullptr);
    EXPECT_TRUE(scene.sceneHooks.signals.empty());
}

TEST_F(KRMeshMapsTest, OutsideASceneNothingIsSignalled) {
    KRRecordingSceneHooks hooks;
    // Hooks are installed here without a fake scene, so they would record a signal if one were
    // sent. They are removed before the local object goes out of scope, because the global pointer
    // would dangle otherwise.
    KRMeshSceneHooks::install(&hooks);
    addIntMap("ids", 1, 6);
    maps().deleteMap("ids");
    KRMeshSceneHooks::install(nullptr);
    EXPECT_TRUE(hooks.signals.empty());
}

TEST_F(KRMeshMapsTest, TheUndoPathTakesTheValuesThroughTheItem) {
    KRFakeSceneScope scene(mesh(), true);
    KRArray<int> values(6, 3);
    const KRSetMeshMapOptions options = KRSetMeshMapOptions::withCategory("c");
    KRMeshMap<int>* map = maps().easySwapMap("ids", values, 0, &options);
    ASSERT_NE(map, nullptr);
    // Target 0 is resolved before the undo item is made, so the recorded action names target 1.
    EXPECT_EQ(map->target, 1);
    EXPECT_TRUE(values.empty()) << "through an item the caller's array comes back empty";
    EXPECT_EQ(map->values, KRArray<int>(6, 3));
    ASSERT_EQ(scene.undoHooks.steps.size(), 1u);
    EXPECT_EQ(scene.undoHooks.steps[0].actions[0], "install ids 1");

    // Refusals happen before an item is made: the caller keeps the values.
    KRArray<int> wrong(5, 1);
    EXPECT_EQ(maps().easySwapMap("ids", wrong, 0, nullptr), nullptr);
    EXPECT_EQ(maps().easySwapMap("ids", wrong, 1, nullptr), nullptr);
    EXPECT_EQ(wrong.size(), 5);
    KRBoolArray wrongFlags = bitsOf("11");
    EXPECT_EQ(maps().easySwapBoolMap("f", wrongFlags, 0, nullptr), nullptr);
    EXPECT_EQ(wrongFlags.size(), 2);
    EXPECT_EQ(scene.undoHooks.steps.size(), 1u);

    // A scene whose undo is off: typed maps go direct, boolean maps through
    // their item all the same.
    scene.undoHooks.recording = false;
    KRArray<int> direct(6, 4);
    maps().easySwapMap("ids", direct, 1, nullptr);
    // The direct path swaps, so the earlier values of 3 come back. This differs from the path
    // through an item, where the caller's array comes back empty, so a caller cannot count on
    // getting the old values.
    EXPECT_EQ(direct, KRArray<int>(6, 3));
    KRBoolArray flags = bitsOf("110000");
    ASSERT_NE(maps().easySwapBoolMap("f", flags, 1, nullptr), nullptr);
    EXPECT_EQ(scene.undoHooks.steps.size(), 2u);
    EXPECT_TRUE(flags.empty());
}

TEST_F(KRMeshMapsTest, WithoutSceneTheUndoFormsGoDirect) {
    KRRecordingUndoHooks hooks;
    KRMeshMapsUndoHooks::install(&hooks);
    KRArray<int> values(6, 3);
    ASSERT_NE(maps().easySwapMap("ids", values, 1, nullptr), nullptr);
    KRBoolArray flags = bitsOf("110000");
    // The undo hooks are in place, but the mesh belongs to no scene, so the map is set directly
    // and no step is recorded.
    ASSERT_NE(maps().easySetBoolMap("f", flags, 1, nullptr), nullptr);
    KRMeshMapsUndoHooks::install(nullptr);
    EXPECT_TRUE(hooks.steps.empty());
    EXPECT_EQ(digitsOf(flags), "110000") << "easySetBoolMap leaves the caller's flags";
    EXPECT_EQ(digitsOf(maps().findBoolMap("f", 1)->values), "110000");
}

TEST_F(KRMeshMapsTest, AMapOfAnotherKindGivesWayToTheNewKind) {
    KRFakeSceneScope scene(mesh());
    KRArray<float> other(8, 1.0f);
    maps().easySwapMap_internal("a", other, 2, nullptr);
    KRArray<float> floats(6, 1.0f);
    maps().easySwapMap_internal("a", floats, 1, nullptr);
    scene.sceneHooks.signals.clear();
    bool created = false;
    // The id and target match an existing float map, which cannot hold integers, so it is
    // replaced. The total stays at two and the replacement is announced as one change of the list.
    KRMeshMap<int>* ints = maps().getOrCreateMap_internal<int>("a", 1, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 1);
    ASSERT_EQ(maps().getNumMaps(), 2);
    EXPECT_EQ(maps().getMap(1), ints);
    EXPECT_NE(dynamic_cast<KRMeshMap<float>*>(maps().findMap("a", 2)), nullptr)
        << "the vertex map of the same id, listed first, stays";
    EXPECT_EQ(maps().getOrCreateMap_internal<int>("a", 1, &created), ints);
    EXPECT_FALSE(created);
    // Asking for a boolean map replaces the integer map in the same way, so the pointer in ints
    // must not be used after this line.
    EXPECT_NE(maps().getOrCreateBoolMap_internal("a", 1, nullptr), nullptr);
    EXPECT_EQ(maps().getNumMaps(), 2);
}

TEST_F(KRMeshMapsTest, LookupsTakeTheFirstMatch) {
    addIntMap("a", 1, 6);
    addIntMap("a", 2, 8);
    KRBoolArray flags = bitsOf("000000");
    maps().easySwapBoolMap_internal("b", flags, 1, nullptr);
    EXPECT_EQ(maps().findMap("a")->target, 1);
    EXPECT_EQ(maps().findMap("a", 2)->target, 2);
    // In this lookup target 0 is compared like any other number and matches neither map. Leaving
    // the target out is what accepts any target.
    EXPECT_EQ(maps().findMap("a", 0), nullptr);
    EXPECT_EQ(maps().getNumMapsByTarget(1), 2);
    EXPECT_TRUE(maps().hasMapsByTarget(2));
    EXPECT_FALSE(maps().hasMapsByTarget(5));
    // The array starts with one entry, so the two face maps bring it to three. The cast below
    // selects the const overload, which fills an array of const pointers.
    KRArray<const KRMeshMapBase*> faceMaps = {nullptr};
    static_cast<const KRMeshMaps&>(maps()).getMapsByTarget(faceMaps, 1);
    EXPECT_EQ(faceMaps.size(), 3) << "appended after what out held";
    EXPECT_NE(maps().getMapArray<int>("a"), nullptr);
    EXPECT_EQ(maps().getMapArray<int>("b"), nullptr);
    // The element type has to match exactly: an int map is not handed out as unsigned int, even
    // though both have the same size.
    EXPECT_EQ(maps().getMapArray<unsigned int>("a"), nullptr);
}

TEST_F(KRMeshMapsTest, DeletingByIdAndTarget) {
    KRFakeSceneScope scene(mesh());
    addIntMap("a", 1, 6);
    addIntMap("a", 2, 8);
    scene.sceneHooks.signals.clear();
    // Target 0 matches no map here, so nothing is deleted or signalled. Without a target the first
    // map of that id goes, and the one on the vertices stays.
    maps().deleteMap("a", 0);
    EXPECT_EQ(maps().getNumMaps(), 2);
    EXPECT_TRUE(scene.sceneHooks.signals.empty());
    maps().deleteMap("a");
    ASSERT_EQ(maps().getNumMaps(), 1);
    EXPECT_EQ(maps().getMap(0)->target, 2);
    maps().deleteMap("a", 2);
    EXPECT_EQ(maps().getNumMaps(), 0);
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 2);

    addIntMap("x", 1, 6);
    addIntMap("y", 1, 6);
    addIntMap("z", 1, 6);
    addIntMap("v", 2, 8);
    scene.sceneHooks.signals.clear();
    maps().deleteMapsByTarget(1);
    // Deleting by target signals once for each of the three face maps. Removing all maps, further
    // down, signals once for the whole list.
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 3);
    EXPECT_EQ(maps().getNumMaps(), 1);
    maps().deleteMap(7);
    EXPECT_EQ(maps().getNumMaps(), 1) << "an index outside the list does nothing";

    addIntMap("x", 1, 6);
    scene.sceneHooks.signals.clear();
    // Here target 0 means every target, so the vertex map left from above goes together with the
    // new face map.
    maps().removeAllMaps(0);
    EXPECT_EQ(maps().getNumMaps(), 0);
    EXPECT_EQ(scene.sceneHooks.count(kMaps), 1);
}

TEST_F(KRMeshMapsTest, DeletingTheCurrentMap) {
    KRMeshMap<int>* a = addIntMap("a", 1, 6);
    maps().setCurrentMap(a);
    // The flag is cleared first because a new container starts with stale colours, which would
    // hide the effect of the deletion.
    maps().setColorsNeedUpdate(false);
    maps().deleteMap("a");
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
    EXPECT_EQ(maps().getCurrentMapIds().size(), 1);
    EXPECT_TRUE(maps().getColorsNeedUpdate());

    KRMeshMap<int>* b = addIntMap("b", 1, 6);
    KRMeshMap<int>* c = addIntMap("c", 1, 6);
    // The first map of the selection is the current one. Once it is deleted the rest move up, so c
    // takes its place.
    maps().setSelectedMaps({b, c});
    maps().deleteMap("b");
    EXPECT_EQ(maps().getCurrentMap(), c) << "the next selected map becomes current";
}

TEST_F(KRMeshMapsTest, RemoveAllMapsOfATargetResetsTheSelection) {
    addIntMap("f", 1, 6);
    KRMeshMap<int>* v = addIntMap("v", 2, 8);
    maps().setCurrentMap(v);
    // The vertex map survives and was the current one, yet the selection is emptied all the same.
    // A caller that wants to keep it has to set it again.
    maps().removeAllMaps_internal(1);
    ASSERT_EQ(maps().getNumMaps(), 1);
    EXPECT_EQ(maps().getMap(0), v);
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
    maps().addMap_internal(nullptr);
    EXPECT_EQ(maps().getNumMaps(), 1);
}

TEST_F(KRMeshMapsTest, ExtractingValuesDeletesTheMap) {
    KRArray<int> values = {1, 2, 3, 4, 5, 6};
    const KRSetMeshMapOptions options = KRSetMeshMapOptions::withCategory("kept");
    maps().easySwapMap_internal("ids", values, 1, &options);
    KRArray<int> out;
    KRStringC category;
    // Target 0 accepts the face map here, unlike in deleteMap, where 0 matches nothing. The values
    // and the category are handed out before the map is gone.
    maps().deleteMapExtractData_internal<int>("ids", out, 0, &category);
    EXPECT_EQ(out, KRArray<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(category, KRStringC("kept"));
    EXPECT_EQ(maps().getNumMaps(), 0);

    addIntMap("ids", 1, 6);
    KRArray<float> floats;
    // The map is found by id and target without regard to its kind, so asking for the wrong
    // element type loses the values.
    maps().deleteMapExtractData_internal<float>("ids", floats, 1, nullptr);
    EXPECT_TRUE(floats.empty()) << "a map of another kind hands nothing back";
    EXPECT_EQ(maps().getNumMaps(), 0) << "but is deleted";

    KRBoolArray flags = bitsOf("100001");
    maps().easySwapBoolMap_internal("f", flags, 1, nullptr);
    KRBoolArray outFlags;
    maps().deleteBoolMapExtractData("f", outFlags, 1);
    EXPECT_EQ(digitsOf(outFlags), "100001");
    EXPECT_EQ(maps().getNumMaps(), 0);
}

TEST_F(KRMeshMapsTest, PropertySetters) {
    EXPECT_FALSE(maps().easySetCategory("a", "c"));
    // The setters report false when there is no map to change, and the forms for the last map do
    // so on an empty container.
    EXPECT_FALSE(maps().easySetCategory_LastMap("c"));
    KRMeshMap<int>* a = addIntMap("a", 1, 6);
    EXPECT_TRUE(maps().easySetCategory("a", "c"));
    EXPECT_EQ(a->category, KRStringC("c"));
    EXPECT_TRUE(maps().easySetDescription("a", "déjà"));
    EXPECT_EQ(a->description, KRStringW("déjà"));
    EXPECT_TRUE(maps().easySetLogScaleColors("a", true));
    // Logarithmic colours are kept as the lowest bit of the flags, so switching them on gives 1
    // and switching them off gives 0 again.
    EXPECT_EQ(a->flags, 1);
    EXPECT_TRUE(maps().easySetLogScaleColors("a", false));
    EXPECT_EQ(a->flags, 0);
    EXPECT_TRUE(maps().easySetMinMaxValueForColors("a", 3.0f, 7.0f));
    EXPECT_EQ(a->getMaxValueForColors(), 7.0f);
    EXPECT_TRUE(maps().easySetCategory_LastMap("last"));
    EXPECT_TRUE(maps().easySetDescription_LastMap("d"));
    EXPECT_EQ(a->category, KRStringC("last"));
}

TEST_F(KRMeshMapsTest, CurrentAndSelectedMaps) {
    KRFakeSceneScope scene(mesh());
    KRMeshMap<int>* a = addIntMap("a", 1, 6);
    KRMeshMap<int>* b = addIntMap("b", 1, 6);
    scene.sceneHooks.signals.clear();
    maps().setCurrentMap(a);
    maps().setCurrentMap(a);
    EXPECT_EQ(scene.sceneHooks.count(kCMap), 1);
    EXPECT_EQ(maps().getCurrentMapId(), KRStringC("a"));

    // An id is accepted even when no map has it. It stays stored, with no current map, until
    // checkCurrentDataId finds it has no match and clears it.
    maps().setCurrentMapId("nothing");
    EXPECT_EQ(maps().getCurrentMapId(), KRStringC("nothing"));
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
    maps().checkCurrentDataId();
    EXPECT_TRUE(maps().getCurrentMapId().empty());

    scene.sceneHooks.signals.clear();
    // Null entries are dropped, so the selection becomes b and a, and b as the first is current.
    // Passing the same two without the null is therefore no change.
    maps().setSelectedMaps({b, nullptr, a});
    ASSERT_EQ(maps().getSelectedMaps().size(), 2);
    EXPECT_EQ(maps().getCurrentMap(), b);
    maps().setSelectedMaps({b, a});
    EXPECT_EQ(scene.sceneHooks.count(kCMap), 1) << "the same selection changes nothing";
    maps().setSelectedMaps({nullptr});
    // A selection that is empty once nulls are dropped still keeps the single slot.
    EXPECT_EQ(maps().getSelectedMaps().size(), 1);
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
    maps().setSelectedMaps({});
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
}

TEST_F(KRMeshMapsTest, DisplayModeFlags) {
    KRFakeSceneScope scene(mesh());
    maps().setColorsNeedUpdate(false);
    // The flags start at 3, which has both low bits set, so neither this call nor the next one
    // changes anything.
    maps().setDisplayModeFlag(2, true);
    maps().setDisplayModeFlags(3);
    EXPECT_TRUE(scene.sceneHooks.signals.empty());
    EXPECT_FALSE(maps().getColorsNeedUpdate());
    // Clearing bit value 1 turns 3 into 2, and the change marks the colours stale. Together with
    // the change to 12 = 8 + 4 below, that makes two signals.
    maps().setDisplayModeFlag(1, false);
    EXPECT_EQ(maps().getDisplayModeFlags(), 2);
    EXPECT_TRUE(maps().getColorsNeedUpdate());
    maps().setDisplayModeFlags(12);
    EXPECT_EQ(scene.sceneHooks.count(kCMap), 2);

    // Bit 3 makes a vertex-colour install stale the colours.
    maps().setColorsNeedUpdate(false);
    KRArray<KRColor3ub> colors(8);
    maps().easySwapMap_internal("vtxcolors", colors, 2, nullptr);
    EXPECT_TRUE(maps().getColorsNeedUpdate());
}

TEST_F(KRMeshMapsTest, PolygroupChangesMakeTheColoursStale) {
    maps().setColorsNeedUpdate(false);
    KRArray<int> groups = {0, 0, 1, 1, 2, 2};
    // The map is not current, but with the default mode bits polygroups can be what is displayed,
    // so both installing and deleting them must mark the colours stale.
    maps().easySwapMap_internal("polygroups", groups, 1, nullptr);
    EXPECT_TRUE(maps().getColorsNeedUpdate());
    maps().setColorsNeedUpdate(false);
    maps().deleteMap("polygroups");
    EXPECT_TRUE(maps().getColorsNeedUpdate());
}

TEST_F(KRMeshMapsTest, MemoryCountsTheValues) {
    const long long before = maps().getDynMemoryUsed();
    addIntMap("a", 3, 24);
    // The 24 integers take 96 bytes. The check is a lower bound because the map may account for
    // more than its values.
    EXPECT_GE(maps().getDynMemoryUsed(), before + 24 * 4);
    EXPECT_EQ(maps().getMemoryUsed(), static_cast<long long>(sizeof(KRMeshMaps)) + maps().getDynMemoryUsed());
}

}  // namespace
