#include "framework/params/KRParamMgr.h"

KRParamMgr* KRParamMgr::s_mgr = nullptr;

namespace {

constexpr int kMainPoolReserve = 1000;

}  // namespace

KRParamMgr::KRParamMgr() { m_mainPool.reserve(kMainPoolReserve); }

KRParamMgr::~KRParamMgr() = default;

KRParamMgr* KRParamMgr::initSingleton() {
    if (s_mgr == nullptr) {
        s_mgr = new KRParamMgr();
    }
    return s_mgr;
}

void KRParamMgr::releaseSingleton() {
    if (s_mgr == nullptr) {
        return;
    }
    s_mgr->m_mainPool.removeAllParams();
    // Cleared before the delete: destructors run by it must not reach a
    // manager that is going away.
    KRParamMgr* mgr = s_mgr;
    s_mgr = nullptr;
    delete mgr;
}

KRParamPool* KRParamMgr::getMainPoolOfSingleton() { return s_mgr == nullptr ? nullptr : &s_mgr->m_mainPool; }
