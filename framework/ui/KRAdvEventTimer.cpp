/*
 * Forwards each timer tick with its time stamp to the current manager, or drops it when there is
 * none; a key tick also passes its timer, by which the manager finds the record.
 */
#include "framework/ui/KRAdvEventTimer.h"

#include "framework/app/KRTimerEvents.h"
#include "framework/ui/KRAdvancedEventsMgr.h"

void KRAdvEventTimer::onNotify(KRNotifyTimerEvent& event) {
    if (KRAdvancedEventsMgr::m_curMgr != nullptr) {
        KRAdvancedEventsMgr::m_curMgr->onTimerEnded(event.getTimeStamp());
    }
}

void KRAdvKeyEventTimer::onNotify(KRNotifyTimerEvent& event) {
    if (KRAdvancedEventsMgr::m_curMgr != nullptr) {
        KRAdvancedEventsMgr::m_curMgr->onKeyTimerEnded(this, event.getTimeStamp());
    }
}
