/*
 * Checks how KRSelection stores, changes and reports selected mesh items. Items live in five
 * channels: vertices and edges have one for 3D and one for UVs, while faces share a single one. A
 * channel can be written and read as an index list or as flags, so several tests write one form
 * and read the other. Once a target mesh is set, single items are checked against what that mesh
 * contains. Later tests put the mesh in a fake scene to count change signals, and the last group
 * derives mirror images from a symmetric target.
 */
#include "../mesh/KRFakeSceneHooks.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "framework/app/KRFourCharCode.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include "KRSelectionTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using KRSelectionTestHelpers::item;

namespace {

// Returns the indices in the order the selection gives them, without sorting, so the tests can
// also check order and duplicates.
KRArray<int> listOf(const KRSelection& selection, KRTopoItemType type, bool uv = false) {
    return selection.getSelectedItemsIndices(type, uv);
}

// Turns flags back into indices so they compare with a plain list. A flag is either set or not, so
// duplicates cannot show up here.
KRArray<int> setBitsOf(const KRBoolArray& bits) {
    KRArray<int> set;
    bits.getIndicesSet(set);
    return set;
}

// A mesh in a (fake) scene whose current selection is the list's
// "main-selection".
struct KRSceneMesh {
    // Declared before the mesh and therefore destroyed after it: the mesh is given this scene's
    // object and must not outlive it.
    KRFakeSceneHooks scene;
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeGridWithBorder();

    // Attaches the scene before creating the selection. Tests expect a count of exactly 1 after
    // their first change, so this setup must not leave a selection signal behind.
    KRSceneMesh() {
        mesh->setSceneObject(scene.sceneObject());
        mesh->getMeshSelectionsForModif().createSelectionIfNone();
    }
    // Dereferences without a check, which relies on the constructor having created a current
    // selection.
    KRSelection& current() { return *mesh->getMeshSelectionsForModif().getCurrentSelectionForModif(); }
    // Counts the signals instead of looking for one, so a change that is signalled twice, or not
    // at all, makes a test fail.
    int selectionSignals() const {
        int n = 0;
        for (const KRFakeSceneHooks::Signal& s : scene.signals) {
            n += s.code == krFourCharCode("CSel") ? 1 : 0;
        }
        return n;
    }
};

}  // namespace

TEST(KRSelection, NewSelectionIsEmptyWithTheFaceChannelAsMain) {
    KRSelection selection;
    EXPECT_TRUE(selection.isEmpty(false));
    EXPECT_TRUE(selection.isEmpty(true));
    EXPECT_EQ(selection.getMainChannelItemType(), kKRTopoItemFace);
    EXPECT_FALSE(selection.isMainChannelOnUVs());
    EXPECT_TRUE(selection.getAutoSetMainChannel());
    for (KRTopoItemType type : {kKRTopoItemVertex, kKRTopoItemEdge, kKRTopoItemFace}) {
        EXPECT_EQ(selection.getNumSelectedItems(type, false), 0);
        EXPECT_EQ(selection.getNumSelectedItems(type, true), 0);
    }
}

// The types are the values 1, 2 and 4. Vertices and edges take slots 0 and 1 in 3D and 3 and 4 for
// UVs, three further on. Faces give slot 2 both ways. Other values give -1, including 3, which
// would be vertex and edge combined.
TEST(KRSelection, SlotTable) {
    struct Case {
        int type;
        bool uv;
        int slot;
    };
    const Case cases[] = {{1, false, 0}, {1, true, 3},   {2, false, 1}, {2, true, 4},   {4, false, 2},
                          {4, true, 2},  {8, false, -1}, {8, true, -1}, {0, false, -1}, {3, false, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(KRSelection::getChannelIndex(c.type, c.uv), c.slot) << c.type << " " << c.uv;
    }
}

// A corner has no slot, so calls that return a result answer false, even clearOtherChannels, which
// could otherwise be read as "clear everything".
TEST(KRSelection, TypesWithoutSlotAreRefused) {
    KRSelection selection;
    const KRTopoItem corner = item(kKRTopoItemCorner, 1);
    EXPECT_FALSE(selection.selectItem(corner, false));
    EXPECT_FALSE(selection.setWithOneItem(corner, false));
    EXPECT_FALSE(selection.toggleItem(corner, false));
    EXPECT_FALSE(selection.deselectItem(corner, false));
    EXPECT_FALSE(selection.itemIsSelected(corner, false, false));
    EXPECT_FALSE(selection.clearChannel(kKRTopoItemCorner, false));
    EXPECT_FALSE(selection.clearOtherChannels(kKRTopoItemCorner, false));
    // Four set flags, so that storing them in some channel by mistake would make the selection
    // non-empty.
    KRBoolArray flags(4, true);
    selection.selectItems(kKRTopoItemCorner, flags, KRSelection::kReplace, false);
    EXPECT_TRUE(selection.isEmpty(false));
}

// The face is added on the UV side and found on the 3D side because both resolve to slot 2;
// nothing is copied between channels.
TEST(KRSelection, FacesAreTheSameItemsInThreeDAndUV) {
    KRSelection selection;
    ASSERT_TRUE(selection.selectItem(item(kKRTopoItemFace, 5), true));
    EXPECT_TRUE(selection.itemIsSelected(item(kKRTopoItemFace, 5), false, false));
    EXPECT_TRUE(selection.itemIsSelected(item(kKRTopoItemFace, 5), true, false));
    EXPECT_FALSE(selection.itemIsSelected(item(kKRTopoItemFace, 4), false, false));
}

TEST(KRSelection, SelectToggleAndDeselectSingleItems) {
    KRSelection selection;
    ASSERT_TRUE(selection.selectItem(item(kKRTopoItemEdge, 3), false));
    ASSERT_TRUE(selection.toggleItem(item(kKRTopoItemEdge, 3), false));
    EXPECT_TRUE(listOf(selection, kKRTopoItemEdge).empty());
    ASSERT_TRUE(selection.toggleItem(item(kKRTopoItemEdge, 3), false));
    EXPECT_EQ(listOf(selection, kKRTopoItemEdge), KRArray<int>({3}));

    // Selecting 7 a second time neither repeats it nor moves it, so 7 stays ahead of 2.
    selection.selectItem(item(kKRTopoItemVertex, 7), false);
    selection.selectItem(item(kKRTopoItemVertex, 7), false);
    selection.selectItem(item(kKRTopoItemVertex, 2), false);
    EXPECT_EQ(listOf(selection, kKRTopoItemVertex), KRArray<int>({7, 2})) << "listed once, in order of addition";

    // The result tells whether something was removed: true for the first 7, false once it is gone.
    // Index 50 was never selected and lies beyond the others, and must simply answer false.
    EXPECT_TRUE(selection.deselectItem(item(kKRTopoItemVertex, 7), false));
    EXPECT_FALSE(selection.deselectItem(item(kKRTopoItemVertex, 7), false));
    EXPECT_FALSE(selection.deselectItem(item(kKRTopoItemVertex, 50), false));
    EXPECT_EQ(listOf(selection, kKRTopoItemVertex), KRArray<int>({2}));
    EXPECT_FALSE(selection.selectItem(item(kKRTopoItemVertex, -1), false)) << "negative index without target";
}

// The grid has 9 vertices, 12 edges and 4 faces, so 8, 11 and 3 are the last valid indices and the
// next one up is refused in each case.
TEST(KRSelection, ItemsAreCheckedAgainstTheTarget) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRSelection selection;
    selection.setTarget(mesh.get());
    EXPECT_TRUE(selection.selectItem(item(kKRTopoItemVertex, 8), false));
    EXPECT_FALSE(selection.selectItem(item(kKRTopoItemVertex, 9), false));
    EXPECT_TRUE(selection.selectItem(item(kKRTopoItemEdge, 11), false));
    EXPECT_FALSE(selection.selectItem(item(kKRTopoItemEdge, 12), false)) << "the grid has 12 edges";
    // Replaces the face channel alone: vertex 8, selected earlier, is still there at the end of
    // the test.
    EXPECT_TRUE(selection.setWithOneItem(item(kKRTopoItemFace, 3), false));
    EXPECT_FALSE(selection.toggleItem(item(kKRTopoItemFace, 4), false));
    EXPECT_FALSE(selection.selectItem(item(kKRTopoItemVertex, 0), true)) << "the current UV set has no coordinate";
    EXPECT_EQ(listOf(selection, kKRTopoItemVertex), KRArray<int>({8}));
}

// A list is stored as handed over, with its order and its second 4. Converting it to flags loses
// both, which leaves 2 and 4 in ascending order.
TEST(KRSelection, ListsAndBitsStayInterchangeable) {
    KRSelection selection;
    const KRArray<int> indices = {4, 2, 4};
    selection.selectItems(kKRTopoItemVertex, indices, KRSelection::kReplace, false);
    EXPECT_EQ(listOf(selection, kKRTopoItemVertex), indices) << "the list is taken as given";
    EXPECT_EQ(setBitsOf(selection.getSelectedItemsFlags(kKRTopoItemVertex)), KRArray<int>({2, 4}));
}

// Runs each mode twice, once with flags and once with an index list as the operand, and expects
// the same result. Toggling {1, 2} with {1, 3} switches 1 off and 3 on and leaves 2 alone, giving
// {2, 3}. A mode that is not known, here 9, must leave the content as it was.
TEST(KRSelection, SetOperationsOnBits) {
    struct Case {
        const char* name;
        KRArray<int> before;
        KRArray<int> given;
        int mode;
        KRArray<int> after;
    };
    const Case cases[] = {
        {"replace", {1, 2}, {5}, KRSelection::kReplace, {5}},
        {"add", {1, 2}, {2, 6}, KRSelection::kAdd, {1, 2, 6}},
        {"remove", {1, 2, 3}, {1, 3}, KRSelection::kRemove, {2}},
        {"toggle", {1, 2}, {1, 3}, KRSelection::kToggle, {2, 3}},
        {"unknown mode", {1, 2}, {7}, 9, {1, 2}},
    };
    for (const Case& c : cases) {
        // A fresh selection for each case, filled through a list, so the operation on flags has to
        // start from content held as indices.
        KRSelection selection;
        selection.selectItems(kKRTopoItemEdge, c.before, KRSelection::kReplace, false);
        KRBoolArray flags;
        flags.set(c.given.size(), c.given.data(), false);
        selection.selectItems(kKRTopoItemEdge, flags, c.mode, false);
        EXPECT_EQ(listOf(selection, kKRTopoItemEdge), c.after) << c.name;
        const KRArray<int> asIndices = c.given;
        KRSelection byList;
        byList.selectItems(kKRTopoItemEdge, c.before, KRSelection::kReplace, false);
        byList.selectItems(kKRTopoItemEdge, asIndices, c.mode, false);
        EXPECT_EQ(listOf(byList, kKRTopoItemEdge), c.after) << c.name << " from a list";
    }
}

// selectItem moves the main channel's type but not its UV side: after a UV vertex is added the
// type is vertex and the UV flag is still false. setWithOneItem moves both.
TEST(KRSelection, MainChannelFollowsTheSelectedItems) {
    KRSelection selection;
    selection.selectItem(item(kKRTopoItemVertex, 1), true);
    EXPECT_EQ(selection.getMainChannelItemType(), kKRTopoItemVertex);
    EXPECT_FALSE(selection.isMainChannelOnUVs());
    selection.setWithOneItem(item(kKRTopoItemVertex, 1), true);
    EXPECT_TRUE(selection.isMainChannelOnUVs());
    selection.toggleItem(item(kKRTopoItemEdge, 1), false);
    EXPECT_EQ(selection.getMainChannelItemType(), kKRTopoItemVertex) << "toggling does not move it";

    // With the automatic setting off, adding a face still selects it but leaves the main channel
    // on vertices.
    selection.setAutoSetMainChannel(false);
    selection.selectItem(item(kKRTopoItemFace, 2), false);
    EXPECT_EQ(selection.getMainChannelItemType(), kKRTopoItemVertex);
}

// One item in each 3D channel, so clearing the others must empty two channels and spare edge 2,
// which clearChannel then removes.
TEST(KRSelection, ClearingChannels) {
    KRSelection selection;
    selection.selectItem(item(kKRTopoItemVertex, 1), false);
    selection.selectItem(item(kKRTopoItemEdge, 2), false);
    selection.selectItem(item(kKRTopoItemFace, 3), false);
    EXPECT_TRUE(selection.clearOtherChannels(kKRTopoItemEdge, false));
    EXPECT_TRUE(listOf(selection, kKRTopoItemVertex).empty());
    EXPECT_TRUE(listOf(selection, kKRTopoItemFace).empty());
    EXPECT_EQ(listOf(selection, kKRTopoItemEdge), KRArray<int>({2}));
    EXPECT_TRUE(selection.clearChannel(kKRTopoItemEdge, false));
    EXPECT_TRUE(selection.isEmpty(false));
}

// Emptiness and counts must come from the form that is current. Reading the old list here would
// report one vertex, where the replaced flags hold none.
TEST(KRSelection, StaleFormsDoNotCountAsContent) {
    KRSelection selection;
    selection.selectItems(kKRTopoItemVertex, KRArray<int>({3}), KRSelection::kReplace, false);
    // The list is current; replacing the bits by an empty set leaves the list
    // stale, still holding 3.
    selection.selectItems(kKRTopoItemVertex, KRBoolArray(), KRSelection::kReplace, false);
    EXPECT_TRUE(selection.isEmpty(false));
    EXPECT_EQ(selection.getNumSelectedItems(kKRTopoItemVertex, false), 0);
}

TEST(KRSelection, CopiesTakeChannelsAndMainChannelOnly) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRSelection source;
    source.setId("named");
    source.setTarget(mesh.get());
    source.selectItem(item(kKRTopoItemVertex, 4), false);
    // Selecting faces with the UV argument set also puts the main channel on UV faces, which is
    // the state the copies are expected to take over.
    source.selectItems(kKRTopoItemFace, KRArray<int>({0, 3}), KRSelection::kReplace, true);
    // Way 0 uses the copy constructor and way 1 copyClone, whose result the unique_ptr takes over.
    // Both must give the same copy, without id or target.
    for (int way = 0; way < 2; ++way) {
        std::unique_ptr<KRSelection> copy(way == 0 ? new KRSelection(source)
                                                   : dynamic_cast<KRSelection*>(source.copyClone()));
        EXPECT_TRUE(copy->getId().empty());
        EXPECT_EQ(copy->getTarget(), nullptr);
        EXPECT_EQ(copy->getMainChannelItemType(), kKRTopoItemFace);
        EXPECT_TRUE(copy->isMainChannelOnUVs());
        EXPECT_EQ(listOf(*copy, kKRTopoItemVertex), KRArray<int>({4}));
        EXPECT_EQ(listOf(*copy, kKRTopoItemFace), KRArray<int>({0, 3}));
        copy->clear();
        EXPECT_EQ(listOf(source, kKRTopoItemFace), KRArray<int>({0, 3})) << "the copy owns its arrays";
    }
}

// The main channel travels with the items: a starts on edges and ends on faces, b the reverse. The
// id and the target belong to the object and stay where they were.
TEST(KRSelection, SwapExchangesChannelsButNotIdsOrTargets) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRSelection a;
    KRSelection b;
    a.setId("a");
    a.setTarget(mesh.get());
    a.selectItem(item(kKRTopoItemEdge, 1), false);
    b.selectItem(item(kKRTopoItemFace, 2), false);
    a.swap(b);
    EXPECT_EQ(a.getId(), "a");
    EXPECT_EQ(a.getTarget(), mesh.get());
    EXPECT_EQ(listOf(a, kKRTopoItemFace), KRArray<int>({2}));
    EXPECT_EQ(a.getMainChannelItemType(), kKRTopoItemFace);
    EXPECT_EQ(listOf(b, kKRTopoItemEdge), KRArray<int>({1}));
    EXPECT_EQ(b.getMainChannelItemType(), kKRTopoItemEdge);
}

TEST(KRSelection, AppendAndResize) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRSelection a;
    KRSelection b;
    a.selectItem(item(kKRTopoItemVertex, 2), false);
    b.selectItems(kKRTopoItemVertex, KRArray<int>({2, 5}), KRSelection::kReplace, false);
    // The first argument is a slot as in the slot table, 0 being vertices in 3D. Appending {2, 5}
    // to {2} does not merge, so 2 appears twice.
    EXPECT_TRUE(a.appendOtherSelection(0, b));
    EXPECT_EQ(listOf(a, kKRTopoItemVertex), KRArray<int>({2, 2, 5})) << "appended unchanged";

    a.setTarget(mesh.get());
    // Resizing to the target gives one flag per vertex, 9 here. The list read afterwards no longer
    // has the double 2, since a flag cannot repeat.
    a.resizeBoolArray(kKRTopoItemVertex, false, nullptr);
    EXPECT_EQ(a.getSelectedItemsFlags(kKRTopoItemVertex).size(), mesh->getNumVertices());
    EXPECT_EQ(listOf(a, kKRTopoItemVertex), KRArray<int>({2, 5}));
}

TEST(KRSelection, ChangesOfTheCurrentSelectionAreSignalled) {
    KRSceneMesh scene;
    KRSelection& current = scene.current();
    EXPECT_TRUE(current.selectItem(item(kKRTopoItemFace, 1), false));
    EXPECT_EQ(scene.selectionSignals(), 1);
    EXPECT_EQ(scene.scene.signals.back().changed, &current);
    // Face 2 was never selected, so this changes nothing and must not add a signal.
    EXPECT_FALSE(current.deselectItem(item(kKRTopoItemFace, 2), false));
    EXPECT_EQ(scene.selectionSignals(), 1) << "nothing changed, nothing signalled";
    // True here does not mean that something was cleared, only that the call was accepted; compare
    // the refusal for corners. The signal count is what shows that nothing changed.
    EXPECT_TRUE(current.clearOtherChannels(kKRTopoItemFace, false));
    EXPECT_EQ(scene.selectionSignals(), 1) << "no other channel held anything";

    // Handed to the list and not deleted here. Adding it does not make it current, so its changes
    // must not raise the count.
    KRSelection* other = new KRSelection();
    scene.mesh->getMeshSelectionsForModif().addSelection(other);
    other->selectItem(item(kKRTopoItemFace, 1), false);
    EXPECT_EQ(scene.selectionSignals(), 1) << "only the current selection is signalled";
}

// The fake scene exists but the mesh is never attached to it, so selecting a face must leave its
// signal list empty.
TEST(KRSelection, MeshInNoSceneChangesSilently) {
    KRFakeSceneHooks scene;
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    mesh->getMeshSelectionsForModif().createSelectionIfNone();
    mesh->getMeshSelectionsForModif().getCurrentSelectionForModif()->selectItem(item(kKRTopoItemFace, 0), false);
    EXPECT_TRUE(scene.signals.empty());
}

TEST(KRSelection, MemoryCountsOwnedArrays) {
    KRSelection selection;
    const long long empty = selection.getDynMemoryUsed();
    selection.selectItems(kKRTopoItemVertex, KRArray<int>({1, 2, 3, 400}), KRSelection::kReplace, false);
    // Called for its side effect: it makes the selection build the flags next to the list, so both
    // forms count as memory.
    selection.getSelectedItemsFlags(kKRTopoItemVertex);
    // A lower bound, since arrays may reserve more than they use. The list holds four ints, and
    // index 400 needs at least 401 flags, which fill more than 50 bytes even at one bit each.
    EXPECT_GE(selection.getDynMemoryUsed(), empty + 4 * static_cast<long long>(sizeof(int)) + 50);
    EXPECT_EQ(selection.getMemoryUsed(), selection.getDynMemoryUsed() + static_cast<long long>(sizeof(KRSelection)));
}

// The other selection does hold a face, so staying empty shows that these calls refuse the work
// and do not merely find nothing to take over.
TEST(KRSelection, UnsupportedBuildersDoNothing) {
    KRSelection selection;
    KRSelection other;
    other.selectItem(item(kKRTopoItemFace, 1), false);
    EXPECT_FALSE(selection.buildFromOtherSelectionAndOtherToThis(2, other, KRArray<int>({0, 1}), 2));
    EXPECT_FALSE(selection.buildFromOtherSelectionAndBoolArray(2, other, KRBoolArray(2, true), true, 2));
    EXPECT_TRUE(selection.isEmpty(false));
}

// ---- Mirror images ----

TEST(KRSelectionSymmetry, WithoutSymmetryTheCacheIsEmptyAndConcatCopies) {
    // Even without symmetry the cache is a real, empty selection and not null, so callers can read
    // it directly. Concatenating then gives just the selection's own face.
    auto mesh = KRMeshSymmetryFixtures::makeAsymmetricPatch();
    KRSelection selection;
    selection.setTarget(mesh.get());
    selection.selectItem(item(kKRTopoItemFace, 1), false);
    const KRSelection* mirror = selection.getSymSelCache();
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror->isEmpty(false));
    KRSelection out;
    selection.concatWithSymCache(out);
    EXPECT_EQ(listOf(out, kKRTopoItemFace), KRArray<int>({1}));
}

TEST(KRSelectionSymmetry, MirrorImagesOfFacesVerticesAndEdges) {
    auto mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
    // Vertices per row. A row therefore has four faces, 0 to 3, and face 0 mirrors face 3, which
    // is columns - 2. In the first row vertex v mirrors vertex 4 - v, with vertex 2 on the plane.
    const int columns = 5;
    KRSelection selection;
    selection.setTarget(mesh.get());
    // Face 0 (first column of row 0) mirrors the last face of that row.
    selection.selectItem(item(kKRTopoItemFace, 0), false);
    const KRSelection* mirror = selection.getSymSelCache();
    EXPECT_EQ(listOf(*mirror, kKRTopoItemFace), KRArray<int>({columns - 2}));
    KRSelection out;
    // The output lists the selection's own items first and their mirrors after them, and takes
    // over the target.
    selection.concatWithSymCache(out);
    EXPECT_EQ(listOf(out, kKRTopoItemFace), KRArray<int>({0, columns - 2}));
    EXPECT_EQ(out.getTarget(), mesh.get());

    // A vertex on the plane is its own mirror and is listed.
    selection.clear();
    selection.selectItem(item(kKRTopoItemVertex, 1), false);
    selection.selectItem(item(kKRTopoItemVertex, 2), false);
    EXPECT_EQ(listOf(*selection.getSymSelCache(), kKRTopoItemVertex), KRArray<int>({3, 2}));

    // The mirror of an edge joins the mirrors of its ends.
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    // Vertices 0 and 1 mirror to 4 and 3, so the expected edge is the one joining 3 and 4. Both
    // lookups name the lower vertex first, as edgeOf does.
    const int e = KRMeshTopoCache::findEdgeFrom2Vertices(0, 1, topo.edges, topo.v2e);
    const int mirrored = KRMeshTopoCache::findEdgeFrom2Vertices(3, 4, topo.edges, topo.v2e);
    selection.clear();
    selection.selectItem(item(kKRTopoItemEdge, e), false);
    EXPECT_EQ(listOf(*selection.getSymSelCache(), kKRTopoItemEdge), KRArray<int>({mirrored}));
}

// Vertex 0 would have vertex 4 as its mirror in 3D. Selected on the UV side, it must add nothing
// to the cache.
TEST(KRSelectionSymmetry, UVChannelsHaveNoMirror) {
    auto mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
    KRSelection selection;
    selection.setTarget(mesh.get());
    selection.selectItems(kKRTopoItemVertex, KRArray<int>({0}), KRSelection::kReplace, true);
    EXPECT_TRUE(selection.getSymSelCache()->isEmpty(false));
}

// The cache is read before each change, so a cache that was not dropped would show up as an old
// result. With four faces to a row, face 0 gives 3, and adding face 4 from the second row gives 7
// as well.
TEST(KRSelectionSymmetry, TheCacheIsDroppedByEveryChange) {
    auto mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
    KRSelection selection;
    selection.setTarget(mesh.get());
    selection.selectItem(item(kKRTopoItemFace, 0), false);
    EXPECT_EQ(listOf(*selection.getSymSelCache(), kKRTopoItemFace), KRArray<int>({3}));
    selection.selectItem(item(kKRTopoItemFace, 4), false);
    EXPECT_EQ(listOf(*selection.getSymSelCache(), kKRTopoItemFace), KRArray<int>({3, 7}));
    KRSelection other;
    // Faces 0 and 4 move to the other selection. A cache kept across the swap would still list 3
    // and 7.
    selection.swap(other);
    EXPECT_TRUE(selection.getSymSelCache()->isEmpty(false)) << "the swapped-in selection has no target";
}
