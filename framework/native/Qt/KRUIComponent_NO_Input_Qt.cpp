// The component peer's translation of Qt input, paint and window events
// into framework events.

#include "framework/native/Qt/KRUIComponent_NO.h"

#include "framework/app/KRPixRect.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/core/KRTimeServer.h"
#include "framework/native/Qt/KRQtKeyCodes.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRFrameEvent.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRKeyboardServer.h"
#include "framework/ui/KRMouseServer.h"
#include "framework/ui/KRMouseWheelEvent.h"
#include "framework/ui/KRPaintDriver_Qt.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

bool KRUIComponent_NO::s_nextDownOrUp_IsFromTablet = false;
KRTabletEventData KRUIComponent_NO::s_nextDownOrUp_TabletData;
bool KRUIComponent_NO::s_nextMove_IsFromTablet = false;
KRTabletEventData KRUIComponent_NO::s_nextMove_TabletData;
long long KRUIComponent_NO::s_fixTabletDblClick_lastDblClick_Time = 0;
KRVec2i KRUIComponent_NO::s_fixTabletDblClick_lastDblClick_Pos;
int KRUIComponent_NO::s_fixTabletDblClick_lastIsDblClick_Status = 0;

namespace {

const _KRMouseEventType type_to_MouseEventType[] = {kKRMouseEvent_Pressed, kKRMouseEvent_Released,
                                                    kKRMouseEvent_DoubleClick};

void __setTimeStamp(KREvent& event) { event.setTimeStamp(KRTimeServer::getAppTimeInMS()); }

_KRMouseButtonType buttonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return kKRMouseButton_Left;
        case Qt::RightButton:
            return kKRMouseButton_Right;
        case Qt::MiddleButton:
            return kKRMouseButton_Middle;
        default:
            return kKRMouseButton_None;
    }
}

int mouseBits(Qt::MouseButtons buttons) {
    int bits = 0;
    if (buttons & Qt::LeftButton) {
        bits |= 0x100;
    }
    if (buttons & Qt::RightButton) {
        bits |= 0x200;
    }
    if (buttons & Qt::MiddleButton) {
        bits |= 0x400;
    }
    return bits;
}

// The event being dispatched from the event loop, for as long as it is.
class CurrentMainLoopEvent {
public:
    explicit CurrentMainLoopEvent(KREvent& event) { KRUIComponentsInternal::s_currentMainLoopEvent = &event; }
    ~CurrentMainLoopEvent() { KRUIComponentsInternal::s_currentMainLoopEvent = nullptr; }
    CurrentMainLoopEvent(const CurrentMainLoopEvent&) = delete;
    CurrentMainLoopEvent& operator=(const CurrentMainLoopEvent&) = delete;
};

// Raw button, double-click and move events on their way to the component.
// They are delivered as the advanced events manager's queue delivers them
// (capture on a press, release on a release, by type to the handlers).
// With the advanced events manager running (the application made it), it
// turns raw events into clicks, drags and key gestures and delivers them;
// without one (a peer on its own) the raw event goes straight to the target.
bool dispatchMouse(KRMouseEvent& event, KRUIComponent* target) {
    if (!target) {
        return false;
    }
    if (KRAdvancedEventsMgr::m_curMgr != nullptr) {
        KRAdvancedEventsMgr::m_curMgr->handleAdvancedMouseEvents(event, target);
        return event.isConsumed();
    }
    target->signalMouseEvent_Dispatch(event);
    return event.isConsumed();
}

bool dispatchKey(KRKeyEvent& event, KRUIComponent* target) {
    if (KRAdvancedEventsMgr::m_curMgr != nullptr) {
        KRAdvancedEventsMgr::m_curMgr->handleAdvancedKeyEvents(event, target);
        return event.isConsumed();
    }
    target->signalKeyEvent(event);
    return event.isConsumed();
}

KRPixRect rectOf(int x, int y, int width, int height) {
    KRPixRect rect;
    rect.set(KRVec2i(x, y), KRPixSize(width, height));
    if (rect.m_isEmpty) {
        rect = KRPixRect();
    }
    return rect;
}

bool sameRect(const KRPixRect& a, const KRPixRect& b) {
    if (a.m_isEmpty || b.m_isEmpty) {
        return a.m_isEmpty == b.m_isEmpty;
    }
    return a.m_xMin == b.m_xMin && a.m_yMin == b.m_yMin && a.m_xMax == b.m_xMax && a.m_yMax == b.m_yMax;
}

KRFrame* frameOf(KRUIComponent* component) { return dynamic_cast<KRFrame*>(component); }

}  // namespace

int KRUIComponent_NO::__getKeyboardModifiers(int qtModifiers) {
    int flags = 0;
    if (qtModifiers & Qt::ShiftModifier) {
        flags |= 0x1;
    }
    if (qtModifiers & Qt::ControlModifier) {
        flags |= 0x4;
    }
    if (qtModifiers & Qt::AltModifier) {
        flags |= 0x2;
    }
    if (qtModifiers & Qt::MetaModifier) {
        flags |= 0x8;
    }
    return flags;
}

void KRUIComponent_NO::_initUIEvent(KRUIEvent& event, QInputEvent* qtEvent) {
    KRModifierFlags flags = qtEvent ? __getKeyboardModifiers(static_cast<int>(qtEvent->modifiers())) : 0;
    KRKeyboardServer::completeExtraKeyModifiers(flags);
    const auto* mouse = dynamic_cast<QMouseEvent*>(qtEvent);
    flags |= mouseBits(mouse ? mouse->buttons() : QGuiApplication::mouseButtons());
    event.setModifiers(flags);
}

KRUIComponent* KRUIComponent_NO::_initMouseEvent(KRMouseEvent& event, QInputEvent* qtEvent, int x, int y) {
    KRUIComponent* component = getComponent();
    if (!component) {
        return nullptr;
    }
    KRUIComponent* target = KRUIComponentsInternal::s_mouseCaptureComp.get();
    KRVec2i position(x, y);
    if (target) {
        KRVec2i offset;
        target->computeRelativePos(offset, component);
        position = KRVec2i(x - offset.x, y - offset.y);
    } else {
        KRVec2i relative;
        target = component->pickChildComponent(position, relative);
        if (target) {
            position = relative;
        } else {
            target = component;
        }
    }
    __setTimeStamp(event);
    event.setPosition(position);
    event.setSource(target);
    _initUIEvent(event, qtEvent);
    return target;
}

// The window a press reaches comes to the front through the application's
// filter (KRPressRaiser), for skinned areas and native controls alike.
bool KRUIComponent_NO::ProcessPressEvent(QMouseEvent* event) {
    KRMouseEvent mouse;
    return _ProcessMouseButtonEvent(event, nullptr, 0, mouse, true);
}

void KRUIComponent_NO::ProcessWindowActivateEvent() {
    if (auto* frame = dynamic_cast<KRFloatingFrame*>(getComponent())) {
        frame->noteBroughtToFront();
    }
}

bool KRUIComponent_NO::ProcessReleaseEvent(QMouseEvent* event) {
    KRMouseEvent mouse;
    return _ProcessMouseButtonEvent(event, nullptr, 1, mouse, true);
}

bool KRUIComponent_NO::ProcessDoubleClickEvent(QMouseEvent* event) {
    KRMouseEvent mouse;
    return _ProcessMouseButtonEvent(event, nullptr, 2, mouse, true);
}

bool KRUIComponent_NO::swallowedByTabletFilter(int kind, const KRMouseEvent& event) {
    int& status = s_fixTabletDblClick_lastIsDblClick_Status;
    const bool samePlace = event.getPosition() == s_fixTabletDblClick_lastDblClick_Pos;
    if (kind == 2 && s_nextDownOrUp_IsFromTablet) {
        s_fixTabletDblClick_lastDblClick_Time = event.getTimeStamp();
        s_fixTabletDblClick_lastDblClick_Pos = event.getPosition();
        status = 1;
        return false;
    }
    if (kind == 1 && status == 1) {
        const bool stray = event.getTimeStamp() == s_fixTabletDblClick_lastDblClick_Time && samePlace;
        status = stray ? 2 : 0;
        return stray;
    }
    if (kind == 0 && status == 2) {
        status = 0;
        return event.getTimeStamp() <= s_fixTabletDblClick_lastDblClick_Time + 199 && samePlace;
    }
    status = 0;
    return false;
}

bool KRUIComponent_NO::_ProcessMouseButtonEvent(QMouseEvent* qtMouse, QTabletEvent*, int kind, KRMouseEvent& event,
                                                bool advanced) {
    if (!qtMouse || kind < 0 || kind > 2) {
        return false;
    }
    const QPoint local = qtMouse->localPos().toPoint();
    KRUIComponent* target = _initMouseEvent(event, qtMouse, local.x(), local.y());
    if (swallowedByTabletFilter(kind, event)) {
        qtMouse->accept();
        return true;
    }
    KRUIComponentsInternal::s_idle_lastEventTimeStamp = event.getTimeStamp();
    event.setType(type_to_MouseEventType[kind]);
    event.setButton(buttonOf(qtMouse->button()));
    CurrentMainLoopEvent current(event);
    if (s_nextDownOrUp_IsFromTablet) {
        s_nextDownOrUp_IsFromTablet = false;
        *event.getTabletEventData() = s_nextDownOrUp_TabletData;
        const _KRMouseButtonType pen = s_nextDownOrUp_TabletData.getButton();
        if (qtMouse->button() == Qt::LeftButton && pen != kKRMouseButton_None && pen != kKRMouseButton_Left) {
            event.setButton(pen);
        }
    }
    bool consumed = false;
    if (advanced) {
        consumed = dispatchMouse(event, target);
    } else {
        KRUIComponentsInternal::closeCurPopUpWindow_IfNotAncestor(target);
        if (target) {
            target->signalMouseButtonEvent(event);
        }
        consumed = event.isConsumed();
    }
    qtMouse->accept();
    return consumed;
}

void KRUIComponent_NO::sendEnterLeave(KRUIComponent* target, long long stamp) {
    KRUIComponent* last = KRUIComponentsInternal::s_lastMouseMoveComponent.get();
    if (target == last) {
        return;
    }
    if (last) {
        KRMouseEvent leave(kKRMouseEvent_Leave, kKRMouseButton_None, KRVec2i());
        leave.setTimeStamp(stamp);
        leave.setSource(last);
        last->signalMouseEvent(leave);
    }
    KRMouseEvent enter(kKRMouseEvent_Enter, kKRMouseButton_None, KRVec2i());
    enter.setTimeStamp(stamp);
    enter.setSource(target);
    KRUIComponentsInternal::setLastMouseMoveComponent(target, &enter);
    target->signalMouseEvent(enter);
}

void KRUIComponent_NO::ProcessMouseMoveEvent(QMouseEvent* qtEvent, KRMouseEvent& event) {
    if (!qtEvent) {
        return;
    }
    const QPoint local = qtEvent->localPos().toPoint();
    KRUIComponent* target = _initMouseEvent(event, qtEvent, local.x(), local.y());
    if (!target) {
        return;
    }
    if (s_nextMove_IsFromTablet) {
        *event.getTabletEventData() = s_nextMove_TabletData;
        s_nextMove_IsFromTablet = false;
    }
    KRUIComponentsInternal::s_idle_lastEventTimeStamp = event.getTimeStamp();
    event.setType(kKRMouseEvent_Move);
    event.setButton(kKRMouseButton_None);
    CurrentMainLoopEvent current(event);
    // A leave or enter handler may delete the target: hold it.
    KRCountedPtr<KRUIComponent> hold(target);
    sendEnterLeave(target, event.getTimeStamp());
    dispatchMouse(event, target);
}

void KRUIComponent_NO::ProcessTabletEvent(QTabletEvent* qtEvent) {
    if (!qtEvent) {
        return;
    }
    const bool move = qtEvent->type() == QEvent::TabletMove;
    if (!move) {
        s_nextDownOrUp_IsFromTablet = false;
    }
    KRMouseEvent mouse;
    const QPoint local = qtEvent->posF().toPoint();
    if (!_initMouseEvent(mouse, qtEvent, local.x(), local.y())) {
        return;
    }
    if (move) {
        mouse.setType(kKRMouseEvent_Move);
    }
    KRTabletEventData& pen = *mouse.getTabletEventData();
    const int pointer = static_cast<int>(qtEvent->pointerType());
    if (pointer >= 0 && pointer <= 3) {
        pen.m_pointerType = pointer;
    }
    pen.m_pressure = static_cast<float>(qtEvent->pressure());
    pen.m_rotation = static_cast<float>(qtEvent->rotation());
    pen.m_tangentialPressure = static_cast<float>(qtEvent->tangentialPressure());
    pen.m_xTilt = qtEvent->xTilt();
    pen.m_yTilt = qtEvent->yTilt();
    pen.m_globalX = static_cast<float>(qtEvent->globalPosF().x());
    pen.m_globalY = static_cast<float>(qtEvent->globalPosF().y());
    const _KRMouseButtonType button = buttonOf(qtEvent->button());
    if (button != kKRMouseButton_None) {
        pen.setButton(button);
    }
    if (move) {
        s_nextMove_TabletData = pen;
        s_nextMove_IsFromTablet = true;
        qtEvent->ignore();
        return;
    }
    if (qtEvent->type() == QEvent::TabletPress || qtEvent->type() == QEvent::TabletRelease) {
        s_nextDownOrUp_IsFromTablet = true;
        s_nextDownOrUp_TabletData = pen;
        qtEvent->ignore();
    }
}

void KRUIComponent_NO::ProcessWheelEvent(QWheelEvent* qtEvent) {
    if (!qtEvent) {
        return;
    }
    KRMouseWheelEvent wheel;
    const QPointF at = qtEvent->position();
    KRUIComponent* target = _initMouseEvent(wheel, qtEvent, static_cast<int>(at.x()), static_cast<int>(at.y()));
    if (!target) {
        qtEvent->ignore();
        return;
    }
    wheel.setType(kKRMouseEvent_Wheel);
    wheel.setButton(kKRMouseButton_None);
    KRUIComponentsInternal::s_idle_lastEventTimeStamp = wheel.getTimeStamp();
    CurrentMainLoopEvent current(wheel);
    const QPoint delta = qtEvent->angleDelta();
    const bool horizontal = delta.y() == 0 && delta.x() != 0;
    wheel.setWheelDelta(horizontal ? delta.x() : delta.y());
    wheel.setOrientation(horizontal ? kKROrientation_Horizontal : kKROrientation_Vertical);
    target->signalMouseWheelEvent(wheel);
    qtEvent->setAccepted(wheel.isConsumed());
}

bool KRUIComponent_NO::ProcessKeyPressEvent(QKeyEvent* qtEvent) { return _ProcessKeyEvent(qtEvent, true); }

bool KRUIComponent_NO::ProcessKeyReleaseEvent(QKeyEvent* qtEvent) { return _ProcessKeyEvent(qtEvent, false); }

// The key left of "1" on some European keyboards acts as the left mouse
// button at the cursor, over the main frame.
bool KRUIComponent_NO::emulateButtonWithKey(QKeyEvent* qtEvent, bool press) {
    if (qtEvent->isAutoRepeat()) {
        return true;
    }
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    KRFrame* mainFrame = mgr ? mgr->getMainFrame() : nullptr;
    if (!mainFrame || !mgr->getNativeObject()) {
        return false;
    }
    const KRVec2i at = mgr->getNativeObject()->screenToComponentPos(mainFrame, KRMouseServer::getCursorPos());
    KRVec2i relative;
    KRUIComponent* child = mainFrame->pickChildComponent(at, relative);
    if (!child) {
        return false;
    }
    KRMouseEvent mouse(press ? kKRMouseEvent_Pressed : kKRMouseEvent_Released, kKRMouseButton_Left, relative);
    __setTimeStamp(mouse);
    mouse.setSource(child);
    _initUIEvent(mouse, qtEvent);
    KRUIComponentsInternal::s_idle_lastEventTimeStamp = mouse.getTimeStamp();
    CurrentMainLoopEvent current(mouse);
    dispatchMouse(mouse, child);
    qtEvent->accept();
    return true;
}

bool KRUIComponent_NO::_ProcessKeyEvent(QKeyEvent* qtEvent, bool press) {
    KRUIComponent* component = getComponent();
    if (!component || !qtEvent) {
        return false;
    }
    if (qtEvent->key() == Qt::Key_twosuperior) {
        return emulateButtonWithKey(qtEvent, press);
    }
    KRKeyEvent key(QtKeyCodeToKR(qtEvent), press ? kKRKeyEvent_Down : kKRKeyEvent_Up);
    __setTimeStamp(key);
    key.setSource(component);
    key.setKeyText(krFromQString(qtEvent->text()));
    key.setAutoRepeat(qtEvent->isAutoRepeat());
    _initUIEvent(key, qtEvent);
    KRUIComponentsInternal::s_idle_lastEventTimeStamp = key.getTimeStamp();
    CurrentMainLoopEvent current(key);
    const bool consumed = dispatchKey(key, component);
    qtEvent->accept();
    return consumed;
}

void KRUIComponent_NO::ProcessPaintEvent(QPaintEvent* qtEvent) {
    KRUIComponent* component = getComponent();
    if (!component || !m_widget || !qtEvent) {
        return;
    }
    QPainter painter(m_widget);
    painter.setBackgroundMode(Qt::TransparentMode);
    KRPaintDriver_Qt driver(&painter);
    if (KRUIComponentsInternal::s_defaultFont) {
        painter.setFont(KRUIComponentsInternal::s_defaultFont->getQFont());
    }
    const KRPixRect device = deviceRect(m_widget->width(), m_widget->height());
    driver.setRectRelativeToDC(device);
    KRPaintEvent paint;
    initPaintEvent(paint, *qtEvent, device);
    paintComponentTree(*component, driver, paint);
}

KRPixRect KRUIComponent_NO::deviceRect(int width, int height) { return rectOf(0, 0, width, height); }

void KRUIComponent_NO::initPaintEvent(KRPaintEvent& paint, const QPaintEvent& qtEvent, const KRPixRect& device) {
    const QRect area = qtEvent.rect();
    paint.setDirtyRect(rectOf(area.left(), area.top(), area.width(), area.height()));
    paint.setHasDirtyRect(!sameRect(paint.getDirtyRect(), device));
    __setTimeStamp(paint);
}

void KRUIComponent_NO::paintComponentTree(KRUIComponent& component, KRPaintDriver& driver, KRPaintEvent& paint) {
    CurrentMainLoopEvent current(paint);
    component.callComponentPaint_Rec(driver, paint);
}

void KRUIComponent_NO::ProcessCloseEvent(QCloseEvent* qtEvent) {
    KRFrame* frame = frameOf(getComponent());
    if (!frame || !qtEvent) {
        return;
    }
    KRFrameEvent close;
    close.setFrameEventType(kKRFrameEvent_Close);
    close.setHandled(true);
    __setTimeStamp(close);
    frame->onFrameEvent(close);
    if (close.isHandled()) {
        qtEvent->ignore();
    } else {
        qtEvent->accept();
    }
}

bool KRUIComponent_NO::ProcessFocusNextPrev(bool next) {
    KRFrame* frame = frameOf(getComponent());
    return frame && frame->moveKeyboardFocus(next);
}

void KRUIComponent_NO::ProcessMoveEvent(QMoveEvent* qtEvent) {
    KRFrame* frame = frameOf(getComponent());
    if (frame && qtEvent) {
        frame->signalChangePosition(KRVec2i(qtEvent->pos().x(), qtEvent->pos().y()));
    }
}

void KRUIComponent_NO::ProcessResizeEvent(QResizeEvent* qtEvent) {
    KRFrame* frame = frameOf(getComponent());
    if (frame && qtEvent) {
        frame->signalChangeSize(KRPixSize(qtEvent->size().width(), qtEvent->size().height()));
    }
}
