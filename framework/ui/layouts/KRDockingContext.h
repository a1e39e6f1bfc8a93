#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRVec2i.h"

class KRFrame;
class KRUIComponent;

// The state of the one drag of a component under way (see
// KRUIComponent::startMoveComp): what moves, its placeholder (the ghost),
// where it came from, the floating frame that carries it, the component
// that handled the last move, and where the drag was grabbed. The current
// drag is KRUIComponentsInternal::s_dockingContext. Main thread only.
class KRDockingContext {
public:
    KRDockingContext() = default;
    KRDockingContext(const KRDockingContext&) = delete;
    KRDockingContext& operator=(const KRDockingContext&) = delete;
    // Takes the ghost out of the tree when it is still in it, then lets go of
    // the last target, the floating frame, the start parent, the ghost and
    // the moving component, in that order.
    ~KRDockingContext();

    // The moving component's top-left corner on the screen, in component's
    // coordinates when it is given.
    KRVec2i getMovingCompRelativePos(KRUIComponent* component) const;
    // Once per drag: the moving component goes into a new floating frame at
    // the place it had on the screen, and keeps the mouse capture.
    void putMovingCompInFloatingFrame();
    // A new floating frame without decoration, above the main frame, holding
    // the component at its corner, sized like it and at that screen point;
    // null without a components manager.
    static KRFrame* putInNewFloatingFrame(KRUIComponent* component, const KRVec2i& screenPos);
    // The moving component leaves its floating frame (and the tree).
    void removeMovingCompFromFloatingFrame();
    // When the ghost and the moving component share a parent, the moving
    // component takes the ghost's position and size.
    void copyGhostPosAndSizeToMovingComp();
    void removeGhostCompFromUITree();
    // The moving component takes the ghost's place among the ghost's
    // parent's children.
    void replaceGhostCompByMovingComp();

    KRCountedPtr<KRUIComponent> m_movingComp;
    KRCountedPtr<KRUIComponent> m_ghostComp;
    KRCountedPtr<KRUIComponent> m_startParent;
    KRCountedPtr<KRFrame> m_floatingFrame;
    KRCountedPtr<KRUIComponent> m_lastTarget;
    KRPixSize m_size;
    KRVec2i m_grabPos;
    KRVec2i m_grabScreenPos;
};
