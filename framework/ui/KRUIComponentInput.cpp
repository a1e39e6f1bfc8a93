// The input entries of KRUIComponent: the rules every component's events go
// through before its own handler sees them.

#include "framework/ui/KRUIComponent.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMouseWheelEvent.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentTreeDebugger.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIInputHooks.h"
#include "framework/ui/layouts/KRFrame.h"

namespace {

const KRCaptureMouseCaseEnum kAutoCapture = KRCaptureMouseCaseEnum(0);
const KRCaptureMouseCaseEnum kAutoRelease = KRCaptureMouseCaseEnum(2);

// The one main frame whose window is being moved or resized, and which of
// the two it is.
KRSafeUICompPtr s_theGeomChangingFrame;
bool s_theGeomChangingFrame_isPos = false;

void recordEvent(KRUIEvent& event, KRUIComponent* component) {
    if (KRUIInputHooks* hooks = KRUIInputHooks::get()) {
        hooks->recordEvent(event, component);
    }
    KRUIComponentTreeDebugger::setLastEvent(event, component);
}

void sendTopWindowEvent(KRUIComponent* component, int kind) {
    KRUIInputHooks* hooks = KRUIInputHooks::get();
    if (!hooks || !component) {
        return;
    }
    KRTopWindowEvent event(kind);
    hooks->sendTopWindowEvent(component, event);
}

// Ctrl and Alt held, Shift not; the other bits do not matter.
bool isCtrlAltOnly(KRModifierFlags modifiers) {
    return (modifiers & (kKRModifierShift | kKRModifierAlt | kKRModifierControl)) ==
           (kKRModifierAlt | kKRModifierControl);
}

bool isMainFrame(const KRUIComponent* component) { return KRUIComponentsInternal::isOfClass(component, "KRMainFrame"); }

// A main frame's window starts or goes on moving (isPos) or resizing; a
// null frame ends the change under way. The end is told when the mouse next
// moves over any component, or when another main frame starts a change.
void signalChangingFrameGeom(bool isPos, KRUIComponent* frame) {
    KRUIComponent* held = s_theGeomChangingFrame.get();
    if (held) {
        if (held == frame) {
            return;
        }
        sendTopWindowEvent(
            held, s_theGeomChangingFrame_isPos ? KRTopWindowEvent::kMoveEnded : KRTopWindowEvent::kResizeEnded);
        if (!frame) {
            s_theGeomChangingFrame = nullptr;
            s_theGeomChangingFrame_isPos = isPos;
            return;
        }
    } else if (!frame) {
        return;
    }
    s_theGeomChangingFrame = frame;
    s_theGeomChangingFrame_isPos = isPos;
    sendTopWindowEvent(frame, isPos ? KRTopWindowEvent::kMoveStarted : KRTopWindowEvent::kResizeStarted);
}

}  // namespace

bool KRUIComponent::isInMovingContext() { return KRUIComponentsInternal::s_dockingContext != nullptr; }

// True when the event is outside the current pop-up and the pop-up kept it.
bool KRUIComponent::offerToPopUp(KRMouseEvent& event, bool isButton) {
    KRFrame* popUp = KRUIComponentsInternal::s_curPopUpWindow;
    if (!popUp) {
        return false;
    }
    // A pop-up taken out of the tree is closed, even while someone still
    // holds it: it would otherwise swallow every click of the program.
    if (!popUp->hasFlag(kFlagAttachedToRoot)) {
        KRUIComponentsInternal::setCurPopUpWindow(nullptr);
        return false;
    }
    for (const KRUIComponent* at = this; at; at = at->getParent()) {
        if (at == popUp) {
            return false;
        }
    }
    return isButton ? popUp->onMouseButtonOutsideEvent(event) : popUp->onMouseMoveOutsideEvent(event);
}

void KRUIComponent::endMove() {
    KRAutoProtectFromDelete hold(this);
    endMoveComp();
    // A component nobody else holds any more is on its way out: leave the
    // capture and the screen to the others.
    if (hold.wasOwned() || getRefCount() > 1) {
        releaseMouseCapture(true, kAutoRelease);
        askRepaint();
    }
}

void KRUIComponent::signalMouseButtonEvent(KRMouseEvent& event) {
    recordEvent(event, this);
    const KRModifierFlags modifiers = event.getModifiers();
    if (offerToPopUp(event, true)) {
        return;
    }
    if (isInMovingContext() && event.getType() == kKRMouseEvent_DragEnd) {
        endMove();
        return;
    }
    if (isCtrlAltOnly(modifiers) && event.getButton() == kKRMouseButton_Left) {
        if (event.getType() == kKRMouseEvent_Click) {
            KRUIInputHooks* hooks = KRUIInputHooks::get();
            KRExecutiveLayerObject* object = nullptr;
            if (hooks && hooks->findHotKeyTarget(this, object)) {
                hooks->startDefineHotKeyStep(this, object);
                event.consume();
                return;
            }
        } else if (event.getType() == kKRMouseEvent_DragStart && startMoveComp(event, true)) {
            captureMouse(kAutoCapture);
            event.consume();
            askRepaint();
            return;
        }
    }
    onMouseButtonEvent(event);
}

void KRUIComponent::signalMouseMoveEvent(KRMouseEvent& event) {
    recordEvent(event, this);
    signalChangingFrameGeom(true, nullptr);
    if (offerToPopUp(event, false)) {
        return;
    }
    if (isInMovingContext()) {
        doMoveComp(event);
        askRepaint();
        return;
    }
    onMouseMoveEvent(event);
}

void KRUIComponent::signalMouseEvent(KRMouseEvent& event) {
    recordEvent(event, this);
    signalChangingFrameGeom(true, nullptr);
    KRUIComponentsInternal::updateDrawWidgetsHelp(nullptr, &event);
    onMouseEvent(event);
}

void KRUIComponent::signalMouseWheelEvent(KRMouseWheelEvent& event) {
    recordEvent(event, this);
    onMouseWheelEvent(event);
}

void KRUIComponent::signalKeyEvent(KRKeyEvent& event) {
    recordEvent(event, this);
    KRUIInputHooks* hooks = KRUIInputHooks::get();
    if (hooks && hooks->isDefiningHotKey()) {
        hooks->onKeyEvent_DefHotKeyStep(event);
        return;
    }
    KRUIComponentsInternal::updateDrawWidgetsHelp(&event, nullptr);
    onKeyEvent(event);
    if (!hooks) {
        return;
    }
    if (!event.isConsumed()) {
        hooks->dispatchKeyEventToHandlerStack(event);
    }
    if (!event.isConsumed()) {
        hooks->doHotKeyEvent(event);
    }
}

void KRUIComponent::signalMouseEvent_Dispatch(KRMouseEvent& event) {
    if (hasFlag(kFlagAutoMouseCapture)) {
        bool releasesLast = false;
        {
            KRAutoProtectFromDelete hold(this);
            if (event.getType() == kKRMouseEvent_Pressed) {
                captureMouse(kAutoCapture);
                setFlag(kFlagCaptureByPress, true);
            } else if (event.getType() == kKRMouseEvent_Released && hasFlag(kFlagCaptureByPress)) {
                releaseMouseCapture(true, kAutoRelease);
            }
            // The capture change may have taken the component out of the
            // tree, or left only this hold on it.
            if (!hasFlag(kFlagAttachedToRoot)) {
                return;
            }
            if (!hold.wasOwned() && getRefCount() == 1) {
                return;
            }
            releasesLast = getRefCount() == 1;
        }
        if (releasesLast) {
            return;
        }
    }
    switch (event.getType()) {
        case kKRMouseEvent_Enter:
        case kKRMouseEvent_Leave:
            signalMouseEvent(event);
            return;
        case kKRMouseEvent_Move:
        case kKRMouseEvent_Drag:
            signalMouseMoveEvent(event);
            return;
        default:
            signalMouseButtonEvent(event);
            return;
    }
}

void KRUIComponent::signalChangePosition(const KRVec2i& position) {
    // The platform moved the window (a user's drag, a window manager): the
    // component takes the place without moving the window again, so that
    // what remembers a window's place reads where it is.
    setPosition_internal(position, 1);
    if (getNumChildren() > 0) {
        sendTopWindowEvent(getChild(0), KRTopWindowEvent::kMoved);
    }
    if (isMainFrame(this)) {
        signalChangingFrameGeom(true, this);
    }
}

void KRUIComponent::signalChangeSize(const KRPixSize& size) {
    setSize_internal(size, 1);
    if (getNumChildren() > 0) {
        sendTopWindowEvent(getChild(0), KRTopWindowEvent::kResized);
    }
    if (dynamic_cast<KRFrame*>(this)) {
        askRepaint();
    }
    if (isMainFrame(this)) {
        signalChangingFrameGeom(false, this);
    }
}
