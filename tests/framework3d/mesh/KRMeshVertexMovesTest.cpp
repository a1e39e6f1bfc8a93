/*
 * Exercises vertex moves on a cube mesh and checks what they do to positions, undo items and scene
 * notices. A move travels in a KRSetVerticesData record that points at an index list and a
 * position array; setVertices reads both and also writes results back, into the record's flags and
 * into the caller's arrays. An empty index list stands for the whole position array. The fixture
 * tests attach the cube to KRFakeMoveUndoHooks, which collects the undo items that apply() replays
 * later. A mesh attached to a scene has to be detached before the hooks go away. A last test
 * covers the distortion colour ramp.
 */
#include "KRFakeMoveUndoHooks.h"
#include "KRMeshTestFixtures.h"
#include "framework/app/KRFourCharCode.h"
#include "framework3d/mesh/KRDistoColors.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// Returns a copy, not a view, so a snapshot taken before a move still holds the old positions
// after it.
KRArray<KRVec3f> positionsOf(const KRMesh& mesh) {
    return KRArray<KRVec3f>(mesh.getPositions().begin(), mesh.getPositions().end());
}

// Moves the listed vertices by offset from their current positions.
void moveBy(KRMesh& mesh, KRArray<int> vertices, const KRVec3f& offset, bool mergeUndo = false) {
    // All targets are computed before the mesh is touched, so a vertex listed twice moves by
    // offset once, not twice.
    KRArray<KRVec3f> positions;
    for (int v : vertices) {
        positions.push_back(mesh.getPositions()[v] + offset);
    }
    KRSetVerticesData move;
    // The record holds only pointers, so both arrays must live until setVertices returns. The
    // index list is this function's own copy, because an undo item may take it by exchange.
    move.vertexIndices = &vertices;
    move.newPositions = &positions;
    move.mergeUndo = mergeUndo;
    mesh.setVertices(move);
}

// A cube in the fake scene, taken out of it again before the hooks go.
class KRMeshVertexMovesInSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        mesh = KRMeshTestFixtures::makeCube();
        mesh->setSceneObject(scene.sceneObject());
        // Channel 2 is where every fixture test starts; the channel test switches to 5 to get a
        // different one.
        mesh->setMeshChannel(2);
    }
    void TearDown() override { mesh->setSceneObject(nullptr); }

    // Declared before the mesh, so the mesh is destroyed first, while the hooks still exist.
    KRFakeMoveUndoHooks scene;
    std::unique_ptr<KRMesh> mesh;
};

}  // namespace

TEST(KRMeshVertexMovesTest, MoveWithoutPositionsChangesNothingAndSendsNoNotice) {
    KRFakeSceneHooks scene;
    auto mesh = KRMeshTestFixtures::makeCube();
    mesh->setSceneObject(scene.sceneObject());
    // The box is requested before the moves, so the isValid check at the end can tell whether a
    // move that did nothing dropped the cache all the same.
    mesh->getBBoxCache(true);
    KRArray<int> vertices = {0};
    KRArray<KRVec3f> none;
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    // Two forms of missing positions are tried: this call leaves newPositions as the record was
    // constructed, the next one points it at an empty array while one vertex is still listed.
    mesh->setVertices(move);
    move.newPositions = &none;
    mesh->setVertices(move);
    EXPECT_TRUE(scene.signals.empty());
    EXPECT_TRUE(mesh->getBBoxCache(false)->isValid());
    // A plain TEST has no TearDown, so the detaching is done by hand. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    mesh->setSceneObject(nullptr);
}

TEST(KRMeshVertexMovesTest, WholeArrayMoveOutsideASceneHandsBackThePreviousPositions) {
    auto mesh = KRMeshTestFixtures::makeCube();
    const KRArray<KRVec3f> before = positionsOf(*mesh);
    KRArray<KRVec3f> after = before;
    for (KRVec3f& p : after) {
        p = p * 2.0f;
    }
    // The array handed over is exchanged with the mesh's own, so a second copy is needed to
    // compare the result with.
    KRArray<KRVec3f> given = after;
    KRArray<int> all;
    KRSetVerticesData move;
    move.vertexIndices = &all;
    move.newPositions = &given;
    // Set to the wrong value on purpose: with an empty index list setVertices has to turn it off
    // itself. For vertex 1, at (1, 0, 0) in the cube, the mesh ends with (2, 0, 0) and the
    // caller's array with (1, 0, 0).
    move.someVerticesOnly = true;
    mesh->setVertices(move);
    EXPECT_FALSE(move.someVerticesOnly);
    EXPECT_EQ(before, given);
    EXPECT_EQ(after, positionsOf(*mesh));
    EXPECT_EQ(&mesh->getVerticesArray(), move.newPositions) << "notices read the new positions through the record";
}

TEST(KRMeshVertexMovesTest, ListedMoveOutsideASceneEmptiesTheCallersPositions) {
    auto mesh = KRMeshTestFixtures::makeCube();
    // Positions pair with indices by their place in the list, not by vertex order: entry 0 goes to
    // vertex 6 and entry 1 to vertex 1. The unsorted list would expose a mix-up.
    KRArray<int> vertices = {6, 1};
    KRArray<KRVec3f> given = {KRVec3f(2, 2, 2), KRVec3f(3, 0, 0)};
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &given;
    mesh->setVertices(move);
    EXPECT_TRUE(move.someVerticesOnly);
    // A listed move hands nothing back outside a scene, unlike a whole-array move, which returns
    // the previous positions in the same array.
    EXPECT_TRUE(given.empty());
    EXPECT_EQ(KRVec3f(2, 2, 2), mesh->getPositions()[6]);
    EXPECT_EQ(KRVec3f(3, 0, 0), mesh->getPositions()[1]);
    EXPECT_EQ(KRVec3f(0, 0, 0), mesh->getPositions()[0]);
}

TEST(KRMeshVertexMovesTest, MoveThatCannotApplyChangesNothing) {
    struct Case {
        const char* what;
        KRArray<int> vertices;
        long long numPositions;
    };
    // The cube's vertices are 0 to 7, so 8 is the first index out of range. It follows the valid
    // index 1, which shows that the whole list is checked before anything is written: vertex 1
    // must stay put as well.
    const Case cases[] = {{"index past the vertices", {1, 8}, 2},
                          {"negative index", {-1}, 1},
                          {"fewer positions than indices", {1, 2, 3}, 2}};
    for (const Case& c : cases) {
        auto mesh = KRMeshTestFixtures::makeCube();
        const KRArray<KRVec3f> before = positionsOf(*mesh);
        // The record's list may be exchanged away, so it gets a copy that can be changed instead
        // of the const case data.
        KRArray<int> vertices = c.vertices;
        KRArray<KRVec3f> given(c.numPositions, KRVec3f(9, 9, 9));
        KRSetVerticesData move;
        move.vertexIndices = &vertices;
        move.newPositions = &given;
        mesh->setVertices(move);
        EXPECT_EQ(before, positionsOf(*mesh)) << c.what;
    }
}

TEST(KRMeshVertexMovesTest, MoveToTheMeshsOwnArrayKeepsThePositions) {
    auto mesh = KRMeshTestFixtures::makeCube();
    const KRArray<KRVec3f> before = positionsOf(*mesh);
    KRArray<int> all;
    KRSetVerticesData move;
    move.vertexIndices = &all;
    // Source and target are the same array. Clearing the target before copying, or emptying the
    // source afterwards, would lose every position.
    move.newPositions = &mesh->getVerticesArrayForModif_internal();
    mesh->setVertices(move);
    EXPECT_EQ(before, positionsOf(*mesh));
}

TEST(KRMeshVertexMovesTest, ReferenceItemsOfMovedVerticesAreResetUnlessKept) {
    for (bool kept : {false, true}) {
        auto mesh = KRMeshTestFixtures::makeCube();
        // All eight entries start as the same item, so a difference after the move can only come
        // from setVertices.
        KRArray<KRTopoItem> items(8, KRTopoItem{kKRTopoItemFace, 3});
        KRArray<int> vertices = {2, 5};
        KRArray<KRVec3f> given = {KRVec3f(), KRVec3f()};
        KRSetVerticesData move;
        move.vertexIndices = &vertices;
        move.newPositions = &given;
        move.vertexTopoItems = &items;
        move.topoItemsKept = kept;
        mesh->setVertices(move);
        // A vertex that moved no longer lies on the item it was attached to, so its entry falls
        // back to the undefined item, unless the caller says through topoItemsKept that the items
        // still hold.
        const KRTopoItem expectedMoved = kept ? KRTopoItem{kKRTopoItemFace, 3} : KRTopoItem();
        EXPECT_EQ(expectedMoved, items[2]) << "kept " << kept;
        EXPECT_EQ(expectedMoved, items[5]) << "kept " << kept;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((KRTopoItem{kKRTopoItemFace, 3}), items[3]) << "an unmoved vertex keeps its item";
    }
}

TEST(KRMeshVertexMovesTest, ReadOnlyBorrowedPositionsAreNeverWritten) {
    auto source = KRMeshTestFixtures::makeCube();
    const KRArray<KRVec3f> before = positionsOf(*source);
    auto mesh = KRMeshTestFixtures::makeCube();
    // The mesh now reads the positions of another mesh through a const pointer. The first move has
    // to give it an array of its own, after which it no longer counts as external.
    mesh->setExternalVerticesConstPtr(&source->getVerticesArray());
    moveBy(*mesh, {0}, KRVec3f(0, 0, 5));
    EXPECT_EQ(before, positionsOf(*source));
    EXPECT_FALSE(mesh->isExternalVertices());
    EXPECT_EQ(KRVec3f(0, 0, 5), mesh->getPositions()[0]);
}

TEST(KRMeshVertexMovesTest, SwapVerticesOfAnotherLengthIsATopologicalEdit) {
    KRFakeSceneHooks scene;
    auto mesh = KRMeshTestFixtures::makeCube();
    mesh->setSceneObject(scene.sceneObject());
    scene.recordUndo = false;
    const KRArray<KRVec3f> before = positionsOf(*mesh);
    KRArray<KRVec3f> grown = before;
    grown.push_back(KRVec3f(4, 4, 4));
    mesh->swapVertices(grown);
    // The arrays are exchanged, so the caller is left with the eight old positions while the mesh
    // holds nine.
    EXPECT_EQ(before, grown);
    EXPECT_EQ(9, mesh->getNumVertices());
    // A changed vertex count is announced as MshT, not as the MshP notice of a plain move.
    EXPECT_TRUE(scene.hasSignal(krFourCharCode("MshT")));
    EXPECT_FALSE(scene.hasSignal(krFourCharCode("MshP")));
    // The added vertex lies outside the unit cube, so this fails if the bounding box was not
    // worked out again.
    EXPECT_EQ(KRVec3f(4, 4, 4), mesh->getBBox().m_max);

    // A whole-array move whose count differs takes the same road.
    KRArray<KRVec3f> shrunk(before.begin(), before.begin() + 4);
    // The empty list asks for a whole-array move, but four positions meet nine vertices, so it
    // ends as an exchange too: the mesh keeps four and shrunk receives the nine.
    KRArray<int> all;
    KRSetVerticesData move;
    move.vertexIndices = &all;
    move.newPositions = &shrunk;
    mesh->setVertices(move);
    EXPECT_EQ(4, mesh->getNumVertices());
    EXPECT_EQ(9, shrunk.size());
    // Signals pile up over the whole test, so this covers both edits.
    EXPECT_FALSE(scene.hasSignal(krFourCharCode("MshP")));
    mesh->setSceneObject(nullptr);
}

TEST(KRMeshVertexMovesTest, SetVerticesFromAViewCopiesThePositions) {
    auto mesh = KRMeshTestFixtures::makeCube();
    KRArray<KRVec3f> doubled = positionsOf(*mesh);
    for (KRVec3f& p : doubled) {
        p = p * 2.0f;
    }
    // This overload takes a view and cannot exchange storage with the caller, so the positions are
    // copied and doubled keeps its eight entries.
    mesh->setVertices(KRStaticArray<KRVec3f>(doubled));
    EXPECT_EQ(doubled, positionsOf(*mesh));
    EXPECT_EQ(8, doubled.size()) << "the caller's positions are only read";
}

TEST_F(KRMeshVertexMovesInSceneTest, MoveSignalsTheSceneWithTheMovedList) {
    KRArray<int> vertices = {3, 4};
    KRArray<KRVec3f> given = {KRVec3f(), KRVec3f()};
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &given;
    move.swapIndicesIntoUndo = false;
    mesh->setVertices(move);
    // An ASSERT, because the lines below index signals[0] and must not run on an empty list.
    ASSERT_EQ(1, scene.signals.size());
    EXPECT_EQ(krFourCharCode("MshP"), scene.signals[0].code);
    EXPECT_EQ(mesh.get(), scene.signals[0].changed);
    // The notice's number is the count of listed vertices, two of the cube's eight.
    EXPECT_EQ(2, scene.signals[0].number);
}

TEST_F(KRMeshVertexMovesInSceneTest, ListedMovesWithSameVerticesMergeIntoOneItem) {
    const KRArray<KRVec3f> before = positionsOf(*mesh);
    moveBy(*mesh, {1, 2, 3}, KRVec3f(0, 0, 1), true);
    // Same vertices, same step and same channel, so this move joins the first item. Vertex 1 goes
    // from (1, 0, 0) through z = 1 to z = 2, while the item keeps the position from before the
    // first move.
    moveBy(*mesh, {1, 2, 3}, KRVec3f(0, 0, 1), true);
    ASSERT_EQ(1, scene.moveItems.size());
    EXPECT_EQ(1, scene.importantChanges);
    EXPECT_EQ(KRVec3f(1, 0, 2), mesh->getPositions()[1]);
    scene.apply(0, KRSetVerticesData::kUndoKind);
    EXPECT_EQ(before, positionsOf(*mesh)) << "undo restores the positions from before the first move";
    scene.apply(0, KRSetVerticesData::kRedoKind);
    // Redo goes to the end of the second move, z = 2, not to the z = 1 in between.
    EXPECT_EQ(KRVec3f(1, 0, 2), mesh->getPositions()[1]);
}

TEST_F(KRMeshVertexMovesInSceneTest, ListedMovesOfOtherVerticesNeverMerge) {
    // Same length, other vertices: merging would let undo leave vertex 4
    // moved and move vertex 1 back to a position it never had.
    const KRArray<KRVec3f> before = positionsOf(*mesh);
    moveBy(*mesh, {1, 2, 3}, KRVec3f(0, 0, 1), true);
    moveBy(*mesh, {4, 2, 3}, KRVec3f(0, 0, 1), true);
    ASSERT_EQ(2, scene.moveItems.size());
    EXPECT_EQ(1, scene.importantChanges) << "only a move after another kind of item is an important change";
    // The newest item is undone first. In the other order item 1 would come last and leave
    // vertices 2 and 3 one unit up, where the first move had put them.
    scene.apply(1, KRSetVerticesData::kUndoKind);
    scene.apply(0, KRSetVerticesData::kUndoKind);
    EXPECT_EQ(before, positionsOf(*mesh));
}

TEST_F(KRMeshVertexMovesInSceneTest, MergeRequestIsClearedWhenNothingMerged) {
    moveBy(*mesh, {1}, KRVec3f(0, 0, 1));
    KRArray<int> vertices = {2};
    KRArray<KRVec3f> given = {KRVec3f()};
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &given;
    move.mergeUndo = true;
    mesh->setVertices(move);
    // The flag is also an answer: setVertices clears it when the move became an item of its own,
    // here because the earlier item holds vertex 1 and this one vertex 2.
    EXPECT_FALSE(move.mergeUndo);
    EXPECT_EQ(2, scene.moveItems.size());
    EXPECT_TRUE(vertices.empty()) << "the item took the index list by exchange";
    EXPECT_EQ(1, given.size()) << "a recorded move leaves the caller's positions alone";
}

TEST_F(KRMeshVertexMovesInSceneTest, MovesInTwoUndoStepsMakeTwoItems) {
    moveBy(*mesh, {1, 2, 3}, KRVec3f(0, 0, 1), true);
    // Everything else about the two moves is equal, so the step boundary alone keeps them apart.
    // Each step also reports its own important change.
    scene.openNewStep();
    moveBy(*mesh, {1, 2, 3}, KRVec3f(0, 0, 1), true);
    EXPECT_EQ(2, scene.moveItems.size());
    EXPECT_EQ(2, scene.importantChanges);
}

TEST_F(KRMeshVertexMovesInSceneTest, MovesOfAnotherChannelNeverMerge) {
    moveBy(*mesh, {1}, KRVec3f(0, 0, 1), true);
    // Only the channel differs from the first move. Both items sit in one step, one directly after
    // the other, so the important change is still counted once.
    mesh->setMeshChannel(5);
    moveBy(*mesh, {1}, KRVec3f(0, 0, 1), true);
    EXPECT_EQ(2, scene.moveItems.size());
    EXPECT_EQ(1, scene.importantChanges);
}

TEST_F(KRMeshVertexMovesInSceneTest, WholeArrayMovesMergeIntoAWholeArrayItem) {
    const KRArray<KRVec3f> before = positionsOf(*mesh);
    for (float scale : {2.0f, 3.0f}) {
        // Both passes scale the original positions, so the cube ends three times its size, not six
        // times.
        KRArray<KRVec3f> given = before;
        for (KRVec3f& p : given) {
            p = p * scale;
        }
        KRArray<int> all;
        // mergeUndo stays at its default here, and yet the second pass adds no item to the step.
        KRSetVerticesData move;
        move.vertexIndices = &all;
        move.newPositions = &given;
        mesh->setVertices(move);
        EXPECT_TRUE(given.empty()) << "the mesh took the caller's array";
    }
    ASSERT_EQ(1, scene.moveItems.size());
    scene.apply(0, KRSetVerticesData::kUndoKind);
    // The undo has to skip the doubled cube in between and return to the positions from before the
    // first pass.
    EXPECT_EQ(before, positionsOf(*mesh));
}

TEST_F(KRMeshVertexMovesInSceneTest, UndoOfAMoveNamingAVertexTwiceRestoresIt) {
    const KRArray<KRVec3f> before = positionsOf(*mesh);
    // Vertex 5 is written twice, first with (7, 0, 0) and then with (9, 0, 0). If the old position
    // were saved at each write, the second save would hold (7, 0, 0), and an undo replayed in list
    // order would leave the vertex there.
    KRArray<int> vertices = {5, 2, 5};
    KRArray<KRVec3f> given = {KRVec3f(7, 0, 0), KRVec3f(8, 0, 0), KRVec3f(9, 0, 0)};
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &given;
    mesh->setVertices(move);
    EXPECT_EQ(KRVec3f(9, 0, 0), mesh->getPositions()[5]) << "the later entry wins";
    ASSERT_EQ(1, scene.moveItems.size());
    scene.apply(0, KRSetVerticesData::kUndoKind);
    EXPECT_EQ(before, positionsOf(*mesh));
    scene.apply(0, KRSetVerticesData::kRedoKind);
    EXPECT_EQ(KRVec3f(9, 0, 0), mesh->getPositions()[5]);
    EXPECT_EQ(KRVec3f(8, 0, 0), mesh->getPositions()[2]);
}

TEST_F(KRMeshVertexMovesInSceneTest, UndoRedoMovesRecordNothing) {
    moveBy(*mesh, {1}, KRVec3f(0, 0, 1));
    scene.apply(0, KRSetVerticesData::kUndoKind);
    scene.apply(0, KRSetVerticesData::kRedoKind);
    // Replaying an item also changes positions. If that recorded items of its own, the history
    // would grow each time someone stepped through it.
    EXPECT_EQ(1, scene.moveItems.size());
}

TEST_F(KRMeshVertexMovesInSceneTest, NoUndoWhileTheSceneRecordsNone) {
    scene.recordUndo = false;
    moveBy(*mesh, {1}, KRVec3f(0, 0, 1));
    EXPECT_TRUE(scene.moveItems.empty());
    EXPECT_EQ(0, scene.importantChanges);
}

TEST(KRMeshVertexMovesTest, DistortionRampColours) {
    struct Case {
        float value;
        KRColor4ub expected;
    };
    // Reference 2: d = value / 2.
    const Case cases[] = {
        {0.5f, KRColor4ub(120, 120, 230, 255)},  // below half the reference
        {2.0f, KRColor4ub(128, 128, 128, 255)},  // at the reference
        {4.0f, KRColor4ub(200, 60, 60, 255)},    // twice the reference
        {40.0f, KRColor4ub(240, 6, 6, 255)},     // past ten times
    };
    KRArray<float> values;
    for (const Case& c : cases) {
        // Values go in with the order of the cases, so colour i belongs to case i in the loop
        // below.
        values.push_back(c.value);
    }
    KRArray<KRColor4ub> colors;
    calcDistoColors(colors, values, 2.0f);
    ASSERT_EQ(values.size(), colors.size());
    for (long long i = 0; i < values.size(); ++i) {
        const KRColor4ub& got = colors[i];
        // The channels are cast to int because a byte-sized channel could print as a character
        // instead of a number.
        EXPECT_EQ(cases[i].expected, got)
            << "value " << cases[i].value << " gave " << int(got.r) << ", " << int(got.g) << ", " << int(got.b);
    }
    // Just above twice the reference the last segment is already a ninth on.
    KRArray<float> justAbove = {4.0001f};
    calcDistoColors(colors, justAbove, 2.0f);
    // Red runs from 200 at twice the reference to 240 past ten times. A ninth of that way is 200 +
    // 40 / 9 = 204.4, stored as 204, so the ramp jumps here instead of starting at 200.
    EXPECT_EQ(204, colors[0].r);
}
