#include "framework/ui/KRMouseWheelEvent.h"

KR_TYPED_DEFINE(KRMouseWheelEvent, KRMouseEvent);

KRMouseWheelEvent& KRMouseWheelEvent::operator=(const KRMouseWheelEvent& other) {
    KRMouseEvent::operator=(other);
    m_wheelDelta = other.m_wheelDelta;
    m_orientation = other.m_orientation;
    return *this;
}
