#pragma once

#include "framework/params/KRParamMinMaxChangedEvent.h"
#include "framework/params/KRParamValueChangedEvent.h"

class KRFloatParam;

// The value of a float parameter changed; the event keeps the value it had
// before (0 until the parameter sets it).
class KRFloatValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter, old value 0.
    KRFloatValueChangedEvent() = default;
    explicit KRFloatValueChangedEvent(KRFloatParam* param);
    KRFloatValueChangedEvent(const KRFloatValueChangedEvent&) = default;
    ~KRFloatValueChangedEvent() override;

    float getOldValue() const { return m_oldValue; }
    void setOldValue(float value) { m_oldValue = value; }

private:
    float m_oldValue = 0.0f;
};

// The bounds of a float parameter changed; read the new ones from it.
class KRFloatMinMaxChangedEvent : public virtual KRParamMinMaxChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KRFloatMinMaxChangedEvent() = default;
    explicit KRFloatMinMaxChangedEvent(KRFloatParam* param);
    KRFloatMinMaxChangedEvent(const KRFloatMinMaxChangedEvent&) = default;
    ~KRFloatMinMaxChangedEvent() override;
};
