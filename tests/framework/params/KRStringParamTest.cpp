/*
 * Exercises a wide-string parameter through its setters, swaps, copies, clones and binary
 * payloads. Most tests attach a recording listener that is a local object, act on the parameter,
 * compare the recorded events and old texts, and detach the listener again. Auto-save requests are
 * counted through a process-wide handler that a counter object replaces while it lives. The file
 * tests save and load through a file object whose string mode selects the byte layout; the payload
 * does not record that mode, so writer and reader have to be given the same one.
 */
#include "framework/params/KRStringParam.h"

#include "KRBinaryFileTestSupport.h"
#include "KRStringTestSupport.h"
#include "KRValueParamTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class KRStringParamTest : public ::testing::Test {
protected:
    // Built anew for each test, so the shared count starts at zero and the former handler is back
    // in place once the test ends.
    KRAutoSaveCounter m_autoSaves;
};

class KRStringParamFileTest : public LoftanTempEnvTest {
protected:
    std::string savedPayload(const KRStringParam& param, int mode) {
        const std::string path = tempPath("saved.bin");
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        // The mode belongs to the file object, so it has to be set before the parameter writes to
        // it.
        file.setStringWMode(mode);
        param.onSaveValue(file);
        // Closing comes before reading back, so that the comparison sees the finished payload.
        file.close();
        return readFileBytes(path);
    }
    bool loadFrom(KRStringParam& param, const std::string& bytes, int mode) {
        const std::string path = writeTempFile("load.bin", bytes);
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        file.setStringWMode(mode);
        return param.onLoadValue(file);
    }
};

TEST_F(KRStringParamTest, ConstructorsGiveTheValueAndAnEmptyDefault) {
    KRStringParam plain;
    KRStringParam named(KRStringC("n"));
    KRStringParam valued(KRStringC("v"), KRStringW(L"name"));
    EXPECT_TRUE(plain.getId().empty());
    EXPECT_EQ(named.getId(), KRStringC("n"));
    EXPECT_TRUE(named.isAtDefaultValue());
    EXPECT_EQ(valued.getValue(), KRStringW(L"name"));
    EXPECT_TRUE(valued.getDefaultValue().empty());
    // Giving a value does not make it the default: "name" is held against an empty default.
    EXPECT_FALSE(valued.isAtDefaultValue());
    EXPECT_EQ(valued.getFlags(), 0x50);
}

TEST_F(KRStringParamTest, SetValueCarriesTheSourceAndTheFormerText) {
    KRStringParam param(KRStringC("p"), KRStringW(L"one"));
    param.addFlags(KRParam::kAutoSavePreference);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);
    int source = 0;
    // The address of a local int serves as a distinct non-null pointer. The tests only compare it
    // and never use it as an object.
    KRTyped* sourceObject = reinterpret_cast<KRTyped*>(&source);

    param.setValue(KRStringW(L"two"), sourceObject);
    // This equals the held text, so it causes neither an event nor an auto-save request. Three
    // calls therefore give two events, with the old texts "one" and "two".
    param.setValue(KRStringW(L"two"), nullptr);
    param.setValue(KRStringW(L"tw\u00F6"), nullptr);

    const std::vector<KRParamTestCall> calls = listener.callsOf("onValueChanged");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].eventClass, "KRStringValueChangedEvent");
    EXPECT_EQ(calls[0].source, sourceObject);
    EXPECT_EQ(calls[0].param, static_cast<KRParam*>(&param));
    EXPECT_EQ(calls[1].source, nullptr);
    EXPECT_EQ(listener.oldStringsW, (std::vector<KRStringW>{L"one", L"two"}));
    EXPECT_EQ(m_autoSaves.count(), 2);

    // With false only the default changes; the value becomes "base" through the next call, which
    // reports a null source.
    param.setDefaultValue(KRStringW(L"base"), false);
    param.setWithDefaultValue();
    EXPECT_EQ(param.getValue(), KRStringW(L"base"));
    EXPECT_EQ(listener.callsOf("onValueChanged").back().source, nullptr);
    // The listener is declared after the parameter and so is destroyed first. Without this call
    // the parameter would be left with a pointer to a dead object.
    param.removeListener(&listener);
}

TEST_F(KRStringParamTest, SwapValueExchangesStorageAndRequestsNoAutoSave) {
    struct Case {
        const wchar_t* held;
        const wchar_t* given;
    };
    const Case cases[] = {{L"old name", L"new name"}, {L"same", L"same"}, {L"", L"filled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringW(c.given).toUtf8());
        // Zeroes the count it shares with the fixture's counter, so each case starts afresh, and
        // puts the fixture's handler back at the end of the case.
        KRAutoSaveCounter autoSaves;
        KRStringParam param(KRStringC("p"), KRStringW(c.held));
        param.addFlags(KRParam::kAutoSavePreference);
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        KRStringW text(c.given);
        // Has to be worked out before the swap, which overwrites the caller's string.
        const bool differ = KRStringW(c.held) != text;

        param.swapValue(text);

        EXPECT_EQ(param.getValue(), KRStringW(c.given));
        // After a real swap the caller holds the former text: giving "filled" to an empty
        // parameter leaves the caller's string empty.
        EXPECT_EQ(text, KRStringW(differ ? c.held : c.given));
        ASSERT_EQ(listener.count("onValueChanged"), differ ? 1u : 0u);
        if (differ) {
            EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);
            EXPECT_EQ(listener.oldStringsW, (std::vector<KRStringW>{KRStringW(c.held)}));
        }
        // Stays zero even for a changed value with the auto-save flag set, unlike setValue.
        EXPECT_EQ(autoSaves.count(), 0);
        param.removeListener(&listener);
    }
}

TEST_F(KRStringParamTest, BaseSwapBetweenParametersStaysAvailable) {
    KRStringParam left(KRStringC("l"), KRStringW(L"left"));
    KRStringParam right(KRStringC("r"), KRStringW(L"right"));
    // This form takes another parameter instead of a string. That the call still compiles beside
    // the string overload is part of the check.
    EXPECT_TRUE(left.swapValue(&right, nullptr));
    EXPECT_EQ(left.getValue(), KRStringW(L"right"));
    EXPECT_EQ(right.getValue(), KRStringW(L"left"));
}

TEST_F(KRStringParamTest, CopyValueReadsOtherParametersAsUtf8) {
    KRStringParam wide(KRStringC("w"), KRStringW(L"wide"));
    KRStringCParam bytes(KRStringC("c"), "\xC3\xA9");
    KRFloatParam half(KRStringC("f"), 0.5f);
    KRBoolParam on(KRStringC("b"), true);
    KRVec3fParam vector(KRStringC("v"));
    int source = 0;
    KRTyped* sourceObject = reinterpret_cast<KRTyped*>(&source);
    struct Case {
        const char* name;
        const KRParam* from;
        bool accepted;
        KRStringW result;
    };
    // Numbers arrive in their text form, 0.5 with six decimals and true as "1". A vector has no
    // text form, so it is refused like a null pointer and "keep" stays.
    const Case cases[] = {
        {"wide", &wide, true, L"wide"}, {"bytes", &bytes, true, L"\u00E9"},  {"float", &half, true, L"0.500000"},
        {"bool", &on, true, L"1"},      {"vector", &vector, false, L"keep"}, {"null", nullptr, false, L"keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRStringParam param(KRStringC("s"), KRStringW(L"keep"));
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        EXPECT_EQ(param.copyValue(c.from, sourceObject), c.accepted);
        EXPECT_EQ(param.getValue(), c.result);
        // Refused copies record no event, so the loop body then has nothing to check.
        for (const KRParamTestCall& call : listener.callsOf("onValueChanged")) {
            EXPECT_EQ(call.source, sourceObject);
        }
        param.removeListener(&listener);
    }
}

TEST_F(KRStringParamTest, TextCrossesWidthsThroughUtf8BothWays) {
    KRStringParam wide(KRStringC("w"), KRStringW(L"\u00E9"));
    KRStringCParam narrow(KRStringC("n"));
    EXPECT_TRUE(narrow.copyValue(&wide, nullptr));
    EXPECT_EQ(narrow.getValue(), KRStringC("\xC3\xA9"));

    KRStringParam back(KRStringC("b"));
    EXPECT_TRUE(back.copyValue(&narrow, nullptr));
    EXPECT_EQ(back.getValue(), KRStringW(L"\u00E9"));
    // The character takes two bytes in UTF-8. A size of 1 shows that they were decoded together
    // and not widened one by one into two characters.
    EXPECT_EQ(back.getValue().size(), 1u);
}

TEST_F(KRStringParamTest, GivesTextOnlyNoNumberNorBoolean) {
    KRStringParam param(KRStringC("p"), KRStringW(L"42"));
    KRStringC narrow;
    EXPECT_TRUE(param.getValueAsStringC(narrow));
    EXPECT_EQ(narrow, KRStringC("42"));
    float f = 1.0f;
    int i = 1;
    bool b = false;
    // Even "42" is not parsed as a number, and a refused read leaves the caller's variable as it
    // was, here 1.
    EXPECT_FALSE(param.getValueAsFloat(f));
    EXPECT_FALSE(param.getValueAsInt(i));
    EXPECT_FALSE(param.getValueAsBool(b));
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(i, 1);

    KRStringParam literal(KRStringC("t"), KRStringW(L"true"));
    KRBoolParam flag(KRStringC("b"));
    EXPECT_FALSE(flag.copyValue(&literal, nullptr));
    EXPECT_FALSE(flag.getValue());
}

TEST_F(KRStringParamTest, TypeNeutralSettersStoreTheTextForm) {
    KRStringParam param;
    EXPECT_TRUE(param.setValueAsInt(7));
    EXPECT_EQ(param.getValue(), KRStringW(L"7"));
    EXPECT_TRUE(param.setValueAsFloat(-2.0f));
    EXPECT_EQ(param.getValue(), KRStringW(L"-2.000000"));
}

TEST_F(KRStringParamTest, CloneIsACompleteCopy) {
    KRStringParam param(KRStringC("id"), KRStringW(L"v"));
    param.setDefaultValue(KRStringW(L"d"), false);
    param.addFlags(KRParam::kDisplayHint);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    std::unique_ptr<KRTyped> cloned(param.copyClone());
    auto* clone = dynamic_cast<KRStringParam*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getId(), KRStringC("id"));
    // The 0x50 of a new parameter plus the 0x80 that kDisplayHint adds.
    EXPECT_EQ(clone->getFlags(), 0xD0);
    EXPECT_EQ(clone->getValue(), KRStringW(L"v"));
    EXPECT_EQ(clone->getDefaultValue(), KRStringW(L"d"));
    EXPECT_EQ(clone->getRefCount(), 0);
    EXPECT_EQ(clone->getListeners().countListeners(), 1);
    // The clone copied the listener list too, so the listener has to be detached from both
    // parameters.
    clone->removeListener(&listener);
    param.removeListener(&listener);
}

TEST_F(KRStringParamTest, MemoryCountsFourBytesPerReservedCharacter) {
    KRStringParam param(KRStringC("p"), KRStringW(500, L'x'));
    // The count goes by reserved capacity, not by length, so the expected figure is taken from the
    // string itself.
    EXPECT_EQ(param.getMemoryUsed(), static_cast<int>(sizeof(KRStringParam) + 4 * param.getValue().capacity()));
    EXPECT_GE(param.getMemoryUsed(), static_cast<int>(sizeof(KRStringParam)) + 2000);
}

TEST_F(KRStringParamFileTest, PayloadFollowsTheFileWideStringMode) {
    KRStringParam param(KRStringC("p"), KRStringW(L"\u00E9t\u00E9"));
    EXPECT_EQ(savedPayload(param, 0), KRTestBytes().str("\xC3\xA9t\xC3\xA9").bytes());
    // Mode 2 writes a character count and then 32 bits per character: 3, 0xE9, 't', 0xE9.
    EXPECT_EQ(savedPayload(param, 2), KRTestBytes().i32(3).u32(0xE9).u32('t').u32(0xE9).bytes());

    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        // Starts with a different text so that loading is a real change and fires its one event.
        KRStringParam loaded(KRStringC("p"), KRStringW(L"before"));
        KRValueParamTestListener listener;
        loaded.addListener(&listener, false);
        EXPECT_TRUE(loadFrom(loaded, savedPayload(param, mode), mode));
        EXPECT_EQ(loaded.getValue(), param.getValue());
        ASSERT_EQ(listener.count("onValueChanged"), 1u);
        EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);
        loaded.removeListener(&listener);
    }
}

TEST_F(KRStringParamFileTest, AnUnreadableRecordKeepsTheValue) {
    const std::string utf8 = KRTestBytes().str("replacement").bytes();
    // Twelve bytes: a count of two and two four-byte characters. Keeping ten of them cuts the
    // second character in half.
    const std::string raw = KRTestBytes().i32(2).u32('a').u32('b').bytes();
    struct Case {
        const char* name;
        std::string bytes;
        int mode;
    };
    // The last case has intact bytes and fails through the mode alone.
    const Case cases[] = {
        {"empty file", "", 0},
        {"cut count", utf8.substr(0, 3), 0},
        {"cut text", utf8.substr(0, 9), 0},
        {"cut code unit", raw.substr(0, 10), 2},
        {"unknown mode", utf8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRStringParam param(KRStringC("p"), KRStringW(L"good"));
        KRValueParamTestListener listener;
        param.addListener(&listener, false);
        EXPECT_FALSE(loadFrom(param, c.bytes, c.mode));
        // Neither a partly read text nor an empty one may replace the value when the load reports
        // failure.
        EXPECT_EQ(param.getValue(), KRStringW(L"good"));
        EXPECT_EQ(listener.count("onValueChanged"), 0u);
        param.removeListener(&listener);
    }
}

}  // namespace
