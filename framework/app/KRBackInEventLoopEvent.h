#pragma once

#include "framework/app/KREvent.h"

class QEvent;

// Sent when the desktop program is back in its event loop after a unit of
// user-interface work (a platform event handled, a menu action, a script
// line). The code that opened the unit may name the platform event it
// handled; not owned. The engine's build never sends it.
class KRBackInEventLoopEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    KRBackInEventLoopEvent() = default;
    KRBackInEventLoopEvent(const KRBackInEventLoopEvent&) = default;
    KRBackInEventLoopEvent& operator=(const KRBackInEventLoopEvent&) = default;
    ~KRBackInEventLoopEvent() override = default;

    QEvent* getPlatformEvent() const { return m_platformEvent; }
    void setPlatformEvent(QEvent* event) { m_platformEvent = event; }

private:
    QEvent* m_platformEvent = nullptr;
};
