/*
 * Checks an integer parameter's stored value, range, default, conversions and clone, with a
 * KRParamTestListener recording the events that the steps fire. setValue and the reset to the
 * default clamp and fire, while a range change leaves the stored value alone and initValues writes
 * it without a value event. Unlike the float parameter, this one converts to bool, and its clone
 * loses the range flags.
 */
#include "framework/params/KRIntParam.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

TEST(KRIntParamTest, SetValueClampsComparesAndFires) {
    struct Case {
        const char* what;
        int min, max;
        unsigned char rangeFlags;
        int start, set, stored;
        bool fires;
    } cases[] = {
        {"above max", 0, 10, 0, 4, 15, 10, true},
        {"at max again", 0, 10, 0, 10, 10, 10, false},
        {"below min", 0, 10, 0, 4, -3, 0, true},
        {"reversed range gives max", 10, 5, 0, 0, 7, 5, true},
        {"reversed range from below", 10, 5, 0, 0, 3, 5, true},
        {"full range extremes", INT_MIN, INT_MAX, 0, 0, INT_MIN, INT_MIN, true},
        {"lifted lower bound", 0, 10, KRIntParam::kNoMinClamp, 4, -3, -3, true},
        {"lifted upper bound", 0, 10, KRIntParam::kNoMaxClamp, 4, 99, 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRIntParam param(KRStringC("i"), c.start);
        // The start value goes in through the constructor and this call doesn't clamp it, so a
        // case may begin outside its range, as 0 does with the bounds 10 and 5. Setting 7 there
        // gives 5: the upper bound wins when the two contradict each other.
        param.setMinMaxValue(c.min, c.max);
        param.setRangeFlags(c.rangeFlags);
        KRParamTestListener listener;
        param.addListener(&listener, true);
        KRIntParam sender;
        param.setValue(c.set, &sender);
        EXPECT_EQ(param.getValue(), c.stored);
        const auto changes = listener.callsOf("onValueChanged");
        ASSERT_EQ(changes.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(changes[0].eventClass, "KRIntValueChangedEvent");
            EXPECT_EQ(changes[0].source, &sender);
            EXPECT_EQ(changes[0].oldValue, std::to_string(c.start));
        }
        param.removeListener(&listener);
    }
}

TEST(KRIntParamTest, NewParameterAndEventDefaults) {
    KRIntParam param(KRStringC("count"), 5);
    EXPECT_EQ(param.getValue(), 5);
    EXPECT_EQ(param.getDefaultValue(), 0);
    EXPECT_EQ(param.getMinValue(), INT_MIN);
    EXPECT_EQ(param.getMaxValue(), INT_MAX);
    EXPECT_FALSE(param.isAtDefaultValue());
    KRIntValueChangedEvent event;
    EXPECT_EQ(event.getOldValue(), -1);
    EXPECT_EQ(event.getParam(), nullptr);
    // Naming a parameter fills in only that link: the old value stays -1 and is not taken from the
    // parameter's 5. As -1 is also a valid integer, it can't be read as a sign that no old value
    // was given.
    KRIntValueChangedEvent named(&param);
    EXPECT_EQ(named.getParam(), &param);
    EXPECT_EQ(named.getOldValue(), -1);
}

TEST(KRIntParamTest, ConversionsOut) {
    struct Case {
        int value;
        const char* text;
        bool asBool;
        // A float has 24 significant bits, so 16777217 (2 to the 24th plus 1) can't be held
        // exactly and comes out as 16777216. INT_MIN is a power of two in magnitude and converts
        // exactly.
        float asFloat;
    } cases[] = {
        {-12, "-12", true, -12.0f},
        {0, "0", false, 0.0f},
        {7, "7", true, 7.0f},
        {16777217, "16777217", true, 16777216.0f},
        {INT_MIN, "-2147483648", true, -2147483648.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KRIntParam param(KRStringC("i"), c.value);
        KRStringC text;
        // Starts as the opposite of the expected result, so a conversion that returns true without
        // writing its output fails; the -1 for the float likewise matches no case.
        bool b = !c.asBool;
        float f = -1.0f;
        int i = 0;
        ASSERT_TRUE(param.getValueAsStringC(text));
        ASSERT_TRUE(param.getValueAsBool(b));
        ASSERT_TRUE(param.getValueAsFloat(f));
        ASSERT_TRUE(param.getValueAsInt(i));
        EXPECT_EQ(text, KRStringC(c.text));
        EXPECT_EQ(b, c.asBool);
        EXPECT_EQ(f, c.asFloat);
        EXPECT_EQ(i, c.value);
    }
}

TEST(KRIntParamTest, RangeChangeFiresItsOwnEventAndLeavesTheValue) {
    KRIntParam param(KRStringC("i"), 50);
    KRParamTestListener listener;
    param.addListener(&listener, true);
    param.setMinMaxValue(0, 10);
    param.setMinMaxValue(0, 10);
    EXPECT_EQ(param.getValue(), 50);
    const auto ranges = listener.callsOf("onMinMaxValueChanged");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].eventClass, "KRIntMinMaxChangedEvent");
    EXPECT_EQ(ranges[0].param, &param);
    EXPECT_EQ(ranges[0].source, nullptr);
    param.removeListener(&listener);
}

TEST(KRIntParamTest, InitValuesAndDefaults) {
    KRIntParam param(KRStringC("i"), 8);
    KRParamTestListener listener;
    param.addListener(&listener, true);
    param.initValues(3, 0, 10, false);
    EXPECT_EQ(param.getValue(), 8);
    EXPECT_EQ(param.getDefaultValue(), 3);
    param.initValues(3, 0, 10, true);
    EXPECT_EQ(param.getValue(), 3);
    EXPECT_TRUE(param.isAtDefaultValue());
    EXPECT_EQ(listener.count("onValueChanged"), 0u);
    param.setDefaultValue(20, false);
    // The default 20 was stored unclamped although the range is 0 to 10; the reset cuts it to 10,
    // and the move from 3 to 10 fires the single event.
    param.setWithDefaultValue();
    EXPECT_EQ(param.getValue(), 10);
    EXPECT_EQ(listener.count("onValueChanged"), 1u);
    param.removeListener(&listener);
}

TEST(KRIntParamTest, CloneKeepsValueDefaultAndRangeButNotRangeFlags) {
    KRIntParam param(KRStringC("i"), 4);
    param.initValues(2, 0, 10, false);
    param.setRangeFlags(KRIntParam::kNoMinClamp);
    KRParamTestListener listener;
    param.addListener(&listener, true);
    std::unique_ptr<KRTyped> cloned(param.copyClone());
    auto* copy = dynamic_cast<KRIntParam*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getValue(), 4);
    EXPECT_EQ(copy->getDefaultValue(), 2);
    EXPECT_EQ(copy->getMinValue(), 0);
    EXPECT_EQ(copy->getMaxValue(), 10);
    // The copy starts with no range flags, so setting it to -3 would store 0 where the source, its
    // lower bound lifted, keeps -3.
    EXPECT_EQ(copy->getRangeFlags(), 0);
    EXPECT_TRUE(copy->getId().empty());
    EXPECT_EQ(copy->getListeners().size(), 0);
    EXPECT_EQ(copy->getFlags(), 0x50);
    param.removeListener(&listener);
}

}  // namespace
