#pragma once

// User changes of parameters as commands: a widget, a hot key or a tool
// that changes a parameter packs the change into the framework command
// "SetParamValue" and runs it, so that it becomes an undo step (for an
// undo-sensitive parameter), can be repeated and gets its replay line like
// any other command. Desktop build only.
#if LOFTAN_DESKTOP

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRBoolParam;
class KRColor4ub;
class KRColorParamBase;
class KREnumParam;
class KRExecuteCommandEvent;
class KRFloatParam;
class KRIntParam;
class KRStringCParam;
class KRStringParam;
class KRVec3f;
class KRVec3fParam;

class KRCommandServer {
public:
    KRCommandServer() = delete;

    // Each appends to the caller's event the argument "_id_" (an 8-bit
    // string parameter holding the parameter's id) and then "_val_" (a
    // parameter of the value's type holding the value), runs "SetParamValue"
    // with the event and answers true. The new value is not compared with
    // the current one: the command decides. Nothing but false without a
    // parameter, or without the framework's commands.
    static bool executeBoolParamModifCommand(KRBoolParam* param, bool value, KRExecuteCommandEvent& event);
    static bool executeIntParamModifCommand(KRIntParam* param, int value, KRExecuteCommandEvent& event);
    static bool executeFloatParamModifCommand(KRFloatParam* param, float value, KRExecuteCommandEvent& event);
    // The selected item travels as its index, in an integer parameter.
    static bool executeEnumParamModifCommand(KREnumParam* param, int index, KRExecuteCommandEvent& event);
    // The colour travels as red, green, blue and alpha bytes.
    static bool executeColorParamModifCommand(KRColorParamBase* param, const KRColor4ub& color,
                                              KRExecuteCommandEvent& event);
    static bool executeVec3fParamModifCommand(KRVec3fParam* param, const KRVec3f& value, KRExecuteCommandEvent& event);
    // Text parameters are not changed through a command: nothing, false.
    static bool executeStringCParamModifCommand(KRStringCParam* param, const KRStringC& value,
                                                KRExecuteCommandEvent& event);
    static bool executeStringParamModifCommand(KRStringParam* param, const KRStringW& value,
                                               KRExecuteCommandEvent& event);

    // Runs "DefineNewUndoStep" with a fresh event (so it writes no replay
    // line): the next change starts a new undo step.
    static void executeDefineNewUndoStepCmd();
};

#endif
