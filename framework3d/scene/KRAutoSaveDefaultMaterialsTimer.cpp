/*
 * Saves the default materials through the material manager when the timer fires; without a manager
 * nothing happens.
 */
#include "framework3d/scene/KRAutoSaveDefaultMaterialsTimer.h"

#include "framework3d/scene/KRMaterialMgr.h"

KR_TYPED_DEFINE(KRAutoSaveDefaultMaterialsTimer, KRTimer);

void KRAutoSaveDefaultMaterialsTimer::onNotify(KRNotifyTimerEvent&) {
    KRMaterialMgr* mgr = KRMaterialMgr::getMgr();
    if (mgr != nullptr) {
        mgr->saveDefaultMaterials();
    }
}
