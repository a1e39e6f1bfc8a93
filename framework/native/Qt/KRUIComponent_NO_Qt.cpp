// The Qt side of the component peer and of the components manager's peer.

#include "KRUIComponent_NO.h"
#include "KRUIComponentsMgr_NO.h"

#include "KRPixRect.h"
#include "KRUIComponent.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

KR_TYPED_DEFINE_NAMED(KRUIComponent_NO, "KRUIComponent_NO_Qt", KRNativeObject);

namespace {

QPoint asQPoint(const KRVec2i& p) {
    return QPoint(p.x, p.y);
}

// The widget of the nearest ancestor of the component that holds one, and
// the component's offset in it; null when no ancestor has one.
QWidget* ancestorWidget(KRUIComponent& component, KRVec2i& offset) {
    KRUIComponent* holder = component.findFirstParentComponentWithSystemWindow(offset, false);
    if (!holder)
        return nullptr;
    KRUIComponent_NO* peer = holder->getNativeObject();
    return peer ? peer->getQtWidget() : nullptr;
}

QRect asQRect(const KRPixRect& rect, const KRVec2i& offset) {
    return QRect(offset.x + rect.m_xMin, offset.y + rect.m_yMin, rect.m_xMax - rect.m_xMin, rect.m_yMax - rect.m_yMin);
}

}  // namespace

KRUIComponent_NO::KRUIComponent_NO(KRUIComponent* component) {
    setOwner(component);
}

KRUIComponent_NO::KRUIComponent_NO(const KRUIComponent_NO& other) : KRTyped(other), KRNativeObject(other) {}

KRUIComponent_NO::~KRUIComponent_NO() {
    destroyQtWidget(true);
}

KRUIComponent* KRUIComponent_NO::getComponent() const {
    return dynamic_cast<KRUIComponent*>(getOwner());
}

void KRUIComponent_NO::update() {
    KRUIComponent* component = getComponent();
    if (!component || !component->hasFlag(KRUIComponent::kFlagAttachedToRoot))
        destroyQtWidget(true);
    if (component)
        component->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

bool KRUIComponent_NO::isUsingSystemWindow() {
    return m_widget != nullptr;
}

bool KRUIComponent_NO::isUsingChildWindow() {
    return m_widget != nullptr && m_widget->parentWidget() != nullptr;
}

bool KRUIComponent_NO::mustStopRecursivePainting() {
    return isUsingSystemWindow();
}

void KRUIComponent_NO::onComponentReparented(KRUIComponent*) {
    if (KRUIComponent* component = getComponent())
        component->requestNativeObjectUpdate();
}

void KRUIComponent_NO::onPositionChanged() {
    updateRelativePos();
}

void KRUIComponent_NO::onSizeChanged() {
    KRUIComponent* component = getComponent();
    if (!m_widget || !component)
        return;
    const KRPixSize& size = component->getSize();
    if (m_widget->width() != size.width || m_widget->height() != size.height)
        m_widget->resize(size.width, size.height);
}

void KRUIComponent_NO::updateRelativePos() {
    KRUIComponent* component = getComponent();
    if (!m_widget || !component)
        return;
    KRVec2i offset;
    QWidget* holder = ancestorWidget(*component, offset);
    const QPoint p = asQPoint(offset);
    if (m_widget->isWindow()) {
        m_widget->move(holder ? holder->mapToGlobal(p) : p);
        return;
    }
    QWidget* parent = m_widget->parentWidget();
    if (!holder || holder == parent) {
        m_widget->move(p);
        return;
    }
    const QPoint global = holder->mapToGlobal(p);
    m_widget->move(parent ? parent->mapFromGlobal(global) : global);
}

void KRUIComponent_NO::onVisibilityChanged(bool visible) {
    if (m_widget)
        m_widget->setVisible(visible);
}

void KRUIComponent_NO::onEnabledChanged(bool enabled) {
    if (m_widget)
        m_widget->setEnabled(enabled);
}

void KRUIComponent_NO::onTopMostChanged(bool) {}

void KRUIComponent_NO::onTitleChanged() {}

bool KRUIComponent_NO::onPaintImmediatly() {
    return repaint(true);
}

bool KRUIComponent_NO::onAskRepaint() {
    return repaint(false);
}

bool KRUIComponent_NO::onPartialRepaintImmediatly(const KRPixRect& rect) {
    return partialRepaint(rect, true);
}

bool KRUIComponent_NO::onAskPartialRepaint(const KRPixRect& rect) {
    return partialRepaint(rect, false);
}

bool KRUIComponent_NO::repaint(bool immediate) {
    if (m_widget) {
        if (immediate)
            m_widget->repaint();
        else
            m_widget->update();
        return true;
    }
    KRUIComponent* component = getComponent();
    KRVec2i offset;
    QWidget* holder = component ? ancestorWidget(*component, offset) : nullptr;
    if (!holder)
        return false;
    const KRPixSize& size = component->getSize();
    const QRect area(offset.x, offset.y, size.width, size.height);
    if (immediate)
        holder->repaint(area);
    else
        holder->update(area);
    return true;
}

bool KRUIComponent_NO::partialRepaint(const KRPixRect& rect, bool immediate) {
    KRVec2i offset;
    QWidget* target = m_widget;
    if (!target) {
        KRUIComponent* component = getComponent();
        target = component ? ancestorWidget(*component, offset) : nullptr;
    }
    if (!target)
        return false;
    const QRect area = asQRect(rect, offset);
    if (immediate)
        target->repaint(area);
    else
        target->update(area);
    return true;
}

bool KRUIComponent_NO::onQWidgetDestroyed() {
    m_widget = nullptr;
    return true;
}

void KRUIComponent_NO::destroyQtWidget(bool later) {
    QWidget* widget = m_widget;
    m_widget = nullptr;
    if (!widget)
        return;
    if (later)
        widget->deleteLater();
    else
        delete widget;
}

bool KRUIComponent_NO::hasFocus() {
    return m_widget && m_widget->hasFocus();
}

void KRUIComponent_NO::requestFocus() {
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

void KRUIComponent_NO::releaseFocus() {
    if (m_widget)
        m_widget->clearFocus();
}

KRUIComponent* KRUIComponent_NO::findThisOrFirstParentComponentWithWindow() const {
    KRUIComponent* component = getComponent();
    if (!component)
        return nullptr;
    if (m_widget)
        return component;
    return component->findFirstParentComponentWithSystemWindow(false);
}
