#pragma once

#include "framework/ui/KRMovingDockEvent.h"

// The drop of a drag, sent once to the component that handled the last
// move. It carries a context of its own; the move fields it inherits keep
// their construction values.
class KRDoDockEvent : public virtual KRMovingDockEvent {
    KR_TYPED_DECLARE();

    KRDoDockEvent() = default;
    explicit KRDoDockEvent(KRDockingContext* context) : m_context(context) {}
    KRDoDockEvent(const KRDoDockEvent& other) = default;
    KRDoDockEvent& operator=(const KRDoDockEvent& other) = default;
    ~KRDoDockEvent() override = default;

    // The drag (not owned).
    KRDockingContext* getDockingContext() const { return m_context; }
    void setDockingContext(KRDockingContext* context) { m_context = context; }

private:
    KRDockingContext* m_context = nullptr;
};
