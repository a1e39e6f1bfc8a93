#pragma once

#include "framework/app/KRCommand.h"
#include "framework/core/KRStringC.h"

class KRExecuteCommandEvent;

// The command that sets a parameter of the main parameter pool through an
// undo item (setParamValue_URI): scripts and parameter-bound controls change
// parameters through it. The framework registers it as "SetParamValue".
//
// Arguments: exactly two. The parameter changed is the event source's bound
// parameter (with its owner's object id) when the source is a control bound
// to one (KRBoundParamSource); otherwise the first argument's text form is
// the id of a parameter of the main pool. The second is the parameter holding the new value, which afterwards holds
// the former value (the values are exchanged). The change becomes an undo
// step when the parameter is undo-sensitive. The desktop build's replay line
// is written before the change, so that it holds the new value.
class KRSetParamValueCmd : public virtual KRCommand {
public:
    explicit KRSetParamValueCmd(const KRStringC& name);
    KRSetParamValueCmd(const KRSetParamValueCmd&) = delete;
    KRSetParamValueCmd& operator=(const KRSetParamValueCmd&) = delete;
    ~KRSetParamValueCmd() override;

    // True when the change was handed to the undo manager. False, changing
    // nothing, for another argument count, or, without a bound source, a
    // first argument without a text form or an id that the main pool does
    // not know (or no parameter manager). No returned value is set in the event.
    bool onExecute(KRExecuteCommandEvent& event) const override;
};
