/*
 * Checks a float parameter's value, range, default, unit, text and clone rules through its public
 * calls. The event tests attach a KRParamTestListener, act on the parameter and read the recorded
 * calls back by handler name, so an extra or missing event fails just as a wrong value does. The
 * listener is a local declared after the parameter and so dies first, which is why these tests
 * detach it before they end.
 */
#include "framework/params/KRFloatParam.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

using KRFloatParamCommaLocaleTest = LoftanCommaLocaleTest;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kMaxF = std::numeric_limits<float>::max();

// What setValue stores and whether it fires, from a start value and a range.
TEST(KRFloatParamTest, SetValueClampsComparesAndFires) {
    struct Case {
        const char* what;
        float min, max;
        unsigned char rangeFlags;
        float start, set;
        float stored;
        bool fires;
    } cases[] = {
        {"above max", 0.0f, 1.0f, 0, 0.5f, 2.0f, 1.0f, true},
        {"below min", 0.0f, 1.0f, 0, 0.5f, -1.0f, 0.0f, true},
        {"already at the clamped value", 0.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, false},
        {"clamps onto the current value", 0.0f, 1.0f, 0, 1.0f, 5.0f, 1.0f, false},
        {"reversed range gives max from below", 10.0f, 5.0f, 0, 0.0f, 3.0f, 5.0f, true},
        {"reversed range gives max from inside", 10.0f, 5.0f, 0, 0.0f, 7.0f, 5.0f, true},
        {"minus zero over zero", -kMaxF, kMaxF, 0, 0.0f, -0.0f, 0.0f, false},
        {"plus infinity on the full range", -kMaxF, kMaxF, 0, 0.0f, kInf, kMaxF, true},
        {"minus infinity on the full range", -kMaxF, kMaxF, 0, 0.0f, -kInf, -kMaxF, true},
        {"NaN is never clamped", 0.0f, 1.0f, 0, 0.5f, kNaN, kNaN, true},
        {"NaN over NaN still fires", 0.0f, 1.0f, 0, kNaN, kNaN, kNaN, true},
        {"NaN bounds clamp nothing", kNaN, kNaN, 0, 0.0f, 42.0f, 42.0f, true},
        {"lifted lower bound", 0.0f, 1.0f, KRFloatParam::kNoMinClamp, 0.5f, -3.0f, -3.0f, true},
        {"lifted upper bound", 0.0f, 1.0f, KRFloatParam::kNoMaxClamp, 0.5f, 3.0f, 3.0f, true},
        {"lifted upper bound keeps the lower", 0.0f, 1.0f, KRFloatParam::kNoMaxClamp, 0.5f, -3.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRFloatParam param(KRStringC("f"), c.start);
        // Changing the range leaves the start value alone, and doing it before the listener is
        // attached keeps the range event out of the record. With the bounds reversed as 10 and 5,
        // the upper one has the last word: 3 ends as 5, not 10.
        param.setMinMaxValue(c.min, c.max);
        param.setRangeFlags(c.rangeFlags);
        KRParamTestListener listener;
        param.addListener(&listener, true);
        KRFloatParam sender;
        param.setValue(c.set, &sender);
        if (std::isnan(c.stored)) {
            EXPECT_TRUE(std::isnan(param.getValue()));
        } else {
            EXPECT_EQ(param.getValue(), c.stored);
            // -0.0f == 0.0f holds, so the comparison above can't tell them apart; the sign bit
            // shows that setting minus zero over zero left the stored plus zero in place.
            EXPECT_EQ(std::signbit(param.getValue()), std::signbit(c.stored));
        }
        const auto changes = listener.callsOf("onValueChanged");
        // Stops here on a wrong count, so that changes[0] is not read from an empty list.
        ASSERT_EQ(changes.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(changes[0].eventClass, "KRFloatValueChangedEvent");
            EXPECT_EQ(changes[0].source, &sender);
            EXPECT_EQ(changes[0].oldValue, std::to_string(c.start));
        }
        param.removeListener(&listener);
    }
}

// The constructor's number becomes the value only. The default stays 0, so a parameter made with
// 3.5 isn't at its default until that is set to 3.5 too.
TEST(KRFloatParamTest, NewParameterHoldsTheValueWithDefaultZero) {
    KRFloatParam param(KRStringC("speed"), 3.5f);
    EXPECT_EQ(param.getId(), KRStringC("speed"));
    EXPECT_EQ(param.getValue(), 3.5f);
    EXPECT_EQ(param.getDefaultValue(), 0.0f);
    EXPECT_EQ(param.getMinValue(), -kMaxF);
    EXPECT_EQ(param.getMaxValue(), kMaxF);
    EXPECT_EQ(param.getRangeFlags(), 0);
    EXPECT_EQ(param.getValueType(), 0);
    EXPECT_EQ(param.getDisplayedUnit(), 0);
    EXPECT_FALSE(param.isAtDefaultValue());
    param.setDefaultValue(3.5f, false);
    EXPECT_TRUE(param.isAtDefaultValue());
    param.setValue(kNaN, nullptr);
    EXPECT_FALSE(param.isAtDefaultValue());
    // Value and default are now both NaN and still don't count as equal, because NaN differs even
    // from itself.
    param.setDefaultValue(kNaN, false);
    EXPECT_FALSE(param.isAtDefaultValue());
}

TEST(KRFloatParamTest, RangeChangeFiresOnceAndLeavesTheValue) {
    KRFloatParam param(KRStringC("f"), 5.0f);
    param.addFlags(KRParam::kAutoSavePreference);
    KRParamTestListener listener;
    param.addListener(&listener, true);
    param.setMinMaxValue(0.0f, 1.0f);
    // The same bounds again add no second event. The value 5 stays although the maximum is now 1:
    // a range change doesn't clamp what is already stored.
    param.setMinMaxValue(0.0f, 1.0f);
    EXPECT_EQ(param.getValue(), 5.0f);
    const auto ranges = listener.callsOf("onMinMaxValueChanged");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].eventClass, "KRFloatMinMaxChangedEvent");
    EXPECT_EQ(ranges[0].source, nullptr);
    EXPECT_EQ(ranges[0].param, &param);
    // NaN bounds never compare equal: each such call is a change.
    param.setMinMaxValue(kNaN, 1.0f);
    param.setMinMaxValue(kNaN, 1.0f);
    EXPECT_EQ(listener.count("onMinMaxValueChanged"), 3u);
    EXPECT_EQ(listener.count("onValueChanged"), 0u);
    param.removeListener(&listener);
}

TEST(KRFloatParamTest, DefaultsWrittenDirectlyAreSilentUntilReset) {
    KRFloatParam param(KRStringC("f"), 0.25f);
    param.setMinMaxValue(0.0f, 1.0f);
    KRParamTestListener listener;
    param.addListener(&listener, true);

    // With true the new default is also written to the value, past the range: 50 is stored
    // although the maximum is 1.
    param.setDefaultValue(50.0f, true);
    EXPECT_EQ(param.getValue(), 50.0f);
    EXPECT_EQ(param.getDefaultValue(), 50.0f);
    EXPECT_EQ(listener.count("onValueChanged"), 0u);
    // The reset does clamp: the default 50 is cut to 1, and as the value moves from 50 to 1, one
    // event fires, with no source.
    param.setWithDefaultValue();
    EXPECT_EQ(param.getValue(), 1.0f);
    ASSERT_EQ(listener.count("onValueChanged"), 1u);
    EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);

    param.initValues(0.5f, 0.0f, 2.0f, false);
    EXPECT_EQ(param.getValue(), 1.0f);
    EXPECT_EQ(param.getDefaultValue(), 0.5f);
    EXPECT_EQ(param.getMaxValue(), 2.0f);
    param.initValues(0.75f, 0.0f, 2.0f, true);
    EXPECT_EQ(param.getValue(), 0.75f);
    EXPECT_EQ(listener.count("onValueChanged"), 1u);
    // The one range event comes from the first initValues, which moved the maximum from 1 to 2.
    // The second passed the same range, and setMinMaxValue ran before the listener was attached.
    EXPECT_EQ(listener.count("onMinMaxValueChanged"), 1u);
    param.removeListener(&listener);
}

TEST(KRFloatParamTest, DisplayedUnitDerivesTheValueTypeOnRequest) {
    struct Case {
        char unit;
        bool alsoSetType;
        char expectedType;
    } cases[] = {
        {1, true, 1}, {2, true, 2}, {3, true, 3},  {4, true, 4}, {5, true, 4},  {6, true, 5},  {7, true, 5},
        {8, true, 6}, {9, true, 6}, {10, true, 6}, {0, true, 3}, {11, true, 3}, {-1, true, 3}, {7, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        KRFloatParam param;
        // A starting type that shows when nothing is derived: units 0, 11 and -1 leave it at 3, as
        // does unit 7 with alsoSetType false, where true would give 5. The unit itself is stored
        // in each case.
        param.setValueType(3);
        param.setDisplayedUnit(c.unit, c.alsoSetType);
        EXPECT_EQ(param.getDisplayedUnit(), c.unit);
        EXPECT_EQ(param.getValueType(), c.expectedType);
    }
}

// Small values are lost in the text form: 1e-7 rounds to "0.000000" at six decimals.
TEST(KRFloatParamTest, TextFormIsFixedWithSixDecimals) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{0.5f, "0.500000"}, {-2.0f, "-2.000000"}, {0.0f, "0.000000"}, {1e-7f, "0.000000"}};
    for (const Case& c : cases) {
        KRFloatParam param(KRStringC("f"), c.value);
        KRStringC text;
        ASSERT_TRUE(param.getValueAsStringC(text));
        EXPECT_EQ(text, KRStringC(c.text));
    }
    KRFloatParam param(KRStringC("f"), 0.5f);
    // The preset text shows that a refused conversion leaves its output argument untouched.
    KRStringW wide(L"kept");
    EXPECT_FALSE(param.getValueAsStringW(wide));
    EXPECT_EQ(wide, KRStringW(L"kept"));
    bool b = false;
    EXPECT_FALSE(param.getValueAsBool(b));
}

TEST_F(KRFloatParamCommaLocaleTest, TextFormIgnoresTheProcessLocale) {
    KRFloatParam param(KRStringC("f"), 0.5f);
    KRStringC text;
    ASSERT_TRUE(param.getValueAsStringC(text));
    EXPECT_EQ(text, KRStringC("0.500000"));
}

TEST(KRFloatParamTest, CloneKeepsTheValueSideWithAFreshParameterPart) {
    KRTextResource* label = new KRTextResource(KRStringC("lbl"), KRStringW(L"Label"));
    KRCountedPtr<KRTextResource> holdLabel(label);
    KRCountedPtr<KRFloatParam> param(new KRFloatParam(KRStringC("f"), 0.25f));
    param->setTextRsc(label);
    param->initValues(0.5f, 0.0f, 1.0f, false);
    param->setRangeFlags(KRFloatParam::kNoMaxClamp);
    param->setDisplayedUnit(KRFloatParam::kUnitPercent, true);
    param->addFlags(KRParam::kPreference);
    KRParamTestListener listener;
    param->addListener(&listener, true);

    // The clone comes back with a reference count of 0, so the unique_ptr is its sole owner and
    // deletes it directly.
    std::unique_ptr<KRTyped> cloned(param->copyClone());
    auto* copy = dynamic_cast<KRFloatParam*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getValue(), 0.25f);
    EXPECT_EQ(copy->getDefaultValue(), 0.5f);
    EXPECT_EQ(copy->getMinValue(), 0.0f);
    EXPECT_EQ(copy->getMaxValue(), 1.0f);
    EXPECT_EQ(copy->getRangeFlags(), KRFloatParam::kNoMaxClamp);
    EXPECT_EQ(copy->getValueType(), KRFloatParam::kTypeRatio);
    EXPECT_EQ(copy->getDisplayedUnit(), KRFloatParam::kUnitPercent);
    EXPECT_EQ(copy->getTextRsc(), label);
    // Three owners: holdLabel, the source parameter and the copy, which shares the label rather
    // than duplicating it.
    EXPECT_EQ(label->getRefCount(), 3);
    EXPECT_TRUE(copy->getId().empty());
    // The integer clone test expects this same value from a source with no flags added, so the
    // flags belong to the fresh parameter part.
    EXPECT_EQ(copy->getFlags(), 0x50);
    EXPECT_EQ(copy->getListeners().size(), 0);
    EXPECT_EQ(copy->getRefCount(), 0);

    // An empty clone shares only the class: its maximum is back at kMaxF although the source has
    // 1, and the label isn't carried over.
    std::unique_ptr<KRTyped> empty(param->emptyClone());
    auto* fresh = dynamic_cast<KRFloatParam*>(empty.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getMaxValue(), kMaxF);
    EXPECT_EQ(fresh->getTextRsc(), nullptr);
    param->removeListener(&listener);
}

// A null source and a plain KRParam, which has no float to give, are both turned down with false,
// and the value must stay 0.25.
TEST(KRFloatParamTest, CopyValueRefusesParametersWithoutAFloat) {
    KRFloatParam param(KRStringC("f"), 0.25f);
    KRParam plain(KRStringC("plain"));
    EXPECT_FALSE(param.copyValue(nullptr, nullptr));
    EXPECT_FALSE(param.copyValue(&plain, nullptr));
    EXPECT_EQ(param.getValue(), 0.25f);
}

}  // namespace
