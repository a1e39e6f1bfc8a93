#include "framework/native/Qt/KRSMenu_NO.h"

#include "framework/app/KRApplication.h"
#include "framework/native/Qt/KRMainFrame_NO.h"
#include "framework/native/Qt/MyMenuQAction.h"
#include "framework/native/Qt/MyMenuSlots.h"
#include "framework/native/Qt/MyQMenuBar.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRSMenu.h"

#include <QMainWindow>
#include <QMenu>

KR_TYPED_DEFINE_NAMED(KRSMenu_NO, "KRSMenu_NO_Qt", KRSMenuComponent_NO_Qt);

namespace {

QPoint screenPoint(const KRVec2i* position) {
    const KRVec2i at = position ? *position : KRUIServer::getMouseScreenPos();
    return QPoint(at.x, at.y);
}

}  // namespace

KRSMenu_NO::KRSMenu_NO() : m_slots(new MyMenuSlots(this)) {}

KRSMenu_NO::KRSMenu_NO(KRSMenu* menu) : KRSMenuComponent_NO_Qt(menu), m_slots(new MyMenuSlots(this)) {}

KRSMenu_NO::KRSMenu_NO(const KRSMenu_NO& other)
    : KRTyped(other), KRSMenuComponent_NO_Qt(other), m_slots(new MyMenuSlots(this)) {}

KRSMenu_NO::~KRSMenu_NO() {
    m_slots->setPeer(nullptr);
    delete m_slots;
}

KRSMenu* KRSMenu_NO::getMenu() const { return dynamic_cast<KRSMenu*>(getEntry()); }

void KRSMenu_NO::update() {
    KRSMenu* menu = getMenu();
    if (!menu) {
        return;
    }
    QObject* object = getPlatformObject();
    if (auto* shown = qobject_cast<QMenu*>(object)) {
        if (!shown->isEmpty()) {
            return;
        }
        shown->clear();
    } else if (!object && menu->getFrame()) {
        auto* bar = new MyQMenuBar(menu->getFrame() == KRApplication::getMainFrame_Static());
        QObject::connect(bar, SIGNAL(triggered(QAction*)), m_slots, SLOT(triggered(QAction*)));
        QObject::connect(bar, SIGNAL(hovered(QAction*)), m_slots, SLOT(hovered(QAction*)));
        object = bar;
    } else if (!object) {
        auto* popup = new QMenu();
        QObject::connect(popup, SIGNAL(triggered(QAction*)), m_slots, SLOT(triggered(QAction*)));
        QObject::connect(popup, SIGNAL(hovered(QAction*)), m_slots, SLOT(hovered(QAction*)));
        QObject::connect(popup, SIGNAL(aboutToShow()), m_slots, SLOT(aboutToShow()));
        QObject::connect(popup, SIGNAL(aboutToHide()), m_slots, SLOT(aboutToHide()));
        object = popup;
    }
    if (!getPlatformObject()) {
        QObject::connect(object, SIGNAL(customContextMenuRequested(const QPoint&)), m_slots,
                         SLOT(customContextMenuRequested(const QPoint&)));
        setPlatformObject(object);
    }
    for (int i = 0; i < menu->getNumChildren(); ++i) {
        if (KRSMenuComponent_NO_Qt* peer = menu->getChild(i)->getMenuPeer()) {
            peer->update();
        }
    }
}

void KRSMenu_NO::updateFrameAttachement() {
    KRSMenu* menu = getMenu();
    auto* bar = qobject_cast<QMenuBar*>(getPlatformObject());
    if (!menu || !bar || menu->getNumChildren() == 0) {
        return;
    }
    auto* frame = dynamic_cast<KRMainFrame*>(menu->getFrame());
    auto* framePeer = frame ? dynamic_cast<KRMainFrame_NO*>(frame->getHeldNativeObject()) : nullptr;
    auto* window = framePeer ? qobject_cast<QMainWindow*>(framePeer->getQtWidget()) : nullptr;
    if (window && window->menuBar() != bar) {
        window->setMenuBar(bar);
    }
}

KRSMenuComponent* KRSMenu_NO::entryOf(QAction* action) const {
    auto* menuAction = qobject_cast<MyMenuQAction*>(action);
    KRSMenuComponent_NO_Qt* peer = menuAction ? menuAction->getPeer() : nullptr;
    return peer ? peer->getEntry() : nullptr;
}

void KRSMenu_NO::onTriggered(QAction* action) {
    KRSMenu* menu = getMenu();
    KRSMenuComponent* entry = entryOf(action);
    if (menu && entry) {
        menu->signalTriggered(entry);
    }
}

void KRSMenu_NO::onHovered(QAction* action) {
    KRSMenu* menu = getMenu();
    KRSMenuComponent* entry = entryOf(action);
    if (menu && entry) {
        menu->signalHovered(entry);
    }
}

void KRSMenu_NO::onAboutToShow() {
    if (KRSMenu* menu = getMenu()) {
        menu->signalAboutToShow();
    }
}

void KRSMenu_NO::onAboutToHide() {
    if (KRSMenu* menu = getMenu()) {
        menu->signalAboutToHide();
    }
}

void KRSMenu_NO::onCustomContextMenuRequested(const QPoint& position) {
    if (KRSMenu* menu = getMenu()) {
        menu->signalCustomContextMenuRequested(KRVec2i(position.x(), position.y()));
    }
}

void KRSMenu_NO::popup(const KRVec2i* position) {
    auto* menu = qobject_cast<QMenu*>(getPlatformObject());
    if (!menu) {
        return;
    }
    if (!position) {
        menu->setWindowFlags(menu->windowFlags() | Qt::WindowStaysOnTopHint);
    }
    menu->popup(screenPoint(position));
}

void KRSMenu_NO::exec(const KRVec2i* position) {
    if (auto* menu = qobject_cast<QMenu*>(getPlatformObject())) {
        menu->exec(screenPoint(position));
    }
}

bool KRSMenu_NO::isOpen() {
    auto* menu = qobject_cast<QMenu*>(getPlatformObject());
    return menu && menu->isVisible();
}

void KRSMenu_NO::clear() {
    if (auto* menu = qobject_cast<QMenu*>(getPlatformObject())) {
        menu->clear();
    }
}

void KRSMenu_NO::updateEnabledFlagOnAllMenuComponents() { updateEnabled_Rec(); }

int KRSMenu_NO::getHeight() const {
    auto* widget = qobject_cast<QWidget*>(getPlatformObject());
    return widget ? widget->height() : 0;
}

KRVec2i KRSMenu_NO::getSize() const {
    auto* widget = qobject_cast<QWidget*>(getPlatformObject());
    return widget ? KRVec2i(widget->width(), widget->height()) : KRVec2i(0, 0);
}
