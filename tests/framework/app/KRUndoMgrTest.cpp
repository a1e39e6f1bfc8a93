/*
 * Checks the undo manager, a singleton that passes its calls on to whichever stack is current. The
 * fixture sets the static manager and application pointers aside, gives the test its own, and
 * restores them afterwards. Items and the test application write to one shared log, so a test can
 * compare the order of applications and signals. The tests cover the manager without a stack, with
 * a stack, and when the application is reinitialised.
 */
#include "framework/app/KRUndoMgr.h"

#include "KRUndoTestSupport.h"
#include "framework/app/KRUndoRedoStack.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own manager singleton and application, and puts back
// whatever manager and application existed before.
class KRUndoMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedMgr = KRUndoMgr::s_mgr;
        // With the pointer null, initSingleton() makes a fresh manager; otherwise it would keep
        // the existing one and the test would work on that.
        KRUndoMgr::s_mgr = nullptr;
        // Read before the test application is built, so that the pointer saved is the former one.
        m_savedApp = KRApplication::s_app;
        m_app = std::make_unique<KRUndoTestApp>(&log);
        m_liveBefore = KRUndoTestItem::s_live;
    }
    void TearDown() override {
        // The test's manager has to be released before the saved pointer goes back; in the other
        // order the release would hit the saved manager.
        KRUndoMgr::releaseSingleton();
        KRUndoMgr::s_mgr = m_savedMgr;
        m_app.reset();
        KRApplication::s_app = m_savedApp;
        // The locals of the test body, events and stacks among them, are gone by now, so an item
        // still counted has a reference that was never given back.
        EXPECT_EQ(KRUndoTestItem::s_live, m_liveBefore) << "an item leaked or was deleted twice";
    }

    // Can be called repeatedly, since a second init keeps the manager that is there.
    KRUndoMgr& mgr() {
        KRUndoMgr::initSingleton();
        return *KRUndoMgr::getUndoMgr();
    }
    // The item comes back without an owner. It lives on only if an event or a stack takes a
    // reference, so a test must not use the pointer after a call that may drop the item.
    KRUndoTestItem* item(const std::string& name) { return new KRUndoTestItem(name, &log); }
    KRApplication& app() { return *m_app; }

    KRUndoTestLog log;

private:
    KRUndoMgr* m_savedMgr = nullptr;
    KRApplication* m_savedApp = nullptr;
    std::unique_ptr<KRUndoTestApp> m_app;
    int m_liveBefore = 0;
};

TEST_F(KRUndoMgrTest, SingletonIsMadeAndReleasedOnceEach) {
    EXPECT_EQ(KRUndoMgr::getUndoMgr(), nullptr);
    KRUndoMgr::releaseSingleton();
    EXPECT_EQ(KRUndoMgr::getUndoMgr(), nullptr);
    // The second round shows that a release leaves the way free for a new manager.
    for (int round = 0; round < 2; ++round) {
        KRUndoMgr::initSingleton();
        KRUndoMgr* first = KRUndoMgr::getUndoMgr();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getCurStack(), nullptr);
        KRUndoMgr::initSingleton();
        EXPECT_EQ(KRUndoMgr::getUndoMgr(), first) << "a second init keeps the manager";
        KRUndoMgr::releaseSingleton();
        EXPECT_EQ(KRUndoMgr::s_mgr, nullptr);
        KRUndoMgr::releaseSingleton();
        EXPECT_EQ(KRUndoMgr::s_mgr, nullptr);
    }
}

TEST_F(KRUndoMgrTest, WithoutACurrentStackChangesAreStillApplied) {
    KRUndoMgr& undo = mgr();
    const int before = KRUndoTestItem::s_live;

    KRUndoTestItem* pushed = item("pushed");
    KRTyped unsetDocument;
    KRUndoRedoStack unsetStack;
    // Both pointers start out non-null, so finding null later proves that the reaction ran and was
    // given null.
    KRTyped* documentSeen = &unsetDocument;
    KRUndoRedoStack* stackSeen = &unsetStack;
    pushed->setReaction([&](KRUndoRedoEvent& event, KRUndoTestItem&) {
        documentSeen = event.getDocument();
        stackSeen = event.getUndoRedoStack();
    });
    undo.PUSH_AND_DO(pushed, nullptr);
    EXPECT_EQ(log, (KRUndoTestLog{"pushed:do"}));
    EXPECT_EQ(stackSeen, nullptr);
    EXPECT_EQ(documentSeen, nullptr);
    EXPECT_EQ(KRUndoTestItem::s_live, before) << "an unrecorded item nobody holds goes with the call";

    // A caller's event is applied as a do, whatever kind it held.
    KRUndoRedoEvent event;
    event.setKind(KRUndoRedoEvent::kUndo);
    undo.PUSH_AND_DO(item("with-event"), &event);
    EXPECT_TRUE(event.isDo());
    EXPECT_EQ(log.back(), "with-event:do");
    EXPECT_EQ(KRUndoTestItem::s_live, before + 1) << "the caller's event still holds its item";

    undo.JUST_DO(item("just-do"), nullptr);
    EXPECT_EQ(log.back(), "just-do:do");
    undo.JUST_PUSH(item("just-push"));
    EXPECT_EQ(log.back(), "just-do:do") << "JUST_PUSH never applies";
    // Still one more than before: the event holds its item, while those given to JUST_DO and
    // JUST_PUSH are already gone.
    EXPECT_EQ(KRUndoTestItem::s_live, before + 1);
}

TEST_F(KRUndoMgrTest, WithoutACurrentStackQueriesAnswerTheirDefaults) {
    KRUndoMgr& undo = mgr();
    undo.enableUndoRedo(true);
    undo.defineNewUndoStep();
    undo.beginUndoStep();
    undo.endUndoStep();
    undo.lockUndo();
    undo.unlockUndo();
    undo.popLastUndoRedoItem();
    undo.doUndo();
    undo.doRedo();
    undo.clearUndoRedoStack();
    EXPECT_TRUE(log.empty()) << "no stack, no undo signal";
    EXPECT_EQ(undo.getLastUndoRedoItem(false), nullptr);
    // Without a stack there is no counter to lower, so the answer is true even after unlockUndo().
    EXPECT_TRUE(undo.undoIsLocked());
    EXPECT_EQ(undo.getUndoStepsCount(), -1);
    EXPECT_FALSE(undo.goToStepsCount(1));
}

TEST_F(KRUndoMgrTest, OperationsForwardToTheCurrentStack) {
    KRUndoMgr& undo = mgr();
    KRUndoRedoStack stack;
    undo.setCurStack(&stack);
    undo.enableUndoRedo(true);
    EXPECT_TRUE(stack.isUndoRedoEnabled());

    undo.beginUndoStep();
    undo.PUSH_AND_DO(item("a"), nullptr);
    undo.JUST_PUSH(item("b"));
    undo.endUndoStep();
    // The bracket closes one step holding a and b, and the new open step makes two.
    EXPECT_EQ(undo.getUndoStepsCount(), 2);
    undo.PUSH_AND_DO(item("c"), nullptr);
    EXPECT_EQ(undo.getLastUndoRedoItem(true), stack.getLastUndoRedoItem(true));
    undo.popLastUndoRedoItem();
    // c was alone in the open step, so popping it leaves that step empty.
    EXPECT_EQ(stack.getLastUndoBlockSize(), 0);
    undo.defineNewUndoStep();
    EXPECT_EQ(undo.getUndoStepsCount(), 2) << "an empty open step is not closed";

    undo.lockUndo();
    EXPECT_TRUE(stack.undoIsLocked());
    EXPECT_TRUE(undo.undoIsLocked());
    undo.unlockUndo();
    EXPECT_FALSE(undo.undoIsLocked());

    log.clear();
    undo.doUndo();
    // b was only pushed and never applied, yet it is undone like a; the undo goes by what was
    // recorded.
    EXPECT_EQ(log, (KRUndoTestLog{"beforeUndo", "b:undo", "a:undo", "undo"}));
    EXPECT_TRUE(undo.goToStepsCount(2));
    EXPECT_EQ(log.back(), "redo");
    undo.clearUndoRedoStack();
    EXPECT_EQ(stack.getUndoStepsCount(), 1);
    undo.enableUndoRedo(false);
    EXPECT_FALSE(stack.isUndoRedoEnabled());
    // The manager outlives this local stack until TearDown() and would be left with a dangling
    // pointer.
    undo.setCurStack(nullptr);
}

TEST_F(KRUndoMgrTest, JustDoAppliesWithoutHistory) {
    KRUndoMgr& undo = mgr();
    KRUndoRedoStack current;
    KRUndoRedoStack other;
    current.setUndoRedoEnabled(true);
    undo.setCurStack(&current);

    struct Case {
        const char* what;
        bool withEvent;
        KRUndoRedoStack* eventStack;
        KRUndoRedoEvent::Kind kind;
        KRUndoRedoStack* expectedStack;
        const char* expectedLog;
    };
    // The current stack is filled in only where the event brings none. The kind of the event is
    // kept, unlike in PUSH_AND_DO, which turns it into a do.
    const Case cases[] = {
        {"no event", false, nullptr, KRUndoRedoEvent::kDo, &current, "x:do"},
        {"event without stack", true, nullptr, KRUndoRedoEvent::kRedo, &current, "x:redo"},
        {"event with its own stack", true, &other, KRUndoRedoEvent::kUndo, &other, "x:undo"},
    };
    for (const Case& c : cases) {
        log.clear();
        KRUndoTestItem* x = item("x");
        KRUndoRedoStack* seen = nullptr;
        x->setReaction([&seen](KRUndoRedoEvent& event, KRUndoTestItem&) { seen = event.getUndoRedoStack(); });
        KRUndoRedoEvent event;
        event.setKind(c.kind);
        event.setUndoRedoStack(c.eventStack);
        undo.JUST_DO(x, c.withEvent ? &event : nullptr);
        EXPECT_EQ(log, (KRUndoTestLog{c.expectedLog})) << c.what;
        EXPECT_EQ(seen, c.expectedStack) << c.what;
        EXPECT_EQ(current.getUndoStepsCount(), 1) << c.what;
        EXPECT_EQ(current.getLastUndoRedoItem(false), nullptr) << c.what;
    }
    undo.setCurStack(nullptr);
}

TEST_F(KRUndoMgrTest, ReinitApplicationClearsTheCurrentStack) {
    app().reinitApplication();  // no manager yet: nothing to clear

    KRUndoMgr& undo = mgr();
    app().reinitApplication();  // no current stack

    KRUndoRedoStack stack;
    undo.setCurStack(&stack);
    undo.enableUndoRedo(true);
    undo.PUSH_AND_DO(item("a"), nullptr);
    undo.defineNewUndoStep();
    undo.PUSH_AND_DO(item("b"), nullptr);
    undo.defineNewUndoStep();
    // The undo leaves a in the undo half and b in the redo half, so that the clearing has both to
    // empty.
    undo.doUndo();
    app().reinitApplication();
    EXPECT_EQ(stack.getUndoStepsCount(), 1);
    EXPECT_EQ(stack.getLastUndoRedoItem(false), nullptr);
    EXPECT_TRUE(stack.getRedoItems().items.empty());
    EXPECT_TRUE(stack.isUndoRedoEnabled()) << "clearing leaves the switch alone";
    undo.setCurStack(nullptr);
}

}  // namespace
