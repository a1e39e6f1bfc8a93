#include "framework/app/KRSetParamValueCmd.h"

#include "framework/app/KRBoundParamSource.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRSetParamValueURI.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

KRSetParamValueCmd::KRSetParamValueCmd(const KRStringC& name) {
    // KRCommand is a virtual base: its id constructor is not the one that
    // runs here, so the id is set directly.
    setId_internal(name);
}

KRSetParamValueCmd::~KRSetParamValueCmd() = default;

namespace {

// The source's own parameter when the event comes from a bound control.
const KRBoundParamSource* boundSourceOf(const KRExecuteCommandEvent& event) {
    const auto* source = dynamic_cast<const KRBoundParamSource*>(event.getSource());
    return source != nullptr && source->getBoundParam() != nullptr ? source : nullptr;
}

KRParam* mainPoolParamNamedBy(KRParam* idArg) {
    KRStringC id;
    if (idArg == nullptr || !idArg->getValueAsStringC(id)) {
        return nullptr;
    }
    const KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    return pool != nullptr ? pool->findParam(id) : nullptr;
}

}  // namespace

bool KRSetParamValueCmd::onExecute(KRExecuteCommandEvent& event) const {
    if (event.getArgCount() != 2) {
        return false;
    }
    KRParam* param = nullptr;
    unsigned objectId = KRSetParamValueURI::kNoObject;
    if (const KRBoundParamSource* bound = boundSourceOf(event)) {
        param = bound->getBoundParam();
        objectId = bound->getBoundParamObjectId();
    } else {
        param = mainPoolParamNamedBy(event.getArg(0));
    }
    if (param == nullptr) {
        return false;
    }
    // The change leaves the former value in the value argument: the replay
    // line must carry the new one, so it is written first.
    autoWriteReplayScript(event, true);
    // The event's source goes on as the change's: a param may answer a
    // change from a key event differently (a tool's switch param does).
    return setParamValue_URI(param, objectId, event.getArg(1), event.getSource());
}
