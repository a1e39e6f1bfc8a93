#pragma once

#include "framework/app/KREvent.h"

// The two events a KRTimer hands to its hooks. Neither adds a field to
// KREvent: the time stamp says when the tick happened. Both class types are
// registered from the timer's source unit, before the timer's own.

// One tick of a running timer (KRTimer::onNotify).
class KRNotifyTimerEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    KRNotifyTimerEvent() = default;
    KRNotifyTimerEvent(const KRNotifyTimerEvent&) = default;
    KRNotifyTimerEvent& operator=(const KRNotifyTimerEvent&) = default;
    ~KRNotifyTimerEvent() override = default;
};

// The timer went past its duration and stopped itself
// (KRTimer::onDurationEnded).
class KRTimerDurationEndedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    KRTimerDurationEndedEvent() = default;
    KRTimerDurationEndedEvent(const KRTimerDurationEndedEvent&) = default;
    KRTimerDurationEndedEvent& operator=(const KRTimerDurationEndedEvent&) = default;
    ~KRTimerDurationEndedEvent() override = default;
};
