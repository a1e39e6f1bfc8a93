/*
 * Checks a boolean parameter: construction, events on change, conversions to other types, default
 * handling, cloning and copying from other parameters. A recording listener is attached where
 * events matter, and its calls are then counted or compared. It is removed again before the test
 * ends, since parameter and listener are both locals of the test.
 */
#include "framework/params/KRBoolParam.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The constructor's value does not become the default, which stays false: a parameter built with
// true is away from its default from the start.
TEST(KRBoolParamTest, NewParameterHoldsTheValueWithDefaultFalse) {
    KRBoolParam param(KRStringC("pickHidden"), true);
    EXPECT_TRUE(param.getValue());
    EXPECT_FALSE(param.getDefaultValue());
    EXPECT_TRUE(param.isButtonStyle());
    EXPECT_FALSE(param.isAtDefaultValue());
    KRBoolParam plain;
    EXPECT_FALSE(plain.getValue());
    EXPECT_TRUE(plain.isButtonStyle());
    EXPECT_TRUE(plain.isAtDefaultValue());
}

// Setting the value already held is silent, while a switch is a change each time. From true, three
// switches give false, true, false and so three events.
TEST(KRBoolParamTest, SetValueFiresOnlyOnChangeAndSwitchAlways) {
    KRBoolParam param(KRStringC("b"), true);
    KRParamTestListener listener;
    param.addListener(&listener, true);
    // Serves only as an identity: its address must come back as the source of each event.
    KRBoolParam sender;
    param.setValue(true, &sender);
    EXPECT_EQ(listener.count("onValueChanged"), 0u);
    for (bool expected : {false, true, false}) {
        param.switchValue(&sender);
        EXPECT_EQ(param.getValue(), expected);
    }
    const auto changes = listener.callsOf("onValueChanged");
    ASSERT_EQ(changes.size(), 3u);
    for (const KRParamTestCall& call : changes) {
        EXPECT_EQ(call.eventClass, "KRBoolValueChangedEvent");
        EXPECT_EQ(call.param, &param);
        EXPECT_EQ(call.source, &sender);
    }
    // The listener is declared after the parameter and so destroyed before it; without the removal
    // the parameter would be left holding a pointer to a dead listener.
    param.removeListener(&listener);
}

TEST(KRBoolParamTest, ConversionsOut) {
    for (bool value : {true, false}) {
        SCOPED_TRACE(value);
        KRBoolParam param(KRStringC("b"), value);
        KRStringC text;
        // The numbers start at -1, which neither true nor false produces, so a conversion that
        // returns true without storing anything is caught.
        float f = -1.0f;
        int i = -1;
        ASSERT_TRUE(param.getValueAsStringC(text));
        ASSERT_TRUE(param.getValueAsFloat(f));
        ASSERT_TRUE(param.getValueAsInt(i));
        EXPECT_EQ(text, KRStringC(value ? "1" : "0"));
        EXPECT_EQ(f, value ? 1.0f : 0.0f);
        EXPECT_EQ(i, value ? 1 : 0);
        // Narrow text is offered but wide text is not; the call has to say so through its result.
        KRStringW wide(L"kept");
        EXPECT_FALSE(param.getValueAsStringW(wide));
    }
}

// Setting the default together with the value raises no event. The two steps after it do: setting
// false and going back to the default true, which makes two.
TEST(KRBoolParamTest, DefaultWrittenDirectlyIsSilent) {
    KRBoolParam param(KRStringC("b"));
    param.addFlags(KRParam::kAutoSavePreference);
    KRParamTestListener listener;
    param.addListener(&listener, true);
    param.setDefaultValue(true, true);
    EXPECT_TRUE(param.getValue());
    EXPECT_TRUE(param.isAtDefaultValue());
    EXPECT_EQ(listener.count("onValueChanged"), 0u);
    param.setValue(false, nullptr);
    param.setWithDefaultValue();
    EXPECT_TRUE(param.getValue());
    EXPECT_EQ(listener.count("onValueChanged"), 2u);
    param.removeListener(&listener);
}

// Unlike the number types, a boolean copy is the whole parameter: its changes
// reach the listeners of the original, which were not told.
TEST(KRBoolParamTest, CloneKeepsIdFlagsAndListeners) {
    // Value, default, button style and flags are moved away from a new parameter's state first, so
    // a clone that was merely constructed afresh would not pass.
    KRBoolParam param(KRStringC("b"), true);
    param.setButtonStyle(false);
    param.setDefaultValue(true, false);
    param.addFlags(KRParam::kPreference);
    KRParamTestListener first, second;
    param.addListener(&first, true);
    param.addListener(&second, true);

    std::unique_ptr<KRTyped> cloned(param.copyClone());
    auto* copy = dynamic_cast<KRBoolParam*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getId(), KRStringC("b"));
    EXPECT_EQ(copy->getFlags(), 0x51);
    EXPECT_TRUE(copy->getValue());
    EXPECT_TRUE(copy->getDefaultValue());
    EXPECT_FALSE(copy->isButtonStyle());
    EXPECT_EQ(copy->getRefCount(), 0);
    // The listeners are copied without being told: the count is still the one from addListener on
    // the original.
    EXPECT_EQ(first.count("onAddedToParam"), 1u);

    // The event names the copy as its parameter, which is how a listener can tell it from the
    // original.
    copy->setValue(false, nullptr);
    for (KRParamTestListener* listener : {&first, &second}) {
        ASSERT_EQ(listener->count("onValueChanged"), 1u);
        EXPECT_EQ(listener->callsOf("onValueChanged")[0].param, copy);
    }
    // Both parameters must let go of the listeners: the copy holds them although addListener was
    // never called on it.
    copy->removeAllListeners();
    param.removeListener(&first);
    param.removeListener(&second);
}

// A plain KRParam has no boolean to give and null has nothing at all; both are refused with the
// value left as it was.
TEST(KRBoolParamTest, CopyValueTakesOnlyParametersThatGiveABool) {
    KRBoolParam param(KRStringC("b"), false);
    KRBoolParam yes(KRStringC("y"), true);
    KRParam plain(KRStringC("plain"));
    EXPECT_FALSE(param.copyValue(nullptr, nullptr));
    EXPECT_FALSE(param.copyValue(&plain, nullptr));
    EXPECT_FALSE(param.getValue());
    EXPECT_TRUE(param.copyValue(&yes, nullptr));
    EXPECT_TRUE(param.getValue());
}

}  // namespace
