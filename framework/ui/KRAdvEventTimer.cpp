#include "framework/ui/KRAdvEventTimer.h"

#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/app/KRTimerEvents.h"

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
