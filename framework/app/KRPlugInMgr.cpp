#include "framework/app/KRPlugInMgr.h"

KRPlugInMgr* KRPlugInMgr::s_mgr = nullptr;

void KRPlugInMgr::initPlugInMgr() {
    if (s_mgr == nullptr) {
        s_mgr = new KRPlugInMgr();
    }
}

void KRPlugInMgr::releasePlugInMgr() {
    if (s_mgr == nullptr) {
        return;
    }
    KRPlugInMgr* mgr = s_mgr;
    s_mgr = nullptr;
    delete mgr;
}

void KRPlugInMgr::addPlugInsFolder(const KRStringW& folder) { m_plugInsFolders.push_back(folder); }

void KRPlugInMgr::addPlugIn(KRPlugIn* plugIn) { m_plugIns.push_back(plugIn); }

void KRPlugInMgr::sendPlugInsMessage(KRPlugInMessageType message) {
    // Indexed, re-reading the size: a plug-in may add another one, which
    // can move the list's storage.
    for (long long i = 0; i < m_plugIns.size(); ++i) {
        KRPlugIn* plugIn = m_plugIns[i];
        if (plugIn != nullptr) {
            plugIn->onPlugInMessage(message);
        }
    }
}
