#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/math/KRVec2i.h"
#include "framework/params/KRParamValueChangedEvent.h"

template <typename T>
class KRTParam;

// The value of a position or size parameter changed; the event keeps the
// value from before ((0, 0) until the parameter sets it).
template <typename T>
class KRTValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

public:
    KRTValueChangedEvent() = default;
    explicit KRTValueChangedEvent(KRTParam<T>* param) : KRParamValueChangedEvent(param) {}
    KRTValueChangedEvent(const KRTValueChangedEvent&) = default;
    ~KRTValueChangedEvent() override = default;

    const T& getOldValue() const { return m_oldValue; }
    void setOldValue(const T& value) { m_oldValue = value; }

private:
    T m_oldValue{};
};

KR_TYPED_DECLARE_INSTANCE(KRTValueChangedEvent<KRVec2i>);
KR_TYPED_DECLARE_INSTANCE(KRTValueChangedEvent<KRPixSize>);
