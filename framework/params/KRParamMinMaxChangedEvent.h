#pragma once

#include "framework/app/KREvent.h"

class KRParam;

// Base of the typed range-changed events: the parameter whose bounds changed
// (not counted). The event carries neither the old nor the new bounds: a
// listener reads the new ones from the parameter. The source stays empty.
class KRParamMinMaxChangedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KRParamMinMaxChangedEvent() = default;
    explicit KRParamMinMaxChangedEvent(KRParam* param) : m_param(param) {}
    KRParamMinMaxChangedEvent(const KRParamMinMaxChangedEvent&) = default;
    ~KRParamMinMaxChangedEvent() override;

    KRParam* getParam() const { return m_param; }
    void setParam(KRParam* param) { m_param = param; }

private:
    KRParam* m_param = nullptr;
};
