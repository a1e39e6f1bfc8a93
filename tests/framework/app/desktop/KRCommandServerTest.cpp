/*
 * Calls KRCommandServer's typed change helpers on parameters created in the main pool and checks
 * both ends: the parameter's value afterwards and the arguments left on the event. A successful
 * call appends `_id_` and `_val_` to the caller's event, so the event doubles as a record of what
 * was sent. Where an event asks for a replay line, the recorder's whole file is compared, which
 * pins argument order and formatting as well. The refusals (text parameters, a null parameter) are
 * recognised by a false result and an event that stays empty.
 */
#include "framework/app/KRCommandServer.h"

#include "KRDesktopAppTestEnv.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRResourceServer.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class KRCommandServerTest : public KRRecordingDesktopAppTest {
protected:
    // Looked up on each call instead of being kept, because the manager belongs to the framework
    // that the fixture starts and releases around each test.
    static KRParamPool& pool() { return KRParamMgr::s_mgr->getMainPool(); }
};

TEST_F(KRCommandServerTest, AChangeIsRunAsSetParamValueWithIdAndTypedValue) {
    KRBoolParam* flag = pool().createBoolParam(nullptr, KRStringC(), KRStringC("my-flag"), true);
    KRExecuteCommandEvent event;
    // Recording is on, but an event that does not ask for a line leaves none; without this the
    // file would hold just its first line.
    event.setWriteReplayLine(true);
    EXPECT_TRUE(KRCommandServer::executeBoolParamModifCommand(flag, true, event));
    EXPECT_TRUE(flag->getValue());
    // Fatal on a mismatch, because getArg(0) below needs an argument to be there.
    ASSERT_EQ(event.getArgCount(), 2);
    EXPECT_NE(dynamic_cast<KRStringCParam*>(event.getArg(0)), nullptr);
    EXPECT_EQ(event.getArgAsStringC(KRStringC("_id_"), KRStringC()), KRStringC("my-flag"));
    // The bool is written as the number 1, and the id as a quoted string.
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\nkr.ExecCmd('SetParamValue', _id_='my-flag', _val_=1)\n");

    // The helpers take different value types, so each case wraps its call and its check in
    // closures that one loop can run.
    struct Case {
        const char* name;
        std::function<bool(KRExecuteCommandEvent&)> run;
        std::function<bool()> changed;
    };
    KRIntParam* count = pool().createIntParam(nullptr, KRStringC(), KRStringC("my-count"));
    KRFloatParam* ratio = pool().createFloatParam(nullptr, KRStringC(), KRStringC("my-ratio"));
    KRVec3fParam* dir = pool().createVec3fParam(nullptr, KRStringC(), KRStringC("my-dir"));
    KRColor4Param* tint = pool().createColor4Param(nullptr, KRStringC(), KRStringC("my-tint"));
    const KRColor4ub red(200, 10, 20, 128);
    // The lambdas refer to the locals above, which outlive this vector. 0.25 is an exact binary
    // fraction, so the float case can compare with ==.
    const std::vector<Case> cases{
        {"int", [&](KRExecuteCommandEvent& e) { return KRCommandServer::executeIntParamModifCommand(count, 7, e); },
         [&] { return count->getValue() == 7; }},
        {"float",
         [&](KRExecuteCommandEvent& e) { return KRCommandServer::executeFloatParamModifCommand(ratio, 0.25f, e); },
         [&] { return ratio->getValue() == 0.25f; }},
        {"vec3f",
         [&](KRExecuteCommandEvent& e) {
             return KRCommandServer::executeVec3fParamModifCommand(dir, KRVec3f(1, 2, 3), e);
         },
         [&] { return dir->getValue() == KRVec3f(1, 2, 3); }},
        {"colour",
         [&](KRExecuteCommandEvent& e) { return KRCommandServer::executeColorParamModifCommand(tint, red, e); },
         [&] { return tint->getColor4ub() == red; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new event for each case: arguments pile up on an event, so a shared one would hold 4
        // after the second case.
        KRExecuteCommandEvent e;
        EXPECT_TRUE(c.run(e));
        EXPECT_EQ(e.getArgCount(), 2);
        EXPECT_TRUE(c.changed());
    }
}

TEST_F(KRCommandServerTest, TheArgumentsFollowTheCallersOwnAndAnEnumTravelsAsItsIndex) {
    KRFloatParam* ratio = pool().createFloatParam(nullptr, KRStringC(), KRStringC("my-ratio"));
    KRExecuteCommandEvent event;
    // Gives the helper an event that is not empty. It has to append, which puts "earlier" at 0,
    // `_id_` at 1 and `_val_` at 2.
    event.addArgument(new KRIntParam(KRStringC("earlier"), 1));
    EXPECT_TRUE(KRCommandServer::executeFloatParamModifCommand(ratio, 0.5f, event));
    ASSERT_EQ(event.getArgCount(), 3);
    EXPECT_EQ(event.getArg(0)->getId(), KRStringC("earlier"));
    EXPECT_EQ(event.getArg(1)->getId(), KRStringC("_id_"));
    EXPECT_EQ(event.getArg(2)->getId(), KRStringC("_val_"));

    KRArray<KRStringC> items;
    // Each item id gets a text resource of the same name before the enum is built from the ids.
    for (const char* item : {"first", "second"}) {
        KRResourceServer::addTextRsc_PRIVATE(item, item);
        items.push_back(KRStringC(item));
    }
    KREnumParam* mode = pool().createEnumParam(nullptr, items, KRStringC("my-mode"));
    ASSERT_EQ(mode->getNumItems(), 2);
    KRExecuteCommandEvent pick;
    pick.setWriteReplayLine(true);
    EXPECT_TRUE(KRCommandServer::executeEnumParamModifCommand(mode, 1, pick));
    // Picking "second" sends its index 1 as an int, so the item's text does not appear in the
    // replay line.
    EXPECT_NE(dynamic_cast<KRIntParam*>(pick.getArg(1)), nullptr);
    EXPECT_EQ(mode->getSelectedItemIndex(), 1);
    // The change to 0.5 above is missing from the file because its event did not ask for a line.
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\nkr.ExecCmd('SetParamValue', _id_='my-mode', _val_=1)\n");
}

TEST_F(KRCommandServerTest, TextParametersAreLeftAlone) {
    KRStringParam* name = pool().createStringParam(nullptr, KRStringC("my-name"));
    KRStringCParam* key = pool().createStringCParam(nullptr, KRStringC("my-key"));
    KRExecuteCommandEvent event;
    EXPECT_FALSE(KRCommandServer::executeStringParamModifCommand(name, KRStringW("new"), event));
    EXPECT_FALSE(KRCommandServer::executeStringCParamModifCommand(key, KRStringC("new"), event));
    // No arguments were added, so the helpers gave up before preparing a command, rather than
    // running one that failed.
    EXPECT_EQ(event.getArgCount(), 0);
    EXPECT_TRUE(name->getValue().empty());
    EXPECT_TRUE(key->getValue().empty());
}

TEST_F(KRCommandServerTest, ANewUndoStepWritesNoReplayLineWhileRecording) {
    // The caller passes no event here, so the file's unchanged text is what shows that the step
    // stays out of the recording.
    KRCommandServer::executeDefineNewUndoStepCmd();
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\n");
}

TEST_F(KRCommandServerTest, NothingRunsWithoutAParameter) {
    KRExecuteCommandEvent event;
    // Without a parameter there is no id to send; the event must come back as it went in.
    EXPECT_FALSE(KRCommandServer::executeIntParamModifCommand(nullptr, 3, event));
    EXPECT_EQ(event.getArgCount(), 0);
}

}  // namespace
