#pragma once

#include "KRUIEvent.h"
#include "KRVec2i.h"

// A turn of the mouse wheel over a component: the position in the receiving
// component and the turn in the platform's units (120 a notch; positive away
// from the user), vertical and horizontal.
class KRMouseWheelEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRMouseWheelEvent() = default;
    KRMouseWheelEvent(const KRVec2i& position, const KRVec2i& delta) : m_position(position), m_delta(delta) {}
    KRMouseWheelEvent(const KRMouseWheelEvent& other) = default;
    KRMouseWheelEvent& operator=(const KRMouseWheelEvent& other) = default;
    ~KRMouseWheelEvent() override = default;

    const KRVec2i& getPosition() const { return m_position; }
    void setPosition(const KRVec2i& position) { m_position = position; }
    // x horizontal, y vertical.
    const KRVec2i& getDelta() const { return m_delta; }
    void setDelta(const KRVec2i& delta) { m_delta = delta; }

private:
    KRVec2i m_position;
    KRVec2i m_delta;
};
