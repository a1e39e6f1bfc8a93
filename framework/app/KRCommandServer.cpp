#if LOFTAN_DESKTOP

#include "KRCommandServer.h"

#include "KRBoolParam.h"
#include "KRColor4Param.h"
#include "KRColor4ub.h"
#include "KRColorParamBase.h"
#include "KRCommand.h"
#include "KREnumParam.h"
#include "KRExecuteCommandEvent.h"
#include "KRFloatParam.h"
#include "KRFmkCommands.h"
#include "KRIntParam.h"
#include "KRStringCParam.h"
#include "KRVec3f.h"
#include "KRVec3fParam.h"

namespace {

const char* const kIdArg = "_id_";
const char* const kValueArg = "_val_";

KRCommand* fmkCommand(KRFmkCommands::Slot slot) {
    return KRFmkCommands::m_fmkCmds != nullptr ? KRFmkCommands::m_fmkCmds->getCommand(slot) : nullptr;
}

// Takes the value argument over (deleting it when nothing runs).
bool runSetParamValue(const KRParam* param, KRParam* valueArg, KRExecuteCommandEvent& event) {
    KRCountedPtr<KRParam> value(valueArg);
    KRCommand* cmd = fmkCommand(KRFmkCommands::kSetParamValue);
    if (param == nullptr || cmd == nullptr) {
        return false;
    }
    event.addArgument(new KRStringCParam(KRStringC(kIdArg), param->getId()));
    event.addArgument(value.get());
    cmd->execute(event);
    return true;
}

}  // namespace

bool KRCommandServer::executeBoolParamModifCommand(KRBoolParam* param, bool value, KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRBoolParam(KRStringC(kValueArg), value), event);
}

bool KRCommandServer::executeIntParamModifCommand(KRIntParam* param, int value, KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRIntParam(KRStringC(kValueArg), value), event);
}

bool KRCommandServer::executeFloatParamModifCommand(KRFloatParam* param, float value,
                                                    KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRFloatParam(KRStringC(kValueArg), value), event);
}

bool KRCommandServer::executeEnumParamModifCommand(KREnumParam* param, int index, KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRIntParam(KRStringC(kValueArg), index), event);
}

bool KRCommandServer::executeColorParamModifCommand(KRColorParamBase* param, const KRColor4ub& color,
                                                    KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRColor4Param(KRStringC(kValueArg), color), event);
}

bool KRCommandServer::executeVec3fParamModifCommand(KRVec3fParam* param, const KRVec3f& value,
                                                    KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRVec3fParam(KRStringC(kValueArg), value), event);
}

bool KRCommandServer::executeStringCParamModifCommand(KRStringCParam*, const KRStringC&, KRExecuteCommandEvent&) {
    return false;
}

bool KRCommandServer::executeStringParamModifCommand(KRStringParam*, const KRStringW&, KRExecuteCommandEvent&) {
    return false;
}

void KRCommandServer::executeDefineNewUndoStepCmd() {
    KRCommand* cmd = fmkCommand(KRFmkCommands::kDefineNewUndoStep);
    if (cmd == nullptr) {
        return;
    }
    KRExecuteCommandEvent event;
    cmd->execute(event);
}

#endif
