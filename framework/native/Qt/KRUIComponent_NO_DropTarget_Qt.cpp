// Drags from outside the program reaching a component's peer.
#include "framework/native/Qt/KRUIComponent_NO.h"

#include "framework/core/KRStringW_Qt.h"
#include "framework/ui/KRCurrentDropInfo.h"
#include "framework/ui/KRDropTargetHandler.h"
#include "framework/ui/KRUIComponent.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

KRDropTargetHandler* dropTargetOf(KRUIComponent* component) { return dynamic_cast<KRDropTargetHandler*>(component); }

// A drive-letter path written with a slash in front ("/C:/x") loses it.
QString withoutSlashBeforeDrive(const QString& path) {
    return path.length() > 2 && path.at(2) == QLatin1Char(':') ? path.mid(1) : path;
}

}  // namespace

void KRUIComponent_NO::fillCurrentDropInfo(const QMimeData* mimeData, int) {
    KRCurrentDropInfo::m_fileList.clear();
    if (mimeData == nullptr || !mimeData->hasUrls()) {
        return;
    }
    // A remote URL's path is no file here: taking it as one would open
    // whatever local file happens to have that path.
    for (const QUrl& url : mimeData->urls()) {
        if (url.isLocalFile()) {
            KRCurrentDropInfo::m_fileList.push_back(krFromQString(withoutSlashBeforeDrive(url.toLocalFile())));
        }
    }
}

KRUIComponent* KRUIComponent_NO::findKRChildFromQWidget_Rec(KRUIComponent* component, QWidget* widget) {
    if (component == nullptr || widget == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < component->getNumChildren(); ++i) {
        KRUIComponent* child = component->getChild(i);
        if (child == nullptr) {
            continue;
        }
        auto* peer = dynamic_cast<KRUIComponent_NO*>(child->getHeldNativeObject());
        if (peer != nullptr && peer->getQtWidget() == widget) {
            return child;
        }
        if (KRUIComponent* found = findKRChildFromQWidget_Rec(child, widget)) {
            return found;
        }
    }
    return nullptr;
}

void KRUIComponent_NO::ProcessDragEnterEvent(QDragEnterEvent* event) {
    KRDropTargetHandler* handler = dropTargetOf(getComponent());
    if (handler == nullptr || event == nullptr) {
        return;
    }
    fillCurrentDropInfo(event->mimeData(), 0);
    if (handler->onDragEnter() != KRDropTargetHandler::kDropNone) {
        event->accept();
    }
}

void KRUIComponent_NO::ProcessDragMoveEvent(QDragMoveEvent* event) {
    KRUIComponent* component = getComponent();
    KRDropTargetHandler* handler = dropTargetOf(component);
    if (handler == nullptr || event == nullptr) {
        return;
    }
    const QPoint pos = event->posF().toPoint();
    QWidget* child = m_widget != nullptr ? m_widget->childAt(pos) : nullptr;
    if (child != nullptr && child->acceptDrops()) {
        KRUIComponent* owner = findKRChildFromQWidget_Rec(component, child);
        if (owner == nullptr) {
            owner = findKRChildFromQWidget_Rec(component, child->parentWidget());
        }
        if (KRDropTargetHandler* inner = dropTargetOf(owner)) {
            handler = inner;
        }
    }
    fillCurrentDropInfo(event->mimeData(), 1);
    KRCurrentDropInfo::m_modifiers = __getKeyboardModifiers(static_cast<int>(event->keyboardModifiers()));
    KRCurrentDropInfo::m_curDropUIComponent = component;
    const int effect = handler->onDragOver();
    KRCurrentDropInfo::m_curDropUIComponent = nullptr;
    KRCurrentDropInfo::m_curDropEffect = effect;
    static const Qt::DropAction kActions[] = {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction};
    if (effect >= KRDropTargetHandler::kDropCopy && effect <= KRDropTargetHandler::kDropLink) {
        event->setDropAction(kActions[effect]);
        event->accept();
    }
}

void KRUIComponent_NO::ProcessDragLeaveEvent(QDragLeaveEvent*) {
    if (KRDropTargetHandler* handler = dropTargetOf(getComponent())) {
        handler->onDragLeave();
    }
}

void KRUIComponent_NO::ProcessDropEvent(QDropEvent* event) {
    KRUIComponent* component = getComponent();
    KRDropTargetHandler* handler = dropTargetOf(component);
    if (handler == nullptr || event == nullptr) {
        return;
    }
    KRCurrentDropInfo::m_curDropEvent = event;
    KRCurrentDropInfo::m_curDropUIComponent = component;
    fillCurrentDropInfo(event->mimeData(), 2);
    KRCurrentDropInfo::m_modifiers = __getKeyboardModifiers(static_cast<int>(event->keyboardModifiers()));
    const int effect = handler->onDrop();
    KRCurrentDropInfo::m_curDropEvent = nullptr;
    KRCurrentDropInfo::m_curDropUIComponent = nullptr;
    if (effect != KRDropTargetHandler::kDropNone) {
        event->accept();
    }
}
