/*
 * Checks the two colour parameters, one with three channels and one with four, side by side and
 * through their common base. The recurring question is what happens to alpha when a colour passes
 * from one kind to the other: the three-channel kind drops it and reports 255. Other tests count
 * events and auto-saves, compare clones, and save and load the raw channel bytes through temporary
 * files. Listeners are detached at the end of a test because parameters and clones keep pointers
 * to them.
 */
#include "framework/params/KRColorParam.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"
#include "KRValueParamTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/math/KRVec3f.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParamBase.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class KRColorParamTest : public ::testing::Test {
protected:
    // Made anew for each test, so the counts begin at zero. It is only of use to parameters that
    // carry kAutoSavePreference, which the tests add themselves.
    KRAutoSaveCounter m_autoSaves;
    // Declared before the parameters so that it outlives them.
    KRParamTestListener m_listener;
};

class KRColorParamFileTest : public LoftanTempEnvTest {
protected:
    // Returns just what onSaveValue writes, with no class name or id around it, so the result can
    // be compared byte for byte.
    std::string savedPayload(const KRParam& param) {
        const std::string path = tempPath("saved.bin");
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        param.onSaveValue(file);
        // Closed before the bytes are read back through the path, as buffered output might not
        // have reached the file yet.
        file.close();
        return readFileBytes(path);
    }
    // Opens a file holding exactly bytes, for reading.
    std::unique_ptr<KRBinaryFile> fileWith(const std::string& bytes) {
        // Each call writes load.bin anew. The tests dereference the result inside the call that
        // uses it, so the file object lives until that statement ends.
        const std::string path = writeTempFile("load.bin", bytes);
        return std::make_unique<KRBinaryFile>(KRStringW(path.c_str()), "rb");
    }
};

// An owner's hook, run before the listeners hear of the change.
class KRHookedColor4Param : public KRColor4Param {
public:
    // The log is borrowed, not owned, and has to outlive the parameter.
    explicit KRHookedColor4Param(std::vector<std::string>* log) : m_log(log) {}
    void onValueChanged(KRParamValueChangedEvent&) override {
        // Reads the value through getValue(), which shows that the new colour is already stored
        // when the hook runs.
        m_log->push_back("hook:" + std::to_string(getValue().r));
    }

private:
    std::vector<std::string>* m_log;
};

// A new colour is opaque black. Unlike with the boolean parameter, a value given to the
// constructor becomes the default as well, so such a parameter begins at its default.
TEST_F(KRColorParamTest, NewParametersAreBlackAndAtDefault) {
    KRColor4Param rgba;
    KRColorParam rgb;
    EXPECT_EQ(rgba.getValue(), KRColor4ub(0, 0, 0, 255));
    EXPECT_EQ(rgba.getAlpha(), 255);
    EXPECT_TRUE(rgba.isAtDefaultValue());
    EXPECT_EQ(rgb.getValue(), KRColor3ub(0, 0, 0));
    EXPECT_EQ(rgb.getAlpha(), 255);
    EXPECT_TRUE(rgb.isAtDefaultValue());
    EXPECT_EQ(rgba.getFlags(), 0x50);

    KRColor4Param given4(KRStringC("c4"), KRColor4ub(1, 2, 3, 4));
    KRColorParam given3(KRStringC("c3"), KRColor3ub(5, 6, 7));
    EXPECT_EQ(given4.getId(), KRStringC("c4"));
    EXPECT_EQ(given4.getDefaultValue(), KRColor4ub(1, 2, 3, 4));
    EXPECT_TRUE(given4.isAtDefaultValue());
    EXPECT_EQ(given3.getDefaultValue(), KRColor3ub(5, 6, 7));
    EXPECT_TRUE(given3.isAtDefaultValue());
}

TEST_F(KRColorParamTest, ChannelConversionsOfBothKinds) {
    KRColor4Param rgba(KRStringC(), KRColor4ub(1, 2, 3, 128));
    KRColorParam rgb(KRStringC(), KRColor3ub(9, 8, 7));
    // Going through the base pointers makes sure that the setters used below work without knowing
    // the kind.
    KRColorParamBase* kinds[] = {&rgba, &rgb};

    EXPECT_EQ(rgba.getColor3ub(), KRColor3ub(1, 2, 3));
    EXPECT_EQ(rgb.getColor4ub(), KRColor4ub(9, 8, 7, 255));
    EXPECT_EQ(rgba.getDefaultColor3ub(), KRColor3ub(1, 2, 3));
    EXPECT_EQ(rgb.getDefaultColor4ub(), KRColor4ub(9, 8, 7, 255));
    EXPECT_EQ(rgba.getDefaultColor4ub(), KRColor4ub(1, 2, 3, 128));
    EXPECT_EQ(rgb.getDefaultColor3ub(), KRColor3ub(9, 8, 7));

    // A colour without alpha leaves the alpha of the four-channel kind alone: (1, 2, 3, 128)
    // becomes (10, 20, 30, 128).
    for (KRColorParamBase* kind : kinds) {
        kind->setColor3ub(KRColor3ub(10, 20, 30));
    }
    EXPECT_EQ(rgba.getValue(), KRColor4ub(10, 20, 30, 128)) << "alpha kept";
    EXPECT_EQ(rgb.getValue(), KRColor3ub(10, 20, 30));

    for (KRColorParamBase* kind : kinds) {
        kind->setColor4ub(KRColor4ub(11, 21, 31, 40));
    }
    EXPECT_EQ(rgba.getValue(), KRColor4ub(11, 21, 31, 40));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(11, 21, 31)) << "alpha dropped";

    // The call is accepted but has no effect, because there is no channel to store it in; the
    // alpha stays 255.
    rgb.setAlpha(0);
    EXPECT_EQ(rgb.getAlpha(), 255);
    EXPECT_EQ(rgb.getColor4ub(), KRColor4ub(11, 21, 31, 255));
}

// Setting alpha stores the channel without an event or an auto-save, even with the auto-save flag
// set. The default comparison includes alpha, so (0, 0, 0, 0) no longer equals the default (0, 0,
// 0, 255).
TEST_F(KRColorParamTest, SetAlphaIsSilentButCountsForTheDefault) {
    KRColor4Param param;
    param.addFlags(KRParam::kAutoSavePreference);
    param.addListener(&m_listener, false);
    param.setAlpha(0);
    EXPECT_EQ(param.getValue(), KRColor4ub(0, 0, 0, 0));
    EXPECT_FALSE(param.isAtDefaultValue());
    EXPECT_EQ(m_listener.count("onValueChanged"), 0u);
    EXPECT_EQ(m_autoSaves.count(), 0);
    param.removeListener(&m_listener);
}

TEST_F(KRColorParamTest, SetValueFiresOncePerChange) {
    KRColor4Param rgba;
    KRColorParam rgb;
    // Any object will do as the source; only its address is compared.
    KRFloatParam sourceObject;
    for (KRParam* p : std::vector<KRParam*>{&rgba, &rgb}) {
        p->addFlags(KRParam::kAutoSavePreference);
        p->addListener(&m_listener, false);
    }
    rgba.setValue(KRColor4ub(0, 0, 0, 255), &sourceObject);
    rgb.setValue(KRColor3ub(0, 0, 0), &sourceObject);
    EXPECT_EQ(m_listener.count("onValueChanged"), 0u) << "the colour already held";
    EXPECT_EQ(m_autoSaves.count(), 0);

    // Each colour changes by one step in one channel, alpha for the first and blue for the second.
    // That is enough for an event, so the comparison covers the last channel of both kinds.
    rgba.setValue(KRColor4ub(0, 0, 0, 254), &sourceObject);
    rgb.setValue(KRColor3ub(0, 0, 1), &sourceObject);
    // One listener hears both parameters, so the calls are in the order of the two setters above.
    const std::vector<KRParamTestCall> calls = m_listener.callsOf("onValueChanged");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].param, &rgba);
    EXPECT_EQ(calls[1].param, &rgb);
    for (const KRParamTestCall& call : calls) {
        EXPECT_EQ(call.eventClass, "KRColorValueChangedEvent");
        EXPECT_EQ(call.source, &sourceObject);
    }
    EXPECT_EQ(m_autoSaves.count(), 2);

    rgba.setDefaultValue(KRColor4ub(5, 5, 5, 5), true);
    rgb.setDefaultValue(KRColor3ub(5, 5, 5), true);
    EXPECT_EQ(rgba.getValue(), KRColor4ub(5, 5, 5, 5));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(5, 5, 5));
    EXPECT_EQ(m_listener.count("onValueChanged"), 2u) << "setDefaultValue stores directly";

    // With false the default moves to 6 while the value stays at 5. Returning to the default is
    // then a real change and raises the third event, which has no source.
    rgba.setDefaultValue(KRColor4ub(6, 6, 6, 6), false);
    rgba.setWithDefaultValue();
    EXPECT_EQ(rgba.getValue(), KRColor4ub(6, 6, 6, 6));
    EXPECT_EQ(m_listener.count("onValueChanged"), 3u);
    EXPECT_EQ(m_listener.callsOf("onValueChanged")[2].source, nullptr);
    rgba.removeListener(&m_listener);
    rgb.removeListener(&m_listener);
}

TEST_F(KRColorParamTest, HookRunsBeforeListeners) {
    std::vector<std::string> log;
    // The hook and the listener write into the same log, so its order is the order of the calls.
    KRHookedColor4Param param(&log);
    m_listener.reaction = [&log](const KRParamTestCall& call) { log.push_back(call.handler); };
    param.addListener(&m_listener, false);
    // Attaching a listener is itself reported to it, so the entry made by addListener is removed
    // before the change under test.
    log.clear();
    param.setColor3ub(KRColor3ub(7, 0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"hook:7", "onValueChanged"}));
    param.removeListener(&m_listener);
}

TEST_F(KRColorParamTest, CopyValueTakesOnlyColours) {
    KRColorParam rgbSource(KRStringC(), KRColor3ub(5, 6, 7));
    KRColor4Param rgbaSource(KRStringC(), KRColor4ub(1, 2, 3, 4));
    KRIntParam integer(KRStringC(), 3);
    KRStringCParam text(KRStringC(), KRStringC("1 2 3"));

    KRColor4Param rgba(KRStringC(), KRColor4ub(5, 6, 7, 9));
    rgba.addListener(&m_listener, false);
    KRFloatParam sourceObject;
    // The three-channel source supplies 255 for the alpha it lacks, which replaces the 9 held
    // before; this differs from setColor3ub, which keeps alpha.
    EXPECT_TRUE(rgba.copyValue(&rgbSource, &sourceObject));
    EXPECT_EQ(rgba.getValue(), KRColor4ub(5, 6, 7, 255));
    ASSERT_EQ(m_listener.count("onValueChanged"), 1u);
    EXPECT_EQ(m_listener.callsOf("onValueChanged")[0].source, nullptr) << "the source argument is not used";

    KRColorParam rgb;
    EXPECT_TRUE(rgb.copyValue(&rgbaSource, nullptr));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(1, 2, 3));

    // A number, a text and null are refused by both kinds. The text looks like three channels but
    // is not parsed.
    for (const KRParam* from : std::vector<const KRParam*>{&integer, &text, nullptr}) {
        EXPECT_FALSE(rgba.copyValue(from, nullptr));
        EXPECT_FALSE(rgb.copyValue(from, nullptr));
    }
    EXPECT_EQ(rgba.getValue(), KRColor4ub(5, 6, 7, 255));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(1, 2, 3));
    EXPECT_EQ(m_listener.count("onValueChanged"), 1u);
    rgba.removeListener(&m_listener);
}

TEST_F(KRColorParamTest, NoOtherTypeConvertsInOrOut) {
    KRColor4Param rgba(KRStringC(), KRColor4ub(1, 2, 3, 4));
    KRColorParam rgb(KRStringC(), KRColor3ub(1, 2, 3));
    // Both directions are refused: a colour accepts no integer, boolean or float, and gives none
    // of the six types asked for below. The values are compared afterwards to show that a refused
    // setter stored nothing.
    for (KRParam* p : std::vector<KRParam*>{&rgba, &rgb}) {
        EXPECT_FALSE(p->setValueAsInt(3));
        EXPECT_FALSE(p->setValueAsBool(true));
        EXPECT_FALSE(p->setValueAsFloat(1.0f));
        bool b = false;
        int i = 0;
        float f = 0.0f;
        KRVec3f v;
        KRStringC c;
        KRStringW w;
        EXPECT_FALSE(p->getValueAsBool(b));
        EXPECT_FALSE(p->getValueAsInt(i));
        EXPECT_FALSE(p->getValueAsFloat(f));
        EXPECT_FALSE(p->getValueAsVec3f(v));
        EXPECT_FALSE(p->getValueAsStringC(c));
        EXPECT_FALSE(p->getValueAsStringW(w));
    }
    EXPECT_EQ(rgba.getValue(), KRColor4ub(1, 2, 3, 4));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(1, 2, 3));
}

TEST_F(KRColorParamTest, SetValueAsColorReachesBothKinds) {
    KRColor4Param rgba;
    KRColorParam rgb;
    // The caller passes four channels whatever the kind is; the three-channel parameter takes the
    // first three and still reports success.
    EXPECT_TRUE(rgba.setValueAsColor(KRColor4ub(1, 2, 3, 4)));
    EXPECT_TRUE(rgb.setValueAsColor(KRColor4ub(1, 2, 3, 4)));
    EXPECT_EQ(rgba.getValue(), KRColor4ub(1, 2, 3, 4));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(1, 2, 3));
    KRFloatParam number;
    EXPECT_FALSE(number.setValueAsColor(KRColor4ub(1, 2, 3, 4))) << "a colour converts to nothing else";
}

// The swap succeeds across kinds but loses alpha: the 4 has no place in the three-channel
// parameter, and the other one receives 255.
TEST_F(KRColorParamTest, SwapBetweenKindsConvertsBothWays) {
    KRColor4Param rgba(KRStringC(), KRColor4ub(1, 2, 3, 4));
    KRColorParam rgb(KRStringC(), KRColor3ub(7, 8, 9));
    EXPECT_TRUE(rgba.swapValue(&rgb, nullptr));
    EXPECT_EQ(rgba.getValue(), KRColor4ub(7, 8, 9, 255));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(1, 2, 3));
}

TEST_F(KRColorParamTest, CloneCopiesTheWholeParameter) {
    KRCountedPtr<KRTextResource> label(new KRTextResource(KRStringC("lbl"), KRStringW("Label")));
    KRColor4Param rgba(KRStringC("c4"), KRColor4ub(1, 2, 3, 4));
    rgba.setTextRsc(label);
    rgba.addFlags(KRParam::kPreference);
    // Moves the value away from the constructor's colour, which remains the default, so the clone
    // has to copy the two separately. Alpha stays 4.
    rgba.setColor3ub(KRColor3ub(9, 9, 9));
    KRColorParam rgb(KRStringC("c3"), KRColor3ub(1, 2, 3));
    rgb.setColor3ub(KRColor3ub(8, 8, 8));
    rgb.addListener(&m_listener, false);

    // The unique_ptr owns the clone; the cast pointer beside it is only a typed view and must not
    // be deleted.
    std::unique_ptr<KRTyped> typed4(rgba.copyClone());
    auto* clone4 = dynamic_cast<KRColor4Param*>(typed4.get());
    ASSERT_NE(clone4, nullptr);
    EXPECT_EQ(clone4->getId(), KRStringC("c4"));
    EXPECT_EQ(clone4->getFlags(), rgba.getFlags());
    // The clone refers to the same text resource; the resource itself is not duplicated.
    EXPECT_EQ(clone4->getTextRsc(), label.get());
    EXPECT_EQ(clone4->getValue(), KRColor4ub(9, 9, 9, 4));
    EXPECT_EQ(clone4->getDefaultValue(), KRColor4ub(1, 2, 3, 4));

    std::unique_ptr<KRTyped> typed3(rgb.copyClone());
    auto* clone3 = dynamic_cast<KRColorParam*>(typed3.get());
    ASSERT_NE(clone3, nullptr);
    EXPECT_EQ(clone3->getId(), KRStringC("c3"));
    EXPECT_EQ(clone3->getListeners().countListeners(), 1) << "the listeners are copied";
    EXPECT_EQ(clone3->getValue(), KRColor3ub(8, 8, 8));
    EXPECT_EQ(clone3->getDefaultValue(), KRColor3ub(1, 2, 3));
    // The clone took over the listener without an addListener call, so it needs its own removal
    // besides that of the original.
    clone3->removeAllListeners();
    rgb.removeListener(&m_listener);

    // An empty clone has the class of the original but none of its content: the colour is that of
    // a new parameter.
    std::unique_ptr<KRTyped> empty(rgba.emptyClone());
    auto* blank = dynamic_cast<KRColor4Param*>(empty.get());
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getValue(), KRColor4ub(0, 0, 0, 255));
}

TEST_F(KRColorParamTest, ClassRegistryMakesOnlyTheConcreteKinds) {
    struct Case {
        const char* name;
        bool made;
    };
    const Case cases[] = {{"KRColor4Param", true}, {"KRColorParam", true}, {"KRColorParamBase", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the abstract base no object can be made and the result is null. The dynamic_cast of
        // a null pointer is null too, so both checks hold for made and refused classes alike.
        std::unique_ptr<KRParam> made(KRTyped::createInstanceByName<KRParam>(c.name));
        EXPECT_EQ(made != nullptr, c.made);
        EXPECT_EQ(dynamic_cast<KRColorParamBase*>(made.get()) != nullptr, c.made);
    }
    KRColor4Param param;
    KRColorParamBase& base = param;
    // The qualified name bypasses virtual dispatch; a plain base.copyClone() would run the version
    // of KRColor4Param and return a clone.
    EXPECT_EQ(base.KRColorParamBase::copyClone(), nullptr) << "the abstract base clones nothing";
    std::unique_ptr<KREvent> event(KRTyped::createInstanceByName<KREvent>("KRColorValueChangedEvent"));
    EXPECT_NE(dynamic_cast<KRColorValueChangedEvent*>(event.get()), nullptr);
}

// The payload is one byte per channel in the order red, green, blue and then alpha, four or three
// bytes in total. Loading a colour that differs from the one held raises a single event without a
// source.
TEST_F(KRColorParamFileTest, SaveWritesTheChannelsAndLoadRestoresThem) {
    KRColor4Param rgba(KRStringC(), KRColor4ub(1, 2, 3, 4));
    KRColorParam rgb(KRStringC(), KRColor3ub(5, 6, 7));
    EXPECT_EQ(savedPayload(rgba), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(savedPayload(rgb), std::string("\x05\x06\x07", 3));

    KRParamTestListener listener;
    KRColor4Param loaded4;
    KRColorParam loaded3;
    loaded4.addListener(&listener, false);
    EXPECT_TRUE(loaded4.onLoadValue(*fileWith(savedPayload(rgba))));
    EXPECT_TRUE(loaded3.onLoadValue(*fileWith(savedPayload(rgb))));
    EXPECT_EQ(loaded4.getValue(), KRColor4ub(1, 2, 3, 4));
    EXPECT_EQ(loaded3.getValue(), KRColor3ub(5, 6, 7));
    ASSERT_EQ(listener.count("onValueChanged"), 1u);
    EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);
    loaded4.removeListener(&listener);
}

TEST_F(KRColorParamFileTest, ShortOrFailedReadKeepsTheColour) {
    KRAutoSaveCounter autoSaves;
    KRParamTestListener listener;
    // The channels start well away from the bytes in the short files, so a channel overwritten
    // before the read failed would show in the comparison at the end.
    KRColor4Param rgba(KRStringC(), KRColor4ub(200, 100, 50, 25));
    KRColorParam rgb(KRStringC(), KRColor3ub(200, 100, 50));
    for (KRParam* p : std::vector<KRParam*>{&rgba, &rgb}) {
        p->addFlags(KRParam::kAutoSavePreference);
        p->addListener(&listener, false);
    }
    // Zero, one and two bytes are too few for both kinds.
    for (const std::string& bytes : {std::string(), std::string("\x01", 1), std::string("\x01\x02", 2)}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(rgba.onLoadValue(*fileWith(bytes)));
        EXPECT_FALSE(rgb.onLoadValue(*fileWith(bytes)));
    }
    // Three bytes are tried on the four-channel kind only, since they would be a complete colour
    // for the other.
    EXPECT_FALSE(rgba.onLoadValue(*fileWith(std::string("\x01\x02\x03", 3))));
    // A file object that was never opened has to fail in the same way as one that ends too early.
    KRBinaryFile closed;
    EXPECT_FALSE(rgba.onLoadValue(closed));
    EXPECT_FALSE(rgb.onLoadValue(closed));

    EXPECT_EQ(rgba.getValue(), KRColor4ub(200, 100, 50, 25));
    EXPECT_EQ(rgb.getValue(), KRColor3ub(200, 100, 50));
    // The auto-save flag is set on both parameters, so a count of zero means that a failed load
    // triggers neither an event nor a save.
    EXPECT_EQ(listener.count("onValueChanged"), 0u);
    EXPECT_EQ(autoSaves.count(), 0);
    rgba.removeListener(&listener);
    rgb.removeListener(&listener);
}

}  // namespace
