/*
 * Gives the listener callbacks empty bodies and lets a listener join or leave a parameter named by
 * its id. Both directions use the same lookup, so stopListening needs the same pool and the
 * parameter's current id to reach the one that startListening registered with.
 */
#include "framework/params/KRParamListener.h"

#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

KRParamListener::~KRParamListener() = default;

void KRParamListener::onStartEndValueChange(KRParamStartEndValueChangeEvent&) {}

void KRParamListener::onValueChanged(KRParamValueChangedEvent&) {}

void KRParamListener::onMinMaxValueChanged(KREvent&) {}

void KRParamListener::onEnabledChanged(KREvent&) {}

void KRParamListener::onGlobalParamModif(KREvent&) {}

void KRParamListener::onParamRemovedFromPool(KREvent&) {}

void KRParamListener::onParamDelete(KREvent&) {}

void KRParamListener::onAddedToParam(KRParam*) {}

void KRParamListener::onRemovedFromParam(KRParam*) {}

namespace {

// The parameter of that id in pool, or in the manager's main pool for a null
// pool; null when there is none (or no manager).
KRParam* findListenedParam(const KRStringC& paramId, KRParamPool* pool) {
    if (pool == nullptr) {
        pool = KRParamMgr::getMainPoolOfSingleton();
    }
    return pool != nullptr ? pool->findParam(paramId) : nullptr;
}

}  // namespace

bool KRParamListener::startListening(const KRStringC& paramId, KRParamPool* pool) {
    KRParam* param = findListenedParam(paramId, pool);
    if (param == nullptr) {
        return false;
    }
    // Passing false allows repeated registration, so two successful starts need two stops.
    param->addListener(this, false);
    return true;
}

bool KRParamListener::stopListening(const KRStringC& paramId, KRParamPool* pool) {
    KRParam* param = findListenedParam(paramId, pool);
    if (param == nullptr) {
        return false;
    }
    // True is answered even if this listener was not registered: the result only tells that the
    // parameter exists.
    param->removeListener(this);
    return true;
}
