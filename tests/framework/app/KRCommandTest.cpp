/*
 * Checks how a KRCommand is built, run, copied and given a help text. The tests run a command
 * through a plain function or through a handler object, and both record what they were called
 * with, so a test can tell which callback ran and for which command. The function records into
 * globals, which the fixture resets before each test, while the text and image registries are
 * emptied after each one. Sharing of resources is checked through reference counts, and the help
 * lookup through entries put into the global text registry.
 */
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandHandler.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records every command it is asked to run and answers a chosen result.
class RecordingHandler : public KRCommandHandler {
public:
    explicit RecordingHandler(bool result) : m_result(result) {}
    // Keeps only the addresses of its arguments, so a test can compare them with its own objects
    // while those still exist. The answer is read from m_result on each call, which lets a test
    // change it between two runs.
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override {
        m_lastCmd = cmd;
        m_lastEvent = &event;
        ++m_calls;
        return m_result;
    }
    bool m_result;
    const KRCommand* m_lastCmd = nullptr;
    KRExecuteCommandEvent* m_lastEvent = nullptr;
    int m_calls = 0;
};

// Globals, because a plain function pointer carries no state of its own. Without the reset in
// SetUp the counts would carry over from one test to the next.
int g_functionCalls = 0;
const KRCommand* g_functionCmd = nullptr;

// Also stores a returned value, so that the caller's event shows it was really the one passed in.
bool recordingFunction(const KRCommand* cmd, KRExecuteCommandEvent& event) {
    ++g_functionCalls;
    g_functionCmd = cmd;
    event.setReturnedValue(true);
    return true;
}

class KRCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_functionCalls = 0;
        g_functionCmd = nullptr;
    }
    // The registries are static and outlive a test, so entries left in them could be found by id
    // in a later one.
    void TearDown() override {
        KRResourceServer::releaseAllTextRsc();
        KRResourceServer::releaseAllImgRsc();
    }
};

TEST_F(KRCommandTest, NewCommandHasDefaultsAndDoesNothing) {
    KRCommand cmd("do-it");
    EXPECT_EQ(cmd.getId(), KRStringC("do-it"));
    EXPECT_EQ(cmd.getFlags(), 0x122);
    EXPECT_TRUE(cmd.isEnabled());
    EXPECT_EQ(cmd.getTextRscEloI(), nullptr);
    EXPECT_EQ(cmd.getImgRscEloI(), nullptr);
    EXPECT_EQ(cmd.getRefCount(), 0);

    KRExecuteCommandEvent event;
    EXPECT_FALSE(cmd.onExecute(event));
    cmd.execute();
    cmd.execute(event);
    EXPECT_EQ(event.getReturnedValue(), nullptr);
}

// Being enabled is only a flag as far as execute() is concerned: clearing it takes 0x20 out of
// 0x122, which leaves 0x102, and the callback still runs. A caller that must respect the disabled
// state has to ask isEnabled() itself.
TEST_F(KRCommandTest, FunctionCallbackRunsEvenWhenDisabled) {
    KRCommand cmd("f");
    cmd.setFunction(&recordingFunction);
    cmd.setEnabled(false);
    EXPECT_EQ(cmd.getFlags(), 0x102);

    KRExecuteCommandEvent event;
    cmd.execute(event);
    EXPECT_EQ(g_functionCalls, 1);
    EXPECT_EQ(g_functionCmd, &cmd);
    ASSERT_NE(event.getReturnedValue(), nullptr);

    // execute() hands a fresh event that the caller never sees.
    cmd.execute();
    EXPECT_EQ(g_functionCalls, 2);
}

// onExecute() passes on the handler's own answer, so the same command gives true and then false as
// m_result changes. The handler's count stays at 2 after the switch to the function, which shows
// that it was no longer asked.
TEST_F(KRCommandTest, HandlerCallbackGetsTheCommandAndItsResultIsReturned) {
    RecordingHandler handler(true);
    KRCommand cmd("h");
    cmd.setHandler(&handler);
    EXPECT_TRUE(cmd.hasFlags(KRCommand::kHandlerCallback));

    KRExecuteCommandEvent event;
    EXPECT_TRUE(cmd.onExecute(event));
    EXPECT_EQ(handler.m_calls, 1);
    EXPECT_EQ(handler.m_lastCmd, &cmd);
    EXPECT_EQ(handler.m_lastEvent, &event);

    handler.m_result = false;
    EXPECT_FALSE(cmd.onExecute(event));

    // Switching to a function drops the handler and its flag.
    cmd.setFunction(&recordingFunction);
    EXPECT_FALSE(cmd.hasFlags(KRCommand::kHandlerCallback));
    EXPECT_TRUE(cmd.onExecute(event));
    EXPECT_EQ(handler.m_calls, 2);
    EXPECT_EQ(g_functionCalls, 1);
}

// The handler bit decides which callback is looked at. With the bit added by hand and no handler
// stored, onExecute() answers false and does not fall back to the function set before. Flag and
// callback therefore have to change together, as they do in setHandler() and setFunction().
TEST_F(KRCommandTest, FlagBitWithoutItsCallbackRunsNothing) {
    KRCommand cmd("x");
    cmd.setFunction(&recordingFunction);
    cmd.addFlags(KRCommand::kHandlerCallback);
    KRExecuteCommandEvent event;
    EXPECT_FALSE(cmd.onExecute(event));
    EXPECT_EQ(g_functionCalls, 0);
}

TEST_F(KRCommandTest, DefaultHandlerDoesNothing) {
    KRCommandHandler handler;
    KRCommand cmd("h");
    cmd.setHandler(&handler);
    KRExecuteCommandEvent event;
    EXPECT_FALSE(cmd.onExecute(event));

    const KRClassType* type = KRClassType::getFromName("KRCommandHandler");
    ASSERT_NE(type, nullptr);
    std::unique_ptr<KRTyped> made(type->createInstance());
    EXPECT_NE(dynamic_cast<KRCommandHandler*>(made.get()), nullptr);
    std::unique_ptr<KRTyped> copy(handler.copyClone());
    EXPECT_NE(dynamic_cast<KRCommandHandler*>(copy.get()), nullptr);
}

TEST_F(KRCommandTest, CopyCloneSharesResourcesAndKeepsCallbackAndFlags) {
    RecordingHandler handler(true);
    KRCountedPtr<KRTextResource> label(new KRTextResource("lbl", KRStringW(L"Label")));
    KRCountedPtr<KRImageResource> icon(new KRImageResource("icon"));
    KRCountedPtr<KRTextResource> help(new KRTextResource("help", KRStringW(L"Help")));
    KRCountedPtr<KRCommand> cmd(new KRCommand("orig"));
    cmd->setTextRsc(label.get());
    cmd->setImgRsc(icon.get());
    cmd->setHelpTextRsc(help.get());
    cmd->setHandler(&handler);
    cmd->addFlags(KRCommand::kRepeatOnHeldKeys);
    EXPECT_EQ(label->getRefCount(), 2);

    // The reference count is not copied with the rest: the clone's count of 1 comes from this
    // pointer alone.
    KRCountedPtr<KRCommand> clone(dynamic_cast<KRCommand*>(cmd->copyClone()));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getRefCount(), 1);
    EXPECT_EQ(clone->getId(), KRStringC("orig"));
    EXPECT_EQ(clone->getTextRscEloI(), label.get());
    EXPECT_EQ(clone->getImgRscEloI(), icon.get());
    EXPECT_EQ(clone->getHelpTextRsc(), help.get());
    EXPECT_EQ(clone->getFlags(), cmd->getFlags());
    EXPECT_EQ(label->getRefCount(), 3);
    EXPECT_EQ(icon->getRefCount(), 3);

    KRExecuteCommandEvent event;
    EXPECT_TRUE(clone->onExecute(event));
    EXPECT_EQ(handler.m_lastCmd, clone.get());

    // Drops the clone's only reference. Its destruction gives back its share of the label and
    // icon, so both counts go from 3 to 2: the local pointer and the original command.
    clone = nullptr;
    EXPECT_EQ(label->getRefCount(), 2);
    EXPECT_EQ(icon->getRefCount(), 2);

    // An empty clone starts from the defaults of a new command, not from the state of this one, so
    // id, label and added flags are all absent.
    std::unique_ptr<KRTyped> empty(cmd->emptyClone());
    const KRCommand* emptyCmd = dynamic_cast<const KRCommand*>(empty.get());
    ASSERT_NE(emptyCmd, nullptr);
    EXPECT_TRUE(emptyCmd->getId().empty());
    EXPECT_EQ(emptyCmd->getTextRscEloI(), nullptr);
    EXPECT_EQ(emptyCmd->getFlags(), 0x122);
}

TEST_F(KRCommandTest, ClassTypeIsRegisteredByName) {
    const KRClassType* type = KRClassType::getFromName("KRCommand");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, KRCommand::getClassTypeStatic());
    std::unique_ptr<KRTyped> made(type->createInstance());
    EXPECT_NE(dynamic_cast<KRCommand*>(made.get()), nullptr);
}

// A lookup needs a label. The label's id plus "-hlp" is tried first, then the command's own id
// plus "-hlp", so with label "lbl" and only "cmd-hlp" registered the second try succeeds. Without
// a label even a registered "cmd-hlp" is ignored.
TEST_F(KRCommandTest, AutoHelpPrefersTheLabelIdThenTheOwnId) {
    struct Case {
        const char* name;
        bool withLabel;
        bool labelHelpExists;
        bool ownHelpExists;
        bool helpAlreadySet;
        const char* expectedHelpId;  // null: no help
    };
    const Case cases[] = {
        {"label help found", true, true, true, false, "lbl-hlp"},
        {"falls back to own id", true, false, true, false, "cmd-hlp"},
        {"neither exists", true, false, false, false, nullptr},
        {"no label: nothing even with own help", false, false, true, false, nullptr},
        {"help already set is kept", true, true, true, true, "preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one registry. Without this, "lbl-hlp" from the first row would still be
        // found in the second, which expects "cmd-hlp".
        KRResourceServer::releaseAllTextRsc();
        if (c.labelHelpExists) {
            KRResourceServer::addTextRsc_PRIVATE("lbl-hlp", "label help");
        }
        if (c.ownHelpExists) {
            KRResourceServer::addTextRsc_PRIVATE("cmd-hlp", "own help");
        }
        KRCommand cmd("cmd");
        KRCountedPtr<KRTextResource> label(new KRTextResource("lbl", KRStringW(L"Label")));
        KRCountedPtr<KRTextResource> preset(new KRTextResource("preset", KRStringW(L"Preset")));
        if (c.withLabel) {
            cmd.setTextRsc(label.get());
        }
        if (c.helpAlreadySet) {
            cmd.setHelpTextRsc(preset.get());
        }
        cmd.autoSetHelpRscFromId();
        if (c.expectedHelpId == nullptr) {
            EXPECT_EQ(cmd.getHelpTextRsc(), nullptr);
        } else {
            ASSERT_NE(cmd.getHelpTextRsc(), nullptr);
            EXPECT_EQ(cmd.getHelpTextRsc()->getId(), KRStringC(c.expectedHelpId));
        }
    }
}

}  // namespace
