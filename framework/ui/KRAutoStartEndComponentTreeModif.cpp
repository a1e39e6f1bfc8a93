#include "framework/ui/KRAutoStartEndComponentTreeModif.h"

#include "framework/ui/KRUIComponentsMgr.h"

// The manager that saw the level open is the one that closes it; a guard
// opened while there is none has nothing to close.
KRAutoStartEndComponentTreeModif::KRAutoStartEndComponentTreeModif() {
    if (KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->startComponentTreeModif();
    } else {
        m_ended = true;
    }
}

KRAutoStartEndComponentTreeModif::~KRAutoStartEndComponentTreeModif() { endItNow(); }

void KRAutoStartEndComponentTreeModif::endItNow() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    if (KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->endComponentTreeModif();
    }
}
