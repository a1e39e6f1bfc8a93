/*
 * Turns a typed parameter change into a run of the framework's set-value command. Except for the
 * two text forms, which just answer false, the typed methods differ only in the parameter they
 * wrap the new value in. runSetParamValue then looks the command up, appends the id and the value
 * to the caller's event and executes it. The undo-step call runs its own command with a local
 * event. KRFmkCommands must have been set up first, or nothing runs.
 */
#if LOFTAN_DESKTOP

#include "framework/app/KRCommandServer.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRFmkCommands.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec3f.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParamBase.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRVec3fParam.h"

namespace {

const char* const kIdArg = "_id_";
const char* const kValueArg = "_val_";

KRCommand* fmkCommand(KRFmkCommands::Slot slot) {
    // Null until the framework's commands exist, which callers must test.
    return KRFmkCommands::m_fmkCmds != nullptr ? KRFmkCommands::m_fmkCmds->getCommand(slot) : nullptr;
}

// Takes the value argument over (deleting it when nothing runs).
bool runSetParamValue(const KRParam* param, KRParam* valueArg, KRExecuteCommandEvent& event) {
    // Owning the value before any test is what frees it on the early return: its count goes from 0
    // to 1, then back to 0 there.
    KRCountedPtr<KRParam> value(valueArg);
    KRCommand* cmd = fmkCommand(KRFmkCommands::kSetParamValue);
    if (param == nullptr || cmd == nullptr) {
        return false;
    }
    // For a parameter with id "size" and the value 3, the event gains _id_ = "size" and then _val_
    // = 3, after any arguments it already had.
    event.addArgument(new KRStringCParam(KRStringC(kIdArg), param->getId()));
    event.addArgument(value.get());
    cmd->execute(event);
    // True says that the command was run, not that the parameter changed.
    return true;
}

}  // namespace

bool KRCommandServer::executeBoolParamModifCommand(KRBoolParam* param, bool value, KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRBoolParam(KRStringC(kValueArg), value), event);
}

bool KRCommandServer::executeIntParamModifCommand(KRIntParam* param, int value, KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRIntParam(KRStringC(kValueArg), value), event);
}

bool KRCommandServer::executeFloatParamModifCommand(KRFloatParam* param, float value, KRExecuteCommandEvent& event) {
    return runSetParamValue(param, new KRFloatParam(KRStringC(kValueArg), value), event);
}

bool KRCommandServer::executeEnumParamModifCommand(KREnumParam* param, int index, KRExecuteCommandEvent& event) {
    // Index 2 travels as the integer 2, the same form executeIntParamModifCommand sends.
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
