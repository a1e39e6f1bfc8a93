// Moving and docking a component by drag: the three steps of the one drag
// under way (its state is KRUIComponentsInternal::s_dockingContext) and the
// default answers of a component to the docking events.

#include "framework/ui/KRUIComponent.h"

#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRDoDockEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMovingDockEvent.h"
#include "framework/ui/KRMovingDockedCompOutsideEvent.h"
#include "framework/ui/KRStartMoveDockedCompEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRDockGhostComp.h"
#include "framework/ui/layouts/KRDockingContext.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

namespace {

const KRCaptureMouseCaseEnum kDragCapture = KRCaptureMouseCaseEnum(0);
const KRCaptureMouseCaseEnum kDragRelease = KRCaptureMouseCaseEnum(2);

// Ends the drag: the static is cleared before the context goes, so that
// nothing its destructor sets off sees a drag half gone.
void destroyContext() {
    KRDockingContext* context = KRUIComponentsInternal::s_dockingContext;
    KRUIComponentsInternal::s_dockingContext = nullptr;
    delete context;
}

// A widget for the same command or parameter as the component, when the
// component is a widget and one can be made.
KRUIComponent* copyOfWidget(const KRUIComponent* component) {
    KRExecutiveLayerObject* object = nullptr;
    if (!KRUIWidgetFactory::current().getWidgetObject(component, object)) {
        return nullptr;
    }
    return KRUIServer::createWidget(object);
}

bool isInside(const KRVec2i& pos, const KRPixSize& size) {
    return pos.x >= 0 && pos.y >= 0 && pos.x < size.width && pos.y < size.height;
}

// The deepest component of the main frame under the screen point (the main
// frame itself when none of its children is there); posInFound: the point
// in its coordinates. Null without a main frame or outside it.
KRUIComponent* pickInMainFrame(const KRVec2i& screenPos, KRVec2i& posInFound) {
    KRFrame* main = KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getMainFrame() : nullptr;
    if (!main) {
        return nullptr;
    }
    const KRVec2i pos = KRUIServer::screenToComponentPos(main, screenPos);
    if (KRUIComponent* found = main->pickChildComponent(pos, posInFound, true)) {
        return found;
    }
    if (!isInside(pos, main->getSize())) {
        return nullptr;
    }
    posInFound = pos;
    return main;
}

// The component floats when it is the content of a frame that is no
// pop-up.
bool isFloating(const KRUIComponent* component) {
    const KRFrame* frame = dynamic_cast<const KRFrame*>(component->getParent());
    return frame && !frame->isPopUp();
}

// What lies under the mouse in the main frame, with the move's positions
// in it; the moving component's corner keeps the grabbed point under the
// mouse.
KRUIComponent* targetInMainFrame(const KRDockingContext& context, KRMovingDockEvent& move) {
    KRVec2i posInTarget;
    KRUIComponent* target = pickInMainFrame(move.getMouseScreenPos(), posInTarget);
    move.setMousePos(posInTarget);
    move.setMovingCompPos(posInTarget - context.m_grabPos);
    return target;
}

// The first component a move is offered to: the parent of a docked
// component while the mouse stays inside it (told when the mouse leaves
// it), else what lies under the mouse in the main frame. Null for a
// component without parent.
KRCountedPtr<KRUIComponent> findFirstTarget(KRDockingContext& context, KRUIComponent& moving, const KRMouseEvent& event,
                                            KRMovingDockEvent& move) {
    KRCountedPtr<KRUIComponent> parent = moving.getParent();
    if (!parent) {
        return nullptr;
    }
    if (isFloating(&moving)) {
        return targetInMainFrame(context, move);
    }
    move.setMovingCompPos(moving.getPosition());
    move.setMousePos(moving.getPosition() + event.getPosition());
    if (isInside(move.getMousePos(), parent->getSize())) {
        return parent;
    }
    KRMovingDockedCompOutsideEvent outside(&context);
    parent->onMovingDockedCompOutside(outside);
    return targetInMainFrame(context, move);
}

// Offers the move to the target and up its ancestors; true when one handled
// it. Each one offered becomes the last target.
bool offerMove(KRDockingContext& context, KRUIComponent* first, KRMovingDockEvent& event) {
    KRCountedPtr<KRUIComponent> target = first;
    while (target) {
        context.m_lastTarget = target;
        target->onMovingDockComp(event);
        if (event.getHandled()) {
            return true;
        }
        event.translatePositions(target->getPosition());
        target = target->getParent();
    }
    return false;
}

// The docked component's parent is asked whether it may go. Refused, a
// widget may go as a floating copy when copies are allowed; accepted with
// detach now, the component floats at once; otherwise it stays docked for
// now. False when it may not move at all.
bool askParentToLetGo(KRDockingContext& context, KRUIComponent& component, KRUIComponent& parent, bool allowCopy) {
    context.m_startParent = &parent;
    KRStartMoveDockedCompEvent start(&context);
    parent.onStartMoveDockedComp(start);
    const KRVec2i onScreen = KRUIServer::componentToScreenPos(&component, KRVec2i());
    KRCountedPtr<KRUIComponent> floating = &component;
    if (!start.getAccept()) {
        floating = allowCopy ? copyOfWidget(&component) : nullptr;
        if (!floating) {
            return false;
        }
        floating->setSize(component.getSize());
        context.m_movingComp = floating;
    } else if (!start.getDetachNow()) {
        return true;
    }
    KRAutoStartEndComponentTreeModif bracket;
    KRFrame* frame = KRDockingContext::putInNewFloatingFrame(floating.get(), onScreen);
    context.m_startParent = frame;
    context.m_floatingFrame = frame;
    return true;
}

}  // namespace

bool KRUIComponent::startMoveComp(KRMouseEvent& event, bool allowCopy) {
    KRUIComponent* parent = getParent();
    if (KRUIComponentsInternal::s_dockingContext || !parent) {
        return false;
    }
    KRCountedPtr<KRUIComponent> hold = this;
    KRDockingContext* context = new KRDockingContext();
    KRUIComponentsInternal::s_dockingContext = context;
    context->m_movingComp = this;
    context->m_size = getSize();
    context->m_grabPos = event.getPressPosition();
    context->m_grabScreenPos = KRUIServer::componentToScreenPos(this, context->m_grabPos);
    if (KRFloatingFrame* frame = dynamic_cast<KRFloatingFrame*>(parent)) {
        context->m_startParent = frame;
        context->m_floatingFrame = frame;
    } else if (!askParentToLetGo(*context, *this, *parent, allowCopy)) {
        destroyContext();
        return false;
    }
    KRUIComponent* ghost = new KRDockGhostComp();
    context->m_ghostComp = ghost;
    const KRPixSize& size = context->m_size;
    for (KRKeySizeTypesEnum kind : {kKRKeySize_Minimum, kKRKeySize_Maximum, kKRKeySize_Preferred}) {
        ghost->setKeySize(kind, size, true, true);
    }
    ghost->setSize(size);
    captureMouse(kDragCapture);
    return true;
}

void KRUIComponent::doMoveComp(KRMouseEvent& event) {
    KRDockingContext* context = KRUIComponentsInternal::s_dockingContext;
    KRCountedPtr<KRUIComponent> moving = context ? context->m_movingComp : nullptr;
    if (!moving) {
        return;
    }
    KRCountedPtr<KRUIComponent> hold = this;
    const KRVec2i screenPos = KRUIServer::getMouseScreenPos();
    const KRModifierFlags keys = event.getKeyModifierFlags();
    KRMovingDockEvent move(context);
    move.setModifiers(event.getModifiers());
    move.setMouseScreenPos(screenPos);
    move.setShiftHeld(keys == kKRModifierShift);
    const bool searchTarget =
        !(context->m_floatingFrame && context->m_floatingFrame->getModal()) && keys != kKRModifierControl;
    if (searchTarget && !offerMove(*context, findFirstTarget(*context, *moving, event, move).get(), move)) {
        context->m_lastTarget = nullptr;
    }
    if (!move.getHandled()) {
        context->putMovingCompInFloatingFrame();
    }
    const KRVec2i corner = screenPos - context->m_grabPos;
    KRUIComponent* parent = moving->getParent();
    if (KRFrame* frame = dynamic_cast<KRFrame*>(parent)) {
        frame->setFramePosition(corner);
    } else {
        moving->setPosition(parent ? KRUIServer::screenToComponentPos(parent, corner) : KRVec2i());
    }
    event.consume();
}

void KRUIComponent::endMoveComp() {
    releaseMouseCapture(true, kDragRelease);
    KRDockingContext* context = KRUIComponentsInternal::s_dockingContext;
    if (!context) {
        return;
    }
    KRCountedPtr<KRUIComponent> hold = this;
    if (KRCountedPtr<KRUIComponent> target = context->m_lastTarget) {
        KRDoDockEvent drop(context);
        target->onDoDockComp(drop);
        context = KRUIComponentsInternal::s_dockingContext;
        KRFrame* frame = context ? context->m_floatingFrame.get() : nullptr;
        // A target that did not take the component leaves it floating: the
        // frame goes only once it is empty.
        if (frame && !frame->isAncestorOf(context->m_movingComp.get())) {
            if (KRUIComponentsMgr::s_mgr) {
                KRUIComponentsMgr::s_mgr->removeFrame(frame);
            }
            context->m_floatingFrame = nullptr;
        }
    }
    destroyContext();
}

void KRUIComponent::onMovingDockedCompOutside(KRMovingDockedCompOutsideEvent& event) {
    KRDockingContext* context = event.getDockingContext();
    KRUIComponent* ghost = context ? context->m_ghostComp.get() : nullptr;
    if (!ghost || ghost->getParent() != this) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    removeChild(ghost);
}

void KRUIComponent::onDoDockComp(KRDoDockEvent& event) {
    KRDockingContext* context = event.getDockingContext();
    if (!context || !context->m_ghostComp) {
        return;
    }
    KRUIComponent* moving = context->m_movingComp.get();
    if (moving && moving->getParent() == this && context->m_ghostComp->getParent() == this) {
        context->copyGhostPosAndSizeToMovingComp();
    }
    context->removeGhostCompFromUITree();
}
