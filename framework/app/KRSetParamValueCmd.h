#pragma once

#include "KRCommand.h"
#include "KRStringC.h"

class KRExecuteCommandEvent;

// The command that sets a parameter of the main parameter pool through an
// undo item (setParamValue_URI): scripts and parameter-bound controls change
// parameters through it. The framework registers it as "SetParamValue".
//
// Arguments: exactly two. The first's text form is the id of the parameter;
// the second is the parameter holding the new value, which afterwards holds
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
    // nothing, for another argument count, a first argument without a text
    // form, or an id that the main pool does not know (or no parameter
    // manager). No returned value is set in the event.
    bool onExecute(KRExecuteCommandEvent& event) const override;
};
