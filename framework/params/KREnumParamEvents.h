#pragma once

#include "framework/app/KREvent.h"
#include "framework/params/KRParamValueChangedEvent.h"

class KREnumParam;
class KRParam;

// The selection of an enumeration parameter changed. It names the parameter
// and carries the change's source; it does not carry the previous index.
class KREnumValueChangedEvent : public virtual KRParamValueChangedEvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KREnumValueChangedEvent() = default;
    explicit KREnumValueChangedEvent(KREnumParam* param);
    KREnumValueChangedEvent(const KREnumValueChangedEvent&) = default;
    ~KREnumValueChangedEvent() override;
};

// The item list of an enumeration parameter was rebuilt. It does not say
// what changed: a listener showing the items rereads the whole list.
class KREnumParamGlobalModifEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    // No parameter.
    KREnumParamGlobalModifEvent() = default;
    explicit KREnumParamGlobalModifEvent(KREnumParam* param);
    KREnumParamGlobalModifEvent(const KREnumParamGlobalModifEvent&) = default;
    ~KREnumParamGlobalModifEvent() override;

    // The parameter whose items changed (not counted); null when built
    // without one.
    KRParam* getParam() const { return m_param; }

private:
    KRParam* m_param = nullptr;
};
