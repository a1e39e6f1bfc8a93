/*
 * Checks the list of selections a mesh keeps: lookup by id and by position, the current selection,
 * copying, swapping and memory figures. Selections are allocated by a small helper and handed to a
 * list with addSelection; extractSelection hands one back to the caller, who must then free it. A
 * list taken from a mesh marks its selections with that mesh as target, so copies and swaps have
 * to rewrite the targets. The current selection can be read as a pointer, an index or an id, and
 * the tests compare these views after each change.
 */
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The result is a bare allocation, so the caller must pass it to a list or a smart pointer. With
// the default face of -1 it stays empty; a face of 0 or more selects that one face on the mesh
// rather than on the UVs.
KRSelection* named(const char* id, int face = -1) {
    KRSelection* selection = new KRSelection();
    selection->setId(id);
    if (face >= 0) {
        KRTopoItem item;
        item.type = kKRTopoItemFace;
        item.index = face;
        selection->selectItem(item, false);
    }
    return selection;
}

}  // namespace

TEST(KRMeshSelections, CreateSelectionIfNone) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    KRMeshSelections& list = mesh->getMeshSelectionsForModif();
    list.createSelectionIfNone();
    ASSERT_EQ(list.getNumSelections(), 1);
    const KRSelection* made = list.getCurrentSelection();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getId(), "main-selection");
    EXPECT_EQ(made->getTarget(), mesh.get());
    // The second call must find the existing entry and do nothing, so both the count and the
    // pointer stay the same.
    list.createSelectionIfNone();
    EXPECT_EQ(list.getNumSelections(), 1);
    EXPECT_EQ(list.getCurrentSelection(), made);

    // This list has entries but no current one. Even an entry with the default id is not picked as
    // current, because the call acts only on an empty list.
    KRMeshSelections other(mesh.get());
    other.addSelection(named("a"));
    other.addSelection(named("main-selection"));
    other.createSelectionIfNone();
    EXPECT_EQ(other.getCurrentSelection(), nullptr) << "a list with selections is left as it is";
    EXPECT_EQ(other.getNumSelections(), 2);
}

TEST(KRMeshSelections, LookupsTakeTheFirstEqualId) {
    KRMeshSelections list;
    KRSelection* first = named("twin");
    KRSelection* second = named("twin");
    // The unnamed selection goes in first, which puts the twins at 1 and 2. The null added last is
    // dropped, so the count is 3 and not 4.
    list.addSelection(named(""));
    list.addSelection(first);
    list.addSelection(second);
    list.addSelection(nullptr);
    EXPECT_EQ(list.getNumSelections(), 3);

    list.setCurrentSelectionId("twin");
    EXPECT_EQ(list.getCurrentSelection(), first);
    EXPECT_EQ(list.getCurrentSelectionIndex(), 1);
    EXPECT_EQ(list.getCurrentSelectionId(), "twin");
    // An id that matches nothing clears the current selection instead of keeping the previous one.
    list.setCurrentSelectionId("none");
    EXPECT_EQ(list.getCurrentSelection(), nullptr);
    EXPECT_TRUE(list.getCurrentSelectionId().empty());
    list.setCurrentSelectionId("");
    EXPECT_EQ(list.getCurrentSelectionIndex(), 0) << "an empty id matches the first empty id";

    // Deleting by id removes one match only, the first. The other twin then moves from position 2
    // to position 1.
    list.deleteSelection("twin");
    ASSERT_EQ(list.getNumSelections(), 2);
    EXPECT_EQ(list.getSelection(1), second);
}

TEST(KRMeshSelections, PositionsOutOfRangeAreRefused) {
    KRMeshSelections list;
    list.addSelection(named("a"));
    list.setCurrentSelectionIndex(0);
    // With one entry only position 0 exists: -1 lies just below the range, 1 just past its end and
    // 7 far outside. Neither extracting nor deleting may touch the entry.
    for (int index : {-1, 1, 7}) {
        EXPECT_EQ(list.extractSelection(index), nullptr);
        list.deleteSelection(index);
        EXPECT_EQ(list.getNumSelections(), 1);
    }
    // The current index was 0 until here, so a null result shows that a bad index clears it.
    list.setCurrentSelectionIndex(3);
    EXPECT_EQ(list.getCurrentSelection(), nullptr);
}

TEST(KRMeshSelections, ExtractingTheCurrentSelection) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    KRMeshSelections& list = mesh->getMeshSelectionsForModif();
    list.addSelection(named("a"));
    list.addSelection(named("b"));
    list.setCurrentSelectionId("b");
    // The caller owns what extractSelection returns, hence the smart pointer. Its target is reset
    // because it no longer belongs to the mesh, and since it was the current selection the list is
    // left with none.
    std::unique_ptr<KRSelection> taken(list.extractSelection("b"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->getTarget(), nullptr);
    EXPECT_EQ(list.getCurrentSelection(), nullptr);
    EXPECT_EQ(list.getNumSelections(), 1);
    EXPECT_EQ(list.extractSelection("b"), nullptr);
}

TEST(KRMeshSelections, CopyGivesCopiesForThisShape) {
    auto source = KRMeshTestFixtures::makeGridWithBorder();
    auto target = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshSelections& from = source->getMeshSelectionsForModif();
    from.addSelection(named("a", 1));
    from.addSelection(named("b", 3));
    from.setCurrentSelectionIndex(1);
    KRMeshSelections& to = target->getMeshSelectionsForModif();
    // The entry already in the target list shows that copy replaces the contents: the count
    // becomes 2, not 3.
    to.addSelection(named("old"));
    to.copy(from);
    ASSERT_EQ(to.getNumSelections(), 2);
    EXPECT_EQ(to.getCurrentSelectionIndex(), 1);
    for (int i = 0; i < 2; ++i) {
        // Ids are not carried over by copy, while the selected items and the current position are.
        EXPECT_TRUE(to.getSelection(i)->getId().empty());
        EXPECT_EQ(to.getSelection(i)->getTarget(), target.get());
        EXPECT_NE(to.getSelection(i), from.getSelection(i));
    }
    EXPECT_EQ(to.getSelection(1)->getSelectedItemsIndices(kKRTopoItemFace), KRArray<int>({3}));

    std::unique_ptr<KRMeshSelections> clone(dynamic_cast<KRMeshSelections*>(from.copyClone()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getShape(), source.get());
    EXPECT_EQ(clone->getCurrentSelectionIndex(), 1);

    // The source now names a current selection that is not among its own entries. It has no
    // position to carry over, so the copy ends without a current selection.
    from.setCurrentSelection(to.getSelection(0));
    to.copy(from);
    EXPECT_EQ(to.getCurrentSelection(), nullptr) << "the current selection was not in the other list";
}

TEST(KRMeshSelections, SwapBetweenMeshes) {
    auto a = KRMeshTestFixtures::makeQuad();
    auto b = KRMeshTestFixtures::makeCube();
    // Only the list of a gets a current selection, so the test can tell which side it ends up on.
    a->getMeshSelectionsForModif().addSelection(named("of a", 0));
    a->getMeshSelectionsForModif().setCurrentSelectionIndex(0);
    b->getMeshSelectionsForModif().addSelection(named("of b", 5));
    a->getMeshSelectionsForModif().swap(b->getMeshSelectionsForModif());
    const KRMeshSelections& listA = a->getMeshSelections();
    const KRMeshSelections& listB = b->getMeshSelections();
    // The entries change sides and their targets are rewritten to the new mesh, but each list
    // keeps its own shape. The current position travels with the entries: index 0 goes to the list
    // of b, and the list of a receives the unset state.
    EXPECT_EQ(listA.getSelection(0)->getId(), "of b");
    EXPECT_EQ(listA.getSelection(0)->getTarget(), a.get());
    EXPECT_EQ(listB.getSelection(0)->getTarget(), b.get());
    EXPECT_EQ(listB.getCurrentSelectionIndex(), 0);
    EXPECT_EQ(listA.getCurrentSelection(), nullptr);
    EXPECT_EQ(listA.getShape(), a.get());
}

TEST(KRMeshSelections, TheMeshCopiesSwapsAndClearsItsSelections) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    mesh->getMeshSelectionsForModif().addSelection(named("kept", 2));
    // The copy constructor of the mesh must aim the copied selections at the new mesh, not at the
    // one they came from.
    KRMesh copy(*mesh);
    ASSERT_EQ(copy.getMeshSelections().getNumSelections(), 1);
    EXPECT_EQ(copy.getMeshSelections().getSelection(0)->getTarget(), &copy);
    KRMesh other;
    other.swap(copy);
    EXPECT_EQ(other.getMeshSelections().getSelection(0)->getTarget(), &other);
    // The other mesh had no selections before the swap, so the copy is left with none.
    EXPECT_EQ(copy.getMeshSelections().getNumSelections(), 0);
    other.clear();
    EXPECT_EQ(other.getMeshSelections().getNumSelections(), 0);
}

TEST(KRMeshSelections, CurrentSelectionFromAnotherList) {
    KRMeshSelections list;
    list.addSelection(named("a"));
    // This selection lives on the stack and is never added, so the list may refer to it but must
    // not own it. Its index is -1 because no entry matches.
    KRSelection outside;
    list.setCurrentSelection(&outside);
    EXPECT_EQ(list.getCurrentSelectionIndex(), -1);
    // Locals are destroyed in reverse order, so the outside selection goes before the list.
    // Setting null first leaves no current selection pointing at it.
    list.setCurrentSelection(nullptr);
}

TEST(KRMeshSelections, MemoryAddsTheSelections) {
    KRMeshSelections list;
    const long long empty = list.getMemoryUsed();
    KRSelection* selection = named("a", 100);
    list.addSelection(selection);
    // The total is the size of the object itself plus its dynamic part. The dynamic part is only
    // bounded from below, by the memory of the selection and one pointer slot, since containers
    // may reserve more.
    EXPECT_EQ(list.getMemoryUsed(), static_cast<long long>(sizeof(KRMeshSelections)) + list.getDynMemoryUsed());
    EXPECT_GE(list.getDynMemoryUsed(), selection->getDynMemoryUsed() + static_cast<long long>(sizeof(KRSelection*)));
    EXPECT_GT(list.getMemoryUsed(), empty);
    list.releaseMemory();
    EXPECT_EQ(list.getNumSelections(), 0);
    EXPECT_EQ(list.getMemoryUsed(), empty);
}
