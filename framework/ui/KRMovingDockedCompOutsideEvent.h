#pragma once

#include "framework/ui/KRUIEvent.h"

class KRDockingContext;

// Tells the parent of a docked component being dragged that the mouse has
// left the parent's area; by default the parent lets the ghost go.
class KRMovingDockedCompOutsideEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRMovingDockedCompOutsideEvent() = default;
    explicit KRMovingDockedCompOutsideEvent(KRDockingContext* context) : m_context(context) {}
    KRMovingDockedCompOutsideEvent(const KRMovingDockedCompOutsideEvent& other) = default;
    KRMovingDockedCompOutsideEvent& operator=(const KRMovingDockedCompOutsideEvent& other) = default;
    ~KRMovingDockedCompOutsideEvent() override = default;

    // The drag (not owned).
    KRDockingContext* getDockingContext() const { return m_context; }
    void setDockingContext(KRDockingContext* context) { m_context = context; }

private:
    KRDockingContext* m_context = nullptr;
};
