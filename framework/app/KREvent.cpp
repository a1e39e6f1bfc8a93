/*
 * Defines how events are copied: stamp and source travel along while consumption restarts at
 * false, even when an event is assigned to itself.
 */
#include "framework/app/KREvent.h"

KR_TYPED_DEFINE(KREvent, KRTyped);

KREvent::KREvent(const KREvent& other)
    : KRTyped(other), m_timeStamp(other.m_timeStamp), m_source(other.m_source), m_consumed(false) {}

KREvent& KREvent::operator=(const KREvent& other) {
    KRTyped::operator=(other);
    m_timeStamp = other.m_timeStamp;
    m_source = other.m_source;
    m_consumed = false;
    return *this;
}

KREvent::~KREvent() { m_source = nullptr; }
