#include "KRAutoSaveDefaultMaterialsTimer.h"

#include "KRMaterialMgr.h"

KR_TYPED_DEFINE(KRAutoSaveDefaultMaterialsTimer, KRTimer);

void KRAutoSaveDefaultMaterialsTimer::onNotify(KRNotifyTimerEvent&) {
    KRMaterialMgr* mgr = KRMaterialMgr::getMgr();
    if (mgr != nullptr) {
        mgr->saveDefaultMaterials();
    }
}
