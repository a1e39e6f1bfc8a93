/*
 * Carries a dragged component between its parent, a floating frame and the place held by the
 * ghost. Tree changes run inside KRAutoStartEndComponentTreeModif brackets, which may nest, as
 * when putMovingCompInFloatingFrame calls putInNewFloatingFrame. The counted pointers keep the
 * components alive while they are out of the tree.
 */
#include "framework/ui/layouts/KRDockingContext.h"

#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

namespace {

const KRCaptureMouseCaseEnum kDragCapture = KRCaptureMouseCaseEnum(0);
const KRCaptureMouseCaseEnum kDragRelease = KRCaptureMouseCaseEnum(2);

// Frames made for a drag have no decoration at all.
constexpr int kDockFrameStyle = 38;

}  // namespace

KRDockingContext::~KRDockingContext() {
    // Comes first because it finds the ghost's parent through m_ghostComp, which is let go below.
    removeGhostCompFromUITree();
    m_lastTarget = nullptr;
    m_floatingFrame = nullptr;
    m_startParent = nullptr;
    m_ghostComp = nullptr;
    m_movingComp = nullptr;
}

KRVec2i KRDockingContext::getMovingCompRelativePos(KRUIComponent* component) const {
    const KRVec2i onScreen = KRUIServer::componentToScreenPos(m_movingComp.get(), KRVec2i());
    return component ? KRUIServer::screenToComponentPos(component, onScreen) : onScreen;
}

void KRDockingContext::putMovingCompInFloatingFrame() {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    KRUIComponent* moving = m_movingComp.get();
    // A frame already held means the component is floating, so a repeated call does nothing.
    if (m_floatingFrame || !mgr || !moving) {
        return;
    }
    // The capture is released before the component changes parent and taken again once the tree
    // change is complete, so that the drag goes on from the new frame.
    moving->releaseMouseCapture(true, kDragRelease);
    {
        KRAutoStartEndComponentTreeModif bracket;
        // The screen position is worked out before the call moves the component; afterwards it
        // would be measured from the new frame.
        m_floatingFrame = putInNewFloatingFrame(moving, KRUIServer::componentToScreenPos(moving, KRVec2i()));
    }
    moving->captureMouse(kDragCapture);
}

KRFrame* KRDockingContext::putInNewFloatingFrame(KRUIComponent* component, const KRVec2i& screenPos) {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    KRAutoStartEndComponentTreeModif bracket;
    KRFloatingFrame* frame = mgr ? mgr->addInFloatingFrame(component, true, false) : nullptr;
    if (!frame) {
        return nullptr;
    }
    frame->fitWithCurrentChildSize();
    frame->setFrameStyle(kDockFrameStyle);
    frame->setOnTopOfMainFrame();
    // The old position was relative to the former parent; zero puts the component at the frame's
    // corner, so the frame's position alone places it on the screen.
    component->setPosition(KRVec2i());
    frame->setFramePosition(screenPos);
    return frame;
}

void KRDockingContext::removeMovingCompFromFloatingFrame() {
    if (!m_floatingFrame) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    // Letting go of the frame also allows putMovingCompInFloatingFrame to make a new one later.
    m_floatingFrame = nullptr;
    if (KRUIComponentsMgr::s_mgr && m_movingComp) {
        KRUIComponentsMgr::s_mgr->removeComponent(m_movingComp.get());
    }
}

void KRDockingContext::copyGhostPosAndSizeToMovingComp() {
    // Positions are relative to the parent, so copying them between different parents would put
    // the component in the wrong place.
    if (!m_ghostComp || !m_movingComp || m_ghostComp->getParent() != m_movingComp->getParent()) {
        return;
    }
    m_movingComp->setPosition(m_ghostComp->getPosition());
    m_movingComp->setSize(m_ghostComp->getSize());
}

void KRDockingContext::removeGhostCompFromUITree() {
    KRUIComponent* parent = m_ghostComp ? m_ghostComp->getParent() : nullptr;
    if (!parent) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    parent->removeChild(m_ghostComp.get());
}

void KRDockingContext::replaceGhostCompByMovingComp() {
    KRUIComponent* parent = m_ghostComp ? m_ghostComp->getParent() : nullptr;
    if (!parent || !m_movingComp) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    // The ghost's place is looked up while it is still a child, so this must come before any
    // removal of the ghost.
    parent->setChild(m_movingComp.get(), parent->findChild(m_ghostComp.get()));
}
