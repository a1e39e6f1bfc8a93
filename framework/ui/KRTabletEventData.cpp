/*
 * Copies a pen event by hand: the virtual mouse base goes first, then each pen field, so a new
 * field needs a line here.
 */
#include "framework/ui/KRTabletEventData.h"

KRTabletEventData& KRTabletEventData::operator=(const KRTabletEventData& other) {
    KRMouseEvent::operator=(other);
    m_pointerType = other.m_pointerType;
    m_pressure = other.m_pressure;
    m_rotation = other.m_rotation;
    m_tangentialPressure = other.m_tangentialPressure;
    m_xTilt = other.m_xTilt;
    m_yTilt = other.m_yTilt;
    m_globalX = other.m_globalX;
    m_globalY = other.m_globalY;
    return *this;
}
