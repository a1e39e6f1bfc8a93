#include "framework/ui/layouts/KRSMenuEnumSwitchComponent.h"

#include "framework/native/Qt/KRSMenuComponent_NO_Qt.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamValueChangedEvent.h"

KR_TYPED_DEFINE(KRSMenuEnumSwitchComponent, KRSMenuComponent);

KRSMenuEnumSwitchComponent::KRSMenuEnumSwitchComponent(const KRSMenuEnumSwitchComponent& other)
    : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other), KRListener(), KRParamListener() {
    setParam(other.m_param.get(), other.m_item);
}

KRSMenuEnumSwitchComponent::~KRSMenuEnumSwitchComponent() { setParam(nullptr, 0); }

void KRSMenuEnumSwitchComponent::setParam(KREnumParam* param, int item) {
    if (param == m_param.get()) {
        return;
    }
    KRCountedPtr<KREnumParam> old = m_param;
    m_param = param;
    m_item = item;
    if (old) {
        old->removeListener(this);
    }
    if (param) {
        param->addListener(this, false);
    }
}

void KRSMenuEnumSwitchComponent::onValueChanged(KRParamValueChangedEvent& event) {
    if (!m_param || event.getParam() != static_cast<KRParam*>(m_param.get())) {
        return;
    }
    if (KRSMenuComponent_NO_Qt* peer = getMenuPeer()) {
        peer->updateChecked();
    }
}
