/*
 * Drives parameter changes through setParamValue_URI and through hand-built undo items, then
 * checks the values, the undo history and the description text. An item refers to its parameter by
 * id, plus an object uid for parameters that belong to an object, and holds a second parameter
 * with the value. Applying an item exchanges the two values, so the same item can undo a change
 * and redo it. Plain parameters are looked up in the main pool of the fixture's manager and object
 * parameters through the current application, so a test registers its parameter in one of these
 * first.
 */
#include "framework/app/KRSetParamValueURI.h"

#include "KRSetParamValueTestSupport.h"
#include "KRStringTestSupport.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

using KRSetParamValueURITest = KRSetParamValueFixture;

// Answers the parameters of "objects" by unique id.
class KRObjectParamTestApp : public KRApplication {
public:
    // One object offers one parameter here: the uid selects the entry, and an entry whose id
    // differs from the requested one counts as missing.
    KRParam* getObjectParam(unsigned int uid, const KRStringC& id) override {
        auto found = m_params.find(uid);
        if (found == m_params.end() || found->second->getId() != id) {
            return nullptr;
        }
        return found->second.get();
    }
    // A second call with the same uid replaces the earlier parameter.
    void setObjectParam(unsigned int uid, KRParam* param) { m_params[uid] = param; }

private:
    std::map<unsigned int, KRCountedPtr<KRParam>> m_params;
};

// Makes the test application current for one test, then puts back the
// former one.
class KRSetParamValueURIObjectTest : public KRSetParamValueFixture {
protected:
    void SetUp() override {
        KRSetParamValueFixture::SetUp();
        // Read before the new application is built, because building it is what makes it current.
        // Read one line later, s_app would already be the test's own application.
        m_savedApp = KRApplication::s_app;
        app = std::make_unique<KRObjectParamTestApp>();
    }
    void TearDown() override {
        // The application is destroyed while the fixture's managers still exist, and before s_app
        // is put back, so the former pointer is the one that remains.
        app.reset();
        KRApplication::s_app = m_savedApp;
        KRSetParamValueFixture::TearDown();
    }

    // A test may reset this early to run without an application; the second reset in TearDown then
    // does nothing.
    std::unique_ptr<KRObjectParamTestApp> app;

private:
    KRApplication* m_savedApp = nullptr;
};

// Sets param to value through the undo item; value is a fresh parameter.
void setInt(KRIntParam* param, int value, unsigned int uid = KRSetParamValueURI::kNoObject) {
    // Each call needs its own value parameter: the exchange leaves the former value in it, and the
    // recorded item can go on holding it for undo.
    KRCountedPtr<KRParam> holder(new KRIntParam("", value));
    // A failed assertion here leaves only this helper; the calling test continues with its next
    // line.
    ASSERT_TRUE(setParamValue_URI(param, uid, holder.get(), nullptr));
}

// Nothing closes the step between the two changes. The first change 1 to 2 leaves 1 in the item,
// and the second, to 3, keeps that 1. Undo exchanges 3 with 1, after which the item holds 3 for
// the redo.
TEST_F(KRSetParamValueURITest, ChangesWithinOneOpenStepMergeIntoOneUndo) {
    KRIntParam* param = addToPool(new KRIntParam("count", 1), true);
    setInt(param, 2);
    setInt(param, 3);
    EXPECT_EQ(param->getValue(), 3);
    EXPECT_EQ(stack.getLastUndoBlockSize(), 1) << "the second change merged into the first item";

    stack.doUndo();
    EXPECT_EQ(param->getValue(), 1) << "one undo brings back the value from before the first change";
    stack.doRedo();
    EXPECT_EQ(param->getValue(), 3) << "one redo brings back the last value";
}

TEST_F(KRSetParamValueURITest, ChangesInSeparateStepsUndoOneAtATime) {
    KRIntParam* param = addToPool(new KRIntParam("count", 1), true);
    setInt(param, 2);
    // Closes the open step, so the next change gets an item of its own that holds 2, beside the
    // earlier one that holds 1. The undos therefore pass through 2 before they reach 1.
    stack.defineNewUndoStep();
    setInt(param, 3);
    stack.doUndo();
    EXPECT_EQ(param->getValue(), 2);
    stack.doUndo();
    EXPECT_EQ(param->getValue(), 1);
    stack.doRedo();
    stack.doRedo();
    EXPECT_EQ(param->getValue(), 3);
}

TEST_F(KRSetParamValueURITest, ParameterWithoutUndoBitLeavesTheHistoryAlone) {
    KRIntParam* tracked = addToPool(new KRIntParam("tracked", 0), true);
    KRIntParam* plain = addToPool(new KRIntParam("plain", 5), false);
    setInt(tracked, 1);
    // Undoing first puts an item on the redo side. That item is what a recorded change would
    // discard, so it shows whether the plain change touched the history.
    stack.doUndo();
    ASSERT_EQ(stack.getRedoItems().getNumItems(), 1);
    // Taken after the undo, so that the comparison below covers the plain change alone.
    const int steps = stack.getUndoStepsCount();

    setInt(plain, 6);
    EXPECT_EQ(plain->getValue(), 6) << "applied at once";
    EXPECT_EQ(stack.getUndoStepsCount(), steps);
    EXPECT_EQ(stack.getLastUndoBlockSize(), 0);
    EXPECT_EQ(stack.getRedoItems().getNumItems(), 1) << "the redo history is kept";
}

TEST_F(KRSetParamValueURITest, ValueParameterReceivesTheFormerValue) {
    KRIntParam* param = addToPool(new KRIntParam("count", 7), false);
    // The test keeps its own counted pointer, because it reads the value parameter again after the
    // call.
    KRCountedPtr<KRIntParam> value(new KRIntParam("", 9));
    EXPECT_TRUE(setParamValue_URI(param, KRSetParamValueURI::kNoObject, value.get(), nullptr));
    EXPECT_EQ(param->getValue(), 9);
    EXPECT_EQ(value->getValue(), 7);
}

// The change must not be lost when nothing records it: no current stack (as
// in the engine after start-up), or no undo manager at all.
TEST_F(KRSetParamValueURITest, UndoSensitiveChangeIsAppliedWithoutAStackOrManager) {
    KRIntParam* param = addToPool(new KRIntParam("count", 1), true);
    undoMgr().setCurStack(nullptr);
    setInt(param, 2);
    EXPECT_EQ(param->getValue(), 2) << "no current stack";

    KRUndoMgr::releaseSingleton();
    setInt(param, 3);
    EXPECT_EQ(param->getValue(), 3) << "no undo manager";
    // The fixture's TearDown releases the undo manager, so a new one is put in place before the
    // test ends.
    KRUndoMgr::initSingleton();
}

// The two nulls are answered differently: without a parameter the call fails, while without a
// value it succeeds and the parameter stays at 4.
TEST_F(KRSetParamValueURITest, NullParameterIsRefusedAndNullValueChangesNothing) {
    KRCountedPtr<KRParam> value(new KRIntParam("", 1));
    EXPECT_FALSE(setParamValue_URI(nullptr, KRSetParamValueURI::kNoObject, value.get(), nullptr));

    KRIntParam* param = addToPool(new KRIntParam("count", 4), true);
    EXPECT_TRUE(setParamValue_URI(param, KRSetParamValueURI::kNoObject, nullptr, nullptr));
    EXPECT_EQ(param->getValue(), 4);
    // An undo after the null value must not alter the parameter either, whatever the history holds
    // by then.
    stack.doUndo();
    EXPECT_EQ(param->getValue(), 4);
}

TEST_F(KRSetParamValueURITest, EventIsConsumedExceptForEnumerations) {
    KRBoolParam* flag = addToPool(new KRBoolParam("flag", false), false);
    KREnumParam* choice = addToPool(new KREnumParam("choice", 0), false);

    // The items are run by hand instead of through the stack, so that the test owns the event and
    // can look at its consumed state afterwards.
    KRCountedPtr<KRSetParamValueURI> flagItem(new KRSetParamValueURI());
    flagItem->setModifiedParam("flag", KRSetParamValueURI::kNoObject);
    flagItem->setValueParam(new KRBoolParam("", true));
    KRUndoRedoEvent flagEvent(flagItem.get());
    flagItem->onUndoRedo(flagEvent);
    EXPECT_TRUE(flag->getValue());
    EXPECT_TRUE(flagEvent.isConsumed());

    KRCountedPtr<KRSetParamValueURI> choiceItem(new KRSetParamValueURI());
    choiceItem->setModifiedParam("choice", KRSetParamValueURI::kNoObject);
    // An enumeration takes its new index from an integer parameter. The raw pointer stays usable
    // below because choiceItem holds the parameter.
    KRIntParam* index = new KRIntParam("", 2);
    choiceItem->setValueParam(index);
    KRUndoRedoEvent choiceEvent(choiceItem.get());
    choiceItem->onUndoRedo(choiceEvent);
    int selected = -1;
    ASSERT_TRUE(choice->getValueAsInt(selected));
    EXPECT_EQ(selected, 2) << "the enumeration change is applied";
    EXPECT_EQ(index->getValue(), 0) << "and the value parameter holds the former index";
    EXPECT_FALSE(choiceEvent.isConsumed());
}

TEST_F(KRSetParamValueURITest, ItemOfAVanishedParameterDoesNothing) {
    KRIntParam* param = addToPool(new KRIntParam("count", 1), true);
    KRCountedPtr<KRIntParam> value(new KRIntParam("", 2));
    setParamValue_URI(param, KRSetParamValueURI::kNoObject, value.get(), nullptr);
    KRUndoRedoItem* item = stack.getLastUndoRedoItem(true);
    ASSERT_NE(item, nullptr);

    // The test holds no counted reference to param, so the pointer is not used from here on. The
    // item is left with an id that the pool no longer knows.
    pool().removeAllParams();
    stack.doUndo();
    // The first call already exchanged 2 for 1. An undo that still reached the parameter would
    // have put 2 back here.
    EXPECT_EQ(value->getValue(), 1) << "nothing was exchanged";
    KRStringW desc;
    EXPECT_TRUE(item->getUndoRedoHandler()->onGetDesc(item, desc));
    EXPECT_EQ(desc, KRStringW(L"ParamCmd: param=NULL"));
}

TEST_F(KRSetParamValueURITest, RegistryMakesEmptyItemsAndClonesShareTheValue) {
    std::unique_ptr<KRSetParamValueURI> built(KRTyped::createInstanceByName<KRSetParamValueURI>("KRSetParamValueURI"));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getObjectUId(), KRSetParamValueURI::kNoObject);
    EXPECT_TRUE(built->getModifiedParamId().empty());
    EXPECT_EQ(built->getValueParam(), nullptr);
    // An item is its own handler, which is why the other tests can call onGetDesc and onUndoRedo
    // directly on it.
    EXPECT_EQ(built->getUndoRedoHandler(), built.get());

    KRSetParamValueURI original;
    original.setModifiedParam("count", 12);
    KRCountedPtr<KRParam> value(new KRIntParam("", 3));
    original.setValueParam(value.get());
    std::unique_ptr<KRTyped> copy(original.copyClone());
    auto* typed = dynamic_cast<KRSetParamValueURI*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getObjectUId(), 12u);
    EXPECT_EQ(typed->getModifiedParamId(), KRStringC("count"));
    // Since both items point to one value parameter, applying either of them would also change the
    // value that the other holds.
    EXPECT_EQ(typed->getValueParam(), value.get()) << "shared, not copied";

    std::unique_ptr<KRTyped> empty(original.emptyClone());
    auto* emptyItem = dynamic_cast<KRSetParamValueURI*>(empty.get());
    ASSERT_NE(emptyItem, nullptr);
    EXPECT_TRUE(emptyItem->getModifiedParamId().empty());
    EXPECT_EQ(emptyItem->getValueParam(), nullptr);
}

TEST_F(KRSetParamValueURITest, DescriptionsFollowTheParameterType) {
    struct Case {
        const char* name;
        // Functions instead of finished parameters, so that each row creates its own pair only
        // when its turn comes.
        std::function<KRParam*()> live;
        std::function<KRParam*()> value;
        const wchar_t* expected;
    };
    // The text shows the value parameter, not the live one, in the form that the live type asks
    // for. A four-part colour (1,2,3,4) loses its last part for a three-part parameter, and
    // (5,6,7) gains 255 for a four-part one. When the value is missing or its type does not fit,
    // the id stands alone.
    const Case cases[] = {
        {"bool", [] { return new KRBoolParam("p"); }, [] { return new KRBoolParam("", true); }, L"p=1"},
        {"int", [] { return new KRIntParam("p"); }, [] { return new KRIntParam("", -4); }, L"p=-4"},
        {"float", [] { return new KRFloatParam("p"); }, [] { return new KRFloatParam("", 0.5f); }, L"p=0.500000"},
        {"vector", [] { return new KRVec3fParam("p"); }, [] { return new KRVec3fParam("", KRVec3f(1.0f, 2.0f, 3.0f)); },
         L"p=(1.000, 2.000, 3.000)"},
        {"colour", [] { return new KRColorParam("p"); }, [] { return new KRColor4Param("", KRColor4ub(1, 2, 3, 4)); },
         L"p=(1,2,3)"},
        {"colour4", [] { return new KRColor4Param("p"); }, [] { return new KRColorParam("", KRColor3ub(5, 6, 7)); },
         L"p=(5,6,7,255)"},
        {"enumeration", [] { return new KREnumParam("p"); }, [] { return new KRIntParam("", 2); }, L"p=[2]"},
        {"other type", [] { return new KRStringCParam("p", "text"); }, [] { return new KRStringCParam("", "x"); },
         L"p"},
        {"colour, value not a colour", [] { return new KRColorParam("p"); }, [] { return new KRIntParam("", 1); },
         L"p"},
        {"bool, value of another type", [] { return new KRBoolParam("p"); }, [] { return new KRIntParam("", 1); },
         L"p"},
        {"enumeration, no value", [] { return new KREnumParam("p"); }, []() -> KRParam* { return nullptr; }, L"p"},
        {"empty id", [] { return new KRBoolParam(""); }, [] { return new KRBoolParam("", true); }, L"noid-param"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRParam* live = c.live();
        pool().addParam(live);
        KRSetParamValueURI item;
        // In the row with the empty id, the lookup still finds the parameter, since the text is
        // the placeholder and not the one for a missing parameter.
        item.setModifiedParam(live->getId(), KRSetParamValueURI::kNoObject);
        item.setValueParam(c.value());
        // Starts with some text to show that the description replaces it and does not append to
        // it.
        KRStringW desc(L"previous");
        EXPECT_TRUE(item.onGetDesc(&item, desc));
        EXPECT_EQ(desc, KRStringW(c.expected));
        // Nearly all rows use the id "p", so the pool is emptied to keep the next lookup from
        // finding this row's parameter.
        pool().removeAllParams();
    }
}

TEST_F(KRSetParamValueURITest, DescriptionOfAnUnknownIdSaysSo) {
    KRSetParamValueURI item;
    item.setModifiedParam("nowhere", KRSetParamValueURI::kNoObject);
    KRStringW desc;
    EXPECT_TRUE(item.onGetDesc(nullptr, desc));
    EXPECT_EQ(desc, KRStringW(L"ParamCmd: param=NULL"));
}

TEST_F(KRSetParamValueURIObjectTest, ObjectParametersAreFoundThroughTheApplication) {
    KRCountedPtr<KRIntParam> first(new KRIntParam("size", 1));
    KRCountedPtr<KRIntParam> second(new KRIntParam("size", 10));
    // These parameters do not go into the pool, so the flag that addToPool would set is set by
    // hand.
    first->addFlags(KRParam::kUndoSensitive);
    second->addFlags(KRParam::kUndoSensitive);
    app->setObjectParam(1, first.get());
    app->setObjectParam(2, second.get());

    setInt(first.get(), 2, 1);
    setInt(second.get(), 20, 2);
    EXPECT_EQ(first->getValue(), 2);
    EXPECT_EQ(second->getValue(), 20);
    EXPECT_EQ(stack.getLastUndoBlockSize(), 2) << "same id, other object: no merge";

    // Both items lie in the same open step, so a single undo restores both objects: 2 back to 1
    // and 20 back to 10.
    stack.doUndo();
    EXPECT_EQ(first->getValue(), 1);
    EXPECT_EQ(second->getValue(), 10);
}

TEST_F(KRSetParamValueURIObjectTest, ObjectParameterWithoutApplicationIsMissing) {
    KRCountedPtr<KRIntParam> param(new KRIntParam("size", 1));
    app->setObjectParam(3, param.get());
    KRSetParamValueURI item;
    item.setModifiedParam("size", 3);
    EXPECT_EQ(item.getModifiedParam(), param.get());
    item.setModifiedParam("size", 4);
    EXPECT_EQ(item.getModifiedParam(), nullptr);

    // Goes back to the uid that was found above, so that the missing application is the only
    // reason left for the null result.
    item.setModifiedParam("size", 3);
    app.reset();
    EXPECT_EQ(item.getModifiedParam(), nullptr);
}

}  // namespace
