/*
 * Tests the parameter that holds a byte string. A new text may arrive through setValue, copyValue,
 * a type-neutral setter, the default or a file; if it differs from the held one, the parameter's
 * own hook runs first, then the listeners, and a flagged parameter requests one autosave. Placing
 * a default with setDefaultValue is the silent exception, which the tests use to prepare a
 * starting text. Conversions that fail return false and leave the caller's output, or the target's
 * value, as it was. The file tests pass real temporary files through the same save and load calls.
 */
#include "framework/params/KRStringCParam.h"

#include "KRBinaryFileTestSupport.h"
#include "KRStringTestSupport.h"
#include "KRValueParamTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The counter exists before the test body starts, so it sees the requests of every parameter made
// there, and each test gets a new one.
class KRStringCParamTest : public ::testing::Test {
protected:
    KRAutoSaveCounter m_autoSaves;
};

using KRStringCParamCommaLocaleTest = LoftanCommaLocaleTest;

// Turns saving and loading into plain calls on byte strings. Both helpers use fixed file names, so
// a second call within one test replaces the file of the first.
class KRStringCParamFileTest : public LoftanTempEnvTest {
protected:
    // The payload the parameter writes, as bytes.
    std::string savedPayload(const KRStringCParam& param) {
        const std::string path = tempPath("saved.bin");
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        param.onSaveValue(file);
        // The file object is still in scope when the bytes are read back, so it is closed here
        // first; otherwise buffered output could be missing from the result.
        file.close();
        return readFileBytes(path);
    }
    // onLoadValue of param from a file holding exactly bytes.
    bool loadFrom(KRStringCParam& param, const std::string& bytes) {
        const std::string path = writeTempFile("load.bin", bytes);
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        return param.onLoadValue(file);
    }
};

// An owner's change hook, run before the listeners hear of the change.
class KRHookedStringCParam : public KRStringCParam {
public:
    // The log is borrowed, not owned, and must outlive the parameter.
    explicit KRHookedStringCParam(std::vector<std::string>* log) : m_log(log) {}
    // Logs the value as read from inside the hook, so the entry "hook:new" also proves that the
    // new text is already stored when the hook runs.
    void onValueChanged(KRParamValueChangedEvent&) override { m_log->push_back("hook:" + getValue()); }

private:
    std::vector<std::string>* m_log;
};

TEST_F(KRStringCParamTest, ConstructorsGiveTheValueAndAnEmptyDefault) {
    struct Case {
        std::unique_ptr<KRStringCParam> param;
        const char* id;
        const char* value;
    };
    // A Case owns its parameter through a unique_ptr and cannot be copied, so the rows are pushed
    // one at a time as temporaries; an initializer list would need copies.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<KRStringCParam>(), "", ""});
    cases.push_back({std::make_unique<KRStringCParam>(KRStringC("a")), "a", ""});
    cases.push_back({std::make_unique<KRStringCParam>(KRStringC("b"), KRStringC("text")), "b", "text"});
    cases.push_back({std::make_unique<KRStringCParam>(KRStringC("c"), "chars"), "c", "chars"});
    // The cast picks the character-pointer constructor, which must turn a null pointer into an
    // empty text.
    cases.push_back({std::make_unique<KRStringCParam>(KRStringC("d"), static_cast<const char*>(nullptr)), "d", ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.param->getId(), KRStringC(c.id));
        EXPECT_EQ(c.param->getValue(), KRStringC(c.value));
        EXPECT_TRUE(c.param->getDefaultValue().empty());
        // The default stays empty whatever the constructor was given, so a parameter is at its
        // default exactly when its own text is empty: true for "a", false for "b" with "text".
        EXPECT_EQ(c.param->isAtDefaultValue(), c.value[0] == '\0');
        EXPECT_EQ(c.param->getFlags(), 0x50);
    }
}

TEST_F(KRStringCParamTest, ChangeRunsHookThenListenersAndRequestsOneAutoSave) {
    std::vector<std::string> log;
    KRHookedStringCParam param(&log);
    param.addFlags(KRParam::kAutoSavePreference);
    // Makes "old" the current text as well as the default. The hook is already active, so the log
    // of exactly two entries below also shows that this step fires nothing.
    param.setDefaultValue("old", true);
    KRValueParamTestListener listener;
    // The listener writes to the same log as the hook, which makes their order visible in one
    // list.
    listener.reaction = [&log](const KRParamTestCall& call) {
        if (call.handler == "onValueChanged") {
            log.push_back("listener");
        }
    };
    param.addListener(&listener, false);

    param.setValue("new");

    EXPECT_EQ(log, (std::vector<std::string>{"hook:new", "listener"}));
    ASSERT_EQ(listener.count("onValueChanged"), 1u);
    const KRParamTestCall call = listener.callsOf("onValueChanged")[0];
    EXPECT_EQ(call.eventClass, "KRStringCValueChangedEvent");
    EXPECT_EQ(call.param, static_cast<KRParam*>(&param));
    EXPECT_EQ(call.source, nullptr);
    // KRParamTestListener fills oldValue for float and integer events only, so the replaced text
    // is taken from oldStringsC instead.
    EXPECT_EQ(listener.oldStringsC, (std::vector<KRStringC>{"old"}));
    EXPECT_EQ(m_autoSaves.count(), 1);

    // The same text again is no change.
    param.setValue(KRStringC("new"));
    EXPECT_EQ(listener.count("onValueChanged"), 1u);
    EXPECT_EQ(m_autoSaves.count(), 1);
    param.removeListener(&listener);
}

TEST_F(KRStringCParamTest, TextsCompareByLengthAndBytes) {
    struct Case {
        KRStringC before;
        KRStringC after;
        bool fires;
    };
    // The second row passes a length of 3, so its text has a zero byte after "ab". A comparison
    // that stopped at the zero byte would call the two equal and miss the change.
    const Case cases[] = {
        {KRStringC("ab"), KRStringC("ab"), false}, {KRStringC("ab"), KRStringC("ab\0", 3), true},
        {KRStringC("ab"), KRStringC("AB"), true},  {KRStringC("ab"), KRStringC("ab "), true},
        {KRStringC(""), KRStringC(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        KRStringCParam param;
        // Placing the first text this way is silent, and it happens before the listener is added,
        // so an event can come only from the setValue under test.
        param.setDefaultValue(c.before, true);
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        param.setValue(c.after);
        EXPECT_EQ(listener.count("onValueChanged"), c.fires ? 1u : 0u);
        EXPECT_EQ(param.getValue(), c.after);
        param.removeListener(&listener);
    }
}

TEST_F(KRStringCParamTest, DefaultIsPlacedSilentlyAndRestoredWithAnEvent) {
    KRStringCParam param(KRStringC("p"), "start");
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    // With false only the default changes and the value stays "start"; with true the value
    // follows. Neither call fires.
    param.setDefaultValue("base", false);
    EXPECT_EQ(param.getValue(), KRStringC("start"));
    param.setDefaultValue("base", true);
    EXPECT_EQ(param.getValue(), KRStringC("base"));
    EXPECT_TRUE(param.isAtDefaultValue());
    EXPECT_EQ(listener.count("onValueChanged"), 0u);

    param.setValue("edited");
    param.setWithDefaultValue();
    EXPECT_EQ(param.getValue(), KRStringC("base"));
    // Two events, each with the text it replaced: the edit replaced "base", and restoring the
    // default replaced "edited". Unlike placing a default, going back to it is an ordinary change.
    EXPECT_EQ(listener.oldStringsC, (std::vector<KRStringC>{"base", "edited"}));
    param.removeListener(&listener);
}

TEST_F(KRStringCParamTest, BooleanReadingKnowsOnlyEightLiterals) {
    struct Case {
        const char* text;
        bool read;
        bool value;
    };
    // The whole text must match with its exact case: "TRUE" and "true" are read, "True" is not,
    // and a blank on either side is enough to fail.
    const Case cases[] = {
        {"#t", true, true},     {"#T", true, true},    {"TRUE", true, true},    {"true", true, true},
        {"#f", true, false},    {"#F", true, false},   {"FALSE", true, false},  {"false", true, false},
        {"True", false, false}, {"1", false, false},   {" true", false, false}, {"true ", false, false},
        {"", false, false},     {"yes", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KRStringCParam param(KRStringC("b"), c.text);
        // Start from the opposite of what a successful read gives, to see
        // both that it writes and that a failure leaves the output alone.
        bool out = !c.value;
        EXPECT_EQ(param.getValueAsBool(out), c.read);
        // In the failing rows value is false, so out starts as true and must still be true
        // afterwards.
        EXPECT_EQ(out, c.read ? c.value : !c.value);
    }
}

TEST_F(KRStringCParamTest, NumericReadingTakesTheNumberAtTheStart) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        bool read;
        float value;
        int asInt;
    };
    // Text after the number is ignored, and the integer drops the fraction towards zero, so "-7.9"
    // gives -7. "0x1p3" is hexadecimal notation for 1 times 2 to the power 3, which is 8. "1e50"
    // is beyond the float range but still succeeds as infinity, and the integer reading then stops
    // at the largest or smallest int instead of overflowing.
    const Case cases[] = {
        {"3.5 word", true, 3.5f, 3}, {"  -7.9", true, -7.9f, -7},     {"42", true, 42.0f, 42},
        {"0x1p3", true, 8.0f, 8},    {"1e50", true, inf, 2147483647}, {"-inf", true, -inf, -2147483647 - 1},
        {"", false, 0, 0},           {" \t ", false, 0, 0},           {"x12", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KRStringCParam param(KRStringC("f"), c.text);
        // No row expects 99, so an output still holding it shows that a failed read wrote nothing.
        float out = 99.0f;
        int outInt = 99;
        EXPECT_EQ(param.getValueAsFloat(out), c.read);
        EXPECT_EQ(param.getValueAsInt(outInt), c.read);
        EXPECT_EQ(out, c.read ? c.value : 99.0f);
        EXPECT_EQ(outInt, c.read ? c.asInt : 99);
    }
    // NaN is unequal even to itself, so it cannot go into the table, where results are compared
    // with EXPECT_EQ.
    KRStringCParam nan(KRStringC("n"), "nan");
    float out = 0.0f;
    EXPECT_TRUE(nan.getValueAsFloat(out));
    EXPECT_TRUE(std::isnan(out));
}

TEST_F(KRStringCParamCommaLocaleTest, NumericReadingIgnoresTheProcessLocale) {
    // A conversion that followed a locale with a decimal comma would stop at the point and give 0
    // instead of 0.5.
    KRStringCParam point(KRStringC("p"), "0.5");
    float out = 0.0f;
    EXPECT_TRUE(point.getValueAsFloat(out));
    EXPECT_EQ(out, 0.5f);
    // The comma ends the number under the C rules.
    KRStringCParam comma(KRStringC("c"), "2,5");
    EXPECT_TRUE(comma.getValueAsFloat(out));
    // The rest, ",5", is trailing text like the word in "3.5 word", so the read succeeds with 2.
    EXPECT_EQ(out, 2.0f);
}

TEST_F(KRStringCParamTest, TextReadingsGiveTheBytesAndTheirUtf8Decoding) {
    KRStringCParam param(KRStringC("t"), "caf\xC3\xA9");
    KRStringC narrow;
    KRStringW wide;
    EXPECT_TRUE(param.getValueAsStringC(narrow));
    EXPECT_TRUE(param.getValueAsStringW(wide));
    EXPECT_EQ(narrow, KRStringC("caf\xC3\xA9"));
    // The two bytes C3 A9 are the UTF-8 form of one character, U+00E9, so five bytes become four
    // wide characters.
    EXPECT_EQ(wide, KRStringW(L"caf\u00E9"));
    KRVec3f vector;
    EXPECT_FALSE(param.getValueAsVec3f(vector));
}

TEST_F(KRStringCParamTest, CopyValueTakesTheTextFormOfWhatGivesOne) {
    KRFloatParam half(KRStringC("f"), 0.5f);
    KRBoolParam on(KRStringC("b"), true);
    KRIntParam answer(KRStringC("i"), 42);
    KRStringParam accented(KRStringC("w"), KRStringW(L"\u00E9"));
    KRVec3fParam vector(KRStringC("v"), KRVec3f(1, 2, 3));
    // Its address passes for a non-null source, so a null source in the event shows that it was
    // dropped and not that none was given.
    int source = 0;
    struct Case {
        const char* name;
        const KRParam* from;
        bool accepted;
        KRStringC result;
    };
    // Floats are written with six decimals, a true boolean as "1" and wide text as UTF-8. A vector
    // has no text form here, so it is refused like a null pointer and "keep" stays.
    const Case cases[] = {
        {"float", &half, true, "0.500000"},    {"bool", &on, true, "1"},           {"int", &answer, true, "42"},
        {"wide", &accented, true, "\xC3\xA9"}, {"vector", &vector, false, "keep"}, {"null", nullptr, false, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRStringCParam param(KRStringC("s"), "keep");
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        EXPECT_EQ(param.copyValue(c.from, reinterpret_cast<KRTyped*>(&source)), c.accepted);
        EXPECT_EQ(param.getValue(), c.result);
        // The byte-string change takes no source: none is passed on.
        for (const KRParamTestCall& call : listener.callsOf("onValueChanged")) {
            EXPECT_EQ(call.source, nullptr);
        }
        param.removeListener(&listener);
    }
    // An unchanged text is still an accepted copy.
    KRStringCParam same(KRStringC("s"), "1");
    EXPECT_TRUE(same.copyValue(&on, nullptr));
}

TEST_F(KRStringCParamTest, OtherTypesReadTheirValueFromItsText) {
    KRStringCParam digits(KRStringC("d"), "42");
    KRStringCParam word(KRStringC("w"), "word");
    KRStringCParam one(KRStringC("o"), "1");

    KRIntParam integer(KRStringC("i"));
    // The target's copyValue decides: it accepts only if the text can be read as the target's own
    // type.
    EXPECT_TRUE(integer.copyValue(&digits, nullptr));
    EXPECT_EQ(integer.getValue(), 42);

    KRFloatParam real(KRStringC("f"), 2.0f);
    EXPECT_FALSE(real.copyValue(&word, nullptr));
    EXPECT_EQ(real.getValue(), 2.0f);

    // A boolean's own text form, 1, is no literal this parameter recognises.
    KRBoolParam flag(KRStringC("b"), true);
    // The conversion therefore does not go both ways: copying a true boolean into a byte string
    // stores "1", but copying that text back is refused.
    EXPECT_FALSE(flag.copyValue(&one, nullptr));
    EXPECT_TRUE(flag.getValue());
}

TEST_F(KRStringCParamTest, TypeNeutralSettersStoreTheTextForm) {
    KRStringCParam param(KRStringC("s"), "x");
    EXPECT_TRUE(param.setValueAsInt(-5));
    EXPECT_EQ(param.getValue(), KRStringC("-5"));
    EXPECT_TRUE(param.setValueAsFloat(0.25f));
    EXPECT_EQ(param.getValue(), KRStringC("0.250000"));
    EXPECT_TRUE(param.setValueAsBool(false));
    EXPECT_EQ(param.getValue(), KRStringC("0"));
}

TEST_F(KRStringCParamTest, CloneIsACompleteCopyWithItsOwnCount) {
    KRCountedPtr<KRTextResource> label(new KRTextResource("lbl", KRStringW(L"Label")));
    KRCountedPtr<KRStringCParam> param(new KRStringCParam(KRStringC("id"), "value"));
    param->setDefaultValue("default", false);
    param->setTextRsc(label);
    param->addFlags(KRParam::kPreference);
    KRValueParamTestListener listener;
    param->addListener(&listener, false);
    // Taken after the original has its label, so the difference of 1 checked below is the clone's
    // own reference alone.
    const int labelRefs = label->getRefCount();

    std::unique_ptr<KRTyped> cloned(param->copyClone());
    auto* clone = dynamic_cast<KRStringCParam*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    // The id is copied here, whereas the clone of a KRPointerParam comes back with an empty one.
    EXPECT_EQ(clone->getId(), KRStringC("id"));
    EXPECT_EQ(clone->getFlags(), 0x51);
    EXPECT_EQ(clone->getValue(), KRStringC("value"));
    EXPECT_EQ(clone->getDefaultValue(), KRStringC("default"));
    EXPECT_EQ(clone->getTextRsc(), label.get());
    EXPECT_EQ(label->getRefCount(), labelRefs + 1);
    // The original is held by a counted pointer, but its count is not copied. The clone starts at
    // 0 and can belong to the unique_ptr.
    EXPECT_EQ(clone->getRefCount(), 0);
    EXPECT_EQ(clone->getListeners().countListeners(), 1);

    // The listener was copied along with the rest, so a change made on the clone alone still
    // reaches it, once.
    clone->setValue("changed");
    EXPECT_EQ(listener.count("onValueChanged"), 1u);
    // Each object has its own registration of the same listener, so it is removed from both.
    clone->removeListener(&listener);
    param->removeListener(&listener);
}

TEST_F(KRStringCParamTest, MemoryCountsTheValueCapacityOnly) {
    KRStringCParam param;
    KRStringC big(1000, 'x');
    param.setDefaultValue(big, false);
    // The default already holds 1000 characters at this point, yet they must not show in the
    // total.
    EXPECT_LT(param.getMemoryUsed(), static_cast<int>(sizeof(KRStringCParam)) + 1000);
    param.setValue(big);
    EXPECT_GE(param.getMemoryUsed(), static_cast<int>(sizeof(KRStringCParam)) + 1000);
    // The string's capacity is counted, not its length, so the total may exceed the object size
    // plus 1000.
    EXPECT_EQ(param.getMemoryUsed(), static_cast<int>(sizeof(KRStringCParam) + param.getValue().capacity()));
}

TEST_F(KRStringCParamFileTest, PayloadIsTheLengthAndTheBytes) {
    KRStringCParam empty;
    KRStringCParam text(KRStringC("t"), "abc");
    // An empty text is not skipped when saving: its payload is a count of zero, which the loading
    // test reads back as a valid empty value.
    EXPECT_EQ(savedPayload(empty), KRTestBytes().i32(0).bytes());
    EXPECT_EQ(savedPayload(text), KRTestBytes().str("abc").bytes());
}

TEST_F(KRStringCParamFileTest, LoadingPassesTheTextToSetValue) {
    // The file fixture has no autosave counter, so the test makes its own before the first change.
    KRAutoSaveCounter autoSaves;
    KRStringCParam param(KRStringC("p"), "before");
    param.addFlags(KRParam::kAutoSavePreference);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    EXPECT_TRUE(loadFrom(param, KRTestBytes().str("after").bytes()));
    EXPECT_EQ(param.getValue(), KRStringC("after"));
    // Loading is not silent: it reports the replaced text and, with the flag set, requests an
    // autosave just as a direct setValue does.
    EXPECT_EQ(listener.oldStringsC, (std::vector<KRStringC>{"before"}));
    EXPECT_EQ(autoSaves.count(), 1);

    // A stored empty text is a value like any other.
    EXPECT_TRUE(loadFrom(param, KRTestBytes().i32(0).bytes()));
    EXPECT_TRUE(param.getValue().empty());
    param.removeListener(&listener);
}

TEST_F(KRStringCParamFileTest, ATruncatedRecordKeepsTheValue) {
    // The bad records are cut from this good one, which begins with a four-byte count. Two bytes
    // split the count, four end just before the text, and seven leave only "rep" of the eleven
    // characters.
    const std::string whole = KRTestBytes().str("replacement").bytes();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In the last row three bytes do follow the count of -3, so the refusal must come from the
    // negative count and not from a lack of data.
    const Case cases[] = {
        {"nothing", ""},
        {"half a count", whole.substr(0, 2)},
        {"count only", whole.substr(0, 4)},
        {"cut text", whole.substr(0, 7)},
        {"negative count", KRTestBytes().i32(-3).raw("abc").bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRStringCParam param(KRStringC("p"), "good");
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        EXPECT_FALSE(loadFrom(param, c.bytes));
        // A failed load must not leave a partial or empty text behind: after the cut record the
        // value is "good", not "rep".
        EXPECT_EQ(param.getValue(), KRStringC("good"));
        EXPECT_EQ(listener.count("onValueChanged"), 0u);
        // Read through the value interface, the failure is reported the same.
        const std::string path = writeTempFile("hook.bin", c.bytes);
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        EXPECT_FALSE(static_cast<KRParam&>(param).onLoadValue(file));
        EXPECT_EQ(param.getValue(), KRStringC("good"));
        param.removeListener(&listener);
    }
    KRStringCParam closed(KRStringC("p"), "good");
    // This file object was never opened; loading from it has to fail like a short record and keep
    // the value.
    KRBinaryFile none;
    EXPECT_FALSE(closed.onLoadValue(none));
    EXPECT_EQ(closed.getValue(), KRStringC("good"));
}

}  // namespace
