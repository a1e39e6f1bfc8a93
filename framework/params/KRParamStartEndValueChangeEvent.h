#pragma once

#include "framework/app/KREvent.h"

class KRParam;

// The start or the end of an interactive change of a parameter (a slider
// pressed then released, a text field confirmed), sent by the widget that
// makes the change, with the widget as source.
class KRParamStartEndValueChangeEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    // An end (start false), no parameter.
    KRParamStartEndValueChangeEvent() = default;
    KRParamStartEndValueChangeEvent(bool start, KRParam* param) : m_start(start), m_param(param) {}
    KRParamStartEndValueChangeEvent(const KRParamStartEndValueChangeEvent&) = default;
    ~KRParamStartEndValueChangeEvent() override;

    // True when the interactive change begins, false when it ends.
    bool isStart() const { return m_start; }
    void setStart(bool start) { m_start = start; }
    KRParam* getParam() const { return m_param; }
    void setParam(KRParam* param) { m_param = param; }

private:
    bool m_start = false;
    KRParam* m_param = nullptr;
};
