#include "KRSetParamValueCmd.h"

#include "KRExecuteCommandEvent.h"
#include "KRParam.h"
#include "KRParamMgr.h"
#include "KRParamPool.h"
#include "KRSetParamValueURI.h"

KRSetParamValueCmd::KRSetParamValueCmd(const KRStringC& name) {
    // KRCommand is a virtual base: its id constructor is not the one that
    // runs here, so the id is set directly.
    setId_internal(name);
}

KRSetParamValueCmd::~KRSetParamValueCmd() = default;

bool KRSetParamValueCmd::onExecute(KRExecuteCommandEvent& event) const {
    if (event.getArgCount() != 2) {
        return false;
    }
    KRParam* idArg = event.getArg(0);
    KRStringC id;
    if (idArg == nullptr || !idArg->getValueAsStringC(id)) {
        return false;
    }
    const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    KRParam* param = pool != nullptr ? pool->findParam(id) : nullptr;
    if (param == nullptr) {
        return false;
    }
    // The change leaves the former value in the value argument: the replay
    // line must carry the new one, so it is written first.
    autoWriteReplayScript(event, true);
    // The event's source goes on as the change's: a param may answer a
    // change from a key event differently (a tool's switch param does).
    return setParamValue_URI(param, KRSetParamValueURI::kNoObject, event.getArg(1), event.getSource());
}
