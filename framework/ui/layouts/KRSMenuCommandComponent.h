#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/ui/layouts/KRSMenuComponent.h"

class KRCommand;

// An entry that runs a command (counted; may be null, the entry then does
// nothing). Known by the command's id.
class KRSMenuCommandComponent : public virtual KRSMenuComponent {
    KR_TYPED_DECLARE();

    KRSMenuCommandComponent() = default;
    KRSMenuCommandComponent(const KRSMenuCommandComponent& other);
    ~KRSMenuCommandComponent() override;

    // Counts the new command before releasing the old one.
    void setCommand(const KRCommand* command);
    const KRCommand* getCommand() const { return m_command.get(); }

protected:
    const KRStringC* getCommandId() const override;

private:
    KRCountedPtr<const KRCommand> m_command;
};
