/*
 * Exercises a three-float vector parameter whose setter clamps each component to a range before
 * comparing the result with the held value. Events and auto-save requests follow from that
 * comparison, so the tests count both with a local listener and a counter that takes over the
 * global request handler. Changing the range or placing a default bypasses the clamping, which
 * lets a value lie outside its range until the next set. NaN and signed zero are tested throughout
 * because ordinary float comparison decides what counts as a change. The file tests cover the raw
 * payload, clamping on load and records that end too early.
 */
#include "framework/params/KRVec3fParam.h"

#include "KRBinaryFileTestSupport.h"
#include "KRValueParamTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRStringCParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares unequal to everything, itself included, so a stored NaN cannot be checked with plain
// equality.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// The most negative finite float; min() would give the smallest positive normal one instead.
const float kLowest = std::numeric_limits<float>::lowest();
const float kHighest = std::numeric_limits<float>::max();

// Component-wise identity, NaN equal to NaN, so that stored NaNs can be
// checked.
bool sameBits(const KRVec3f& a, const KRVec3f& b) {
    for (int i = 0; i < 3; ++i) {
        const bool bothNaN = std::isnan(a[i]) && std::isnan(b[i]);
        // Compares by value, so 0 and -0 count as the same here.
        if (!bothNaN && a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

class KRVec3fParamTest : public ::testing::Test {
protected:
    // Lives as long as one test, so counts do not carry over from one test to the next.
    KRAutoSaveCounter m_autoSaves;
};

class KRVec3fParamFileTest : public LoftanTempEnvTest {
protected:
    std::string savedPayload(const KRVec3fParam& param) {
        const std::string path = tempPath("saved.bin");
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        param.onSaveValue(file);
        // The payload is read back through a separate call, so the file is closed first.
        file.close();
        return readFileBytes(path);
    }
    bool loadFrom(KRVec3fParam& param, const std::string& bytes) {
        const std::string path = writeTempFile("load.bin", bytes);
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        return param.onLoadValue(file);
    }
};

TEST_F(KRVec3fParamTest, NewParameterHasZeroValueAndTheFullFiniteRange) {
    KRVec3fParam plain;
    KRVec3fParam valued(KRStringC("v"), KRVec3f(5, 6, 7));
    EXPECT_EQ(plain.getValue(), KRVec3f());
    // The starting range covers all finite floats but not the infinities, which a set therefore
    // pulls to its ends.
    EXPECT_EQ(plain.getMinValue(), KRVec3f(kLowest, kLowest, kLowest));
    EXPECT_EQ(plain.getMaxValue(), KRVec3f(kHighest, kHighest, kHighest));
    EXPECT_EQ(plain.getFlags(), 0x50);
    EXPECT_TRUE(plain.isAtDefaultValue());
    EXPECT_EQ(valued.getId(), KRStringC("v"));
    EXPECT_EQ(valued.getValue(), KRVec3f(5, 6, 7));
    // The constructor's value leaves the default at zero, so this parameter does not start at its
    // default.
    EXPECT_EQ(valued.getDefaultValue(), KRVec3f());
    EXPECT_FALSE(valued.isAtDefaultValue());
}

TEST_F(KRVec3fParamTest, SetValueClampsEachComponent) {
    struct Case {
        const char* name;
        KRVec3f min;
        KRVec3f max;
        KRVec3f set;
        KRVec3f stored;
    };
    // In the reversed case the lower bound applies first and the upper one last: 3 is raised to 10
    // and then lowered to 5. A NaN fails each comparison, so a NaN component passes unchanged and
    // a NaN bound does not limit: -3 stays under a NaN minimum, and 9 under a NaN maximum.
    const Case cases[] = {
        {"unit box", {0, 0, 0}, {1, 1, 1}, {5, -5, 0.5f}, {1, 0, 0.5f}},
        {"reversed on y", {0, 10, 0}, {1, 5, 1}, {0.5f, 3, 0.5f}, {0.5f, 5, 0.5f}},
        {"NaN component", {0, 0, 0}, {1, 1, 1}, {kNaN, 2, -1}, {kNaN, 1, 0}},
        {"NaN bound", {kNaN, 0, 0}, {1, 1, kNaN}, {-3, 0.5f, 9}, {-3, 0.5f, 9}},
        {"infinities",
         {kLowest, kLowest, kLowest},
         {kHighest, kHighest, kHighest},
         {kInf, -kInf, 1},
         {kHighest, kLowest, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRVec3fParam param(KRStringC("p"), KRVec3f(0.25f, 0.25f, 0.25f));
        // The range has to be in place before the set, because clamping happens only as a value is
        // set.
        param.setMinMaxValue(c.min, c.max);
        param.setValue(c.set, nullptr);
        EXPECT_TRUE(sameBits(param.getValue(), c.stored));
    }
}

TEST_F(KRVec3fParamTest, OnlyAnActualChangeFiresAndRequestsAnAutoSave) {
    KRVec3fParam param(KRStringC("p"), KRVec3f(0.5f, 0.5f, 0.5f));
    param.setMinMaxValue(KRVec3f(0, 0, 0), KRVec3f(1, 1, 1));
    param.addFlags(KRParam::kAutoSavePreference);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);
    int source = 0;
    KRTyped* sourceObject = reinterpret_cast<KRTyped*>(&source);

    param.setValue(KRVec3f(1, 0.5f, 0.5f), sourceObject);
    // The same vector, one that clamps to it, and -0 over 0 are no change.
    param.setValue(KRVec3f(1, 0.5f, 0.5f), nullptr);
    // The comparison comes after the clamping: 7 becomes 1, which is already held.
    param.setValue(KRVec3f(7, 0.5f, 0.5f), nullptr);
    param.setValue(KRVec3f(0, 0, 0), nullptr);
    param.setValue(KRVec3f(-0.0f, 0, 0), nullptr);

    const std::vector<KRParamTestCall> calls = listener.callsOf("onValueChanged");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].eventClass, "KRVec3fValueChangedEvent");
    EXPECT_EQ(calls[0].source, sourceObject);
    EXPECT_EQ(calls[0].param, static_cast<KRParam*>(&param));
    // Of the five sets only the first and the fourth change anything, from 0.5 to 1 on x and then
    // to zero.
    EXPECT_EQ(listener.oldVectors, (std::vector<KRVec3f>{KRVec3f(0.5f, 0.5f, 0.5f), KRVec3f(1, 0.5f, 0.5f)}));
    EXPECT_EQ(m_autoSaves.count(), 2);
    // Since -0 equals 0, the last set is dropped whole and the held zero keeps its positive sign.
    EXPECT_FALSE(std::signbit(param.getValue().x));
    param.removeListener(&listener);
}

TEST_F(KRVec3fParamTest, NaNIsAChangeEveryTime) {
    KRVec3fParam param;
    KRValueParamTestListener listener;
    param.addListener(&listener, false);
    param.setValue(KRVec3f(0, kNaN, 0), nullptr);
    param.setValue(KRVec3f(0, kNaN, 0), nullptr);
    // The second set repeats the first, but NaN differs from the NaN already held, so it fires
    // again.
    EXPECT_EQ(listener.count("onValueChanged"), 2u);
    EXPECT_FALSE(param.isAtDefaultValue());
    param.removeListener(&listener);
}

TEST_F(KRVec3fParamTest, RangeChangesFireOnceAndLeaveTheValue) {
    KRVec3fParam param(KRStringC("p"), KRVec3f(5, 5, 5));
    param.addFlags(KRParam::kAutoSavePreference);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    param.setMinMaxValue(KRVec3f(0, 0, 0), KRVec3f(1, 1, 1));
    param.setMinMaxValue(KRVec3f(0, 0, 0), KRVec3f(1, 1, 1));
    // The range is now 0 to 1, yet the value stays at 5; a new range does not touch it.
    EXPECT_EQ(param.getValue(), KRVec3f(5, 5, 5));
    const std::vector<KRParamTestCall> calls = listener.callsOf("onMinMaxValueChanged");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eventClass, "KRVec3fMinMaxChangedEvent");
    EXPECT_EQ(calls[0].source, nullptr);
    EXPECT_EQ(calls[0].param, static_cast<KRParam*>(&param));
    // The auto-save flag is set, but a range change makes no request.
    EXPECT_EQ(m_autoSaves.count(), 0);

    // A NaN bound never compares equal: every call is a change.
    param.setMinMaxValue(KRVec3f(0, 0, kNaN), KRVec3f(1, 1, 1));
    param.setMinMaxValue(KRVec3f(0, 0, kNaN), KRVec3f(1, 1, 1));
    // One event from the first pair of calls, where the repeat was equal, and two from the pair
    // with the NaN bound.
    EXPECT_EQ(listener.count("onMinMaxValueChanged"), 3u);

    // The next change clamps the value into the narrowed range.
    param.setValue(KRVec3f(5, 5, 5), nullptr);
    param.setMinMaxValue(KRVec3f(0, 0, 0), KRVec3f(1, 1, 1));
    param.setValue(KRVec3f(6, 6, 6), nullptr);
    EXPECT_EQ(param.getValue(), KRVec3f(1, 1, 1));
    param.removeListener(&listener);
}

TEST_F(KRVec3fParamTest, DefaultsArePlacedWithoutClampingAndRestoredWithIt) {
    KRVec3fParam param;
    param.setMinMaxValue(KRVec3f(0, 0, 0), KRVec3f(1, 1, 1));
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    // With true the default is also stored as the value, unclamped and without an event, so 2 is
    // held in a range of 0 to 1.
    param.setDefaultValue(KRVec3f(2, 2, 2), true);
    EXPECT_EQ(param.getValue(), KRVec3f(2, 2, 2));
    EXPECT_EQ(listener.count("onValueChanged"), 0u);

    // Restoring goes through the clamping: 2 becomes 1 and an event fires. The value then differs
    // from the default of 2, so it is not at its default even right after being restored.
    param.setWithDefaultValue();
    EXPECT_EQ(param.getValue(), KRVec3f(1, 1, 1));
    ASSERT_EQ(listener.count("onValueChanged"), 1u);
    EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);
    EXPECT_FALSE(param.isAtDefaultValue());

    // With false the default and the range are replaced while the value keeps its 1.
    param.initValues(KRVec3f(0.5f, 0.5f, 0.5f), KRVec3f(-1, -1, -1), KRVec3f(1, 1, 1), false);
    EXPECT_EQ(param.getValue(), KRVec3f(1, 1, 1));
    EXPECT_EQ(param.getDefaultValue(), KRVec3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(param.getMinValue(), KRVec3f(-1, -1, -1));
    // With true the value becomes 3, above the maximum of 1, and no value event fires; the single
    // one counted below came from restoring the default.
    param.initValues(KRVec3f(3, 3, 3), KRVec3f(-1, -1, -1), KRVec3f(1, 1, 1), true);
    EXPECT_EQ(param.getValue(), KRVec3f(3, 3, 3));
    EXPECT_EQ(listener.count("onValueChanged"), 1u);
    // The second initValues gave the range it already had.
    EXPECT_EQ(listener.count("onMinMaxValueChanged"), 1u);
    param.removeListener(&listener);
}

TEST_F(KRVec3fParamTest, IsAtDefaultComparesByIeee) {
    KRVec3fParam param;
    param.setDefaultValue(KRVec3f(0, 1, 2), true);
    EXPECT_TRUE(param.isAtDefaultValue());
    // The value stays 0 while the default becomes -0, and the two compare equal.
    param.setDefaultValue(KRVec3f(-0.0f, 1, 2), false);
    EXPECT_TRUE(param.isAtDefaultValue());
    // Value and default now hold the same NaN, yet the parameter does not count as being at its
    // default.
    param.setDefaultValue(KRVec3f(kNaN, 1, 2), true);
    EXPECT_FALSE(param.isAtDefaultValue());
}

TEST_F(KRVec3fParamTest, AcceptsValuesFromVectorParametersOnly) {
    KRVec3fParam other(KRStringC("o"), KRVec3f(1, 2, 3));
    KRFloatParam real(KRStringC("f"), 4.0f);
    KRStringCParam text(KRStringC("s"), "1 2 3");
    int source = 0;
    KRTyped* sourceObject = reinterpret_cast<KRTyped*>(&source);
    struct Case {
        const char* name;
        const KRParam* from;
        bool accepted;
        KRVec3f result;
    };
    // A float is not spread over the components and "1 2 3" is not parsed. Refused sources leave
    // the 9s in place.
    const Case cases[] = {
        {"vector", &other, true, {1, 2, 3}},
        {"float", &real, false, {9, 9, 9}},
        {"string", &text, false, {9, 9, 9}},
        {"null", nullptr, false, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRVec3fParam param(KRStringC("p"), KRVec3f(9, 9, 9));
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        EXPECT_EQ(param.copyValue(c.from, sourceObject), c.accepted);
        EXPECT_EQ(param.getValue(), c.result);
        for (const KRParamTestCall& call : listener.callsOf("onValueChanged")) {
            EXPECT_EQ(call.source, sourceObject);
        }
        param.removeListener(&listener);
    }
    KRVec3fParam same(KRStringC("s"), KRVec3f(1, 2, 3));
    // The result tells whether the source was accepted, not whether anything changed: both already
    // hold the same vector.
    EXPECT_TRUE(same.copyValue(&other, nullptr));

    KRVec3fParam param;
    // The scalar setters are refused too, although reading the parameter as a float or an int
    // works.
    EXPECT_FALSE(param.setValueAsFloat(1.0f));
    EXPECT_FALSE(param.setValueAsInt(1));
    EXPECT_FALSE(param.setValueAsBool(true));
    EXPECT_TRUE(param.setValueAsVec3f(KRVec3f(1, 1, 1)));
    EXPECT_EQ(param.getValue(), KRVec3f(1, 1, 1));
}

TEST_F(KRVec3fParamTest, ReadsAsItsVectorAndItsX) {
    struct Case {
        float x;
        int truncated;
    };
    // Reading as an int cuts toward zero. Rounding down would turn -2.9 into -3.
    const Case cases[] = {{2.9f, 2}, {-2.9f, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        KRVec3fParam param(KRStringC("p"), KRVec3f(c.x, 7, 8));
        KRVec3f vector;
        float f = 0;
        int i = 0;
        EXPECT_TRUE(param.getValueAsVec3f(vector));
        EXPECT_TRUE(sameBits(vector, KRVec3f(c.x, 7, 8)));
        EXPECT_TRUE(param.getValueAsFloat(f));
        EXPECT_EQ(f, c.x);
        EXPECT_TRUE(param.getValueAsInt(i));
        EXPECT_EQ(i, c.truncated);
    }
    KRVec3fParam param;
    KRStringC narrow("untouched");
    KRStringW wide(L"untouched");
    bool b = true;
    EXPECT_FALSE(param.getValueAsStringC(narrow));
    EXPECT_FALSE(param.getValueAsStringW(wide));
    EXPECT_FALSE(param.getValueAsBool(b));
    // A refused read leaves the caller's string as it was.
    EXPECT_EQ(narrow, KRStringC("untouched"));
}

TEST_F(KRVec3fParamTest, CopyHasAFreshParameterPart) {
    KRCountedPtr<KRTextResource> label(new KRTextResource("lbl", KRStringW(L"Label")));
    KRVec3fParam param(KRStringC("id"), KRVec3f(1, 2, 3));
    param.initValues(KRVec3f(0.5f, 0.5f, 0.5f), KRVec3f(-4, -4, -4), KRVec3f(4, 4, 4), false);
    param.setTextRsc(label);
    param.addFlags(KRParam::kPreference);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    std::unique_ptr<KRTyped> cloned(param.copyClone());
    auto* clone = dynamic_cast<KRVec3fParam*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    // Unlike a cloned string parameter, this copy starts with an empty id, the flags of a new
    // parameter and no listeners. Values, default, range and text resource do carry over.
    EXPECT_TRUE(clone->getId().empty());
    EXPECT_EQ(clone->getFlags(), 0x50);
    // With no listeners copied, the one at the end of the test has to be detached from the source
    // parameter only.
    EXPECT_EQ(clone->getListeners().size(), 0);
    EXPECT_EQ(clone->getValue(), KRVec3f(1, 2, 3));
    EXPECT_EQ(clone->getDefaultValue(), KRVec3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(clone->getMinValue(), KRVec3f(-4, -4, -4));
    EXPECT_EQ(clone->getMaxValue(), KRVec3f(4, 4, 4));
    // The same resource object is shared, not duplicated.
    EXPECT_EQ(clone->getTextRsc(), label.get());
    EXPECT_EQ(clone->getRefCount(), 0);

    std::unique_ptr<KRTyped> empty(param.emptyClone());
    auto* fresh = dynamic_cast<KRVec3fParam*>(empty.get());
    ASSERT_NE(fresh, nullptr);
    // An empty clone takes neither the value nor the text resource of its source.
    EXPECT_EQ(fresh->getValue(), KRVec3f());
    EXPECT_EQ(fresh->getTextRsc(), nullptr);
    param.removeListener(&listener);
}

TEST_F(KRVec3fParamFileTest, PayloadRoundTripsAndIsClampedOnLoad) {
    KRVec3fParam saved(KRStringC("s"), KRVec3f(1.5f, -2, 7));
    const std::string payload = savedPayload(saved);
    // Twelve bytes, the floats in x, y, z order; neither the id nor the range is written.
    EXPECT_EQ(payload, KRTestBytes().f32(1.5f).f32(-2).f32(7).bytes());

    KRAutoSaveCounter autoSaves;
    KRVec3fParam loaded(KRStringC("l"));
    // Loading clamps to the range of the receiving parameter: 7 on z becomes 5, while 1.5 and -2
    // lie inside and stay.
    loaded.setMinMaxValue(KRVec3f(0, -5, 0), KRVec3f(5, 5, 5));
    loaded.addFlags(KRParam::kAutoSavePreference);
    KRValueParamTestListener listener;
    loaded.addListener(&listener, false);
    EXPECT_TRUE(loadFrom(loaded, payload));
    EXPECT_EQ(loaded.getValue(), KRVec3f(1.5f, -2, 5));
    ASSERT_EQ(listener.count("onValueChanged"), 1u);
    EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);
    // A load that changes the value requests an auto-save just as a set does.
    EXPECT_EQ(autoSaves.count(), 1);
    loaded.removeListener(&listener);
}

TEST_F(KRVec3fParamFileTest, ATruncatedRecordKeepsTheValue) {
    const std::string whole = KRTestBytes().f32(1).f32(2).f32(3).bytes();
    // The whole record has 12 bytes. The lengths cover an empty file, cuts inside the first and
    // last floats, and clean ends after one and two floats.
    for (size_t kept : {0u, 3u, 4u, 8u, 11u}) {
        SCOPED_TRACE(kept);
        KRVec3fParam param(KRStringC("p"), KRVec3f(7, 8, 9));
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        EXPECT_FALSE(loadFrom(param, whole.substr(0, kept)));
        // With 4 or 8 bytes some components are readable, but none may be stored: the vector is
        // replaced whole or not at all.
        EXPECT_EQ(param.getValue(), KRVec3f(7, 8, 9));
        EXPECT_EQ(listener.count("onValueChanged"), 0u);
        param.removeListener(&listener);
    }
    KRVec3fParam param(KRStringC("p"), KRVec3f(7, 8, 9));
    // A file object that was not opened has to leave the value alone as well.
    KRBinaryFile closed;
    param.onLoadValue(closed);
    EXPECT_EQ(param.getValue(), KRVec3f(7, 8, 9));
}

}  // namespace
