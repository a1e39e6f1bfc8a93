#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRParamListener.h"
#include "framework/ui/layouts/KRSMenuComponent.h"

class KREnumParam;

// An entry that selects one item of an enum param (counted; may be null);
// checked while that item is the selected one. It listens to the param. It
// has no id.
class KRSMenuEnumSwitchComponent : public virtual KRSMenuComponent, public virtual KRParamListener {
    KR_TYPED_DECLARE();

    KRSMenuEnumSwitchComponent() = default;
    KRSMenuEnumSwitchComponent(const KRSMenuEnumSwitchComponent& other);
    ~KRSMenuEnumSwitchComponent() override;

    // Nothing changes, the item included, when the param is the one held.
    void setParam(KREnumParam* param, int item);
    KREnumParam* getParam() const { return m_param.get(); }
    int getItem() const { return m_item; }

    void onValueChanged(KRParamValueChangedEvent& event) override;

private:
    KRCountedPtr<KREnumParam> m_param;
    int m_item = 0;
};
