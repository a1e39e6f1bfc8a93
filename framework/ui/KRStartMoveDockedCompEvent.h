#pragma once

#include "framework/ui/KRUIEvent.h"

class KRDockingContext;

// Asks the parent of a component that the user starts to drag out whether
// the component may leave (accept) and whether it goes into a floating frame
// at once (detach now, meaningful with accept only). A parent that does not
// answer refuses.
class KRStartMoveDockedCompEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRStartMoveDockedCompEvent() = default;
    explicit KRStartMoveDockedCompEvent(KRDockingContext* context) : m_context(context) {}
    KRStartMoveDockedCompEvent(const KRStartMoveDockedCompEvent& other) = default;
    KRStartMoveDockedCompEvent& operator=(const KRStartMoveDockedCompEvent& other) = default;
    ~KRStartMoveDockedCompEvent() override = default;

    // The drag (not owned).
    KRDockingContext* getDockingContext() const { return m_context; }
    void setDockingContext(KRDockingContext* context) { m_context = context; }
    bool getAccept() const { return m_accept; }
    void setAccept(bool accept) { m_accept = accept; }
    bool getDetachNow() const { return m_detachNow; }
    void setDetachNow(bool detachNow) { m_detachNow = detachNow; }

private:
    KRDockingContext* m_context = nullptr;
    bool m_accept = false;
    bool m_detachNow = false;
};
