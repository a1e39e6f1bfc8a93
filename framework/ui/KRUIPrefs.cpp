/*
 * Creates the debug switches as parameters of the main pool and answers questions about two of
 * them. The order is initPrefs for an empty holder, createPreferences to fill its pointers once a
 * parameter manager exists, releasePreferences to null them, and releasePrefs to delete the
 * holder. The two static queries go through s_prefs and use a fixed item when the holder or the
 * switch is missing, so they also answer before the switches are created.
 */
#include "framework/ui/KRUIPrefs.h"

#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRBoolParam_OnBoolArray.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"

KRUIPrefs* KRUIPrefs::s_prefs = nullptr;

namespace {

struct LogSwitch {
    const char* id;
    int channel;
    const char* text;
};

const LogSwitch kLogUICompCreation = {"log-channel-UIComp-creation", 24, "Log UIComp Creation"};
const LogSwitch kLogMouseCapture = {"log-channel-mouse-capture", 25, "Log Mouse Capture"};
const LogSwitch kLogDocking = {"log-channel-docking", 26, "Log Docking"};

KRBoolParam* createLogSwitch(const KRParamPool& pool, const LogSwitch& log) {
    // create_LogEnabled is not given the pool, so the reuse rule is applied here by hand. A
    // parameter found under the id is returned only when it is of the bool-array kind; with
    // another kind the cast gives null and a new switch is created.
    if (pool.m_reuseOnCreate) {
        if (auto* existing = dynamic_cast<KRBoolParam_OnBoolArray*>(pool.findParam(log.id))) {
            return existing;
        }
    }
    return KRBoolParam_OnBoolArray::create_LogEnabled(log.id, log.channel);
}

// A check box (not a push button) that starts off.
KRBoolParam* createSwitch(KRParamPool& pool, const char* id) {
    KRBoolParam* param = pool.createBoolParam(nullptr, id, id, false);
    param->setButtonStyle(false);
    param->setDefaultValue(false, true);
    return param;
}

// The default is named by its text, not by its index, so defaultItem must be changed together with
// the item it names.
KREnumParam* createChoice(KRParamPool& pool, const char* id, const KRArray<KRStringC>& items, const char* defaultItem) {
    KREnumParam* param = pool.createEnumParam(nullptr, items, id);
    param->setDefaultSelectedItem(KRStringC(defaultItem), true);
    return param;
}

int selectedIndex(const KREnumParam* param, int otherwise) {
    return param != nullptr ? param->getSelectedItemIndex() : otherwise;
}

}  // namespace

void KRUIPrefs::initPrefs() {
    // A second call keeps the existing holder and the pointers already in it.
    if (s_prefs == nullptr) {
        s_prefs = new KRUIPrefs();
    }
}

void KRUIPrefs::releasePrefs() {
    delete s_prefs;
    s_prefs = nullptr;
}

void KRUIPrefs::createPreferences() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    // Returning here leaves the pointers as they were, null in a new holder, and the queries then
    // use their fixed items.
    if (pool == nullptr) {
        return;
    }
    for (const LogSwitch* log : {&kLogUICompCreation, &kLogMouseCapture, &kLogDocking}) {
        // The id of the switch also serves as the id of its text.
        KRResourceServer::addTextRsc_PRIVATE(log->id, log->text);
    }

    logUICompCreation = createLogSwitch(*pool, kLogUICompCreation);
    logMouseCapture = createLogSwitch(*pool, kLogMouseCapture);
    disablePopupCloseOnCapLost = createSwitch(*pool, "disable-popup-close-on-cap-lost");
    dbgShowMouseCaptureComp = createSwitch(*pool, "dbg-show-mouse-capture-comp");
    logDocking = createLogSwitch(*pool, kLogDocking);
    // The item order must match BlitImageMode, because blitImagesWithDrawPixels compares the
    // selected index with its values: "ftgl-DrawPixels" comes third, so it has index 2,
    // kBlitDrawPixels.
    driverGLBlitImgMode = createChoice(
        *pool, "driverGL-blit-img-mode",
        {"ftgl-QuadTex", "ftgl-QuadTex-noCache", "ftgl-DrawPixels", "ftgl-DrawPixels-noCache"}, "ftgl-QuadTex");
    ftglMode = createChoice(*pool, "ftgl-mode", {"ftgl-Use Tex", "ftgl-Use PixMap", "ftgl-Use BitMap"}, "ftgl-Use Tex");
    dbgDisableTextIn3D = createSwitch(*pool, "dbg-disable-text-in-3D-param");
    dbgDisableBlitImgIn3D = createSwitch(*pool, "dbg-disable-blitImg-in-3D-param");
    dbgDisableTextInButton3D = createSwitch(*pool, "dbg-disable-text-in-button3D-param");
    dbgDisableBlitImgInButton3D = createSwitch(*pool, "dbg-disable-blitImg-in-button3D-param");
    // The order must match TopWinDrawMode in the same way: "capsule" comes third, index 2,
    // kTopWinCapsule.
    topWinDraw3DMode =
        createChoice(*pool, "topwin-draw3d-mode", {"rect line", "rect transpa", "capsule", "blur caps"}, "capsule");
}

void KRUIPrefs::releasePreferences() {
    // The lists hold the addresses of the members, so the members themselves are cleared. A new
    // switch must be added to one of the two lists, or its pointer would outlive the parameter
    // once the pool releases it.
    for (KRBoolParam** p :
         {&logUICompCreation, &logMouseCapture, &disablePopupCloseOnCapLost, &dbgShowMouseCaptureComp, &logDocking,
          &dbgDisableTextIn3D, &dbgDisableBlitImgIn3D, &dbgDisableTextInButton3D, &dbgDisableBlitImgInButton3D}) {
        *p = nullptr;
    }
    for (KREnumParam** p : {&driverGLBlitImgMode, &ftglMode, &topWinDraw3DMode}) {
        *p = nullptr;
    }
}

void KRUIPrefs::buildPrefWindowPanels() {
    // The debug panels would go into the preference window, under its debug
    // group ("debug-pref-grp"); none is made yet, so the window is only
    // built and the sub-group titles registered.
    KRAutoStartEndComponentTreeModif treeModif;
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->getPrefWindow();
    }
    KRResourceServer::addTextRsc_PRIVATE("debug-paintDrv-pref-sgrp", "Dbg PaintDrv");
    KRResourceServer::addTextRsc_PRIVATE("debug-topWin-pref-sgrp", "Dbg GUI");
}

bool KRUIPrefs::blitImagesWithDrawPixels() {
    // Without a holder or a switch the mode is 0, textured quads, and the result is false; index 2
    // or 3 gives true.
    const int mode = selectedIndex(s_prefs != nullptr ? s_prefs->driverGLBlitImgMode : nullptr, kBlitQuadTex);
    return mode == kBlitDrawPixels || mode == kBlitDrawPixelsNoCache;
}

int KRUIPrefs::topWindowDrawMode() {
    return selectedIndex(s_prefs != nullptr ? s_prefs->topWinDraw3DMode : nullptr, kTopWinCapsule);
}
