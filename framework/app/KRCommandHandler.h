#pragma once

#include "framework/core/KRTyped.h"

class KRCommand;
class KRExecuteCommandEvent;

// The object behind commands that share their behaviour: one handler serves
// many commands and tells them apart by the command it is given. A command
// never owns or deletes its handler; whoever created the handler keeps it
// alive for as long as its commands can run.
class KRCommandHandler : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRCommandHandler() = default;
    KRCommandHandler(const KRCommandHandler&) = default;
    KRCommandHandler& operator=(const KRCommandHandler&) = default;
    ~KRCommandHandler() override;

    // Runs cmd with the event's arguments and returns its result; the
    // default does nothing and returns false.
    virtual bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event);
};
