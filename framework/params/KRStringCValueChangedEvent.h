#pragma once

#include "framework/core/KRStringC.h"
#include "framework/params/KRParamValueChangedEvent.h"

class KRStringCParam;

// The text of a byte-string parameter changed; the event keeps the text it
// had before (empty until the parameter sets it). The byte-string change
// takes no source, so the source of these events stays empty.
class KRStringCValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter, empty old value.
    KRStringCValueChangedEvent() = default;
    explicit KRStringCValueChangedEvent(KRStringCParam* param);
    KRStringCValueChangedEvent(const KRStringCValueChangedEvent&) = default;
    ~KRStringCValueChangedEvent() override;

    const KRStringC& getOldValue() const { return m_oldValue; }
    void setOldValue(const KRStringC& value) { m_oldValue = value; }

private:
    KRStringC m_oldValue;
};
