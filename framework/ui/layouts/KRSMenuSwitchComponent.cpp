#include "framework/ui/layouts/KRSMenuSwitchComponent.h"

#include "framework/native/Qt/KRSMenuComponent_NO_Qt.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamValueChangedEvent.h"

KR_TYPED_DEFINE(KRSMenuSwitchComponent, KRSMenuComponent);

KRSMenuSwitchComponent::KRSMenuSwitchComponent(const KRSMenuSwitchComponent& other)
    : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other), KRListener(), KRParamListener() {
    setParam(other.m_param.get());
}

KRSMenuSwitchComponent::~KRSMenuSwitchComponent() { setParam(nullptr); }

void KRSMenuSwitchComponent::setParam(KRBoolParam* param) {
    if (param == m_param.get()) {
        return;
    }
    KRCountedPtr<KRBoolParam> old = m_param;
    m_param = param;
    if (old) {
        old->removeListener(this);
    }
    if (param) {
        param->addListener(this, false);
    }
}

void KRSMenuSwitchComponent::onValueChanged(KRParamValueChangedEvent& event) {
    if (!m_param || event.getParam() != static_cast<KRParam*>(m_param.get())) {
        return;
    }
    if (KRSMenuComponent_NO_Qt* peer = getMenuPeer()) {
        peer->updateChecked();
    }
}

const KRStringC* KRSMenuSwitchComponent::getSwitchId() const { return m_param ? &m_param->getId() : nullptr; }
