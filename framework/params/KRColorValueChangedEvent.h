#pragma once

#include "framework/params/KRParamValueChangedEvent.h"

class KRColorParamBase;

// The colour of a colour parameter (either kind) changed. It names the
// parameter and carries the change's source; it does not carry the previous
// colour.
class KRColorValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KRColorValueChangedEvent() = default;
    explicit KRColorValueChangedEvent(KRColorParamBase* param);
    KRColorValueChangedEvent(const KRColorValueChangedEvent&) = default;
    ~KRColorValueChangedEvent() override;
};
