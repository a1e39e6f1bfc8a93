/*
 * Checks the handler object that creates the framework's built-in commands and registers them with
 * the command manager. The handler keeps one reference per slot and the manager another, so
 * releasing the handler's set leaves the commands registered. Both the manager and the handler are
 * reached through static pointers, which the fixture replaces for each test and puts back
 * afterwards. The tests cover flags and order of creation, execution, release, repeated creation,
 * a missing manager and the singleton's life.
 */
#include "framework/app/KRFmkCommands.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRSetParamValueCmd.h"
#include "framework/app/KRSetParamValueURI.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own command manager and handler singleton, and puts
// back whatever existed before.
class KRFmkCommandsTest : public ::testing::Test {
protected:
    // The old pointers are saved and cleared before a manager is created, so that the test starts
    // with one of its own and the earlier objects are not touched.
    void SetUp() override {
        m_savedCmdMgr = KRCommandMgr::s_mgr;
        m_savedFmkCmds = KRFmkCommands::m_fmkCmds;
        KRCommandMgr::s_mgr = nullptr;
        KRFmkCommands::m_fmkCmds = nullptr;
        KRCommandMgr::initSingleton();
    }
    // The test's own singletons go first and the saved pointers come back last. In the other order
    // the release calls would hit the earlier objects, and the test's own would be lost.
    void TearDown() override {
        KRFmkCommands::releaseFmkCommands();
        KRCommandMgr::releaseSingleton();
        KRCommandMgr::s_mgr = m_savedCmdMgr;
        KRFmkCommands::m_fmkCmds = m_savedFmkCmds;
    }

    // Needs a live manager, so it must not be used once a test has released it.
    KRCommandMgr& cmdMgr() { return *KRCommandMgr::s_mgr; }
    // Lets a loop counter serve as a slot. This also allows kSlotCount itself, one past the last
    // slot, for the range checks.
    static KRFmkCommands::Slot slot(int i) { return static_cast<KRFmkCommands::Slot>(i); }

private:
    KRCommandMgr* m_savedCmdMgr = nullptr;
    KRFmkCommands* m_savedFmkCmds = nullptr;
};

TEST_F(KRFmkCommandsTest, CreatesEveryCommandWithItsFlags) {
    struct Expected {
        const char* id;
        int flags;
    };
    const int handled = KRCommand::kEnabled | KRCommand::kDocumentLockSensitive | KRCommand::kHandlerCallback;
    // Row i describes slot i, so a new slot needs its row at the same position. Only "undo" lacks
    // the document lock flag among the handled commands, and only "undo" and "redo" repeat on held
    // keys.
    const Expected expected[KRFmkCommands::kSlotCount] = {
        {"SetParamValue", KRCommand::kConstructionFlags},
        {"DefineNewUndoStep", handled},
        {"undo", KRCommand::kEnabled | KRCommand::kHandlerCallback | KRCommand::kRepeatOnHeldKeys},
        {"redo", handled | KRCommand::kRepeatOnHeldKeys},
        {"clear-undo", handled},
        {"repeat", handled},
        {"reset-hotkeys", handled},
        {"reset-layout", handled},
        {"reset-layout-curroom", handled},
        {"execute-script-file", handled},
        {"add-text-rsc", handled},
        {"log-mem-info", handled},
        {"start-track-memleak", handled},
        {"log-tracked-memleak", handled},
    };
    KRFmkCommands handler;
    handler.createCommands();
    ASSERT_EQ(cmdMgr().getCommands().size(), KRFmkCommands::kSlotCount);
    for (int i = 0; i < KRFmkCommands::kSlotCount; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_STREQ(KRFmkCommands::getCommandId(slot(i)), expected[i].id);
        KRCommand* found = cmdMgr().findCommand(expected[i].id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, handler.getCommand(slot(i)));
        EXPECT_EQ(found, cmdMgr().getCommands()[i].get()) << "registered in table order";
        EXPECT_EQ(found->getFlags(), expected[i].flags);
        // Slot 0 is SetParamValue, which has just the construction flags without the handler
        // callback, so the handler is expected from slot 1 on.
        if (i > 0) {
            EXPECT_EQ(found->getHandler(), &handler);
        }
    }
    EXPECT_NE(handler.getSetParamValueCmd(), nullptr);
    handler.releaseCommands();
}

TEST_F(KRFmkCommandsTest, HandledCommandsDoNothingInThisBuild) {
    // The fixture does not cover the undo manager, so this test swaps in its own and restores the
    // earlier one at the end.
    KRUndoMgr* savedUndoMgr = KRUndoMgr::s_mgr;
    KRUndoMgr::s_mgr = nullptr;
    KRUndoMgr::initSingleton();
    KRUndoRedoStack stack;
    stack.setUndoRedoEnabled(true);
    KRUndoMgr::s_mgr->setCurStack(&stack);
    // One recorded change, so that a working undo would show.
    KRCountedPtr<KRSetParamValueURI> item(new KRSetParamValueURI());
    stack.JUST_PUSH(item.get());

    KRFmkCommands handler;
    handler.createCommands();
    for (const char* id : {"undo", "redo", "clear-undo", "DefineNewUndoStep", "repeat"}) {
        SCOPED_TRACE(id);
        KRExecuteCommandEvent event;
        // executeCommand() answers whether the id was found, not whether the command did
        // something. The latter is seen from onExecute(), which answers false here, and from the
        // undo block, whose size stays at 1.
        EXPECT_TRUE(cmdMgr().executeCommand(id, event)) << "the command exists";
        EXPECT_FALSE(cmdMgr().findCommand(id)->onExecute(event));
        EXPECT_EQ(stack.getLastUndoBlockSize(), 1);
    }
    handler.releaseCommands();
    // The manager was given the address of the local stack, so it is released while that stack
    // still exists.
    KRUndoMgr::releaseSingleton();
    KRUndoMgr::s_mgr = savedUndoMgr;
}

TEST_F(KRFmkCommandsTest, ReleasedCommandsStayRegistered) {
    KRFmkCommands handler;
    handler.createCommands();
    KRCommand* undo = handler.getCommand(KRFmkCommands::kUndo);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->getRefCount(), 2) << "the handler's reference and the manager's";

    handler.releaseCommands();
    for (int i = 0; i < KRFmkCommands::kSlotCount; ++i) {
        EXPECT_EQ(handler.getCommand(slot(i)), nullptr);
        EXPECT_NE(cmdMgr().findCommand(KRFmkCommands::getCommandId(slot(i))), nullptr);
    }
    // Reading the command after the release is possible only because the manager still holds its
    // reference: the count drops from 2 to 1.
    EXPECT_EQ(undo->getRefCount(), 1);
    // kSlotCount is one past the last slot, and both accessors answer null for it.
    EXPECT_EQ(handler.getCommand(KRFmkCommands::kSlotCount), nullptr);
    EXPECT_EQ(KRFmkCommands::getCommandId(KRFmkCommands::kSlotCount), nullptr);
}

// createCommands() does not check for earlier commands with the same ids. With 14 slots, two calls
// leave 28 registered commands, and a lookup by id still returns the first set while the handler
// holds the second. Changes made through the handler would then miss the commands that callers
// find.
TEST_F(KRFmkCommandsTest, SecondCreationRegistersASecondSet) {
    KRFmkCommands handler;
    handler.createCommands();
    KRCommand* firstUndo = handler.getCommand(KRFmkCommands::kUndo);
    handler.createCommands();
    EXPECT_EQ(cmdMgr().getCommands().size(), 2 * KRFmkCommands::kSlotCount);
    EXPECT_NE(handler.getCommand(KRFmkCommands::kUndo), firstUndo);
    EXPECT_EQ(cmdMgr().findCommand("undo"), firstUndo) << "lookups find the first registered";
    EXPECT_EQ(firstUndo->getRefCount(), 1) << "the handler let go of the first set";
    handler.releaseCommands();
}

// Creation without a manager leaves the slots empty, so getCommand() can return null even after
// createCommands().
TEST_F(KRFmkCommandsTest, WithoutCommandManagerNothingIsCreated) {
    KRCommandMgr::releaseSingleton();
    KRFmkCommands handler;
    handler.createCommands();
    EXPECT_EQ(handler.getCommand(KRFmkCommands::kSetParamValue), nullptr);
    EXPECT_EQ(handler.getCommand(KRFmkCommands::kUndo), nullptr);
}

TEST_F(KRFmkCommandsTest, SingletonLifecycleAndClones) {
    KRFmkCommands::releaseFmkCommands();
    EXPECT_EQ(KRFmkCommands::m_fmkCmds, nullptr) << "release without a singleton does nothing";

    KRFmkCommands::initFmkCommands();
    KRFmkCommands* first = KRFmkCommands::m_fmkCmds;
    ASSERT_NE(first, nullptr);
    // A second call keeps the existing singleton. Neither call creates commands: that takes a
    // separate createCommands(), so the slots are still null.
    KRFmkCommands::initFmkCommands();
    EXPECT_EQ(KRFmkCommands::m_fmkCmds, first);
    EXPECT_EQ(first->getCommand(KRFmkCommands::kSetParamValue), nullptr);

    first->createCommands();
    KRCommand* redo = first->getCommand(KRFmkCommands::kRedo);
    {
        // A copy shares the commands and takes its own references, so "redo" goes from 2 to 3 and
        // back to 2 when the copy is deleted. No second set is registered. An empty clone has no
        // commands at all.
        std::unique_ptr<KRTyped> copy(first->copyClone());
        auto* typed = dynamic_cast<KRFmkCommands*>(copy.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->getCommand(KRFmkCommands::kRedo), redo);
        EXPECT_EQ(redo->getRefCount(), 3);
        std::unique_ptr<KRTyped> empty(first->emptyClone());
        auto* emptyHandler = dynamic_cast<KRFmkCommands*>(empty.get());
        ASSERT_NE(emptyHandler, nullptr);
        EXPECT_EQ(emptyHandler->getCommand(KRFmkCommands::kRedo), nullptr);
    }
    EXPECT_EQ(redo->getRefCount(), 2);

    // Deleting the singleton gives up its references, which takes "redo" from 2 to 1. The pointer
    // can still be read because the manager is released only in TearDown.
    KRFmkCommands::releaseFmkCommands();
    EXPECT_EQ(KRFmkCommands::m_fmkCmds, nullptr);
    EXPECT_EQ(redo->getRefCount(), 1) << "the manager keeps the command";
}

}  // namespace
