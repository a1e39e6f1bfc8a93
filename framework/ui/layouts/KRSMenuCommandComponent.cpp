#include "framework/ui/layouts/KRSMenuCommandComponent.h"

#include "framework/app/KRCommand.h"

KR_TYPED_DEFINE(KRSMenuCommandComponent, KRSMenuComponent);

KRSMenuCommandComponent::KRSMenuCommandComponent(const KRSMenuCommandComponent& other)
    : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other), m_command(other.m_command) {}

KRSMenuCommandComponent::~KRSMenuCommandComponent() = default;

void KRSMenuCommandComponent::setCommand(const KRCommand* command) { m_command = command; }

const KRStringC* KRSMenuCommandComponent::getCommandId() const { return m_command ? &m_command->getId() : nullptr; }
