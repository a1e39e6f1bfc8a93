#pragma once

#include "framework/ui/KRUIEvent.h"

enum _KRFrameEventType : int {
    kKRFrameEvent_None = 0,
    // The platform asks to close the frame's window.
    kKRFrameEvent_Close = 3,
};

// Sent to a frame when the platform asks to close its window. The frame
// leaves `handled` set when it dealt with the close itself, or clears it to
// let the platform close the window. A copy carries the UI-event part and
// the type, and starts handled as a new event does.
class KRFrameEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRFrameEvent() = default;
    KRFrameEvent(const KRFrameEvent& other) : KRTyped(other), KREvent(other), KRUIEvent(other), m_type(other.m_type) {}
    KRFrameEvent& operator=(const KRFrameEvent& other);
    ~KRFrameEvent() override = default;

    _KRFrameEventType getFrameEventType() const { return m_type; }
    void setFrameEventType(_KRFrameEventType type) { m_type = type; }
    bool isHandled() const { return m_handled; }
    void setHandled(bool handled) { m_handled = handled; }

private:
    bool m_handled = true;
    _KRFrameEventType m_type = kKRFrameEvent_None;
};
