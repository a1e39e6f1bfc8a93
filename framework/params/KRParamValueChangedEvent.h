#pragma once

#include "framework/app/KREvent.h"

class KRParam;

// Base of the typed value-changed events: the parameter whose value changed
// (not counted) and, through KREvent, the object on whose behalf the change
// was made. Listeners receive every typed value-changed event through this
// base; the typed event adds the old value where its type has one.
class KRParamValueChangedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KRParamValueChangedEvent() = default;
    explicit KRParamValueChangedEvent(KRParam* param) : m_param(param) {}
    KRParamValueChangedEvent(const KRParamValueChangedEvent&) = default;
    ~KRParamValueChangedEvent() override;

    KRParam* getParam() const { return m_param; }
    void setParam(KRParam* param) { m_param = param; }

private:
    KRParam* m_param = nullptr;
};
