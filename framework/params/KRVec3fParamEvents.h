#pragma once

#include "framework/math/KRVec3f.h"
#include "framework/params/KRParamMinMaxChangedEvent.h"
#include "framework/params/KRParamValueChangedEvent.h"

class KRVec3fParam;

// The value of a vector parameter changed; the event keeps the vector it had
// before ((0, 0, 0) until the parameter sets it).
class KRVec3fValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter, old value (0, 0, 0).
    KRVec3fValueChangedEvent() = default;
    explicit KRVec3fValueChangedEvent(KRVec3fParam* param);
    KRVec3fValueChangedEvent(const KRVec3fValueChangedEvent&) = default;
    ~KRVec3fValueChangedEvent() override;

    const KRVec3f& getOldValue() const { return m_oldValue; }
    void setOldValue(const KRVec3f& value) { m_oldValue = value; }

private:
    KRVec3f m_oldValue;
};

// The per-component bounds of a vector parameter changed; read the new ones
// from the parameter.
class KRVec3fMinMaxChangedEvent : public virtual KRParamMinMaxChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KRVec3fMinMaxChangedEvent() = default;
    explicit KRVec3fMinMaxChangedEvent(KRVec3fParam* param);
    KRVec3fMinMaxChangedEvent(const KRVec3fMinMaxChangedEvent&) = default;
    ~KRVec3fMinMaxChangedEvent() override;
};
