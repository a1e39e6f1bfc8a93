// The UI switches: twelve parameters of the main pool, found by id, none of
// them a preference; the log switches follow their log channels.

#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRBoolParam_OnBoolArray.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRPaintDriver_GL.h"
#include "framework/ui/KRUIPrefs.h"

#include <gtest/gtest.h>

namespace {

// Fixture that gives a test a fresh main pool and a holder in KRUIPrefs::s_prefs whose switches
// are not made yet. A test calls createPreferences() itself, which lets it set the log channels
// first. Pool, holder, channels and text resources are process-wide, so TearDown() has to undo all
// four.
class KRUIPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KRLogServer::init();
        KRParamMgr::initSingleton();
        // A log switch takes its start value from its channel, so a channel left on would break
        // the tests that expect the log switches to start as false.
        for (int channel : {24, 25, 26}) {
            KRLogServer::enableChannel(channel, false);
        }
        KRUIPrefs::initPrefs();
    }
    void TearDown() override {
        // This goes through s_prefs, so a holder must exist when a test ends. The fields are
        // cleared while the pool still has the parameters they point to.
        KRUIPrefs::s_prefs->releasePreferences();
        KRUIPrefs::releasePrefs();
        // releasePreferences() leaves the parameters in the pool, so they are removed here, before
        // the manager that gives access to the pool goes.
        KRParamMgr::getMainPoolOfSingleton()->removeAllParams();
        KRParamMgr::releaseSingleton();
        KRResourceServer::releaseAllTextRsc();
        for (int channel : {24, 25, 26}) {
            KRLogServer::enableChannel(channel, false);
        }
    }

    // pool() and prefs() dereference without a check: use them only between SetUp() and
    // TearDown(), and prefs() only while a holder exists.
    static KRParamPool& pool() { return *KRParamMgr::getMainPoolOfSingleton(); }
    static KRUIPrefs& prefs() { return *KRUIPrefs::s_prefs; }
};

TEST_F(KRUIPrefsTest, InitTwiceKeepsOneHolderAndReleaseWithoutOneDoesNothing) {
    KRUIPrefs* holder = KRUIPrefs::s_prefs;
    ASSERT_NE(holder, nullptr);
    // initPrefs() makes the holder alone; its fields stay null until createPreferences().
    EXPECT_EQ(holder->topWinDraw3DMode, nullptr);
    KRUIPrefs::initPrefs();
    EXPECT_EQ(KRUIPrefs::s_prefs, holder);
    KRUIPrefs::releasePrefs();
    EXPECT_EQ(KRUIPrefs::s_prefs, nullptr);
    KRUIPrefs::releasePrefs();
    EXPECT_EQ(KRUIPrefs::s_prefs, nullptr);
    // Without switches the readers answer the defaults.
    EXPECT_FALSE(KRUIPrefs::blitImagesWithDrawPixels());
    EXPECT_EQ(KRUIPrefs::topWindowDrawMode(), KRUIPrefs::kTopWinCapsule);
    // TearDown() dereferences s_prefs, so the holder released above is made again.
    KRUIPrefs::initPrefs();
}

TEST_F(KRUIPrefsTest, EverySwitchIsInTheMainPoolAndNoneIsAPreference) {
    prefs().createPreferences();
    struct Expected {
        const char* id;
        const KRParam* field;
    };
    // The rows copy the field pointers, so the table has to be built after createPreferences().
    // Comparing pointers also catches two switches stored in each other's fields, which a mere
    // lookup by id would miss.
    const Expected expected[] = {
        {"log-channel-UIComp-creation", prefs().logUICompCreation},
        {"log-channel-mouse-capture", prefs().logMouseCapture},
        {"disable-popup-close-on-cap-lost", prefs().disablePopupCloseOnCapLost},
        {"dbg-show-mouse-capture-comp", prefs().dbgShowMouseCaptureComp},
        {"log-channel-docking", prefs().logDocking},
        {"driverGL-blit-img-mode", prefs().driverGLBlitImgMode},
        {"ftgl-mode", prefs().ftglMode},
        {"dbg-disable-text-in-3D-param", prefs().dbgDisableTextIn3D},
        {"dbg-disable-blitImg-in-3D-param", prefs().dbgDisableBlitImgIn3D},
        {"dbg-disable-text-in-button3D-param", prefs().dbgDisableTextInButton3D},
        {"dbg-disable-blitImg-in-button3D-param", prefs().dbgDisableBlitImgInButton3D},
        {"topwin-draw3d-mode", prefs().topWinDraw3DMode},
    };
    for (const Expected& e : expected) {
        // Stops at a null field, because the checks below dereference it.
        ASSERT_NE(e.field, nullptr) << e.id;
        EXPECT_EQ(pool().findParam(e.id), e.field) << e.id;
        EXPECT_FALSE(e.field->hasFlags(KRParam::kPreference)) << e.id << " would be saved";
        // An enum parameter such as topWinDraw3DMode gives a null cast and skips this block; the
        // enums are checked by item index further down. For the log switches the false value
        // relies on SetUp() having turned their channels off.
        if (const auto* sw = dynamic_cast<const KRBoolParam*>(e.field)) {
            EXPECT_FALSE(sw->isButtonStyle()) << e.id << " shows as a check box";
            EXPECT_FALSE(sw->getValue()) << e.id;
        }
    }

    const KREnumParam* topWin = prefs().topWinDraw3DMode;
    ASSERT_EQ(topWin->getNumItems(), 4);
    // Selection and default are separate values, so both are checked. Index 2, the third of four
    // items, is "capsule", which agrees with the kTopWinCapsule that topWindowDrawMode() answers
    // when there are no switches.
    EXPECT_EQ(topWin->getSelectedItemIndex(), 2);
    EXPECT_EQ(topWin->getDefaultSelectedItemIndex(), 2);
    EXPECT_EQ(topWin->getItemIdFromIndex(2), "capsule");
    EXPECT_EQ(prefs().driverGLBlitImgMode->getNumItems(), 4);
    EXPECT_EQ(prefs().driverGLBlitImgMode->getSelectedItemIndex(), 0);
    EXPECT_EQ(prefs().ftglMode->getItemIdFromIndex(1), "ftgl-Use PixMap");
    EXPECT_EQ(prefs().ftglMode->getSelectedItemIndex(), 0);

    ASSERT_NE(prefs().logUICompCreation->getTextRsc(), nullptr);
    EXPECT_EQ(prefs().logUICompCreation->getTextRsc()->getText().toUtf8(), "Log UIComp Creation");
    EXPECT_EQ(prefs().logDocking->getTextRsc()->getText().toUtf8(), "Log Docking");

    // Releasing clears the holder's pointers but removes nothing from the pool, so a lookup by id
    // still succeeds.
    prefs().releasePreferences();
    EXPECT_EQ(prefs().logMouseCapture, nullptr);
    EXPECT_EQ(prefs().topWinDraw3DMode, nullptr);
    EXPECT_NE(pool().findParam("topwin-draw3d-mode"), nullptr) << "the pool keeps the switches";
}

TEST_F(KRUIPrefsTest, ALogSwitchStartsAsItsChannelAndSwitchesIt) {
    // The channel must be on before createPreferences(), since the switch reads it when it is
    // made. Channel 25 belongs to mouse capture and 26 to docking; 26 stays off as the
    // counterexample.
    KRLogServer::enableChannel(25, true);
    prefs().createPreferences();
    ASSERT_TRUE(dynamic_cast<KRBoolParam_OnBoolArray*>(prefs().logMouseCapture));
    EXPECT_TRUE(prefs().logMouseCapture->getValue());
    EXPECT_TRUE(prefs().logMouseCapture->getDefaultValue());
    EXPECT_FALSE(prefs().logDocking->getValue());
    // Setting the value writes through to the channel: 25 goes from on to off here, and 26 from
    // off to on below.
    prefs().logMouseCapture->setValue(false, nullptr);
    EXPECT_FALSE(KRLogServer::isChannelEnabled(25));
    prefs().logDocking->setValue(true, nullptr);
    EXPECT_TRUE(KRLogServer::isChannelEnabled(26));
}

TEST_F(KRUIPrefsTest, TheBlitModeSelectsPixelTransfersForTheDrawPixelsItems) {
    prefs().createPreferences();
    // Indexed by item: 0 and 1 do not use DrawPixels, 2 and 3 do.
    const bool expected[] = {false, false, true, true};
    for (int item = 0; item < 4; ++item) {
        prefs().driverGLBlitImgMode->setSelectedItem(item, nullptr);
        EXPECT_EQ(KRUIPrefs::blitImagesWithDrawPixels(), expected[item]) << item;
        // The driver is built after the selection, in the same pass, so this checks the mode a
        // driver has from its construction. It says nothing about drivers that already existed
        // when the item changed.
        EXPECT_EQ(KRPaintDriver_GL().blitsWithDrawPixels(), expected[item]) << "a new driver, item " << item;
    }
    prefs().topWinDraw3DMode->setSelectedItem(0, nullptr);
    EXPECT_EQ(KRUIPrefs::topWindowDrawMode(), KRUIPrefs::kTopWinRectLine);
}

TEST_F(KRUIPrefsTest, APoolThatReusesParametersGivesBackTheExistingSwitches) {
    prefs().createPreferences();
    // Saved before the second createPreferences(), which sets the fields again.
    const KRParam* blit = prefs().driverGLBlitImgMode;
    const KRParam* docking = prefs().logDocking;
    // Turned on after the first creation, so that the first call makes the parameters and the
    // second has something to find.
    pool().m_reuseOnCreate = true;
    prefs().createPreferences();
    EXPECT_EQ(prefs().driverGLBlitImgMode, blit);
    EXPECT_EQ(prefs().logDocking, docking);
}

TEST_F(KRUIPrefsTest, ThePreferencePanelsRegisterTheirGroupTitles) {
    // The switches have not been created here, so the titles must be registered even while the
    // holder's fields are null.
    prefs().buildPrefWindowPanels();
    const KRTextResource* paintDrv = KRResourceServer::findTextRsc("debug-paintDrv-pref-sgrp");
    const KRTextResource* topWin = KRResourceServer::findTextRsc("debug-topWin-pref-sgrp");
    ASSERT_NE(paintDrv, nullptr);
    ASSERT_NE(topWin, nullptr);
    EXPECT_EQ(paintDrv->getText().toUtf8(), "Dbg PaintDrv");
    EXPECT_EQ(topWin->getText().toUtf8(), "Dbg GUI");
}

}  // namespace
