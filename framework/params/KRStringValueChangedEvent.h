#pragma once

#include "framework/core/KRStringW.h"
#include "framework/params/KRParamValueChangedEvent.h"

class KRStringParam;

// The text of a wide-string parameter changed; the event keeps the text it
// had before (empty until the parameter sets it).
class KRStringValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter, empty old value.
    KRStringValueChangedEvent() = default;
    explicit KRStringValueChangedEvent(KRStringParam* param);
    KRStringValueChangedEvent(const KRStringValueChangedEvent&) = default;
    ~KRStringValueChangedEvent() override;

    const KRStringW& getOldValue() const { return m_oldValue; }
    void setOldValue(const KRStringW& value) { m_oldValue = value; }

private:
    KRStringW m_oldValue;
};
