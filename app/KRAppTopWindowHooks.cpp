#include "app/KRAppTopWindowHooks.h"

#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowContainer.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRTopWindowSwitchParam.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

namespace {

// The top windows below reach their class records from the start.
[[maybe_unused]] const bool g_installed = (KRTopWindowHooks::install(&KRAppTopWindowHooks::instance()), true);

KRCommand* createCommand(const KRStringC& id) {
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    return commands ? commands->createCommand(static_cast<KRCommandHandler*>(nullptr), id, id) : nullptr;
}

KRTopWindowClass* buildForSingleton(const KRClassType& type, const KRStringC& id) {
    KRCountedPtr<KRTopWindowSwitchParam> state(new KRTopWindowSwitchParam(id));
    state->setTextRsc(KRResourceServer::findTextRsc(id));
    // Whether a window is open is never saved.
    state->removeFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton()) {
        pool->addParam(state.get());
    }

    KRCommand* toggle = createCommand(KRStringC("TWpopup-") + id);
    if (toggle) {
        toggle->setTextRsc(KRResourceServer::findTextRsc(id + "-title"));
    }

    auto* record = new KRTopWindowClass(id);
    record->setFlags(record->getFlags() | KRTopWindowClass::kFlagSingleton);
    record->setClassType(&type);
    record->setId(id);
    record->setWinStateParam(state.get());
    state->setTopWindowClass(record);
    if (toggle) {
        record->setSwitchWindowCmd(toggle);
    }
    KRTopWindowMgr::getMgr()->addTopWindowClass(record);
    return record;
}

KRTopWindowClass* buildForNonSingleton(const KRClassType& type, const KRStringC& id) {
    KRCommand* create = createCommand(id);
    auto* record = new KRTopWindowClass(id);
    record->setFlags(record->getFlags() & ~KRTopWindowClass::kFlagSingleton);
    record->setClassType(&type);
    if (create) {
        record->setCreateWindowCmd(create);
    }
    KRTopWindowMgr::getMgr()->addTopWindowClass(record);
    return record;
}

}  // namespace

void KRAppTopWindowHooks::savePreviousPosAndSize(KRTopWindowClass* record, bool pos, bool size) {
    record->savePreviousPosAndSize(pos, size);
}

KRTopWindowClass* KRAppTopWindowHooks::buildTopWindowClass(const KRClassType& type, const KRStringC& id,
                                                           bool singleton) {
    return singleton ? buildForSingleton(type, id) : buildForNonSingleton(type, id);
}

bool KRAppTopWindowHooks::closeAsByCloseButton(KRUIComponent& frameContent) {
    auto* container = dynamic_cast<KRTopWindowContainer*>(&frameContent);
    return container && container->closeHeldWindow();
}

KRAppTopWindowHooks& KRAppTopWindowHooks::instance() {
    static KRAppTopWindowHooks hooks;
    return hooks;
}
