/*
 * Checks a boolean parameter that mirrors its value in one bit of a KRBoolArray, and the variant
 * that acts as the switch of a log channel. The tests create parameters through the static
 * factories, change them with setValue and compare the parameter, the bound storage and what a
 * listener saw at that moment. The array belongs to the fixture while the parameters keep a
 * pointer to it, so the pool is emptied before the fixture and its array go away.
 */
#include "framework/params/KRBoolParam_OnBoolArray.h"

#include "framework/app/KRResourceServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolValueChangedEvent.h"
#include "framework/params/KRParamListener.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

#include <gtest/gtest.h>

namespace {

class KRBoolParam_OnBoolArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        KRLogServer::init();
        KRParamMgr::initSingleton();
        // Valid indexes are 0 to 9; the tests use 10 and 42 as bits outside the array.
        m_bits.resize(10, false);
    }
    void TearDown() override {
        // The pool is reached through the manager, so it has to be emptied before the manager is
        // released.
        KRParamMgr::getMainPoolOfSingleton()->removeAllParams();
        KRParamMgr::releaseSingleton();
        KRResourceServer::releaseAllTextRsc();
        // The channel state is global to the process. Switching it off here also covers a test
        // that stops early at an ASSERT with the channel still on.
        KRLogServer::enableChannel(kChannel, false);
    }
    static constexpr int kChannel = 25;
    KRBoolArray m_bits;
};

// Reads the bound bit at the moment the parameter tells its listeners.
struct BitAtEvent : KRParamListener {
    explicit BitAtEvent(const KRBoolArray& watched, int index) : bits(watched), bit(index) {}
    void onValueChanged(KRParamValueChangedEvent&) override { seen.push_back(bits.getBit(bit)); }
    // A reference, not a copy: a copy would keep the old bits and could not show the order of
    // write and notification.
    const KRBoolArray& bits;
    int bit;
    std::vector<bool> seen;
};

TEST_F(KRBoolParam_OnBoolArrayTest, StartsFromTheBitAndJoinsTheMainPool) {
    m_bits.setBit(3);
    KRBoolParam_OnBoolArray* on = KRBoolParam_OnBoolArray::create("on", &m_bits, 3);
    KRBoolParam_OnBoolArray* off = KRBoolParam_OnBoolArray::create("off", &m_bits, 4);
    // Index 10 is one past the last bit. Creation still succeeds, with false as both value and
    // default.
    KRBoolParam_OnBoolArray* outside = KRBoolParam_OnBoolArray::create("outside", &m_bits, 10);
    EXPECT_TRUE(on->getValue());
    EXPECT_TRUE(on->getDefaultValue());
    EXPECT_FALSE(off->getValue());
    EXPECT_FALSE(off->getDefaultValue());
    EXPECT_FALSE(outside->getValue());
    EXPECT_FALSE(outside->getDefaultValue());
    EXPECT_EQ(KRParamMgr::getMainPoolOfSingleton()->findParam("on"), on);
    EXPECT_EQ(on->getMemoryUsed(), 144);
    EXPECT_EQ(outside->getMemoryUsed(), 144);
}

TEST_F(KRBoolParam_OnBoolArrayTest, TheBitIsWrittenBeforeTheListenersHear) {
    KRBoolParam_OnBoolArray* param = KRBoolParam_OnBoolArray::create("p", &m_bits, 6);
    BitAtEvent listener(m_bits, 6);
    param->addListener(&listener, true);
    param->setValue(true, nullptr);
    param->setValue(false, nullptr);
    // Were the bit written after the notification, the listener would have seen the old bits,
    // {false, true}.
    EXPECT_EQ(listener.seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_bits.getBit(6));

    // A bit changed behind the parameter's back is put right by a setValue
    // that does not change the value (and tells nobody).
    m_bits.setBit(6);
    param->setValue(false, nullptr);
    EXPECT_FALSE(m_bits.getBit(6));
    EXPECT_EQ(listener.seen.size(), 2u);
    // The listener is a local while the parameter stays in the pool until TearDown, so it must be
    // detached here.
    param->removeListener(&listener);
}

TEST_F(KRBoolParam_OnBoolArrayTest, ABitOutsideTheArrayChangesOnlyTheParameter) {
    const KRBoolArray before = m_bits;
    KRBoolParam_OnBoolArray* param = KRBoolParam_OnBoolArray::create("p", &m_bits, 42);
    param->setValue(true, nullptr);
    EXPECT_TRUE(param->getValue());
    EXPECT_EQ(m_bits.size(), before.size());
    // The bits all start as false, so a stray write of true would show up at its index.
    for (int i = 0; i < m_bits.size(); ++i) {
        EXPECT_FALSE(m_bits.getBit(i)) << i;
    }
}

TEST_F(KRBoolParam_OnBoolArrayTest, ALogChannelSwitchFollowsTheChannelAndLabelsItself) {
    // Enabled before the creation, because the parameter takes both its value and its default from
    // the channel's state at that time.
    KRLogServer::enableChannel(kChannel, true);
    KRBoolParam_OnBoolArray* param = KRBoolParam_OnBoolArray::create_LogEnabled("log-channel-mouse-capture", kChannel);
    EXPECT_TRUE(param->getValue());
    EXPECT_TRUE(param->getDefaultValue());
    EXPECT_FALSE(param->isButtonStyle());
    ASSERT_NE(param->getTextRsc(), nullptr);
    EXPECT_EQ(param->getTextRsc()->getText().toUtf8(), "log-channel-mouse-capture");
    param->setValue(false, nullptr);
    EXPECT_FALSE(KRLogServer::isChannelEnabled(kChannel));

    // An existing label is kept.
    KRResourceServer::addTextRsc_PRIVATE(KRStringC("log-channel-docking"), KRStringW("Docking"));
    KRBoolParam_OnBoolArray* docking = KRBoolParam_OnBoolArray::create_LogEnabled("log-channel-docking", 26);
    EXPECT_FALSE(docking->getValue());
    EXPECT_EQ(docking->getTextRsc()->getText().toUtf8(), "Docking");
}

TEST_F(KRBoolParam_OnBoolArrayTest, ACopyIsBoundToTheSameBit) {
    KRBoolParam_OnBoolArray* param = KRBoolParam_OnBoolArray::create("p", &m_bits, 2);
    KRTyped* clone = param->copyClone();
    auto* copy = dynamic_cast<KRBoolParam_OnBoolArray*>(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBoundArray(), &m_bits);
    EXPECT_EQ(copy->getBitIndex(), 2);
    copy->setValue(true, nullptr);
    EXPECT_TRUE(m_bits.getBit(2));
    // The test deletes the clone itself; the bit it set stays set and serves the next check.
    delete clone;

    KRTyped* empty = param->emptyClone();
    auto* unbound = dynamic_cast<KRBoolParam_OnBoolArray*>(empty);
    ASSERT_NE(unbound, nullptr);
    // Bit 2 is still true from the copy. A clone that had kept the binding would clear it here.
    unbound->setValue(false, nullptr);
    EXPECT_TRUE(m_bits.getBit(2));
    EXPECT_FALSE(unbound->getValue());
    delete empty;
}

}  // namespace
