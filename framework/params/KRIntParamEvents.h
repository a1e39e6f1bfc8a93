#pragma once

#include "framework/params/KRParamMinMaxChangedEvent.h"
#include "framework/params/KRParamValueChangedEvent.h"

class KRIntParam;

// The value of an integer parameter changed; the event keeps the value it had
// before (-1 until the parameter sets it).
class KRIntValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter, old value -1.
    KRIntValueChangedEvent() = default;
    explicit KRIntValueChangedEvent(KRIntParam* param);
    KRIntValueChangedEvent(const KRIntValueChangedEvent&) = default;
    ~KRIntValueChangedEvent() override;

    int getOldValue() const { return m_oldValue; }
    void setOldValue(int value) { m_oldValue = value; }

private:
    int m_oldValue = -1;
};

// The bounds of an integer parameter changed; read the new ones from it.
class KRIntMinMaxChangedEvent : public virtual KRParamMinMaxChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KRIntMinMaxChangedEvent() = default;
    explicit KRIntMinMaxChangedEvent(KRIntParam* param);
    KRIntMinMaxChangedEvent(const KRIntMinMaxChangedEvent&) = default;
    ~KRIntMinMaxChangedEvent() override;
};
