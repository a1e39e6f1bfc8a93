/*
 * Checks how the application starts and releases the framework, and what it does before, between
 * and after sessions. A session has two steps each way: init_Fmk creates the managers and
 * buildParamsAndCommands_Fmk fills them, then the parameters and commands are released before the
 * framework. The managers are process-wide pointers, so each test must begin and end with none of
 * them set. The init state tells the phases apart: 1 while started, 2 after a release.
 */
#include "framework/app/KRApplication.h"

#include "LoftanTestEnv.h"
#include "framework/app/KRAppThreadMgr.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRFmkCommands.h"
#include "framework/app/KRFmkParams.h"
#include "framework/app/KRFmkPrefs.h"
#include "framework/app/KRPlugIn.h"
#include "framework/app/KRPlugInMgr.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRScriptMgr.h"
#include "framework/app/KRSetParamValueURI.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringCParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the registered step functions saw, while a test listens.
bool g_stepLogArmed = false;
std::vector<std::string> g_stepLog;

void logIfArmed(const std::string& entry) {
    if (g_stepLogArmed) {
        g_stepLog.push_back(entry);
    }
}

// Looks for managers from inside the start step's "before" function, so the log proves that it ran
// ahead of their creation.
void beforeFmkStart() {
    const bool none = KRAppThreadMgr::s_mgr == nullptr && KRCommandMgr::s_mgr == nullptr &&
                      KRParamMgr::s_mgr == nullptr && KRUndoMgr::s_mgr == nullptr;
    logIfArmed(none ? "BStn-before:no-manager" : "BStn-before:managers");
}

void afterFmkStart() { logIfArmed(KRCommandMgr::s_mgr != nullptr ? "BStn-after:managers" : "BStn-after:none"); }

// A command can be found only once the build step has made it, so this entry shows that the
// function ran after the step and not merely during the session.
void afterBuildFirst() {
    const bool built = KRFmkCommands::m_fmkCmds != nullptr &&
                       KRFmkCommands::m_fmkCmds->getCommand(KRFmkCommands::kLogTrackedMemleak) != nullptr;
    logIfArmed(built ? "BCPs-after-1:commands" : "BCPs-after-1:none");
}

// Registered after afterBuildFirst for the same step; its place in the log shows that functions of
// one step run in the order of registration.
void afterBuildSecond() { logIfArmed("BCPs-after-2"); }

// The step registry has no removal: the functions are registered once per
// process and stay quiet unless a test arms the log.
void registerStepFunctionsOnce() {
    // Without the flag, a second call in the same process would register the functions again and
    // double the log entries.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    KRApplication::addStaticInitFunc(&beforeFmkStart, kKRAppInitStepFmkStart, kKRAppInitBeforeStep);
    KRApplication::addStaticInitFunc(&afterFmkStart, kKRAppInitStepFmkStart, kKRAppInitAfterStep);
    KRApplication::addStaticInitFunc(&afterBuildFirst, kKRAppInitStepBuildParamsAndCommands, kKRAppInitAfterStep);
    KRApplication::addStaticInitFunc(&afterBuildSecond, kKRAppInitStepBuildParamsAndCommands, kKRAppInitAfterStep);
}

class KRRecordingPlugIn : public KRPlugIn {
public:
    void onPlugInMessage(KRPlugInMessageType message) override { messages.push_back(message); }
    std::vector<KRPlugInMessageType> messages;
};

// A manager added to the start-up has to be added here too, or one left over after a release would
// go unnoticed.
bool noFrameworkManager() {
    return KRAppThreadMgr::s_mgr == nullptr && KRCommandMgr::s_mgr == nullptr && KRParamMgr::s_mgr == nullptr &&
           KRUndoMgr::s_mgr == nullptr && KRScriptMgr::s_mgr == nullptr && KRFmkParams::s_fmkParams == nullptr &&
           KRFmkCommands::m_fmkCmds == nullptr && KRFmkPrefs::s_prefs == nullptr && KRPlugInMgr::getMgr() == nullptr &&
           KRPrefMgr::s_prefMgr == nullptr;
}

// Each test gets an application of its own, its local data folder in the
// test's temporary folder; the framework is released and the former
// application put back at the end.
class KRApplicationFmkTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        // Compares with 1 rather than asking for a fresh state, because an earlier test in the
        // same process normally leaves 2.
        ASSERT_NE(KRApplication::getFmkInitState(), 1) << "a framework left started by another test";
        ASSERT_TRUE(noFrameworkManager());
        // Saved before the new application is made, so that TearDown can put it back after that
        // one is gone.
        m_savedApp = KRApplication::s_app;
        app = std::make_unique<KRApplication>();
        app->setLocalAppDatasFolder(KRStringW(tempDir().c_str()));
    }
    void TearDown() override {
        g_stepLogArmed = false;
        g_stepLog.clear();
        // A test that stops at a failed ASSERT does not reach its end() call. Releasing here keeps
        // that failure from spreading to the next test's SetUp.
        if (KRApplication::getFmkInitState() == 1) {
            KRApplication::release_Fmk();
        }
        app.reset();
        KRApplication::s_app = m_savedApp;
        LoftanTempEnvTest::TearDown();
    }

    // The order matters: the parameters and commands go into managers that init_Fmk creates.
    void start() {
        app->init_Fmk();
        KRApplication::buildParamsAndCommands_Fmk();
    }
    void end() {
        app->releaseParamsAndCommands_Fmk();
        KRApplication::release_Fmk();
    }

    // Usable only between start() and end(), as it goes through the parameter manager.
    static KRParamPool& mainPool() { return KRParamMgr::s_mgr->getMainPool(); }

    // Runs "SetParamValue" through the command manager.
    static void setByCommand(const char* id, bool value) {
        KRExecuteCommandEvent event;
        event.addArgument(new KRStringCParam("id", id));
        event.addArgument(new KRBoolParam("value", value));
        // A failed ASSERT returns from this helper alone, so the tests also check the parameter's
        // value themselves.
        ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand("SetParamValue", event));
    }

    std::unique_ptr<KRApplication> app;

private:
    KRApplication* m_savedApp = nullptr;
};

TEST_F(KRApplicationFmkTest, StartCreatesTheManagersAndReleaseClearsThem) {
    // Only the first step is run here, so the checks that follow show what exists before any
    // parameter or command is built.
    app->init_Fmk();
    EXPECT_EQ(KRApplication::getFmkInitState(), 1);
    EXPECT_NE(KRAppThreadMgr::s_mgr, nullptr);
    EXPECT_NE(KRCommandMgr::s_mgr, nullptr);
    EXPECT_NE(KRParamMgr::s_mgr, nullptr);
    EXPECT_NE(KRUndoMgr::s_mgr, nullptr);
    EXPECT_EQ(KRUndoMgr::s_mgr->getCurStack(), nullptr) << "no stack is current after start-up";
    EXPECT_NE(KRScriptMgr::s_mgr, nullptr);
    EXPECT_NE(KRFmkParams::s_fmkParams, nullptr);
    EXPECT_NE(KRFmkCommands::m_fmkCmds, nullptr);
    EXPECT_NE(KRFmkPrefs::s_prefs, nullptr);
    EXPECT_NE(KRPlugInMgr::getMgr(), nullptr);
    EXPECT_NE(KRPrefMgr::s_prefMgr, nullptr);
    EXPECT_NE(KRParam::s_autoSaveRequestHandler, nullptr) << "auto-save preferences reach the manager";
    KRApplication_NO* peer = app->getNativeObject2();
    ASSERT_NE(peer, nullptr);
    // The cast compares the owner with the application's container base, whose address may differ
    // from that of the whole object.
    EXPECT_EQ(peer->getOwner(), static_cast<KRNativeObjectContainer*>(app.get()));

    KRApplication::buildParamsAndCommands_Fmk();
    EXPECT_NE(mainPool().findParam("undo-redo-enabled"), nullptr);
    EXPECT_NE(KRCommandMgr::s_mgr->findCommand("SetParamValue"), nullptr);

    end();
    EXPECT_EQ(KRApplication::getFmkInitState(), 2);
    EXPECT_TRUE(noFrameworkManager());
    EXPECT_EQ(KRParam::s_autoSaveRequestHandler, nullptr);
}

// Run under the address sanitizer: a leak or a use after free of the first
// session fails the program.
TEST_F(KRApplicationFmkTest, StartAndReleaseTwiceInOneProcess) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        start();
        KRBoolParam* tools = mainPool().findBoolParam("tools-returns-at-tap");
        ASSERT_NE(tools, nullptr);
        // The first round leaves the parameter true, so reading false in the second shows that its
        // value did not survive the release.
        EXPECT_FALSE(tools->getValue()) << "a new session starts from the defaults";
        setByCommand("tools-returns-at-tap", true);
        EXPECT_TRUE(tools->getValue());
        // The same totals are expected in both rounds: something left over or registered twice
        // would change them.
        EXPECT_EQ(mainPool().getNumParams(), 7);
        EXPECT_EQ(KRCommandMgr::s_mgr->getCommands().size(), KRFmkCommands::kSlotCount);
        end();
        EXPECT_TRUE(noFrameworkManager());
    }
}

TEST_F(KRApplicationFmkTest, SecondStartWithoutReleaseIsRefused) {
    start();
    // The pointers are noted first, so the checks can tell managers that were kept from managers
    // that were replaced by new ones.
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    KRParamMgr* params = KRParamMgr::s_mgr;
    KRUndoMgr* undo = KRUndoMgr::s_mgr;
    KRApplication_NO* peer = app->getNativeObject2();
    app->init_Fmk();
    EXPECT_EQ(KRCommandMgr::s_mgr, commands);
    EXPECT_EQ(KRParamMgr::s_mgr, params);
    EXPECT_EQ(KRUndoMgr::s_mgr, undo);
    EXPECT_EQ(app->getNativeObject2(), peer);
    EXPECT_EQ(mainPool().getNumParams(), 7) << "the parameters of the session are kept";
    end();
}

TEST_F(KRApplicationFmkTest, StepFunctionsRunAroundTheirSteps) {
    registerStepFunctionsOnce();
    // Armed before start(), since the first entry is logged before any manager exists.
    g_stepLogArmed = true;
    start();
    const std::vector<std::string> expected = {"BStn-before:no-manager", "BStn-after:managers", "BCPs-after-1:commands",
                                               "BCPs-after-2"};
    EXPECT_EQ(g_stepLog, expected);
    end();
}

TEST_F(KRApplicationFmkTest, DestroyingTheApplicationReleasesOnlyWhileStarted) {
    start();
    {
        // A copy going away leaves the running framework alone.
        KRApplication copy(*app);
    }
    EXPECT_EQ(KRApplication::getFmkInitState(), 1);
    EXPECT_NE(KRCommandMgr::s_mgr, nullptr);
    // No end() comes first: destroying the application while the state is 1 has to do the whole
    // release by itself.
    app.reset();
    EXPECT_EQ(KRApplication::getFmkInitState(), 2);
    EXPECT_TRUE(noFrameworkManager());

    // After a release, destroying an application releases nothing again.
    app = std::make_unique<KRApplication>();
    start();
    end();
    // A command manager made by hand while the state is 2. A destructor that released the
    // framework regardless of the state would take it away as well.
    KRCommandMgr::initSingleton();
    KRCommandMgr* unrelated = KRCommandMgr::s_mgr;
    app.reset();
    EXPECT_EQ(KRCommandMgr::s_mgr, unrelated);
    // TearDown releases only in state 1, so the test must remove this manager itself or the next
    // SetUp would fail.
    KRCommandMgr::releaseSingleton();
}

TEST_F(KRApplicationFmkTest, ObjectParametersComeFromTheMainPool) {
    EXPECT_EQ(app->getObjectParam(7, "undo-redo-enabled"), nullptr) << "no parameter manager yet";
    start();
    KRParam* found = app->getObjectParam(7, "undo-redo-enabled");
    ASSERT_NE(found, nullptr);
    // The same object, not an equal one. The number passed first has no bearing on the result
    // here: 7 and 0xFFFFFFFF find the same parameter.
    EXPECT_EQ(found, KRFmkParams::s_fmkParams->getUndoRedoEnabledParam());
    EXPECT_EQ(app->getObjectParam(0xFFFFFFFFu, "undo-redo-enabled"), found);
    EXPECT_EQ(app->getObjectParam(7, "no-such-param"), nullptr);
    end();
}

TEST_F(KRApplicationFmkTest, ReinitClearsTheCurrentUndoStack) {
    start();
    KRUndoRedoStack stack;
    // An undo entry needs a current stack with undo enabled and a parameter flagged as
    // undo-sensitive; the lines up to the command set up all of these.
    stack.setUndoRedoEnabled(true);
    KRUndoMgr::s_mgr->setCurStack(&stack);
    KRBoolParam* tools = mainPool().findBoolParam("tools-returns-at-tap");
    ASSERT_NE(tools, nullptr);
    tools->addFlags(KRParam::kUndoSensitive);
    setByCommand("tools-returns-at-tap", true);
    // Makes sure there is something to clear; otherwise the zero expected after the reinit would
    // prove nothing.
    ASSERT_EQ(stack.getLastUndoBlockSize(), 1);

    app->reinitApplication();
    EXPECT_EQ(stack.getLastUndoBlockSize(), 0);
    EXPECT_EQ(stack.getUndoStepsCount(), 1) << "only the empty open step is left";
    // The stack is a local of this test, so the manager must let go of it before it is destroyed.
    KRUndoMgr::s_mgr->setCurStack(nullptr);
    end();
    app->reinitApplication();  // no manager: nothing to clear
}

// As in the engine, no stack is current: an undo-sensitive parameter set
// through the command still changes.
TEST_F(KRApplicationFmkTest, SetParamValueWorksWithoutACurrentStack) {
    start();
    KRBoolParam* tools = mainPool().findBoolParam("tools-returns-at-tap");
    ASSERT_NE(tools, nullptr);
    // The flag makes the change one that undo would record, which is the case where having no
    // stack could matter.
    tools->addFlags(KRParam::kUndoSensitive);
    ASSERT_EQ(KRUndoMgr::s_mgr->getCurStack(), nullptr);
    setByCommand("tools-returns-at-tap", true);
    EXPECT_TRUE(tools->getValue());
    end();
}

// Start-up loads no preference file of its own; a caller that keeps its
// preferences in a file loads them after building the parameters.
TEST_F(KRApplicationFmkTest, QuitSavesPreferencesThatALaterStartCanLoad) {
    start();
    setByCommand("undo-redo-enabled", true);
    // Has to come before end(), because saving goes through the preference manager that the
    // release takes away.
    app->onQuit();
    end();
    // SetUp made the temporary folder the application's local data folder, which is why the file
    // is expected there.
    const std::string prefFile = tempPath("preferences.pref");
    EXPECT_FALSE(readFileBytes(prefFile).empty());

    start();
    // The second argument here and below is the opposite of the expected value, so a lookup that
    // merely fell back on it would fail the check.
    EXPECT_FALSE(mainPool().getParamValueAsBool("undo-redo-enabled", true)) << "nothing loaded by start-up";
    KRPrefMgr::s_prefMgr->loadPreferences();
    EXPECT_TRUE(mainPool().getParamValueAsBool("undo-redo-enabled", false));
    end();

    app->onQuit();  // no preference manager: nothing happens
}

TEST_F(KRApplicationFmkTest, PluginMessagesReachThePlugIns) {
    // Declared before the session starts, so it is still there when end() releases the manager
    // that refers to it.
    KRRecordingPlugIn plugIn;
    app->signalPluginMessage(kKRAppInitStepFmkStart);  // no manager: nothing
    start();
    KRPlugInMgr::getMgr()->addPlugIn(&plugIn);
    app->signalPluginMessage(kKRAppInitStepBuildParamsAndCommands);
    // One message and not two: the one sent before start() was not kept for later delivery.
    ASSERT_EQ(plugIn.messages.size(), 1u);
    EXPECT_EQ(plugIn.messages[0], kKRAppInitStepBuildParamsAndCommands);
    end();
}

}  // namespace
