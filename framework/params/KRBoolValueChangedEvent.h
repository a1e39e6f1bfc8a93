#pragma once

#include "framework/params/KRParamValueChangedEvent.h"

class KRBoolParam;

// The value of a boolean parameter changed. It carries no old value: the old
// value is the opposite of the parameter's current one.
class KRBoolValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KRBoolValueChangedEvent() = default;
    // A null parameter stays null.
    explicit KRBoolValueChangedEvent(KRBoolParam* param);
    KRBoolValueChangedEvent(const KRBoolValueChangedEvent&) = default;
    ~KRBoolValueChangedEvent() override;
};
