/*
 * Sets up a single-shot timer whose tick asks the preference manager, when there is one, to write
 * the pending auto-save preferences.
 */
#include "framework/app/KRAutoSavePrefTimer.h"

#include "framework/app/KRPrefMgr.h"
#include "framework/core/KRTypedMacros.h"

KR_TYPED_DEFINE(KRAutoSavePrefTimer, KRTimer);

KRAutoSavePrefTimer::KRAutoSavePrefTimer() {
    setOneShot(true);
    setInterval(s_intervalMS);
}

void KRAutoSavePrefTimer::onNotify(KRNotifyTimerEvent&) {
    if (KRPrefMgr::s_prefMgr != nullptr) {
        KRPrefMgr::s_prefMgr->saveAutoSavePreferencesNow(true);
    }
}
