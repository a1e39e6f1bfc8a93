#pragma once

#include "framework/math/KRVec2i.h"
#include "framework/ui/KRUIEvent.h"

class KRDockingContext;

// One mouse move of a drag, offered to a possible target and then up its
// ancestors until one handles it. The two positions are in the coordinates
// of the component receiving the event; the sender moves them into the
// parent's before the event climbs. A handler that takes the drag sets
// handled, and placed too when it has put the ghost in place.
class KRMovingDockEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRMovingDockEvent() = default;
    explicit KRMovingDockEvent(KRDockingContext* context) : m_context(context) {}
    KRMovingDockEvent(const KRMovingDockEvent& other) = default;
    KRMovingDockEvent& operator=(const KRMovingDockEvent& other) = default;
    ~KRMovingDockEvent() override = default;

    // The drag (not owned).
    KRDockingContext* getDockingContext() const { return m_context; }
    void setDockingContext(KRDockingContext* context) { m_context = context; }
    // The mouse on the screen.
    const KRVec2i& getMouseScreenPos() const { return m_mouseScreenPos; }
    void setMouseScreenPos(const KRVec2i& pos) { m_mouseScreenPos = pos; }
    // The mouse in the receiver's coordinates.
    const KRVec2i& getMousePos() const { return m_mousePos; }
    void setMousePos(const KRVec2i& pos) { m_mousePos = pos; }
    // Where the moving component's top-left corner would be, in the
    // receiver's coordinates.
    const KRVec2i& getMovingCompPos() const { return m_movingCompPos; }
    void setMovingCompPos(const KRVec2i& pos) { m_movingCompPos = pos; }
    // The mouse event's key modifiers were exactly Shift.
    bool getShiftHeld() const { return m_shiftHeld; }
    void setShiftHeld(bool held) { m_shiftHeld = held; }
    bool getHandled() const { return m_handled; }
    void setHandled(bool handled) { m_handled = handled; }
    bool getPlaced() const { return m_placed; }
    void setPlaced(bool placed) { m_placed = placed; }
    // Adds the offset to both positions: the receiver's position in its
    // parent moves them into the parent's coordinates.
    void translatePositions(const KRVec2i& offset);

private:
    KRDockingContext* m_context = nullptr;
    KRVec2i m_mouseScreenPos;
    KRVec2i m_mousePos;
    KRVec2i m_movingCompPos;
    bool m_shiftHeld = false;
    bool m_handled = false;
    bool m_placed = false;
};
