// The scroll area's peer on Qt: a QScrollArea whose widget the content is
// drawn in.

#include "framework/native/Qt/KRScrollArea_NO.h"

#include "framework/native/Qt/myQScrollArea.h"
#include "framework/ui/layouts/KRScrollArea.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>

KR_TYPED_DEFINE_NAMED(KRScrollArea_NO, "KRScrollArea_NO_Qt", KRUIComponent_NO);

namespace {

constexpr int kDefaultBarExtent = 14;

}  // namespace

KRScrollArea_NO::KRScrollArea_NO(KRScrollArea* area) : KRUIComponent_NO(area) {}

KRScrollArea_NO::~KRScrollArea_NO() { destroyQtWidget(true); }

KRScrollArea* KRScrollArea_NO::getScrollArea() const { return dynamic_cast<KRScrollArea*>(getComponent()); }

int KRScrollArea_NO::platformBarExtent() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return kDefaultBarExtent;
    }
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void KRScrollArea_NO::update() {
    KRScrollArea* area = getScrollArea();
    if (!area) {
        destroyQtWidget(true);
        return;
    }
    KRVec2i offset;
    QWidget* parent = area->hasFlag(KRUIComponent::kFlagAttachedToRoot) ? findParentWidget(offset) : nullptr;
    if (!parent) {
        destroyQtWidget(true);
        area->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
        return;
    }
    if (!m_area || m_area->parentWidget() != parent) {
        destroyQtWidget(true);
        buildArea(parent);
    }
    _onPosOrSizeChanged(true, true);
    onViewChanged();
    m_area->setEnabled(area->isEnabled());
    m_area->setVisible(area->isVisible());
    area->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

void KRScrollArea_NO::buildArea(QWidget* parent) {
    m_area = new myQScrollArea(parent);
    m_area->setPeer(this);
    auto* content = new myQScrollAreaContent();
    content->setAttribute(Qt::WA_MouseTracking, true);
    content->setAutoFillBackground(false);
    content->setFocusPolicy(Qt::NoFocus);
    m_area->setWidget(content);
    setQtWidget(content);
}

// The range is set here too: Qt sets it from the widget's resize event,
// which a hidden widget only gets once shown, and the position would be
// cut to the old range.
void KRScrollArea_NO::onViewChanged() {
    KRScrollArea* area = getScrollArea();
    QWidget* content = getQtWidget();
    if (!m_area || !area || !content) {
        return;
    }
    const KRUIComponent* shown = area->getContent();
    const KRPixSize size = shown ? shown->getSize() : area->getViewSize();
    myResizeQtWidget(content, size.width, size.height);
    m_area->setVerticalScrollBarPolicy(area->showsBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QScrollBar* bar = m_area->verticalScrollBar();
    bar->setRange(0, area->getMaxScrollPos());
    bar->setPageStep(area->getViewSize().height);
    bar->setValue(area->getScrollPos());
}

void KRScrollArea_NO::onViewScrolled(int pos) {
    if (KRScrollArea* area = getScrollArea()) {
        area->noteScrolled(pos);
    }
}

QWidget* KRScrollArea_NO::getPlacedWidget() const { return m_area; }

bool KRScrollArea_NO::onQWidgetDestroyed() {
    m_area = nullptr;
    return KRUIComponent_NO::onQWidgetDestroyed();
}

void KRScrollArea_NO::destroyQtWidget(bool later) {
    myQScrollArea* area = m_area;
    m_area = nullptr;
    // The content widget goes with the area that holds it: only its back
    // pointer is cleared here.
    setQtWidget(nullptr);
    if (!area) {
        return;
    }
    area->setPeer(nullptr);
    disposeWidget(area, later);
}
