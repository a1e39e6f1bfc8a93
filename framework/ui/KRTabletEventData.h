#pragma once

#include "framework/ui/KRMouseEvent.h"

// Pen data attached to a mouse event that a graphics tablet produced. It is a
// mouse event itself: its mouse part holds the tablet event as the platform
// reported it (its button in particular). The pen fields are the platform's
// unchanged. It has no class type of its own: it answers and clones as a
// KRMouseEvent.
class KRTabletEventData : public virtual KRMouseEvent {
public:
    enum PointerType : int { kOther = 0, kPen = 1, kCursor = 2, kEraser = 3 };

    KRTabletEventData() = default;
    KRTabletEventData(const KRTabletEventData& other) = default;
    KRTabletEventData& operator=(const KRTabletEventData& other);
    ~KRTabletEventData() override = default;

    int m_pointerType = kOther;
    float m_pressure = 0.0f;
    float m_rotation = 0.0f;
    float m_tangentialPressure = 0.0f;
    int m_xTilt = 0;
    int m_yTilt = 0;
    // Sub-pixel screen position.
    float m_globalX = 0.0f;
    float m_globalY = 0.0f;
};
