/*
 * Checks the stack that records undo items in steps and moves them between an undo half and a redo
 * half. Each half is one array of items plus an array of offsets that mark where steps begin and
 * end, and most tests compare those offsets after a series of calls. Items log each application,
 * and the test application logs the undo signals into the same log, so order can be checked as
 * well. Further tests let items call back into the stack while it is undoing or redoing, and feed
 * it ready-made histories, valid and broken.
 */
#include "framework/app/KRUndoRedoStack.h"

#include "KRUndoTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies into a std::vector, so that offsets can be compared with a braced list and printed when a
// test fails.
std::vector<int> toVector(const KRArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// Two neighbouring offsets enclose a step, and the last pair is the open one. {0, 2, 2} is a
// closed step with items 0 and 1 followed by an empty open step, so the number of steps is the
// number of offsets less one.
std::vector<int> undoOffsets(const KRUndoRedoStack& stack) { return toVector(stack.getUndoItems().offsets); }
// The redo half has no open step: {0} means nothing to redo, and {0, 2} is one step of two items.
std::vector<int> redoOffsets(const KRUndoRedoStack& stack) { return toVector(stack.getRedoItems().offsets); }

// Each test gets a stack, a log shared by its items and an application that
// logs the undo signals into the same log; the former application and the
// live-item count are checked and restored.
class KRUndoRedoStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedApp = KRApplication::s_app;
        m_app = std::make_unique<KRUndoTestApp>(&log);
        m_liveBefore = KRUndoTestItem::s_live;
    }
    void TearDown() override {
        // The stack is a member and outlives this check, so it must let go of its items before
        // they are counted.
        stack.clearUndoRedoStack();
        EXPECT_EQ(KRUndoTestItem::s_live, m_liveBefore) << "an item leaked or was deleted twice";
        m_app.reset();
        KRApplication::s_app = m_savedApp;
    }

    // The memory figure is what the item adds to the stack's memory count; it matters only to the
    // memory test.
    KRUndoTestItem* item(const std::string& name, std::int64_t memory = 0) {
        return new KRUndoTestItem(name, &log, memory);
    }
    void pushAndDo(const std::string& name) { stack.PUSH_AND_DO(item(name), nullptr); }
    // Recording on, then one closed step per name.
    void recordSteps(std::initializer_list<const char*> names) {
        // For the names a and b the undo offsets go from {0, 0} to {0, 1, 2, 2}. The log is
        // emptied at the end, so a test sees only what it does itself.
        stack.setUndoRedoEnabled(true);
        for (const char* name : names) {
            pushAndDo(name);
            stack.defineNewUndoStep();
        }
        log.clear();
    }

    // Declared before the stack and so destroyed after it, since the items in the stack keep
    // pointers to this log.
    KRUndoTestLog log;
    KRUndoRedoStack stack;

private:
    KRApplication* m_savedApp = nullptr;
    std::unique_ptr<KRUndoTestApp> m_app;
    int m_liveBefore = 0;
};

TEST_F(KRUndoRedoStackTest, NewStackHasOneEmptyOpenStep) {
    EXPECT_FALSE(stack.isUndoRedoEnabled());
    EXPECT_EQ(stack.getDocument(), nullptr);
    EXPECT_EQ(stack.getUndoStepsCount(), 1);
    EXPECT_EQ(stack.getLastUndoBlockSize(), 0);
    EXPECT_EQ(stack.getLastUndoRedoItem(false), nullptr);
    EXPECT_FALSE(stack.undoIsLocked());

    stack.doUndo();
    // With nothing to undo, the first signal is still sent but the closing one is not. A redo
    // without history sends neither.
    EXPECT_EQ(log, (KRUndoTestLog{"beforeUndo"}));
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
    log.clear();
    stack.doRedo();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0}));
}

TEST_F(KRUndoRedoStackTest, UndoTakesAStepBackInReverseAndRedoReplaysItInOrder) {
    KRTyped document;
    stack.setDocument(&document);
    std::vector<std::string> seen;
    stack.setUndoRedoEnabled(true);
    for (const char* name : {"a", "b"}) {
        KRUndoTestItem* made = item(name);
        // Runs for the do, the undo and the redo alike, and compares the kind of the event with
        // the state the stack reports at that moment.
        made->setReaction([&seen, &document, this](KRUndoRedoEvent& event, KRUndoTestItem&) {
            // Every event built by the stack carries it, whatever its kind.
            EXPECT_EQ(event.getUndoRedoStack(), &stack);
            EXPECT_EQ(event.getDocument(), &document);
            EXPECT_EQ(event.isUndo(), stack.isInUndo());
            EXPECT_EQ(event.isRedo(), stack.isInRedo());
        });
        stack.PUSH_AND_DO(made, nullptr);
    }
    stack.defineNewUndoStep();
    // Both items went into the one open step before it was closed, giving {0, 2} and then {0, 2,
    // 2}.
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(stack.getUndoStepsCount(), 2);

    log.clear();
    stack.doUndo();
    EXPECT_EQ(log, (KRUndoTestLog{"beforeUndo", "b:undo", "a:undo", "undo"}));
    // The step has left the undo half and an empty open step remains; the redo half below holds
    // both items as one step.
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0, 2}));
    EXPECT_FALSE(stack.isInUndo());

    log.clear();
    stack.doRedo();
    EXPECT_EQ(log, (KRUndoTestLog{"beforeRedo", "a:redo", "b:redo", "redo"}));
    // The redone step is closed again and followed by an empty open step, exactly as it was before
    // the undo.
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0}));
    EXPECT_FALSE(stack.isInRedo());
}

// Operations: p = PUSH_AND_DO, j = JUST_PUSH, d = defineNewUndoStep,
// b = beginUndoStep, e = endUndoStep, x = popLastUndoRedoItem.
struct StepCase {
    // Operations are separated by spaces, since the test reads them with a stream.
    const char* ops;
    std::vector<int> offsets;
};

class KRUndoRedoStackStepTest : public KRUndoRedoStackTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(KRUndoRedoStackStepTest, StepsCloseOnlyWhenAskedAndNeverEmpty) {
    stack.setUndoRedoEnabled(true);
    std::istringstream ops(GetParam().ops);
    std::string op;
    int n = 0;
    // The number in the name goes up with each operation, not with each item.
    while (ops >> op) {
        const std::string name = "i" + std::to_string(n++);
        if (op == "p") {
            pushAndDo(name);
        } else if (op == "j") {
            stack.JUST_PUSH(item(name));
        } else if (op == "d") {
            stack.defineNewUndoStep();
        } else if (op == "b") {
            stack.beginUndoStep();
        } else if (op == "e") {
            stack.endUndoStep();
        } else if (op == "x") {
            stack.popLastUndoRedoItem();
        }
    }
    EXPECT_EQ(undoOffsets(stack), GetParam().offsets) << GetParam().ops;
    // The last offset must always equal the number of items, or the open step would leave out
    // items or reach past the end.
    EXPECT_EQ(stack.getUndoItems().items.size(), GetParam().offsets.back());
}

// As an example, b p d p begins with {0, 0}; the first p gives {0, 1}, d closes the step despite
// the open bracket and gives {0, 1, 1}, and the second p gives {0, 1, 2}.
INSTANTIATE_TEST_SUITE_P(Sequences, KRUndoRedoStackStepTest,
                         ::testing::Values(StepCase{"d", {0, 0}}, StepCase{"p d d", {0, 1, 1}},
                                           // Both recording operations fill the same open step.
                                           StepCase{"p j p d", {0, 3, 3}},
                                           // Nested brackets close once, at the outermost end.
                                           StepCase{"b b p p p e", {0, 3}}, StepCase{"b b p p p e e", {0, 3, 3}},
                                           // An unbalanced end (nesting 0 to -1) closes nothing.
                                           StepCase{"p e", {0, 1}},
                                           // defineNewUndoStep closes at any nesting.
                                           StepCase{"b p d p", {0, 1, 2}},
                                           // Popping shortens the open step only; an empty one stays as it is.
                                           StepCase{"p p x", {0, 1}}, StepCase{"p d x", {0, 1, 1}},
                                           StepCase{"x", {0, 0}}));

TEST_F(KRUndoRedoStackTest, RecordingOffAppliesWithoutRecordingAndKeepsTheRedoHistory) {
    // JUST_PUSH ignores the switch, so a history can exist with recording off.
    stack.JUST_PUSH(item("a"));
    stack.defineNewUndoStep();
    stack.doUndo();
    ASSERT_EQ(redoOffsets(stack), (std::vector<int>{0, 1}));
    log.clear();

    KRUndoRedoEvent event;
    // Declared in advance by the caller; with recording off it must not change either half of the
    // history.
    event.declareMerged(true);
    // The stack puts itself, the kind and the item into the caller's event, which the checks below
    // read back.
    stack.PUSH_AND_DO(item("b"), &event);
    EXPECT_EQ(log, (KRUndoTestLog{"b:do"}));
    EXPECT_EQ(event.getUndoRedoStack(), &stack);
    EXPECT_TRUE(event.isDo());
    ASSERT_NE(event.getUndoRedoItem(), nullptr);
    EXPECT_EQ(event.getUndoRedoItem()->getRefCount(), 1) << "only the caller's event holds the unrecorded item";
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0, 1}));
}

// The redo items belong to a state that the new item has replaced; replaying a after b would apply
// it to something it was not made for. Both ways of recording have to drop them.
TEST_F(KRUndoRedoStackTest, RecordingAfterAnUndoDropsTheRedoHistory) {
    for (bool justPush : {false, true}) {
        stack.clearUndoRedoStack();
        recordSteps({"a"});
        stack.doUndo();
        ASSERT_EQ(redoOffsets(stack), (std::vector<int>{0, 1}));
        if (justPush) {
            stack.JUST_PUSH(item("b"));
        } else {
            pushAndDo("b");
        }
        EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0})) << justPush;
        EXPECT_TRUE(stack.getRedoItems().items.empty());
    }
}

TEST_F(KRUndoRedoStackTest, MergesKeepOrReplaceThePreviousItemOfTheOpenStep) {
    for (bool keepPrevious : {true, false}) {
        stack.clearUndoRedoStack();
        stack.setUndoRedoEnabled(true);
        pushAndDo("first");
        KRUndoRedoItem* first = stack.getLastUndoRedoItem(true);
        KRUndoTestItem* second = item("second");
        KRUndoRedoItem* offered = nullptr;
        second->setReaction([&](KRUndoRedoEvent& event, KRUndoTestItem&) {
            // The previous item is noted here because the event exists only during the call.
            offered = event.getPrevURIForMerging();
            event.declareMerged(keepPrevious);
        });
        stack.PUSH_AND_DO(second, nullptr);
        EXPECT_EQ(offered, first);
        // Either way one item remains: keeping the previous one drops second, and otherwise second
        // takes the place of first.
        EXPECT_EQ(stack.getLastUndoBlockSize(), 1) << keepPrevious;
        // When the previous item is kept, second may already be deleted, so the pointer is used
        // only in the other case.
        EXPECT_EQ(stack.getLastUndoRedoItem(true), keepPrevious ? first : static_cast<KRUndoRedoItem*>(second));
    }
}

TEST_F(KRUndoRedoStackTest, NoPreviousItemIsOfferedAcrossAClosedStep) {
    recordSteps({"a"});
    KRUndoTestItem* next = item("b");
    // Starts as true, so that false at the end also proves that the reaction ran.
    bool offered = true;
    next->setReaction([&](KRUndoRedoEvent& event, KRUndoTestItem&) {
        offered = event.getPrevURIForMerging() != nullptr;
        event.declareMerged(false);
    });
    stack.PUSH_AND_DO(next, nullptr);
    EXPECT_FALSE(offered);
    // A merge declared with nothing to merge into records the item as usual.
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 1, 2}));
}

TEST_F(KRUndoRedoStackTest, UndoOfAnOpenStepKeepsTheStepCount) {
    stack.setUndoRedoEnabled(true);
    pushAndDo("a");
    pushAndDo("b");
    ASSERT_EQ(stack.getUndoStepsCount(), 1);
    log.clear();
    // Both items are in the open step, so the count is 1. Undoing them empties that step without
    // removing it, the count stays at 1, and 0 cannot be reached.
    EXPECT_FALSE(stack.goToStepsCount(0));
    EXPECT_EQ(log, (KRUndoTestLog{"beforeUndo", "b:undo", "a:undo", "undo"}));
    EXPECT_EQ(stack.getUndoStepsCount(), 1);
    EXPECT_EQ(stack.getLastUndoBlockSize(), 0);
}

TEST_F(KRUndoRedoStackTest, GoToStepsCountWalksTheHistory) {
    recordSteps({"a", "b", "c"});
    // Three closed steps and the empty open one.
    ASSERT_EQ(stack.getUndoStepsCount(), 4);

    EXPECT_TRUE(stack.goToStepsCount(4));
    EXPECT_TRUE(log.empty()) << "the present count needs no step";

    // Undoes c and then b, which takes the count from 4 to 2 and leaves only a in the undo half.
    EXPECT_TRUE(stack.goToStepsCount(2));
    EXPECT_EQ(stack.getUndoStepsCount(), 2);
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 1, 1}));

    log.clear();
    // Two redos bring the count back to 4; then the redo half is empty, so the walk stops short of
    // 6 and reports failure.
    EXPECT_FALSE(stack.goToStepsCount(6));
    EXPECT_EQ(log, (KRUndoTestLog{"beforeRedo", "b:redo", "redo", "beforeRedo", "c:redo", "redo"}));
    EXPECT_EQ(stack.getUndoStepsCount(), 4);
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST_F(KRUndoRedoStackTest, NothingIsRecordedWhileAnUndoOrRedoRuns) {
    recordSteps({"a"});
    KRUndoRedoItem* a = stack.getLastUndoRedoItem(false);
    // Set after a was recorded, so the first time it runs is during the undo.
    dynamic_cast<KRUndoTestItem*>(a)->setReaction([this](KRUndoRedoEvent& event, KRUndoTestItem&) {
        if (event.isDo()) {
            return;
        }
        // The changes an undone or replayed item makes are part of the undo
        // or redo: applied, never recorded.
        stack.PUSH_AND_DO(item("nested-push-and-do"), nullptr);
        stack.JUST_PUSH(item("nested-just-push"));
    });
    stack.doUndo();
    // The item from PUSH_AND_DO is applied in the middle of the undo, while the one from JUST_PUSH
    // leaves no trace in the log.
    EXPECT_EQ(log, (KRUndoTestLog{"beforeUndo", "a:undo", "nested-push-and-do:do", "undo"}));
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
    // Only a has moved over. A nested item recorded here would have added to the history or
    // dropped the redo half.
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0, 1}));
    log.clear();
    stack.doRedo();
    EXPECT_EQ(log, (KRUndoTestLog{"beforeRedo", "a:redo", "nested-push-and-do:do", "redo"}));
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0}));
}

TEST_F(KRUndoRedoStackTest, AHandlerClearingTheStackDuringAnUndoLeavesAValidHistory) {
    recordSteps({"a"});
    pushAndDo("b");
    pushAndDo("c");
    stack.defineNewUndoStep();
    // The last item is c, which is undone first. It empties the stack while b of the same step is
    // still to come, so the running undo must not rely on items or offsets it read earlier.
    dynamic_cast<KRUndoTestItem*>(stack.getLastUndoRedoItem(false))
        ->setReaction([this](KRUndoRedoEvent& event, KRUndoTestItem&) {
            if (event.isUndo()) {
                stack.clearUndoRedoStack();
            }
        });
    stack.doUndo();
    // The undo must not move the step to the redo half after the clearing; both halves have to end
    // in their empty form.
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
    EXPECT_TRUE(stack.getUndoItems().items.empty());
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0}));
    EXPECT_FALSE(stack.isInUndo());
}

TEST_F(KRUndoRedoStackTest, AHandlerClearingTheStackDuringARedoLeavesAValidHistory) {
    recordSteps({"a"});
    pushAndDo("b");
    pushAndDo("c");
    stack.defineNewUndoStep();
    // The last item is c, which a redo replays after b. The clearing therefore comes when part of
    // the step is already redone, and none of it may reappear afterwards.
    dynamic_cast<KRUndoTestItem*>(stack.getLastUndoRedoItem(false))
        ->setReaction([this](KRUndoRedoEvent& event, KRUndoTestItem&) {
            if (event.isRedo()) {
                stack.clearUndoRedoStack();
            }
        });
    stack.doUndo();
    // Both items of the undone step are waiting; a is in a step of its own and stays in the undo
    // half.
    ASSERT_EQ(stack.getRedoItems().items.size(), 2);
    stack.doRedo();
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
    EXPECT_TRUE(stack.getUndoItems().items.empty());
    EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0}));
    EXPECT_TRUE(stack.getRedoItems().items.empty());
    EXPECT_FALSE(stack.isInRedo());
}

TEST_F(KRUndoRedoStackTest, ItemsLiveWhileHeldAndGoWithTheirLastReference) {
    const int before = KRUndoTestItem::s_live;
    recordSteps({"a", "b"});
    EXPECT_EQ(KRUndoTestItem::s_live, before + 2);
    stack.doUndo();
    EXPECT_EQ(KRUndoTestItem::s_live, before + 2) << "an undone item moves to the redo half";
    stack.popLastUndoRedoItem();  // the open step is empty: nothing removed
    EXPECT_EQ(KRUndoTestItem::s_live, before + 2);
    pushAndDo("c");
    EXPECT_EQ(KRUndoTestItem::s_live, before + 2) << "b was dropped with the redo history";
    stack.popLastUndoRedoItem();
    // c is gone and only a is left.
    EXPECT_EQ(KRUndoTestItem::s_live, before + 1);
    {
        KRUndoRedoStack scoped;
        scoped.setUndoRedoEnabled(true);
        scoped.PUSH_AND_DO(item("d"), nullptr);
        scoped.defineNewUndoStep();
        scoped.PUSH_AND_DO(item("e"), nullptr);
        scoped.doUndo();
        // The undo moved e out of the open step, so this stack holds d in one half and e in the
        // other, on top of the a of the outer stack.
        EXPECT_EQ(KRUndoTestItem::s_live, before + 3);
    }
    EXPECT_EQ(KRUndoTestItem::s_live, before + 1) << "destroying a stack releases both halves";
    // Switching the recording off also clears the history, which releases a.
    stack.setUndoRedoEnabled(false);
    EXPECT_EQ(KRUndoTestItem::s_live, before);
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
}

TEST_F(KRUndoRedoStackTest, NullItemsAreIgnored) {
    stack.setUndoRedoEnabled(true);
    stack.PUSH_AND_DO(nullptr, nullptr);
    stack.JUST_PUSH(nullptr);
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
}

TEST_F(KRUndoRedoStackTest, UndoWithoutAnApplicationSignalsNothing) {
    recordSteps({"a"});
    KRApplication* app = KRApplication::s_app;
    // The saved pointer is put back before the check below, so the fixture finds the application
    // it set.
    KRApplication::s_app = nullptr;
    stack.doUndo();
    stack.doRedo();
    KRApplication::s_app = app;
    // The items are applied as usual; only the signals before and after them are missing.
    EXPECT_EQ(log, (KRUndoTestLog{"a:undo", "a:redo"}));
}

TEST_F(KRUndoRedoStackTest, SwapExchangesHistoriesButNotDocuments) {
    KRTyped mine, theirs;
    stack.setDocument(&mine);
    recordSteps({"a"});
    // The lock and the bracket give this stack values that differ from those of a new one, so the
    // checks can tell what was exchanged and what stayed.
    stack.lockUndo();
    stack.beginUndoStep();
    KRUndoRedoStack other;
    other.setDocument(&theirs);

    stack.swap(other);
    EXPECT_EQ(stack.getDocument(), &mine);
    EXPECT_EQ(other.getDocument(), &theirs);
    EXPECT_FALSE(stack.isUndoRedoEnabled());
    EXPECT_TRUE(other.isUndoRedoEnabled());
    EXPECT_FALSE(stack.undoIsLocked());
    EXPECT_TRUE(other.undoIsLocked());
    // The step nesting stays with its stack, as the document does, while the items, the recording
    // switch and the lock change places.
    EXPECT_EQ(stack.getStepNesting(), 1);
    EXPECT_EQ(other.getStepNesting(), 0);
    EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0}));
    EXPECT_EQ(undoOffsets(other), (std::vector<int>{0, 1, 1}));
}

TEST_F(KRUndoRedoStackTest, LockIsACounterForClients) {
    stack.lockUndo();
    stack.lockUndo();
    stack.unlockUndo();
    // Two locks need two unlocks: the counter has gone from 2 to 1 and the stack still counts as
    // locked.
    EXPECT_TRUE(stack.undoIsLocked());
    stack.unlockUndo();
    EXPECT_FALSE(stack.undoIsLocked());
}

TEST_F(KRUndoRedoStackTest, MemoryCountsReservedRoomAndWhatHandlersReport) {
    // Each half reserves room for 51 offsets of 4 bytes and 200 item pointers. With 8-byte
    // pointers that is 408 + 3200 = 3608 bytes, held even by an empty stack.
    const std::int64_t reserved = (51 + 51) * 4 + (200 + 200) * static_cast<std::int64_t>(sizeof(void*));
    EXPECT_EQ(stack.getDynMemoryUsed(), reserved);
    EXPECT_EQ(stack.getMemoryUsed(), reserved + 8);

    stack.setUndoRedoEnabled(true);
    stack.PUSH_AND_DO(item("a", 100), nullptr);
    stack.defineNewUndoStep();
    stack.PUSH_AND_DO(item("b", 20), nullptr);
    stack.doUndo();
    // The undo moved b to the redo half, so 100 comes from one half and 20 from the other. The few
    // items fit in the reserved room, which does not grow.
    EXPECT_EQ(stack.getDynMemoryUsed(), reserved + 120) << "both halves are counted";
}

struct HistoryCase {
    const char* what;
    std::vector<int> undoOffsets;
    int undoItems;
    std::vector<int> redoOffsets;
    int redoItems;
    // Puts a null in place of the first undo item; the redo half never gets one.
    bool nullItem;
    bool valid;
};

class KRUndoRedoStackHistoryTest : public KRUndoRedoStackTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(KRUndoRedoStackHistoryTest, OnlyAValidHistoryIsTakenIn) {
    const HistoryCase& c = GetParam();
    auto makeHalf = [this](const std::vector<int>& offsets, int numItems, bool withNull) {
        KRUndoRedoStack::ItemBlocs half;
        // The offsets are emptied first, so that the half holds exactly those of the case, even
        // when there are none.
        half.offsets.clear();
        for (int offset : offsets) {
            half.offsets.push_back(offset);
        }
        for (int i = 0; i < numItems; ++i) {
            half.items.push_back(withNull && i == 0 ? nullptr : item("h" + std::to_string(i)));
        }
        return half;
    };
    KRUndoRedoStack::ItemBlocs undo = makeHalf(c.undoOffsets, c.undoItems, c.nullItem);
    KRUndoRedoStack::ItemBlocs redo = makeHalf(c.redoOffsets, c.redoItems, false);
    EXPECT_EQ(stack.setHistory(undo, redo), c.valid) << c.what;
    if (c.valid) {
        EXPECT_EQ(undoOffsets(stack), c.undoOffsets);
        EXPECT_EQ(redoOffsets(stack), c.redoOffsets);
    } else {
        // The stack was new before the call, so a refused history must leave it in the form of an
        // empty one. The refused items have to be freed too, or the count in TearDown() fails.
        EXPECT_EQ(undoOffsets(stack), (std::vector<int>{0, 0})) << c.what;
        EXPECT_EQ(redoOffsets(stack), (std::vector<int>{0})) << c.what;
    }
}

// A valid half starts at offset 0, never decreases and ends at its number of items; the undo half
// needs two offsets at least and the redo half one. The invalid cases each break one rule: {0, 2,
// 1} with one item ends correctly and fails only because 1 follows 2.
INSTANTIATE_TEST_SUITE_P(Histories, KRUndoRedoStackHistoryTest,
                         ::testing::Values(HistoryCase{"valid", {0, 1, 2}, 2, {0, 1}, 1, false, true},
                                           HistoryCase{"one undo offset", {0}, 0, {0}, 0, false, false},
                                           HistoryCase{"first offset not 0", {1, 1}, 1, {0}, 0, false, false},
                                           HistoryCase{"decreasing offsets", {0, 2, 1}, 1, {0}, 0, false, false},
                                           HistoryCase{"offsets short of the items", {0, 1}, 2, {0}, 0, false, false},
                                           HistoryCase{"redo offsets empty", {0, 0}, 0, {}, 0, false, false},
                                           HistoryCase{"null item", {0, 1}, 1, {0}, 0, true, false}));

}  // namespace
