/*
 * Checks how a KRSelection follows its mesh when faces or vertices are removed, added or
 * renumbered. Changes arrive either as a KRMeshTopoModifData, which describes an edit in detail,
 * or as a KRTopoModif, a shorter notice. In both cases the mesh passed along is already in its new
 * state while the selection still holds old indices. Faces and vertices are translated through
 * their remaps, and edges are found again through the old corners and the vertices they join. What
 * cannot be translated is emptied rather than left pointing at the wrong items. The last tests
 * send changes through the mesh and its selection list.
 */
#include "../mesh/KRFakeSceneHooks.h"
#include "KRMeshTestFixtures.h"
#include "framework/app/KRFourCharCode.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoModif.h"

#include "KRSelectionTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using KRSelectionTestHelpers::edgeOf;
using KRSelectionTestHelpers::item;

namespace {

// Sorted, because these tests are about which items survive a change and not about the order in
// which renumbering lists them.
KRArray<int> listOf(const KRSelection& selection, KRTopoItemType type, bool uv = false) {
    KRArray<int> sorted = selection.getSelectedItemsIndices(type, uv);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The 2 x 2 grid (vertices 3 * row + column) with the quads of the faces kept,
// in that order.
std::unique_ptr<KRMesh> gridWithQuads(const KRArray<int>& keptFaces) {
    auto full = KRMeshTestFixtures::makeGridWithBorder();
    // Running corner offsets, starting at 0 and with one more entry than there are faces: keeping
    // {1, 2, 3} gives {0, 4, 8, 12}.
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int f : keptFaces) {
        for (int v : full->getFaceVertices(f)) {
            corners.push_back(v);
        }
        starts.push_back(static_cast<int>(corners.size()));
    }
    auto mesh = std::make_unique<KRMesh>();
    // The full vertex array is passed even if a kept face no longer uses some of it. Vertex
    // numbers therefore stay those of the full grid, and only faces and edges are renumbered.
    KRMeshTestFixtures::setMesh(*mesh, full->getVerticesArray(), starts, corners, kKRQuadMeshType);
    return mesh;
}

// A selection of the full grid's items, targeting the given mesh.
std::unique_ptr<KRSelection> selectionOn(const KRMesh& mesh, const KRArray<int>& faces, const KRArray<int>& edges,
                                         const KRArray<int>& vertices) {
    auto selection = std::make_unique<KRSelection>();
    selection->selectItems(kKRTopoItemFace, faces, KRSelection::kAdd, false);
    selection->selectItems(kKRTopoItemEdge, edges, KRSelection::kAdd, false);
    selection->selectItems(kKRTopoItemVertex, vertices, KRSelection::kAdd, false);
    // The target comes last on purpose. The indices belong to the old mesh, and a target set
    // earlier would check them against the new one: old face 3 does not exist in a mesh with three
    // faces left.
    selection->setTarget(&mesh);
    return selection;
}

// The record an applied removal of faces hands to its receivers: the faces
// kept, renumbered in order, the vertices unchanged, the old corners.
struct KRRemovalRecord {
    // Refers to the old corners held by this same record, so the record must stay alive, and in
    // place, for as long as the edit is in use.
    KRMeshTopoModifData edit;
    KRArray<int> removedFaces;
    KRArray<int> toOldFaces;
    KRArray<int> oldCorners;

    KRRemovalRecord(const KRMesh& oldMesh, const KRArray<int>& removed) : removedFaces(removed) {
        // Uses the member copy and not the parameter, which may be a temporary that ends with the
        // constructor call.
        edit.removeFaces(removedFaces);
        for (int f = 0; f < oldMesh.getNumFaces(); ++f) {
            // A negative result means the face is not among those removed. Removing {0} from four
            // faces leaves {1, 2, 3}, so new face 2 is old face 3.
            if (removed.find(f) < 0) {
                toOldFaces.push_back(f);
            }
        }
        edit.facesRemap.setToOld(&toOldFaces, false);
        edit.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
        // The corners from before the removal are what lets old edges be recognised by their two
        // vertices. Without them, or an edge remap, the edge channel is emptied.
        oldCorners = oldMesh.getCornerIndices();
        edit.oldCornerIndices = &oldCorners;
    }
};

}  // namespace

// ---- One slot ----

TEST(KRSelectionTopology, RenumberingOneSlot) {
    struct Case {
        const char* name;
        KRArray<int> toNew;
        KRArray<int> toOld;
        KRArray<int> after;
    };
    // Each case starts from vertices 0 and 2. In "to-new", 0 becomes 1 and 2 is dropped by its -1.
    // In "to-old", new 0 comes from selected 2, new 1 from unselected 1, and new 2 from nothing.
    // When 0 and 2 merge, the result is listed once. In the short table 0 becomes 5, and 2 lies
    // past the end and is dropped.
    const Case cases[] = {
        {"to-new", {1, 0, -1}, {}, {1}},
        {"to-old", {}, {2, 1, -1}, {0}},
        {"to-new, two old merged into one", {0, 0, 0}, {}, {0}},
        {"to-new shorter than the list", {5}, {}, {5}},
    };
    for (const Case& c : cases) {
        KRSelection selection;
        selection.selectItems(kKRTopoItemVertex, KRArray<int>({0, 2}), KRSelection::kReplace, false);
        // Local copies that can be changed, since the table is const, and that stay alive until
        // the renumbering below has run.
        KRArray<int> toNew = c.toNew;
        KRArray<int> toOld = c.toOld;
        KRToNewToOld remap;
        if (!toNew.empty()) {
            remap.setToNew(&toNew, 6, false);
        }
        if (!toOld.empty()) {
            remap.setToOld(&toOld, false);
        }
        // Slot 0 is the channel of vertices in 3D.
        selection.applyToNewToOld(0, remap);
        EXPECT_EQ(selection.getSelectedItemsIndices(kKRTopoItemVertex), c.after) << c.name;
    }
}

TEST(KRSelectionTopology, InterpolatedVerticesAreSelectedByTheirSources) {
    KRMesh mesh;
    // The mesh already contains the new vertices. With two blocs of sources, the last two of its
    // twelve are new: 10 comes from 3 and 4, and 11 from 5.
    mesh.getVerticesArrayForModif_internal().resize(12);
    mesh.refreshPositionsView();
    KRArrayByBlocs<int> sources;
    sources.addBloc(KRArray<int>({3, 4}));
    sources.addBloc(KRArray<int>({5}));
    struct Case {
        const char* name;
        KRArray<float> weights;
        bool useWeights;
        KRArray<int> after;
    };
    // Only vertex 3 is selected. Without weights it is one of two sources of vertex 10, and half
    // is enough. With weights its share decides: 0.25 is too little and 0.75 is enough. The
    // weights run on across the blocs, so the third one belongs to source 5, and vertex 11 is
    // never selected.
    const Case cases[] = {
        {"half of the sources", {}, false, {3, 10}},
        {"weighted", {0.25f, 0.75f, 1.0f}, true, {3}},
        {"weighted, the other way", {0.75f, 0.25f, 1.0f}, true, {3, 10}},
    };
    for (const Case& c : cases) {
        KRSelection selection;
        selection.setTarget(&mesh);
        selection.selectItem(item(kKRTopoItemVertex, 3), false);
        selection.pushInterpolatedValues(0, sources, c.useWeights ? &c.weights : nullptr);
        EXPECT_EQ(listOf(selection, kKRTopoItemVertex), c.after) << c.name;
        // The flags must cover the new vertices too, even when none of them became selected.
        EXPECT_EQ(selection.getSelectedItemsFlags(kKRTopoItemVertex).size(), 12) << c.name;
    }
}

TEST(KRSelectionTopology, EditOfASwappedVertexArrayWithoutRenumberingEmptiesVertices) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    auto selection = selectionOn(*mesh, {1}, {}, {2, 4});
    KRArray<KRVec3f> positions = mesh->getVerticesArray();
    KRMeshTopoModifData edit;
    // Announces a replaced vertex array but no remap. Old vertex numbers then mean nothing, so the
    // channel is emptied although the mesh still has vertices 2 and 4.
    edit.swapVertices(positions);
    EXPECT_TRUE(selection->applyMeshTopoModif(edit, mesh.get()));
    EXPECT_TRUE(listOf(*selection, kKRTopoItemVertex).empty());
    EXPECT_EQ(listOf(*selection, kKRTopoItemFace), KRArray<int>({1})) << "the faces did not change";

    // Reverses the numbering, v becoming 8 - v: 4 stays 4 and 2 becomes 6.
    KRArray<int> toNew = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    // The first edit emptied this channel, so it has to be filled again before the same edit is
    // tried with a remap.
    selection->selectItems(kKRTopoItemVertex, KRArray<int>({2, 4}), KRSelection::kReplace, false);
    edit.verticesRemap.setToNew(&toNew, 9, false);
    selection->applyMeshTopoModif(edit, mesh.get());
    EXPECT_EQ(listOf(*selection, kKRTopoItemVertex), KRArray<int>({4, 6}));
}

TEST(KRSelectionTopology, EditAddingInterpolatedVertices) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<KRVec3f>& vertices = mesh->getVerticesArrayForModif_internal();
    // The vertex goes into the mesh first because the selection expects the state after the edit.
    // It becomes vertex 9, and its two sources, 0 and 1, are both selected, so it is selected too.
    vertices.push_back(KRVec3f(0.5f, 0, 0));
    mesh->refreshPositionsView();
    auto selection = selectionOn(*mesh, {0}, {}, {0, 1});
    KRArray<KRVec3f> added = {KRVec3f(0.5f, 0, 0)};
    KRArrayByBlocs<int> sources;
    sources.addBloc(KRArray<int>({0, 1}));
    KRMeshTopoModifData edit;
    edit.addNewVertices(added, &sources, nullptr);
    // Face starts without new corners do not count as a change of the faces, so face 0 must
    // survive although no face remap is given.
    KRArray<int> starts = mesh->getFaceStarts();
    edit.newFaceStarts = &starts;
    EXPECT_TRUE(selection->applyMeshTopoModif(edit, mesh.get()));
    EXPECT_EQ(listOf(*selection, kKRTopoItemVertex), KRArray<int>({0, 1, 9}));
    EXPECT_EQ(listOf(*selection, kKRTopoItemFace), KRArray<int>({0})) << "face starts alone leave the faces";
}

// ---- Face removal ----

TEST(KRSelectionTopology, FacesAndEdgesFollowAnAppliedFaceRemoval) {
    auto before = KRMeshTestFixtures::makeGridWithBorder();
    // Edge numbers are looked up in the old mesh, since the selection still uses them. Edge 1-4
    // lies between faces 0 and 1 and outlives face 0, edge 0-1 belongs to face 0 alone and
    // disappears, and edge 5-8 belongs to face 3.
    const int inner = edgeOf(*before, 1, 4);
    const int onlyInFace0 = edgeOf(*before, 0, 1);
    const int inFace3 = edgeOf(*before, 5, 8);
    KRRemovalRecord record(*before, {0});
    auto after = gridWithQuads({1, 2, 3});
    auto selection = selectionOn(*after, {0, 3}, {inner, onlyInFace0, inFace3}, {0, 4});
    selection->setMainChannel(kKRTopoItemFace, false);

    EXPECT_TRUE(selection->applyMeshTopoModif(record.edit, after.get()));
    EXPECT_EQ(listOf(*selection, kKRTopoItemFace), KRArray<int>({2})) << "old face 3 is new face 2";
    // The same vertex pairs are looked up again in the new mesh, where the edges may have other
    // numbers. Edge 0-1 has no counterpart there.
    KRArray<int> expectedEdges = {edgeOf(*after, 1, 4), edgeOf(*after, 5, 8)};
    std::sort(expectedEdges.begin(), expectedEdges.end());
    EXPECT_EQ(listOf(*selection, kKRTopoItemEdge), expectedEdges) << "edges found again by their vertices";
    EXPECT_EQ(listOf(*selection, kKRTopoItemVertex), KRArray<int>({0, 4})) << "vertices are kept";
}

TEST(KRSelectionTopology, EdgesFollowRenumberedVertices) {
    auto before = KRMeshTestFixtures::makeGridWithBorder();
    const int selected = edgeOf(*before, 4, 5);
    // The same faces over the vertices in reverse order.
    KRArray<int> toNew = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    KRArray<int> newCorners;
    for (int v : before->getCornerIndices()) {
        // Corners and positions go through the same table, so the new mesh has the same shape and
        // the same face order, with only the vertex numbers reversed.
        newCorners.push_back(toNew[v]);
    }
    KRArray<KRVec3f> newPositions(9);
    for (int v = 0; v < 9; ++v) {
        newPositions[toNew[v]] = before->getVerticesArray()[v];
    }
    auto after = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*after, newPositions, {0, 4, 8, 12, 16}, newCorners, kKRQuadMeshType);
    auto selection = selectionOn(*after, {}, {selected}, {});

    KRArray<KRVec3f> oldPositions = before->getVerticesArray();
    KRArray<int> oldCorners = before->getCornerIndices();
    KRMeshTopoModifData edit;
    edit.swapVertices(oldPositions);
    edit.verticesRemap.setToNew(&toNew, 9, false);
    edit.swapQuads(newCorners);
    edit.facesRemap.mode = KRToNewToOld::kModeUnchanged;
    // Following the edge needs both the old corners and the vertex remap: the corners give the old
    // edge as 4-5, the remap turns that into 4-3, and that pair is looked up in the new mesh.
    edit.oldCornerIndices = &oldCorners;
    edit.newMeshType = kKRKeepMeshType;

    selection->applyMeshTopoModif(edit, after.get());
    EXPECT_EQ(listOf(*selection, kKRTopoItemEdge), KRArray<int>({edgeOf(*after, 4, 3)}));
}

TEST(KRSelectionTopology, EdgesWithoutKnownOldFacesAreEmptied) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    auto selection = selectionOn(*mesh, {1}, {2}, {});
    KRArray<int> corners = mesh->getCornerIndices();
    KRMeshTopoModifData edit;
    // Announces new quads and nothing else. Although the corners are the same as before, the
    // selection is told neither the old corners nor a remap, so it must drop edges and faces.
    edit.swapQuads(corners);
    EXPECT_TRUE(selection->applyMeshTopoModif(edit, mesh.get()));
    EXPECT_TRUE(listOf(*selection, kKRTopoItemEdge).empty()) << "no old corners: the old edges are unknown";
    EXPECT_TRUE(listOf(*selection, kKRTopoItemFace).empty()) << "no face renumbering given";

    selection = selectionOn(*mesh, {1}, {2}, {});
    // An unchanged edge remap is enough to keep the edges, even without the old corners.
    edit.edgesRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.facesRemap.mode = KRToNewToOld::kModeUnchanged;
    selection->applyMeshTopoModif(edit, mesh.get());
    EXPECT_EQ(listOf(*selection, kKRTopoItemEdge), KRArray<int>({2})) << "every edge kept";
    EXPECT_EQ(listOf(*selection, kKRTopoItemFace), KRArray<int>({1}));
}

// The edit itself announces nothing; it is the mesh, with nine vertices and no faces, that leaves
// the selected face and edge without meaning. Vertex 3 still exists and is kept.
TEST(KRSelectionTopology, AnEditThatEmptiesTheFacesEmptiesFacesAndEdges) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().resize(9);
    mesh->refreshPositionsView();
    auto selection = selectionOn(*mesh, {1}, {2}, {3});
    KRMeshTopoModifData edit;
    selection->applyMeshTopoModif(edit, mesh.get());
    EXPECT_TRUE(listOf(*selection, kKRTopoItemFace).empty());
    EXPECT_TRUE(listOf(*selection, kKRTopoItemEdge).empty());
    EXPECT_EQ(listOf(*selection, kKRTopoItemVertex), KRArray<int>({3}));
}

// The same kind of removal that 3D faces and edges can follow. The UV vertex and edge channels are
// not translated, so both must come out empty.
TEST(KRSelectionTopology, UVChannelsAreEmptiedWhenTheFacesChange) {
    auto before = KRMeshTestFixtures::makeGridWithBorder();
    KRRemovalRecord record(*before, {0});
    auto after = gridWithQuads({1, 2, 3});
    KRSelection selection;
    selection.selectItems(kKRTopoItemVertex, KRArray<int>({1}), KRSelection::kReplace, true);
    selection.selectItems(kKRTopoItemEdge, KRArray<int>({1}), KRSelection::kReplace, true);
    selection.applyMeshTopoModif(record.edit, after.get());
    EXPECT_TRUE(selection.isEmpty(false));
}

TEST(KRSelectionTopology, NoticesOfFaceReplacements) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    struct Case {
        const char* name;
        int kind;
        bool withFaceRemap;
        KRArray<int> faces;
    };
    const Case cases[] = {
        {"corners replaced, with face remap", KRTopoModif::kCornerIndicesKind, true, {0}},
        {"faces replaced, with face remap", KRTopoModif::kMeshFacesKind, true, {0}},
        {"faces replaced, no face remap", KRTopoModif::kMeshFacesKind, false, {}},
    };
    for (const Case& c : cases) {
        auto selection = selectionOn(*mesh, {1, 2}, {3}, {4});
        selection->selectItems(kKRTopoItemEdge, KRArray<int>({1}), KRSelection::kAdd, true);
        // New face 0 is old 1 and new face 1 is old 3. Of the selected faces 1 and 2, the first
        // becomes 0 and the second is gone. Without the remap nothing can be translated and no
        // face remains.
        KRArray<int> toOld = {1, 3};
        KRTopoModif notice;
        notice.kind = c.kind;
        if (c.withFaceRemap) {
            notice.facesRemap.setToOld(&toOld, false);
        }
        EXPECT_TRUE(selection->applyMeshTopoModif(notice, mesh.get())) << c.name;
        EXPECT_EQ(listOf(*selection, kKRTopoItemFace), c.faces) << c.name;
        // A face remap does not save the edges, neither in 3D nor on the UV side, whereas vertices
        // are not affected by a change of faces.
        EXPECT_TRUE(listOf(*selection, kKRTopoItemEdge).empty()) << c.name;
        EXPECT_TRUE(listOf(*selection, kKRTopoItemEdge, true).empty()) << c.name;
        EXPECT_EQ(listOf(*selection, kKRTopoItemVertex), KRArray<int>({4})) << c.name << ": vertices stay";
    }
}

TEST(KRSelectionTopology, NoticesOfVertexChanges) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    auto selection = selectionOn(*mesh, {1}, {}, {0, 2});
    // Vertices 0 and 2 trade places, so the sorted result is again {0, 2}.
    KRArray<int> toNew = {2, 1, 0};
    KRTopoModif notice;
    notice.kind = KRTopoModif::kVerticesKind;
    notice.verticesRemap.setToNew(&toNew, 3, false);
    EXPECT_TRUE(selection->applyMeshTopoModif(notice, mesh.get()));
    EXPECT_EQ(listOf(*selection, kKRTopoItemVertex), KRArray<int>({0, 2}));

    // A notice about vertices without any remap: the vertex channel is emptied, while face 1 stays
    // because the faces are not concerned.
    KRTopoModif unknown;
    unknown.kind = KRTopoModif::kVerticesKind;
    EXPECT_TRUE(selection->applyMeshTopoModif(unknown, mesh.get()));
    EXPECT_TRUE(listOf(*selection, kKRTopoItemVertex).empty()) << "a renumbering that is not told empties";
    EXPECT_EQ(listOf(*selection, kKRTopoItemFace), KRArray<int>({1}));
}

TEST(KRSelectionTopology, ChangesThatCannotBeFollowedEmptyEverything) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRTopoModif odd;
    // Not one of the kinds used elsewhere in these tests. The selection cannot tell what changed,
    // so it answers false and empties the vertices as well.
    odd.kind = 9;
    auto selection = selectionOn(*mesh, {1}, {2}, {3});
    EXPECT_FALSE(selection->applyMeshTopoModif(odd, mesh.get()));
    EXPECT_TRUE(selection->isEmpty(false));

    KRMeshTopoModifData edit;
    KRTopoModif notice;
    notice.kind = KRTopoModif::kMeshFacesKind;
    // Both overloads are tried without a mesh, the edit first and the notice second. Neither may
    // keep old indices when the new state is unknown.
    for (int way = 0; way < 2; ++way) {
        selection = selectionOn(*mesh, {1}, {2}, {3});
        const bool followed =
            way == 0 ? selection->applyMeshTopoModif(edit, nullptr) : selection->applyMeshTopoModif(notice, nullptr);
        EXPECT_FALSE(followed);
        EXPECT_TRUE(selection->isEmpty(false));
    }
}

// ---- Through the mesh and its list ----

TEST(KRSelectionTopology, ListPassesAnAppliedRemovalOnceToEachSelection) {
    auto before = KRMeshTestFixtures::makeGridWithBorder();
    KRRemovalRecord record(*before, {1});
    auto after = gridWithQuads({0, 2, 3});
    KRMeshSelections& list = after->getMeshSelectionsForModif();
    // release passes the selection to the list, so the unique_ptr no longer deletes it.
    list.addSelection(selectionOn(*after, {3}, {}, {}).release());
    list.addSelection(selectionOn(*after, {0, 1}, {}, {}).release());
    // With {0, 2, 3} kept, old face 3 becomes 2. Applying the change twice would turn that 2 into
    // 1, so the first check also shows that it was applied once.
    list.applyMeshTopoModif(record.edit);
    EXPECT_EQ(listOf(*list.getSelection(0), kKRTopoItemFace), KRArray<int>({2}));
    EXPECT_EQ(listOf(*list.getSelection(1), kKRTopoItemFace), KRArray<int>({0}));
}

TEST(KRSelectionTopology, FaceReplacementOfTheMeshReachesItsSelectionsOnce) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshSelections& list = mesh->getMeshSelectionsForModif();
    list.createSelectionIfNone();
    KRSelection& selection = *list.getCurrentSelectionForModif();
    selection.selectItems(kKRTopoItemFace, KRArray<int>({0, 3}), KRSelection::kReplace, false);
    selection.selectItem(item(kKRTopoItemVertex, 4), false);

    // Face 1 removed: the faces kept are renumbered 0, 1, 2.
    KRArray<int> toOld = {0, 2, 3};
    // The corners of the kept faces are read while the mesh still has its old faces, before the
    // swap below.
    KRArray<int> corners;
    for (int f : toOld) {
        for (int v : mesh->getFaceVertices(f)) {
            corners.push_back(v);
        }
    }
    KRMeshTopology::KRFacesModifDesc desc;
    // Tells the mesh where the new faces come from, which is what allows the selection to be
    // renumbered instead of emptied.
    desc.toOldFaces = &toOld;
    mesh->swapQuads(corners, &desc);
    // Old face 3 is now 2. A second pass through the same table would give 1, so {0, 2} also
    // proves a single delivery.
    EXPECT_EQ(listOf(selection, kKRTopoItemFace), KRArray<int>({0, 2}));
    EXPECT_EQ(listOf(selection, kKRTopoItemVertex), KRArray<int>({4}));
    EXPECT_TRUE(selection.itemIsSelected(item(kKRTopoItemFace, 2), false, false));
}

TEST(KRSelectionTopology, AnEmptyOnlySelectionIsNotTold) {
    KRFakeSceneHooks scene;
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    mesh->setSceneObject(scene.sceneObject());
    KRMeshSelections& list = mesh->getMeshSelectionsForModif();
    list.createSelectionIfNone();
    KRArray<int> toOld = {0, 1};
    KRTopoModif notice;
    notice.kind = KRTopoModif::kMeshFacesKind;
    notice.facesRemap.setToOld(&toOld, false);
    // The list's only selection holds nothing, so there is nothing to renumber and no change to
    // signal.
    list.applyMeshTopoModif(notice);
    EXPECT_FALSE(scene.hasSignal(krFourCharCode("CSel")));

    list.getCurrentSelectionForModif()->selectItem(item(kKRTopoItemFace, 1), false);
    // Selecting the face sends a signal of its own. It is cleared so that the next check sees only
    // what the notice causes.
    scene.signals.clear();
    list.applyMeshTopoModif(notice);
    EXPECT_TRUE(scene.hasSignal(krFourCharCode("CSel")));
}
