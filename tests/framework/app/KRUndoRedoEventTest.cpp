/*
 * Checks the event that carries an item, a stack, a kind and the merge state to whoever applies
 * the item. The event holds counted references on its item and on the previous item offered for
 * merging, so the tests follow the reference counts as these are set, replaced, cloned and
 * dropped. The document is not held by the event but read from its stack. The fixture compares the
 * number of live items before and after each test.
 */
#include "framework/app/KRUndoRedoEvent.h"

#include "KRUndoTestSupport.h"
#include "framework/app/KRUndoRedoStack.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class KRUndoRedoEventTest : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = KRUndoTestItem::s_live; }
    void TearDown() override { EXPECT_EQ(KRUndoTestItem::s_live, m_liveBefore) << "an item leaked"; }

private:
    int m_liveBefore = 0;
};

TEST_F(KRUndoRedoEventTest, DefaultEventIsAnUnmergedDoOfNothing) {
    KRUndoRedoEvent event;
    EXPECT_TRUE(event.isDo());
    EXPECT_EQ(event.getKind(), KRUndoRedoEvent::kDo);
    EXPECT_EQ(event.getUndoRedoItem(), nullptr);
    EXPECT_EQ(event.getUndoRedoStack(), nullptr);
    EXPECT_EQ(event.getDocument(), nullptr);
    EXPECT_EQ(event.getPrevURIForMerging(), nullptr);
    EXPECT_FALSE(event.isMergeDeclared());
    EXPECT_FALSE(event.getKeepPrevious());
    EXPECT_FALSE(event.isConsumed());
    EXPECT_STREQ(event.getClassType()->getName(), "KRUndoRedoEvent");
}

TEST_F(KRUndoRedoEventTest, EventHoldsOneReferenceOnEachItem) {
    KRCountedPtr<KRUndoRedoItem> a(new KRUndoTestItem("a", nullptr));
    KRCountedPtr<KRUndoRedoItem> b(new KRUndoTestItem("b", nullptr));
    {
        KRUndoRedoEvent event(a.get());
        EXPECT_EQ(event.getUndoRedoItem(), a.get());
        // One reference belongs to the test's pointer a and one to the event.
        EXPECT_EQ(a->getRefCount(), 2);
        event.setUndoRedoItem(event.getUndoRedoItem());
        EXPECT_EQ(a->getRefCount(), 2) << "replacing an item by itself keeps it";
        event.setPrevURIForMerging(b.get());
        EXPECT_EQ(b->getRefCount(), 2);
        event.setUndoRedoItem(b.get());
        EXPECT_EQ(a->getRefCount(), 1);
        // b now has the test's pointer and both places in the event, as item and as previous item,
        // which makes three.
        EXPECT_EQ(b->getRefCount(), 3);
    }
    EXPECT_EQ(b->getRefCount(), 1);

    // The event may be the last holder: the item goes with it.
    const int live = KRUndoTestItem::s_live;
    { KRUndoRedoEvent event(new KRUndoTestItem("c", nullptr)); }
    // The new item had no owner besides the event, so the end of the block deletes it.
    EXPECT_EQ(KRUndoTestItem::s_live, live);
}

TEST_F(KRUndoRedoEventTest, TheLastMergeDeclarationHolds) {
    KRUndoRedoEvent event;
    event.declareMerged(false);
    EXPECT_TRUE(event.isMergeDeclared());
    EXPECT_FALSE(event.getKeepPrevious());
    event.declareMerged(true);
    EXPECT_TRUE(event.isMergeDeclared());
    EXPECT_TRUE(event.getKeepPrevious());

    KRCountedPtr<KRUndoRedoItem> prev(new KRUndoTestItem("p", nullptr));
    event.setPrevURIForMerging(prev.get());
    event.resetMerging();
    EXPECT_FALSE(event.isMergeDeclared());
    EXPECT_FALSE(event.getKeepPrevious());
    EXPECT_EQ(event.getPrevURIForMerging(), nullptr);
    // Resetting also gives back the reference on the previous item, so only the test's pointer is
    // left.
    EXPECT_EQ(prev->getRefCount(), 1);
}

TEST_F(KRUndoRedoEventTest, DocumentComesFromTheStack) {
    KRTyped document;
    KRUndoRedoStack stack;
    stack.setDocument(&document);
    KRUndoRedoEvent event;
    event.setUndoRedoStack(&stack);
    EXPECT_EQ(event.getDocument(), &document);
    stack.setDocument(nullptr);
    // The event asks its stack at each call, so a document removed from the stack is gone for the
    // event as well.
    EXPECT_EQ(event.getDocument(), nullptr);
}

TEST_F(KRUndoRedoEventTest, ClonesCopyEveryFieldAndShareTheItems) {
    KRCountedPtr<KRUndoRedoItem> item(new KRUndoTestItem("i", nullptr));
    KRCountedPtr<KRUndoRedoItem> prev(new KRUndoTestItem("p", nullptr));
    KRUndoRedoStack stack;
    KRTyped source;
    KRUndoRedoEvent event(item.get());
    event.setKind(KRUndoRedoEvent::kUndo);
    event.setUndoRedoStack(&stack);
    event.setPrevURIForMerging(prev.get());
    event.declareMerged(true);
    event.setSource(&source);
    event.setTimeStamp(99);

    // The caller owns the clone, hence the unique_ptr. Each field was set to something other than
    // its default above, so one that was not copied would show.
    std::unique_ptr<KRTyped> copied(event.copyClone());
    auto* copy = dynamic_cast<KRUndoRedoEvent*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isUndo());
    EXPECT_EQ(copy->getUndoRedoItem(), item.get());
    EXPECT_EQ(copy->getUndoRedoStack(), &stack);
    EXPECT_EQ(copy->getPrevURIForMerging(), prev.get());
    EXPECT_TRUE(copy->isMergeDeclared());
    EXPECT_TRUE(copy->getKeepPrevious());
    EXPECT_EQ(copy->getSource(), &source);
    EXPECT_EQ(copy->getTimeStamp(), 99);
    // The test's pointer, the event and its copy each hold one reference; the items themselves are
    // not duplicated.
    EXPECT_EQ(item->getRefCount(), 3);
    EXPECT_EQ(prev->getRefCount(), 3);

    std::unique_ptr<KRTyped> emptied(event.emptyClone());
    auto* empty = dynamic_cast<KRUndoRedoEvent*>(emptied.get());
    ASSERT_NE(empty, nullptr);
    // An empty clone is of the same class but has the state of a default event.
    EXPECT_EQ(empty->getUndoRedoItem(), nullptr);
    EXPECT_TRUE(empty->isDo());

    copied.reset();
    // Destroying the copy returns its references, from three to two.
    EXPECT_EQ(item->getRefCount(), 2);
    EXPECT_EQ(prev->getRefCount(), 2);
}

}  // namespace
