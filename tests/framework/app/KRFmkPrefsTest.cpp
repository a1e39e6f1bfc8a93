/*
 * Checks that three boolean preferences stay tied to log channels 20, 21 and 22.
 * createPreferences() takes both value and default from the channel's present state, and the
 * KRFmkPrefs singleton then listens to the parameters and passes a change on to the matching
 * channel. Channel states belong to the log service and outlast a test, so the fixture saves and
 * restores them, and a test sets the channels before it creates the preferences.
 */
#include "framework/app/KRFmkPrefs.h"

#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

#include <gtest/gtest.h>

namespace {

constexpr int kChannels[] = {20, 21, 22};

// The parameter manager and the framework preferences' singleton over an
// initialised log service; the channels and the service are put back
// afterwards.
class KRFmkPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before init(), after which the answer would no longer tell who started the service.
        m_logWasInitialized = KRLogServer::isInitialized();
        KRLogServer::init();
        for (int i = 0; i < 3; ++i) {
            m_savedChannels[i] = KRLogServer::isChannelEnabled(kChannels[i]);
        }
        KRParamMgr::initSingleton();
        KRFmkPrefs::initFmkPrefs();
    }
    void TearDown() override {
        KRFmkPrefs::releaseFmkPrefs();
        KRParamMgr::releaseSingleton();
        // The listener is gone by now, so the channels get back their saved states undisturbed.
        // uninit() comes last and runs only if SetUp started the service.
        for (int i = 0; i < 3; ++i) {
            KRLogServer::enableChannel(kChannels[i], m_savedChannels[i]);
        }
        if (!m_logWasInitialized) {
            KRLogServer::uninit();
        }
    }

    static KRParamPool& mainPool() { return KRParamMgr::s_mgr->getMainPool(); }

private:
    bool m_logWasInitialized = false;
    bool m_savedChannels[3] = {};
};

TEST_F(KRFmkPrefsTest, PreferencesStartAsTheirChannelsAre) {
    // Mixed states show that the values are read from the channels; a fixed default would fail one
    // of the rows.
    KRLogServer::enableChannel(20, false);
    KRLogServer::enableChannel(21, true);
    KRLogServer::enableChannel(22, false);
    KRFmkPrefs::s_prefs->createPreferences();
    struct Row {
        const char* id;
        bool value;
    };
    const Row rows[] = {{"log-rsc-auto-gen", false}, {"log-cmd-creation", true}, {"log-cmd-deletion", false}};
    ASSERT_EQ(mainPool().getNumParams(), 3);
    int index = mainPool().startGetParams();
    for (const Row& row : rows) {
        // The cast gives null for a missing parameter and for one of another type, so one check
        // covers both.
        const KRBoolParam* param = dynamic_cast<const KRBoolParam*>(mainPool().getNextParam(index));
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->getId(), KRStringC(row.id));
        EXPECT_EQ(param->getValue(), row.value) << row.id;
        EXPECT_EQ(param->getDefaultValue(), row.value) << row.id;
        EXPECT_EQ(param->getFlags(), KRParam::kConstructionFlags | KRParam::kPreference) << row.id;
        EXPECT_FALSE(param->isButtonStyle()) << row.id;
    }
}

TEST_F(KRFmkPrefsTest, ChangingAPreferenceSwitchesItsChannelOnly) {
    for (int channel : kChannels) {
        KRLogServer::enableChannel(channel, false);
    }
    KRFmkPrefs::s_prefs->createPreferences();
    mainPool().findBoolParam("log-cmd-creation")->setValue(true, nullptr);
    EXPECT_FALSE(KRLogServer::isChannelEnabled(20));
    EXPECT_TRUE(KRLogServer::isChannelEnabled(21));
    EXPECT_FALSE(KRLogServer::isChannelEnabled(22));
    mainPool().findBoolParam("log-cmd-creation")->setValue(false, nullptr);
    EXPECT_FALSE(KRLogServer::isChannelEnabled(21));

    // A parameter of another id heard by the same listener changes nothing.
    KRBoolParam* other = mainPool().createBoolParam(KRFmkPrefs::s_prefs, "", "log-other", false);
    // With all three channels off, a wrongly matched id would show as a channel switched on.
    other->setValue(true, nullptr);
    for (int channel : kChannels) {
        EXPECT_FALSE(KRLogServer::isChannelEnabled(channel)) << channel;
    }
}

TEST_F(KRFmkPrefsTest, ReleasedSingletonNoLongerListens) {
    KRFmkPrefs::s_prefs->createPreferences();
    KRBoolParam* param = mainPool().findBoolParam("log-rsc-auto-gen");
    KRFmkPrefs::releaseFmkPrefs();
    EXPECT_EQ(KRFmkPrefs::s_prefs, nullptr);
    EXPECT_EQ(param->getListeners().countListeners(), 0);
    const bool before = KRLogServer::isChannelEnabled(20);
    // Negating the present value makes this a real change whatever state channel 20 began in.
    param->setValue(!param->getValue(), nullptr);
    EXPECT_EQ(KRLogServer::isChannelEnabled(20), before);
}

}  // namespace
