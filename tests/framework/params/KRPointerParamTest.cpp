/*
 * Checks a parameter whose value is a bare address. It stores the address and gives it back, but
 * changing it raises no event and no autosave request, it converts to and from none of the types
 * tried here, and it writes and reads no bytes. The tests use the addresses of plain integers as
 * values and compare addresses, so the objects behind them need no particular type.
 */
#include "framework/params/KRPointerParam.h"

#include "KRValueParamTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The test framework builds a new fixture for each test, so the autosave count starts afresh. The
// two integers mainly lend their addresses.
class KRPointerParamTest : public ::testing::Test {
protected:
    KRAutoSaveCounter m_autoSaves;
    int m_first = 1;
    int m_second = 2;
};

using KRPointerParamFileTest = LoftanTempEnvTest;

TEST_F(KRPointerParamTest, ConstructorsAndDefault) {
    KRPointerParam plain;
    KRPointerParam named(KRStringC("_scene_ref_"));
    KRPointerParam valued(KRStringC("v"), &m_first);
    EXPECT_EQ(plain.getValue(), nullptr);
    EXPECT_TRUE(plain.isAtDefaultValue());
    EXPECT_EQ(named.getId(), KRStringC("_scene_ref_"));
    EXPECT_EQ(valued.getValue(), &m_first);
    EXPECT_FALSE(valued.isAtDefaultValue());
    EXPECT_EQ(valued.getFlags(), 0x50);
    EXPECT_EQ(valued.getTextRscEloI(), nullptr);

    // The address given to the constructor becomes the value but not the default, so restoring the
    // default leads to null and not back to m_first.
    valued.setWithDefaultValue();
    EXPECT_EQ(valued.getValue(), nullptr);
    EXPECT_TRUE(valued.isAtDefaultValue());
}

TEST_F(KRPointerParamTest, SettingTellsNobody) {
    KRPointerParam param(KRStringC("p"));
    // With this flag a reported change would ask for an autosave; without it, the count of 0 below
    // would prove nothing.
    param.addFlags(KRParam::kAutoSavePreference);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    // The value goes from null to m_first, m_second, null and m_first again. Each step really
    // changes the address, so the silence cannot come from setting an equal value.
    param.setValue(&m_first, nullptr);
    param.setValue(&m_second, nullptr);
    param.setWithDefaultValue();
    KRPointerParam other(KRStringC("o"), &m_first);
    EXPECT_TRUE(param.copyValue(&other, nullptr));

    EXPECT_EQ(param.getValue(), &m_first);
    EXPECT_EQ(listener.count("onValueChanged"), 0u);
    EXPECT_EQ(m_autoSaves.count(), 0);
    param.removeListener(&listener);
}

TEST_F(KRPointerParamTest, CopyValueAcceptsOnlyPointerParameters) {
    KRPointerParam other(KRStringC("o"), &m_second);
    // The text looks like an address on purpose: it must be refused, not parsed into a pointer.
    KRStringCParam text(KRStringC("s"), "0x1234");
    KRVec3fParam vector(KRStringC("v"));
    struct Case {
        const char* name;
        const KRParam* from;
        bool accepted;
        void* result;
    };
    const Case cases[] = {
        {"pointer", &other, true, &m_second},
        {"string", &text, false, &m_first},
        {"vector", &vector, false, &m_first},
        {"null", nullptr, false, &m_first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parameter for each case keeps the address accepted in the first one from showing
        // up in the refused cases, which must all end at m_first.
        KRPointerParam param(KRStringC("p"), &m_first);
        EXPECT_EQ(param.copyValue(c.from, nullptr), c.accepted);
        EXPECT_EQ(param.getValue(), c.result);
    }
}

TEST_F(KRPointerParamTest, HasNoConversions) {
    KRPointerParam param(KRStringC("p"), &m_first);
    bool b = false;
    float f = 0;
    int i = 0;
    KRVec3f v;
    KRStringC narrow;
    KRStringW wide;
    EXPECT_FALSE(param.getValueAsBool(b));
    EXPECT_FALSE(param.getValueAsFloat(f));
    EXPECT_FALSE(param.getValueAsInt(i));
    EXPECT_FALSE(param.getValueAsVec3f(v));
    EXPECT_FALSE(param.getValueAsStringC(narrow));
    EXPECT_FALSE(param.getValueAsStringW(wide));
    EXPECT_FALSE(param.setValueAsBool(true));
    EXPECT_FALSE(param.setValueAsInt(3));
    EXPECT_FALSE(param.setValueAsFloat(3));
    EXPECT_EQ(param.getValue(), &m_first);
    // The size is that of the parameter object alone; nothing is added for the object pointed to.
    EXPECT_EQ(param.getMemoryUsed(), static_cast<int>(sizeof(KRPointerParam)));
}

TEST_F(KRPointerParamTest, CopyKeepsListenersFlagsAndValueButNotTheId) {
    KRPointerParam param(KRStringC("_scene_ref_"), &m_first);
    param.addFlags(KRParam::kUndoSensitive);
    KRValueParamTestListener listener;
    param.addListener(&listener, false);

    // The copy comes back with a reference count of 0, so no counted holder exists and the
    // unique_ptr can delete it directly.
    std::unique_ptr<KRTyped> cloned(param.copyClone());
    auto* copy = dynamic_cast<KRPointerParam*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getId().empty());
    EXPECT_EQ(copy->getHelpTextRsc(), nullptr);
    // The starting flags are 0x50 and kUndoSensitive makes them 0x52, so the added flag was copied
    // along.
    EXPECT_EQ(copy->getFlags(), 0x52);
    EXPECT_EQ(copy->getValue(), &m_first);
    EXPECT_EQ(copy->getRefCount(), 0);
    EXPECT_EQ(copy->getListeners().countListeners(), 1);

    // The copied registration hears the copy's deletion; the pointed-to
    // object is left alone.
    cloned.reset();
    ASSERT_EQ(listener.count("onParamDelete"), 1u);
    EXPECT_EQ(m_first, 1);
    param.removeListener(&listener);
}

TEST_F(KRPointerParamFileTest, IsNeverSavedNorLoaded) {
    int object = 0;
    KRPointerParam param(KRStringC("p"), &object);
    const std::string path = tempPath("pointer.bin");
    {
        // The inner block ends the file object's life before the bytes are read back from disk.
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        param.onSaveValue(file);
        EXPECT_EQ(file.getPosition(), 0);
    }
    EXPECT_TRUE(readFileBytes(path).empty());

    // Eight bytes are there to be read, so a load that took any would move the position away from
    // 0. A position of 0 on an empty file would show less.
    const std::string other = writeTempFile("other.bin", std::string(8, '\x7F'));
    KRBinaryFile file(KRStringW(other.c_str()), "rb");
    param.onLoadValue(file);
    EXPECT_EQ(file.getPosition(), 0);
    EXPECT_EQ(param.getValue(), &object);
}

}  // namespace
