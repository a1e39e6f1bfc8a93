#include "KRAutoSavePrefTimer.h"

#include "KRPrefMgr.h"
#include "KRTypedMacros.h"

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
