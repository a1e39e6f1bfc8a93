/*
 * Checks a command that reads a parameter id and a new value from an event's two arguments and
 * sets that parameter, with undo. The id is looked up in the main pool, unless the event's source
 * is a control bound to a parameter, in which case that parameter is changed. For undo, an
 * object's parameter is found again through the application's getObjectParam(). The shared fixture
 * supplies the parameter pool, the undo manager and its stack.
 */
#include "framework/app/KRSetParamValueCmd.h"

#include "KRSetParamValueTestSupport.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRBoundParamSource.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRSetParamValueURI.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRPointerParam.h"
#include "framework/params/KRStringCParam.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using KRSetParamValueCmdTest = KRSetParamValueFixture;

TEST_F(KRSetParamValueCmdTest, SetsTheMainPoolParameterNamedByTheFirstArgument) {
    KRIntParam* param = addToPool(new KRIntParam("count", 1), true);
    KRSetParamValueCmd cmd("SetParamValue");
    EXPECT_EQ(cmd.getId(), KRStringC("SetParamValue"));
    EXPECT_EQ(cmd.getFlags(), KRCommand::kConstructionFlags);

    KRExecuteCommandEvent event;
    event.addArgument(new KRStringCParam("id", "count"));
    // The event takes the argument, and the raw pointer is kept to look at it afterwards. The
    // command exchanges the two values: the parameter goes from 1 to 5, the argument from 5 to 1.
    KRIntParam* value = new KRIntParam("value", 5);
    event.addArgument(value);
    EXPECT_TRUE(cmd.onExecute(event));
    EXPECT_EQ(param->getValue(), 5);
    EXPECT_EQ(value->getValue(), 1) << "the argument now holds the former value";
    EXPECT_EQ(event.getReturnedValue(), nullptr);

    stack.doUndo();
    EXPECT_EQ(param->getValue(), 1) << "an undo-sensitive parameter is recorded";
}

TEST_F(KRSetParamValueCmdTest, UndoSensitiveParameterChangesWithoutACurrentStack) {
    KRIntParam* param = addToPool(new KRIntParam("count", 1), true);
    // Without a current stack there is nowhere to record the undo step, but the value still has to
    // change.
    undoMgr().setCurStack(nullptr);
    KRSetParamValueCmd cmd("SetParamValue");
    KRExecuteCommandEvent event;
    event.addArgument(new KRStringCParam("id", "count"));
    event.addArgument(new KRIntParam("value", 8));
    cmd.execute(event);
    EXPECT_EQ(param->getValue(), 8);
}

TEST_F(KRSetParamValueCmdTest, MalformedEventsChangeNothing) {
    KRIntParam* param = addToPool(new KRIntParam("count", 1), true);
    struct Case {
        const char* name;
        std::function<void(KRExecuteCommandEvent&)> fill;
    };
    // Exactly two arguments are accepted, and the first must yield a text: neither a pointer
    // parameter nor a null entry does. Ids are case-sensitive, so "Count" does not find "count".
    const Case cases[] = {
        {"no argument", [](KRExecuteCommandEvent&) {}},
        {"one argument", [](KRExecuteCommandEvent& e) { e.addArgument(new KRStringCParam("id", "count")); }},
        {"three arguments",
         [](KRExecuteCommandEvent& e) {
             e.addArgument(new KRStringCParam("id", "count"));
             e.addArgument(new KRIntParam("value", 5));
             e.addArgument(new KRIntParam("extra", 6));
         }},
        {"first argument without text form",
         [](KRExecuteCommandEvent& e) {
             e.addArgument(new KRPointerParam("id", nullptr));
             e.addArgument(new KRIntParam("value", 5));
         }},
        {"empty first entry",
         [](KRExecuteCommandEvent& e) {
             e.addArgument(nullptr);
             e.addArgument(new KRIntParam("value", 5));
         }},
        {"unknown id",
         [](KRExecuteCommandEvent& e) {
             e.addArgument(new KRStringCParam("id", "Count"));
             e.addArgument(new KRIntParam("value", 5));
         }},
    };
    KRSetParamValueCmd cmd("SetParamValue");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRExecuteCommandEvent event;
        c.fill(event);
        EXPECT_FALSE(cmd.onExecute(event));
        EXPECT_EQ(param->getValue(), 1);
        // A refused event must not leave an undo step either.
        EXPECT_EQ(stack.getLastUndoBlockSize(), 0);
    }
}

TEST_F(KRSetParamValueCmdTest, WithoutParameterManagerNothingHappens) {
    // Releasing the singleton takes the pool away; it is created again at the end so that later
    // code finds a manager.
    KRParamMgr::releaseSingleton();
    KRSetParamValueCmd cmd("SetParamValue");
    KRExecuteCommandEvent event;
    event.addArgument(new KRStringCParam("id", "count"));
    event.addArgument(new KRIntParam("value", 5));
    EXPECT_FALSE(cmd.onExecute(event));
    KRParamMgr::initSingleton();
}

// A control bound to a parameter of an object (uid 7), as the param widgets
// are, and the application that finds the object's parameters.
struct BoundControl : KRTyped, KRBoundParamSource {
    KRParam* param = nullptr;
    KRParam* getBoundParam() const override { return param; }
    unsigned getBoundParamObjectId() const override { return 7; }
};

struct ObjectsApp : KRApplication {
    KRParam* owned = nullptr;
    // Answers for the uid that BoundControl reports and only for the matching id; other requests
    // go on to the base class.
    KRParam* getObjectParam(unsigned int uid, const KRStringC& id) override {
        if (uid == 7 && owned != nullptr && owned->getId() == id) {
            return owned;
        }
        return KRApplication::getObjectParam(uid, id);
    }
};

TEST_F(KRSetParamValueCmdTest, BoundSourceChangesItsOwnParameterNotThePoolsNamesake) {
    // Both parameters are called "count" and start at 1 and 2, so the values tell which one was
    // changed.
    KRIntParam* pooled = addToPool(new KRIntParam("count", 1), true);
    KRCountedPtr<KRIntParam> own(new KRIntParam("count", 2));
    // This parameter is not in the pool, so its undo flag is set by hand.
    own->addFlags(KRParam::kUndoSensitive);
    ObjectsApp app;
    app.owned = own.get();
    BoundControl control;
    control.param = own.get();
    KRSetParamValueCmd cmd("SetParamValue");

    KRExecuteCommandEvent event;
    event.setSource(&control);
    event.addArgument(new KRStringCParam("id", "count"));
    event.addArgument(new KRIntParam("value", 7));
    EXPECT_TRUE(cmd.onExecute(event));
    EXPECT_EQ(own->getValue(), 7);
    EXPECT_EQ(pooled->getValue(), 1);
    stack.doUndo();
    EXPECT_EQ(own->getValue(), 2) << "the undo finds the object's parameter again";
    EXPECT_EQ(pooled->getValue(), 1);

    // Unbound, the control is an ordinary source: the id names the parameter.
    control.param = nullptr;
    // A second event is needed because the first one's value argument now holds the former value
    // 2.
    KRExecuteCommandEvent unbound;
    unbound.setSource(&control);
    unbound.addArgument(new KRStringCParam("id", "count"));
    unbound.addArgument(new KRIntParam("value", 9));
    EXPECT_TRUE(cmd.onExecute(unbound));
    EXPECT_EQ(pooled->getValue(), 9);
    EXPECT_EQ(own->getValue(), 2);
}

}  // namespace
