// The Qt side of the component peer and of the components manager's peer.

#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"

#include "framework/app/KRPixRect.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/native/Qt/KRPressRaiser.h"
#include "framework/native/Qt/KRX11WindowState.h"
#include "framework/native/Qt/myQDialog.h"
#include "framework/native/Qt/myQWidget.h"
#include "framework/params/KRColor4Param.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIRootComponent.h"
#include "framework/ui/KRWindow3D.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

KR_TYPED_DEFINE_NAMED(KRUIComponent_NO, "KRUIComponent_NO_Qt", KRNativeObject);

namespace {

QPoint asQPoint(const KRVec2i& p) { return QPoint(p.x, p.y); }

// The widget of the nearest ancestor of the component that holds one, and
// the component's offset in it; null when no ancestor has one.
QWidget* ancestorWidget(KRUIComponent& component, KRVec2i& offset) {
    KRUIComponent* holder = component.findFirstParentComponentWithSystemWindow(offset, false);
    if (!holder) {
        return nullptr;
    }
    KRUIComponent_NO* peer = holder->getNativeObject();
    return peer ? peer->getQtWidget() : nullptr;
}

QRect asQRect(const KRPixRect& rect, const KRVec2i& offset) {
    return QRect(offset.x + rect.m_xMin, offset.y + rect.m_yMin, rect.m_xMax - rect.m_xMin, rect.m_yMax - rect.m_yMin);
}

void repaintWidget(QWidget* widget, bool immediate) {
    if (immediate) {
        widget->repaint();
    } else {
        widget->update();
    }
}

myQWidgetBase* backPointerHolder(QWidget* widget) { return dynamic_cast<myQWidgetBase*>(widget); }

// The window flags update() last asked of a widget: Qt's own value has the
// hints it adds, so it cannot tell whether a request changed anything.
const char* const kRequestedFlags = "loftanRequestedWindowFlags";

}  // namespace

int KRUIComponent_NO::windowFlagsOfFloatingFrame(const KRFloatingFrame& frame) {
    const int style = frame.getFrameStyle();
    int flags = 0;
    if ((style & 0x04) != 0) {
        flags = ((style & 0x02) != 0 || frame.isPopUp()) ? 0x2000801 : 0x2000001;
    } else {
        if ((style & 0x20) != 0) {
            flags = 0x10B;
        } else {
            flags = frame.isPopUp() ? 0x801 : 0x1;
        }
        if ((style & 0x08) == 0) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if ((style & 0x10) == 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (frame.getIsTopMost()) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

namespace {

bool translucentBackground() {
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    return style && style->backColorParam && style->backColorParam->getAlpha() != 255;
}

// The widget of the component a frame stays on top of; null when it has none.
QWidget* onTopOfWidget(const KRFloatingFrame& frame) {
    KRUIComponent* above = frame.getOnTopOf();
    KRUIComponent_NO* peer = above ? above->getNativeObject() : nullptr;
    return peer ? peer->getQtWidget() : nullptr;
}

}  // namespace

KRUIComponent_NO::KRUIComponent_NO(KRUIComponent* component) { setOwner(component); }

KRUIComponent_NO::KRUIComponent_NO(const KRUIComponent_NO& other) : KRTyped(other), KRNativeObject(other) {}

KRUIComponent_NO::~KRUIComponent_NO() { destroyQtWidget(true); }

KRUIComponent* KRUIComponent_NO::getComponent() const { return dynamic_cast<KRUIComponent*>(getOwner()); }

void KRUIComponent_NO::dropWidget(KRUIComponent* component) {
    destroyQtWidget(true);
    if (component) {
        component->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
    }
}

void KRUIComponent_NO::createWidget(bool modal) {
    QWidget* widget = modal ? static_cast<QWidget*>(new myQDialog()) : static_cast<QWidget*>(new myQWidget());
    widget->setAttribute(Qt::WA_MouseTracking, true);
    widget->setAutoFillBackground(false);
    widget->setAcceptDrops(true);
    setQtWidget(widget);
}

// Setting window flags or a parent hides a widget (and may make a new
// platform window), and a new parent also drops the window flags: both only
// when they change, the flags again after a new parent; the show comes after.
void KRUIComponent_NO::applyParentAndFlags(QWidget* parent, int flags) {
    const QVariant requested = m_widget->property(kRequestedFlags);
    if (parent && m_widget->parentWidget() != parent) {
        m_widget->setParent(parent, Qt::WindowFlags(flags));
    } else if (!requested.isValid() || requested.toInt() != flags) {
        m_widget->setWindowFlags(Qt::WindowFlags(flags));
    }
    m_widget->setProperty(kRequestedFlags, flags);
}

void KRUIComponent_NO::update() {
    KRUIComponent* component = getComponent();
    if (!component || !component->hasFlag(KRUIComponent::kFlagAttachedToRoot)) {
        dropWidget(component);
        return;
    }
    const auto* frame = dynamic_cast<KRFloatingFrame*>(component);
    const bool underRoot = dynamic_cast<KRUIRootComponent*>(component->getParent()) != nullptr;
    if (!frame && !underRoot) {
        dropWidget(component);
        return;
    }
    KRVec2i offset;
    QWidget* holder = ancestorWidget(*component, offset);
    const bool modal = frame && frame->getModal();
    if (!m_widget) {
        createWidget(modal);
    }
    if (modal) {
        m_widget->setAttribute(Qt::WA_ShowModal, true);
    }
    if (translucentBackground()) {
        m_widget->setAttribute(Qt::WA_TranslucentBackground, true);
    }
    int flags = Qt::Window;
    QWidget* parent = holder;
    if (frame) {
        m_widget->setAcceptDrops(true);
        flags = windowFlagsOfFloatingFrame(*frame);
        if (!holder) {
            parent = onTopOfWidget(*frame);
        }
    }
    if (parent == m_widget) {
        parent = nullptr;
    }
    // X keeps a window above its parent only when it is transient for it,
    // which Qt makes of a tool window alone.
    if (frame && parent) {
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Tool;
    }
    applyParentAndFlags(parent, flags);
    onTitleChanged();
    updateRelativePos();
    resizeWithMinimumSize(component->getSize().width, component->getSize().height);
    showAsComponent();
    component->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

// A frame that appears comes to the front.
void KRUIComponent_NO::showAsComponent() {
    KRUIComponent* component = getComponent();
    const bool wasShown = m_widget->isVisible();
    m_widget->setVisible(component->isVisible());
    auto* frame = dynamic_cast<KRFloatingFrame*>(component);
    if (frame && !wasShown && m_widget->isVisible()) {
        frame->noteBroughtToFront();
        KRPressRaiser::ensureInstalled();
    }
}

// The window manager is told the frame's minimum size, never more than the
// frame's size nor the window's present one: Qt would resize a window
// smaller than its minimum, and refuse to make it smaller than that. So
// around a resize it is called before (to let the resize through) and
// after (to give the hint for the new size).
void KRUIComponent_NO::applyMinimumSize() {
    auto* frame = dynamic_cast<KRFrame*>(getComponent());
    if (!m_widget || !frame || !m_widget->isWindow()) {
        return;
    }
    const KRPixSize& minimum = frame->getKeySize(kKRKeySize_Minimum);
    const KRPixSize& size = frame->getSize();
    const int width = std::min({minimum.width, size.width, m_widget->width()});
    const int height = std::min({minimum.height, size.height, m_widget->height()});
    m_widget->setMinimumSize(std::max(0, width), std::max(0, height));
}

void KRUIComponent_NO::resizeWithMinimumSize(int width, int height) {
    applyMinimumSize();
    myResizeQtWidget(getPlacedWidget(), width, height);
    applyMinimumSize();
}

bool KRUIComponent_NO::isUsingSystemWindow() { return m_widget != nullptr; }

bool KRUIComponent_NO::isUsingChildWindow() { return m_widget != nullptr && m_widget->parentWidget() != nullptr; }

bool KRUIComponent_NO::mustStopRecursivePainting() { return isUsingSystemWindow(); }

void KRUIComponent_NO::onComponentReparented(KRUIComponent*) {
    if (KRUIComponent* component = getComponent()) {
        component->requestNativeObjectUpdate();
    }
}

void KRUIComponent_NO::onPositionChanged() { updateRelativePos(); }

void KRUIComponent_NO::onSizeChanged() { _onPosOrSizeChanged(false, true); }

void KRUIComponent_NO::_onPosOrSizeChanged(bool pos, bool size) {
    KRUIComponent* component = getComponent();
    if (!getPlacedWidget() || !component) {
        return;
    }
    if (size) {
        resizeWithMinimumSize(component->getSize().width, component->getSize().height);
    }
    if (pos) {
        updateRelativePos();
    }
}

void KRUIComponent_NO::updateRelativePos() {
    KRUIComponent* component = getComponent();
    QWidget* placed = getPlacedWidget();
    if (!placed || !component) {
        return;
    }
    KRVec2i offset;
    QWidget* holder = ancestorWidget(*component, offset);
    const QPoint p = asQPoint(offset);
    if (placed->isWindow()) {
        placed->move(holder ? holder->mapToGlobal(p) : p);
        return;
    }
    QWidget* parent = placed->parentWidget();
    if (!holder || holder == parent) {
        placed->move(p);
        return;
    }
    const QPoint global = holder->mapToGlobal(p);
    placed->move(parent ? parent->mapFromGlobal(global) : global);
}

// Shown, made and not mapped yet: a tool window stays out of task bars and
// pagers, and a floating window takes the keyboard, its first control the
// focus. The controls' own widgets are made when the tree modification that
// shows the window ends: the focus is given once the events of this one are
// handled.
void KRUIComponent_NO::ProcessShowEvent(QEvent*) {
    auto* floating = dynamic_cast<KRFloatingFrame*>(getComponent());
    if (!m_widget || !m_widget->isWindow() || !floating) {
        return;
    }
    if (m_widget->windowType() == Qt::Tool) {
        KRX11WindowState::skipTaskbarAndPager(*m_widget);
    }
    m_widget->activateWindow();
    const KRSafeUICompPtr shown(floating);
    QTimer::singleShot(0, m_widget, [shown] {
        if (auto* frame = dynamic_cast<KRFrame*>(shown.get())) {
            frame->focusFirstControl();
        }
    });
}

void KRUIComponent_NO::onVisibilityChanged(bool visible) {
    if (QWidget* placed = getPlacedWidget()) {
        placed->setVisible(visible);
    }
}

void KRUIComponent_NO::onEnabledChanged(bool enabled) {
    if (QWidget* placed = getPlacedWidget()) {
        placed->setEnabled(enabled);
    }
}

void KRUIComponent_NO::onTopMostChanged(bool) {}

void KRUIComponent_NO::onTitleChanged() {
    const auto* frame = dynamic_cast<KRFrame*>(getComponent());
    if (!m_widget || !frame) {
        return;
    }
    const KRTextResource* title = frame->getTitle();
    m_widget->setWindowTitle(title ? krToQString(title->getText()) : QString());
}

bool KRUIComponent_NO::onPaintImmediatly() { return _onRepaintInternal(true); }

bool KRUIComponent_NO::onAskRepaint() { return _onRepaintInternal(false); }

bool KRUIComponent_NO::onPartialRepaintImmediatly(const KRPixRect& rect) {
    return _onPartialRepaintInternal(rect, true);
}

bool KRUIComponent_NO::onAskPartialRepaint(const KRPixRect& rect) { return _onPartialRepaintInternal(rect, false); }

// A 3D window redraws whole frames: it is told which part waits (all of it,
// or the rectangle of a component drawn in it) and its whole widget is
// repainted.
bool KRUIComponent_NO::_onRepaintInternal(bool immediate) {
    KRUIComponent* component = getComponent();
    if (m_widget) {
        if (auto* window = dynamic_cast<KRWindow3D*>(component)) {
            window->invalidateWholeWindow();
        }
        repaintWidget(m_widget, immediate);
        return true;
    }
    KRVec2i offset;
    KRUIComponent* holderComponent =
        component ? component->findFirstParentComponentWithSystemWindow(offset, false) : nullptr;
    KRUIComponent_NO* holderPeer = holderComponent ? holderComponent->getNativeObject() : nullptr;
    QWidget* holder = holderPeer ? holderPeer->getQtWidget() : nullptr;
    if (!holder) {
        return false;
    }
    const KRPixSize& size = component->getSize();
    if (auto* window = dynamic_cast<KRWindow3D*>(holderComponent)) {
        window->invalidateRect(offset, size);
        repaintWidget(holder, immediate);
        return true;
    }
    const QRect area(offset.x, offset.y, size.width, size.height);
    if (immediate) {
        holder->repaint(area);
    } else {
        holder->update(area);
    }
    return true;
}

bool KRUIComponent_NO::_onPartialRepaintInternal(const KRPixRect& rect, bool immediate) {
    KRVec2i offset;
    QWidget* target = m_widget;
    if (!target) {
        KRUIComponent* component = getComponent();
        target = component ? ancestorWidget(*component, offset) : nullptr;
    }
    if (!target) {
        return false;
    }
    const QRect area = asQRect(rect, offset);
    if (immediate) {
        target->repaint(area);
    } else {
        target->update(area);
    }
    return true;
}

bool KRUIComponent_NO::onQWidgetDestroyed() {
    m_widget = nullptr;
    return true;
}

void KRUIComponent_NO::destroyQtWidget(bool later) {
    QWidget* widget = m_widget;
    m_widget = nullptr;
    if (!widget) {
        return;
    }
    if (myQWidgetBase* base = backPointerHolder(widget)) {
        base->setPeer(nullptr);
    }
    disposeWidget(widget, later);
}

void KRUIComponent_NO::disposeWidget(QWidget* widget, bool later) {
    if (later) {
        widget->deleteLater();
    } else {
        delete widget;
    }
}

bool KRUIComponent_NO::hasFocus() {
    QWidget* placed = getPlacedWidget();
    return placed && placed->hasFocus();
}

void KRUIComponent_NO::requestFocus() {
    if (QWidget* placed = getPlacedWidget()) {
        placed->setFocus(Qt::OtherFocusReason);
    }
}

void KRUIComponent_NO::releaseFocus() {
    if (QWidget* placed = getPlacedWidget()) {
        placed->clearFocus();
    }
}

QWidget* KRUIComponent_NO::findParentWidget(KRVec2i& offset) const {
    offset = KRVec2i(0, 0);
    KRUIComponent* component = getComponent();
    return component ? ancestorWidget(*component, offset) : nullptr;
}

KRUIComponent* KRUIComponent_NO::findThisOrFirstParentComponentWithWindow() const {
    KRUIComponent* component = getComponent();
    if (!component) {
        return nullptr;
    }
    if (m_widget) {
        return component;
    }
    return component->findFirstParentComponentWithSystemWindow(false);
}

void KRUIComponent_NO::setQtWidget(QWidget* widget) {
    if (myQWidgetBase* previous = backPointerHolder(m_widget)) {
        previous->setPeer(nullptr);
    }
    m_widget = widget;
    if (myQWidgetBase* base = backPointerHolder(widget)) {
        base->setPeer(this);
    }
}

void KRUIComponent_NO::raise() {
    if (m_widget) {
        m_widget->raise();
    }
}

void KRUIComponent_NO::activateWindow() {
    if (m_widget) {
        m_widget->activateWindow();
    }
}

int KRUIComponent_NO::onExec() {
    auto* dialog = qobject_cast<QDialog*>(m_widget);
    return dialog ? dialog->exec() : -1;
}

int KRUIComponent_NO::getQtWindowFlags() const { return m_widget ? static_cast<int>(m_widget->windowFlags()) : -1; }

bool KRUIComponent_NO::getQtWindowFlag(int bits) const {
    return m_widget && (static_cast<int>(m_widget->windowFlags()) & bits) != 0;
}

bool KRUIComponent_NO::getQtWindowAttribute(int attribute) const {
    return m_widget && m_widget->testAttribute(static_cast<Qt::WidgetAttribute>(attribute));
}

void KRUIComponent_NO::krSetQtWindowFlags(int flags) {
    if (m_widget) {
        m_widget->setWindowFlags(Qt::WindowFlags(flags));
    }
}

void KRUIComponent_NO::krSetQtWindowFlag(int bits, bool on) {
    if (!m_widget) {
        return;
    }
    int flags = static_cast<int>(m_widget->windowFlags());
    setQtWindowFlag(flags, bits, on);
    m_widget->setWindowFlags(Qt::WindowFlags(flags));
}

void KRUIComponent_NO::krSetQtWindowAttribute(int attribute, bool on) {
    if (m_widget) {
        m_widget->setAttribute(static_cast<Qt::WidgetAttribute>(attribute), on);
    }
}

int KRUIComponent_NO::getWindowState() const { return m_widget ? static_cast<int>(m_widget->windowState()) : 0; }

void KRUIComponent_NO::setWindowState(int state) {
    if (m_widget) {
        m_widget->setWindowState(Qt::WindowStates(state));
    }
}

void KRUIComponent_NO::setParentWinFromParentComponent() {
    KRUIComponent* component = getComponent();
    if (!m_widget || !component) {
        return;
    }
    KRVec2i offset;
    if (QWidget* holder = ancestorWidget(*component, offset)) {
        m_widget->setParent(holder, m_widget->windowFlags());
    }
}

void KRUIComponent_NO::setQtWindowFlag(int& flags, int bits, bool on) {
    if (on) {
        flags |= bits;
    } else {
        flags &= ~bits;
    }
}

void KRUIComponent_NO::myResizeQtWidget(QWidget* widget, int width, int height) {
    if (widget && (widget->width() != width || widget->height() != height)) {
        widget->resize(width, height);
    }
}

// ---- The components manager's peer --------------------------------------------

namespace {

bool hasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The primary screen's geometry without task bars; empty without a screen.
QRect availableGeometry() {
    QScreen* screen = hasGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

// The widget of the component or of its nearest ancestor with one, and the
// component's offset in it.
QWidget* windowOf(KRUIComponent* component, KRVec2i& offset) {
    KRUIComponent* holder = component ? component->findFirstParentComponentWithSystemWindow(offset, true) : nullptr;
    KRUIComponent_NO* peer = holder ? holder->getNativeObject() : nullptr;
    return peer ? peer->getQtWidget() : nullptr;
}

}  // namespace

KRVec2i KRUIComponentsMgr_NO::getMouseScreenPos() const {
    if (!hasGuiApplication()) {
        return KRVec2i();
    }
    const QPoint pos = QCursor::pos();
    return KRVec2i(pos.x(), pos.y());
}

void KRUIComponentsMgr_NO::setMouseScreenPos(const KRVec2i& pos) {
    if (hasGuiApplication()) {
        QCursor::setPos(pos.x, pos.y);
    }
}

KRVec2i KRUIComponentsMgr_NO::componentToScreenPos(KRUIComponent* component, const KRVec2i& pos) const {
    KRVec2i offset;
    QWidget* window = windowOf(component, offset);
    if (!window) {
        return KRVec2i();
    }
    const QPoint global = window->mapToGlobal(asQPoint(pos + offset));
    return KRVec2i(global.x(), global.y());
}

KRVec2i KRUIComponentsMgr_NO::screenToComponentPos(KRUIComponent* component, const KRVec2i& screenPos) const {
    KRVec2i offset;
    QWidget* window = windowOf(component, offset);
    if (!window) {
        return KRVec2i();
    }
    const QPoint local = window->mapFromGlobal(asQPoint(screenPos));
    return KRVec2i(local.x() - offset.x, local.y() - offset.y);
}

KRPixSize KRUIComponentsMgr_NO::getScreenSize() const {
    const QRect area = availableGeometry();
    return KRPixSize(area.width(), area.height());
}

KRPixSize KRUIComponentsMgr_NO::getVirtualScreenSize() const { return getScreenSize(); }

KRPixRect KRUIComponentsMgr_NO::getVirtualScreenRect() const {
    const QRect area = availableGeometry();
    KRPixRect rect;
    rect.set(KRVec2i(area.x(), area.y()), KRPixSize(area.width(), area.height()));
    return rect;
}

int KRUIComponentsMgr_NO::getNumMonitors() const {
    return hasGuiApplication() ? static_cast<int>(QGuiApplication::screens().size()) : 0;
}
