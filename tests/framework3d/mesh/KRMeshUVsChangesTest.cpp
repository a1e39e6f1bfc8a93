/*
 * Changes UV sets attached to a mesh and checks what each change writes, hands back, invalidates
 * and records for undo. Coordinates move through setUVCoords, as a whole array or as a list of
 * indices, or through a direct access handle that is opened and closed; corners and coordinates
 * are replaced together through applyUVTopoModif and commitUVs_swap. Undo is recorded once
 * putInScene has attached the mesh to the hooks' scene object, unless hooks.recordUndo is off.
 * Applying an item exchanges its stored state with the set, so one item serves both undo and redo.
 */
#include "KRFakeUVUndoHooks.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework/app/KRFourCharCode.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRMeshUVsCache.h"
#include "framework3d/mesh/KRMeshUVsTopoModifData.h"
#include "framework3d/mesh/KRSetUVCoordsData.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/mesh/KRUVCoordsDirectAccess.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A grid cut along its middle, with its measures and render cache built and
// its colour update done, so that tests see what a change drops.
struct CutGrid {
    // The member mesh is declared before uvs, and members are initialised in that order, so the
    // reference binds to a set of a mesh that already exists. The first call creates the cache, so
    // the second can fetch it without asking for a build.
    CutGrid() : mesh(KRMeshUVsTestFixtures::makeGridCutAlongMiddle()), uvs(*mesh->getCurrentUVs()) {
        uvs.getMeshUVsCache(true)->getEdgeLengths();
        uvs.getMeshUVsCache(false)->getFacesAreaDisto();
        mesh->getRenderCache(true);
    }

    // The hooks must outlive the mesh, so the tests declare them before the grid.
    void putInScene(KRFakeSceneHooks& hooks) { mesh->setSceneObject(hooks.sceneObject()); }

    bool changeWasNotified() const { return !mesh->getRenderCache(false)->isValid() && mesh->getNeedMeshColorUpdate(); }

    std::unique_ptr<KRMesh> mesh;
    KRMeshUVs& uvs;
};

// A listed move of the values to the indices (both the caller's).
KRSetUVCoordsData listedMove(KRArray<int>& indices, KRArray<KRVec2f>& values) {
    // The record keeps pointers to both arrays, so they must outlive it, and setUVCoords may alter
    // them. An empty index list is taken as a move of the whole array, which the refused cases
    // below rely on.
    KRSetUVCoordsData data;
    data.newCoords = &values;
    data.uvIndices = &indices;
    return data;
}

// Checks the rule that a set stays parallel to its mesh: the same type and corner count, with
// sound connectivity on both sides. The coordinate count is passed in because it does not follow
// from the mesh: 12 for the cut grid, 9 with one per vertex.
void expectSetMatchesMesh(const KRMeshUVs& uvs, const KRMesh& mesh, int numCoords) {
    EXPECT_TRUE(validateConnectivity(uvs));
    EXPECT_TRUE(validateConnectivity(mesh));
    EXPECT_EQ(mesh.getNumCorners(), uvs.getNumCorners());
    EXPECT_EQ(mesh.getMeshType(), uvs.getMeshType());
    EXPECT_EQ(numCoords, uvs.getNumUVCoords());
}

}  // namespace

TEST(KRMeshUVsChangesTest, WholeArrayMoveTakesTheCallersArray) {
    CutGrid grid;
    grid.uvs.getUVsToVerticesCache(true);
    KRArray<KRVec2f> coords(12, KRVec2f(7, 7));
    const KRVec2f* storage = coords.data();
    KRSetUVCoordsData data;
    data.newCoords = &coords;
    grid.uvs.setUVCoords(data);
    EXPECT_FALSE(data.someUVsOnly);
    EXPECT_TRUE(coords.empty()) << "outside a scene the previous coordinates are dropped";
    EXPECT_EQ(storage, grid.uvs.getUVCoords().data()) << "taken by exchange, not copied";
    EXPECT_EQ(&grid.uvs.getUVCoords(), data.newCoords);
    EXPECT_TRUE(grid.changeWasNotified());
    // The arrays are read as fields, since the getters would measure again and hide that the
    // change emptied them.
    EXPECT_TRUE(grid.uvs.getMeshUVsCache(false)->edgeLengths.empty());
    EXPECT_TRUE(grid.uvs.getMeshUVsCache(false)->facesAreaDisto.empty());
    EXPECT_TRUE(grid.uvs.isUVsToVerticesBuilt()) << "moving coordinates keeps their vertices";
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}

TEST(KRMeshUVsChangesTest, ListedMoveWritesTheListedCoordinatesOnly) {
    CutGrid grid;
    const KRArray<KRVec2f> before = grid.uvs.getUVCoords();
    // The list is unsorted, so the result depends on pairing by position: the first value goes to
    // coordinate 10 and the second to coordinate 3.
    KRArray<int> indices = {10, 3};
    KRArray<KRVec2f> values = {KRVec2f(5, 5), KRVec2f(6, 6)};
    KRSetUVCoordsData data = listedMove(indices, values);
    grid.uvs.setUVCoords(data);
    EXPECT_TRUE(data.someUVsOnly);
    KRArray<KRVec2f> expected = before;
    expected[10] = KRVec2f(5, 5);
    expected[3] = KRVec2f(6, 6);
    EXPECT_EQ(expected, grid.uvs.getUVCoords());
    EXPECT_EQ(2, values.size()) << "nothing is handed back outside undo";
    EXPECT_TRUE(grid.changeWasNotified());
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}

TEST(KRMeshUVsChangesTest, OutOfRangeMovesAreRefusedUnwritten) {
    struct Case {
        const char* name;
        KRArray<int> indices;
        long long numValues;
    };
    // The grid has 12 coordinates, so 12 is the first index out of range and a whole array must
    // hold exactly 12 values. The first case starts with a good index: coordinate 0 must stay
    // unwritten too, so the whole list has to be checked before the first write.
    const Case cases[] = {
        {"negative index", {0, -1}, 2},
        {"index past the coordinates", {12}, 1},
        {"fewer values than indices", {0, 1, 2}, 2},
        {"whole array too short", {}, 11},
        {"whole array too long", {}, 13},
    };
    KRFakeUVUndoHooks hooks;
    for (const Case& c : cases) {
        CutGrid grid;
        grid.putInScene(hooks);
        const KRArray<KRVec2f> before = grid.uvs.getUVCoords();
        KRArray<int> indices = c.indices;
        KRArray<KRVec2f> values(c.numValues, KRVec2f(9, 9));
        KRSetUVCoordsData data = listedMove(indices, values);
        grid.uvs.setUVCoords(data);
        EXPECT_EQ(before, grid.uvs.getUVCoords()) << c.name;
        EXPECT_EQ(c.numValues, values.size()) << c.name;
        EXPECT_FALSE(grid.changeWasNotified()) << c.name;
        EXPECT_TRUE(hooks.items.empty()) << c.name;
        expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
    }
}

TEST(KRMeshUVsChangesTest, UndoRedoMoveHandsThePreviousValuesBack) {
    KRFakeUVUndoHooks hooks;
    CutGrid grid;
    grid.putInScene(hooks);
    KRArray<int> indices = {1, 9};
    KRArray<KRVec2f> values = {KRVec2f(5, 5), KRVec2f(6, 6)};
    KRSetUVCoordsData data = listedMove(indices, values);
    data.fromUndoRedo = true;
    grid.uvs.setUVCoords(data);
    // With fromUndoRedo set, the call exchanges values: coordinate 1 was at (1, 0), and coordinate
    // 9, the copy of vertex 1 on the right side of the cut, at (1.5, 0).
    EXPECT_EQ(KRArray<KRVec2f>({KRVec2f(1, 0), KRVec2f(1.5f, 0)}), values);
    EXPECT_TRUE(hooks.items.empty()) << "applying undo records nothing";
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}

TEST(KRMeshUVsChangesTest, WholeArrayMovesOfOneStepMakeOneItem) {
    KRFakeUVUndoHooks hooks;
    CutGrid grid;
    grid.putInScene(hooks);
    const KRArray<KRVec2f> original = grid.uvs.getUVCoords();
    const KRArray<KRVec2f> last(12, KRVec2f(2, 2));
    // Neither move sets mergeUndo; being whole-array moves in the same undo step is enough for
    // them to share one item.
    for (float v : {1.0f, 2.0f}) {
        KRArray<KRVec2f> coords(12, KRVec2f(v, v));
        KRSetUVCoordsData data;
        data.newCoords = &coords;
        grid.uvs.setUVCoords(data);
    }
    ASSERT_EQ(1, hooks.items.size());
    EXPECT_EQ(original, hooks.items[0].coords) << "the item keeps the state from before the first move";
    EXPECT_EQ(0, hooks.items[0].setIndex);

    hooks.apply(0);
    EXPECT_EQ(original, grid.uvs.getUVCoords());
    // The first apply left the final state in the item in exchange, so a second one acts as redo
    // and brings back the (2, 2) coordinates.
    hooks.apply(0);
    EXPECT_EQ(last, grid.uvs.getUVCoords());

    hooks.openNewStep();
    KRArray<KRVec2f> coords(12, KRVec2f(3, 3));
    KRSetUVCoordsData data;
    data.newCoords = &coords;
    grid.uvs.setUVCoords(data);
    EXPECT_EQ(2, hooks.items.size()) << "another undo step, another item";
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}

TEST(KRMeshUVsChangesTest, ListedMovesMergeOnlyOverTheSameList) {
    struct Case {
        const char* name;
        KRArray<int> second;
        long long items;
    };
    const Case cases[] = {
        {"same list", {3, 4}, 1},
        {"same length, other coordinates", {3, 5}, 2},
        {"other length", {3}, 2},
    };
    for (const Case& c : cases) {
        KRFakeUVUndoHooks hooks;
        CutGrid grid;
        grid.putInScene(hooks);
        const KRArray<KRVec2f> original = grid.uvs.getUVCoords();
        for (const KRArray<int>& list : {KRArray<int>({3, 4}), c.second}) {
            KRArray<int> indices = list;
            KRArray<KRVec2f> values(list.size(), KRVec2f(8, 8));
            KRSetUVCoordsData data = listedMove(indices, values);
            data.mergeUndo = true;
            grid.uvs.setUVCoords(data);
        }
        EXPECT_EQ(c.items, hooks.items.size()) << c.name;
        // Items are undone newest first. For the lists {3, 4} and {3, 5} the second item holds
        // coordinate 3 at (8, 8), its value after the first move; applied last, it would overwrite
        // the original that the first item restored.
        for (long long i = hooks.items.size() - 1; i >= 0; --i) {
            hooks.apply(i);
        }
        EXPECT_EQ(original, grid.uvs.getUVCoords()) << c.name << ": undo restores every moved coordinate";
        expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
    }
}

TEST(KRMeshUVsChangesTest, UndoOfACoordinateListedTwiceRestoresIt) {
    KRFakeUVUndoHooks hooks;
    CutGrid grid;
    grid.putInScene(hooks);
    const KRArray<KRVec2f> original = grid.uvs.getUVCoords();
    KRArray<int> indices = {2, 2};
    KRArray<KRVec2f> values = {KRVec2f(5, 5), KRVec2f(6, 6)};
    KRSetUVCoordsData data = listedMove(indices, values);
    grid.uvs.setUVCoords(data);
    const KRArray<KRVec2f> moved = grid.uvs.getUVCoords();
    // Writes follow the list, so the later entry wins. Exchanging entry by entry would save the
    // original for the first entry and (5, 5) for the second, and restoring in that same order
    // would end at (5, 5). Three applies check undo, redo and undo again.
    EXPECT_EQ(KRVec2f(6, 6), moved[2]);
    ASSERT_EQ(1, hooks.items.size());
    EXPECT_TRUE(indices.empty()) << "the item took the list";
    hooks.apply(0);
    EXPECT_EQ(original, grid.uvs.getUVCoords());
    hooks.apply(0);
    EXPECT_EQ(moved, grid.uvs.getUVCoords());
    hooks.apply(0);
    EXPECT_EQ(original, grid.uvs.getUVCoords());
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}

TEST(KRMeshUVsChangesTest, DirectAccessOutsideAScene) {
    CutGrid grid;
    {
        // The inner block ends the handle's life before the checks, because the destructor is what
        // closes the change here.
        KRUVCoordsDirectAccess access;
        grid.uvs.startDirectUVModif(access);
        EXPECT_FALSE(access.recordUndo);
        ASSERT_EQ(&grid.uvs.getUVCoords(), access.coords);
        (*access.coords)[0] = KRVec2f(-1, -1);
    }
    EXPECT_EQ(KRVec2f(-1, -1), grid.uvs.getUVCoords()[0]);
    EXPECT_TRUE(grid.changeWasNotified()) << "the handle's destructor closed the change";
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}

TEST(KRMeshUVsChangesTest, DirectAccessInASceneRecordsOneWholeArrayItem) {
    KRFakeUVUndoHooks hooks;
    CutGrid grid;
    grid.putInScene(hooks);
    const KRArray<KRVec2f> original = grid.uvs.getUVCoords();
    KRUVCoordsDirectAccess access;
    grid.uvs.startDirectUVModif(access);
    ASSERT_TRUE(access.recordUndo);
    (*access.coords)[5] = KRVec2f(4, 4);
    // Closing by hand clears the handle's link to the set. The recorded item has an empty index
    // list, since code writing through the pointer does not say which coordinates it touched.
    grid.uvs.endDirectUVModif(access);
    EXPECT_EQ(nullptr, access.uvs);
    EXPECT_EQ(KRVec2f(4, 4), grid.uvs.getUVCoords()[5]);
    ASSERT_EQ(1, hooks.items.size());
    EXPECT_TRUE(hooks.items[0].uvIndices.empty());
    hooks.apply(0);
    EXPECT_EQ(original, grid.uvs.getUVCoords());
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}

TEST(KRMeshUVsChangesTest, ReplacingFacesAndCoordinates) {
    KRFakeUVUndoHooks hooks;
    CutGrid grid;
    grid.putInScene(hooks);
    hooks.recordUndo = false;
    grid.uvs.getUVSeamsAs3DEdges(true);
    const KRArray<int> cutCorners = grid.uvs.getCornerIndices();
    KRArray<int> corners = grid.mesh->getCornerIndices();
    KRArray<KRVec2f> coords(9, KRVec2f(1, 1));
    KRMeshUVsTopoModifData modif;
    modif.swapFaceIndices(corners);
    modif.swapUVCoords(coords);
    KRArray<KRVec2f> extra = {KRVec2f(0, 0)};
    // A replacement array takes precedence over added coordinates: the set ends with 9, not 9 + 1
    // = 10. The second record adds without replacing, and there 9 + 1 = 10 holds.
    modif.addNewUVs(extra);
    ASSERT_TRUE(grid.uvs.applyUVTopoModif(modif));
    EXPECT_EQ(cutCorners, corners) << "the caller receives the previous corners";
    EXPECT_EQ(12, coords.size()) << "and the previous coordinates";
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 9);
    EXPECT_FALSE(grid.uvs.areUVSeamsValid());
    EXPECT_TRUE(grid.uvs.getUVSeamsAs3DEdges(true).empty());
    EXPECT_FALSE(grid.mesh->getRenderCache(false)->isValid());
    ASSERT_FALSE(hooks.signals.empty());
    EXPECT_EQ(krFourCharCode("MshT"), hooks.signals.back().code);
    EXPECT_EQ(&grid.uvs, hooks.signals.back().changed);

    KRMeshUVsTopoModifData append;
    append.addNewUVs(extra);
    // The faces must be supplied even when they do not change, because a record without them
    // empties the set, coordinates included.
    KRArray<int> same = grid.mesh->getCornerIndices();
    append.swapFaceIndices(same);
    ASSERT_TRUE(grid.uvs.applyUVTopoModif(append));
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 10);

    KRMeshUVsTopoModifData noFaces;
    KRArray<KRVec2f> moreCoords(4);
    noFaces.swapUVCoords(moreCoords);
    ASSERT_TRUE(grid.uvs.applyUVTopoModif(noFaces));
    EXPECT_EQ(0, grid.uvs.getNumCorners()) << "a record without faces empties the set";
    EXPECT_EQ(0, grid.uvs.getNumUVCoords());
    EXPECT_TRUE(validateConnectivity(grid.uvs));
    EXPECT_TRUE(hooks.items.empty());
}

TEST(KRMeshUVsChangesTest, ReplacementsNamingMissingItemsAreRefused) {
    struct Case {
        const char* name;
        KRArray<int> corners;
        long long numCoords;
    };
    // The corners are copied, since the temporary mesh is destroyed at the end of this statement.
    const KRArray<int> meshCorners = KRMeshTestFixtures::makeGridWithBorder()->getCornerIndices();
    KRArray<int> pastTheCoordinates = meshCorners;
    pastTheCoordinates[7] = 9;
    const Case cases[] = {
        {"fewer corners than the mesh", {0, 1, 4, 3}, 9},
        {"more corners than the mesh", KRArray<int>(20, 0), 9},
        {"a corner past the coordinates", pastTheCoordinates, 9},
    };
    for (const Case& c : cases) {
        CutGrid grid;
        const KRArray<int> before = grid.uvs.getCornerIndices();
        KRArray<int> corners = c.corners;
        KRArray<KRVec2f> coords(c.numCoords);
        EXPECT_FALSE(grid.uvs.commitUVs_swap(corners, coords)) << c.name;
        EXPECT_EQ(c.corners, corners) << c.name;
        EXPECT_EQ(before, grid.uvs.getCornerIndices()) << c.name;
        expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
        EXPECT_TRUE(grid.mesh->getRenderCache(false)->isValid()) << c.name;
    }
}

TEST(KRMeshUVsChangesTest, TopologyChangesOfOneStepUndoToTheFirstState) {
    KRFakeUVUndoHooks hooks;
    CutGrid grid;
    grid.putInScene(hooks);
    const KRArray<int> originalCorners = grid.uvs.getCornerIndices();
    const KRArray<KRVec2f> originalCoords = grid.uvs.getUVCoords();
    // The first change of the step replaces the cut by one coordinate per vertex, and the commit
    // then changes the coordinates again. Just one item results, and it holds the cut from before
    // both.
    KRMeshUVsTestFixtures::installVertexUVs(*grid.mesh, 0);
    KRArray<int> corners = grid.mesh->getCornerIndices();
    KRArray<KRVec2f> coords(9, KRVec2f(3, 3));
    grid.uvs.commitUVs_swap(corners, coords);
    ASSERT_EQ(1, hooks.items.size());
    const KRArray<int> finalCorners = grid.uvs.getCornerIndices();
    const KRArray<KRVec2f> finalCoords = grid.uvs.getUVCoords();

    hooks.apply(0);
    EXPECT_EQ(originalCorners, grid.uvs.getCornerIndices());
    EXPECT_EQ(originalCoords, grid.uvs.getUVCoords());
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
    // Addresses are compared: after undo the set must use the mesh's own face starts and not a
    // copy. The state stored in the item, in contrast, must not borrow them.
    EXPECT_EQ(&grid.mesh->getFaceStarts(), &grid.uvs.getFaceStarts());
    EXPECT_EQ(2, grid.uvs.getUVSeamsAs3DEdges(true).size());

    hooks.apply(0);
    EXPECT_EQ(finalCorners, grid.uvs.getCornerIndices());
    EXPECT_EQ(finalCoords, grid.uvs.getUVCoords());
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 9);
    EXPECT_FALSE(hooks.items[0].previous->isFaceStartsExternal());
}

TEST(KRMeshUVsChangesTest, VertexMovesDropOnlyTheDistortion) {
    CutGrid grid;
    const KRMeshUVsCache& cache = *grid.uvs.getMeshUVsCache(false);
    const float* lengths = cache.getEdgeLengths().data();
    // Pulling vertex 0 outwards enlarges the 3D area of face 0 while its UV area stays, so the
    // ratio must rise. The old value is copied because the move empties the array.
    const float before = cache.getFacesAreaDisto()[0];
    KRArray<int> vertices = {0};
    KRArray<KRVec3f> positions = {KRVec3f(-1, -1, 0)};
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &positions;
    grid.mesh->setVertices(move);
    EXPECT_TRUE(cache.facesAreaDisto.empty());
    EXPECT_EQ(lengths, cache.getEdgeLengths().data()) << "edge lengths do not depend on positions";
    EXPECT_GT(cache.getFacesAreaDisto()[0], before);
    EXPECT_TRUE(cache.isValid());
    expectSetMatchesMesh(grid.uvs, *grid.mesh, 12);
}
