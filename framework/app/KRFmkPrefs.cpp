/*
 * Offers log channels as bool preferences, driven by one table that pairs each id with its
 * channel. createPreferences walks the table to make the parameters with this object as listener,
 * and onValueChanged walks it again to find the channel to switch. No parameter pointers are kept,
 * so changes are matched by id and the destructor has to ask the pool to drop this listener
 * everywhere.
 */
#include "framework/app/KRFmkPrefs.h"

#include "framework/app/KRResourceServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

KRFmkPrefs* KRFmkPrefs::s_prefs = nullptr;

namespace {

struct LogPreference {
    const char* id;
    int channel;
    // What the desktop program's preference window shows.
    const char* text;
};

// Both loops below read this table, so a new row is enough to add another channel preference.
const LogPreference kLogPreferences[] = {
    {"log-rsc-auto-gen", 20, "Log Rsc Auto Gen"},
    {"log-cmd-creation", 21, "Log Command Creation"},
    {"log-cmd-deletion", 22, "Log Command Deletion"},
};

}  // namespace

void KRFmkPrefs::initFmkPrefs() {
    if (s_prefs == nullptr) {
        s_prefs = new KRFmkPrefs();
    }
}

void KRFmkPrefs::releaseFmkPrefs() {
    delete s_prefs;
    s_prefs = nullptr;
}

KRFmkPrefs::~KRFmkPrefs() {
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton()) {
        pool->removeListenerFromAll(this);
    }
}

void KRFmkPrefs::createPreferences() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool == nullptr) {
        return;
    }
    for (const LogPreference& pref : kLogPreferences) {
#if LOFTAN_DESKTOP
        KRResourceServer::addTextRsc_PRIVATE(pref.id, pref.text);
#endif
        KRResourceServer::s_lastTextRscId_PRIVATE = pref.id;
        const KRStringC& rscId = KRResourceServer::s_lastTextRscId_PRIVATE;
        KRBoolParam* param = pool->createBoolParam(this, rscId, rscId, false);
        // The default comes from the channel's present state, so creating the preferences leaves
        // logging as it was.
        param->setDefaultValue(KRLogServer::isChannelEnabled(pref.channel), true);
        param->addFlags(KRParam::kPreference);
    }
}

void KRFmkPrefs::onValueChanged(KRParamValueChangedEvent& event) {
    const KRBoolParam* param = dynamic_cast<const KRBoolParam*>(event.getParam());
    if (param == nullptr) {
        return;
    }
    for (const LogPreference& pref : kLogPreferences) {
        if (param->getId() == pref.id) {
            KRLogServer::enableChannel(pref.channel, param->getValue());
            return;
        }
    }
}
