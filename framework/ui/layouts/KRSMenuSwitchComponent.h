#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRParamListener.h"
#include "framework/ui/layouts/KRSMenuComponent.h"

class KRBoolParam;

// An entry that switches a bool param (counted; may be null). It listens to
// the param, so that its check mark follows the value whoever changes it.
// Known by the param's id.
class KRSMenuSwitchComponent : public virtual KRSMenuComponent, public virtual KRParamListener {
    KR_TYPED_DECLARE();

    KRSMenuSwitchComponent() = default;
    // The copy is bound to the same param and listens to it too.
    KRSMenuSwitchComponent(const KRSMenuSwitchComponent& other);
    // Stops listening before it goes.
    ~KRSMenuSwitchComponent() override;

    // Nothing when the param is the one held; otherwise leaves the old param
    // and listens to the new one.
    void setParam(KRBoolParam* param);
    KRBoolParam* getParam() const { return m_param.get(); }

    // The entry's own param changed: its peer refreshes the check mark.
    void onValueChanged(KRParamValueChangedEvent& event) override;

protected:
    const KRStringC* getSwitchId() const override;

private:
    KRCountedPtr<KRBoolParam> m_param;
};
