#pragma once

#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KROrientation.h"

// A turn of the mouse wheel over a component (a mouse event of type 5): the
// position is the mouse event's, the delta is the platform's, in eighths of a
// degree (120 a notch; positive away from the user), with its orientation.
class KRMouseWheelEvent : public virtual KRMouseEvent {
    KR_TYPED_DECLARE();

    KRMouseWheelEvent() { setType(kKRMouseEvent_Wheel); }
    KRMouseWheelEvent(const KRMouseWheelEvent& other) = default;
    KRMouseWheelEvent& operator=(const KRMouseWheelEvent& other);
    ~KRMouseWheelEvent() override = default;

    int getWheelDelta() const { return m_wheelDelta; }
    void setWheelDelta(int delta) { m_wheelDelta = delta; }
    KROrientationEnum getOrientation() const { return m_orientation; }
    void setOrientation(KROrientationEnum orientation) { m_orientation = orientation; }
    // The delta in degrees (eighths of a degree × 0.125).
    float getWheelRotationInDegree() const { return static_cast<float>(m_wheelDelta) * 0.125f; }

private:
    int m_wheelDelta = 0;
    KROrientationEnum m_orientation = kKROrientation_Vertical;
};
