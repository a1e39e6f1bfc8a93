#include "framework/native/Qt/KRSMenuComponent_NO_Qt.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/native/Qt/MyMenuQAction.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/ui/KRHotKey.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/layouts/KRSMenu.h"
#include "framework/ui/layouts/KRSMenuCommandComponent.h"
#include "framework/ui/layouts/KRSMenuEnumSwitchComponent.h"
#include "framework/ui/layouts/KRSMenuSeparator.h"
#include "framework/ui/layouts/KRSMenuSwitchComponent.h"
#include "framework/ui/layouts/KRSSubMenu.h"
#include "framework/ui/widgets/KRWidgetReplay.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

KR_TYPED_DEFINE_NAMED(KRSMenuComponent_NO_Qt, "KRSMenuComponent_NO_Qt", KRNativeObject);

namespace {

QString text(const KRTextResource* resource, const char* fallback) {
    return resource ? krToQString(resource->getText()) : QString::fromLatin1(fallback);
}

// The label followed by the hot key's text, when the target has one.
QString withHotKey(QString label, const KRExecutiveLayerObject* target) {
    const KRHotKey* hotKey = KRHotKeyMgr::s_mgr && target ? KRHotKeyMgr::s_mgr->findHotKey(target, nullptr) : nullptr;
    if (hotKey) {
        label += QStringLiteral("\t [") + krToQString(hotKey->toString()) + QStringLiteral("]");
    }
    return label;
}

QString enumItemText(const KREnumParam* param, int item) {
    if (!param || item < 0 || item >= param->getNumItems()) {
        return QStringLiteral("text-not-found");
    }
    return text(param->getItems()[item].textRsc.get(), "text-not-found");
}

bool isHotKeyChoice() {
    const KRModifierFlags held = KRApplication::getKeyboardModifiers();
    return (held & (kKRModifierShift | kKRModifierAlt | kKRModifierControl)) == (kKRModifierAlt | kKRModifierControl);
}

void startHotKeyDefinition(KRExecutiveLayerObject* target) {
    if (KRHotKeyMgr::s_mgr) {
        KRHotKeyMgr::s_mgr->startDefineHotKeyStep(nullptr, target);
    }
}

void runCommand(const KRCommand& command, KRSMenuComponent& entry) {
    KRExecuteCommandEvent event;
    event.setSource(&entry);
    event.setSourceType(KRExecuteCommandEvent::kSourceMenu);
    event.setWriteReplayLine(true);
    event.setRememberAsRepeatLast(true);
    event.setReplayLineWritten(false);
    event.addModifiersArg(KRApplication::getKeyboardModifiers());
    command.execute(event);
    if (KRUndoMgr* undo = KRUndoMgr::getUndoMgr()) {
        undo->defineNewUndoStep();
    }
}

// Adds the action to the platform menu or bar that shows the entry's
// siblings.
void addTo(QObject* parent, QAction* action) {
    if (auto* widget = qobject_cast<QWidget*>(parent)) {
        widget->addAction(action);
    }
}

}  // namespace

KRSMenuComponent_NO_Qt::KRSMenuComponent_NO_Qt(KRSMenuComponent* entry) { setOwner(entry); }

KRSMenuComponent_NO_Qt::KRSMenuComponent_NO_Qt(const KRSMenuComponent_NO_Qt& other)
    : KRTyped(other), KRNativeObject(other) {}

KRSMenuComponent_NO_Qt::~KRSMenuComponent_NO_Qt() { releasePlatformObject(); }

KRSMenuComponent* KRSMenuComponent_NO_Qt::getEntry() const { return dynamic_cast<KRSMenuComponent*>(getOwner()); }

void KRSMenuComponent_NO_Qt::releasePlatformObject() {
    QObject* object = m_platformObject.data();
    m_platformObject = nullptr;
    if (!object) {
        return;
    }
    if (auto* action = qobject_cast<MyMenuQAction*>(object)) {
        action->setPeer(nullptr);
    }
    QAction* shown = qobject_cast<QAction*>(object);
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        shown = menu->menuAction();
    }
    if (shown) {
        for (QWidget* widget : shown->associatedWidgets()) {
            widget->removeAction(shown);
        }
    }
    // Deferred: the object may be the one whose signal is being handled.
    if (QCoreApplication::instance()) {
        object->deleteLater();
    } else {
        delete object;
    }
}

QObject* KRSMenuComponent_NO_Qt::getParentQObject(KRSMenuComponent* entry) {
    KRSMenuComponent* parent = entry ? entry->getParent() : nullptr;
    KRSMenuComponent_NO_Qt* peer = parent ? parent->getMenuPeer() : nullptr;
    return peer ? peer->getPlatformObject() : nullptr;
}

void KRSMenuComponent_NO_Qt::update() {
    KRSMenuComponent* entry = getEntry();
    if (!entry || m_platformObject) {
        return;
    }
    QObject* parent = getParentQObject(entry);
    if (dynamic_cast<KRSSubMenu*>(entry) || entry->getNumChildren() > 0) {
        buildSubMenu(parent, *entry);
    } else if (dynamic_cast<KRSMenuSeparator*>(entry)) {
        buildSeparator(parent);
    } else {
        buildAction(parent, *entry);
    }
}

void KRSMenuComponent_NO_Qt::buildSubMenu(QObject* parent, KRSMenuComponent& entry) {
    QString title = QStringLiteral("text-not-found");
    if (auto* subMenu = dynamic_cast<KRSSubMenu*>(&entry)) {
        title = text(subMenu->getTitle(), "no-text-rsc");
    }
    QMenu* menu = nullptr;
    if (auto* bar = qobject_cast<QMenuBar*>(parent)) {
        menu = bar->addMenu(title);
    } else if (auto* popup = qobject_cast<QMenu*>(parent)) {
        menu = popup->addMenu(title);
    }
    if (!menu) {
        return;
    }
    m_platformObject = menu;
    // Read again after each child: building one may change the list.
    for (int i = 0; i < entry.getNumChildren(); ++i) {
        if (KRSMenuComponent_NO_Qt* peer = entry.getChild(i)->getMenuPeer()) {
            peer->update();
        }
    }
}

void KRSMenuComponent_NO_Qt::buildSeparator(QObject* parent) {
    if (auto* popup = qobject_cast<QMenu*>(parent)) {
        popup->addSeparator();
    } else if (auto* bar = qobject_cast<QMenuBar*>(parent)) {
        bar->addSeparator();
    }
}

void KRSMenuComponent_NO_Qt::buildAction(QObject* parent, KRSMenuComponent& entry) {
    // Without a platform menu to show it in, the entry stays without action.
    if (!qobject_cast<QWidget*>(parent)) {
        return;
    }
    if (auto* commandEntry = dynamic_cast<KRSMenuCommandComponent*>(&entry)) {
        const KRCommand* command = commandEntry->getCommand();
        const KRTextResource* label = command ? command->getTextRscEloI() : nullptr;
        auto* action = new MyMenuQAction(withHotKey(text(label, "text-not-found2"), command), this);
        action->setParent(parent);
        addTo(parent, action);
        if (command) {
            action->setEnabled(command->isEnabled());
        }
        m_platformObject = action;
        QObject::connect(action, SIGNAL(triggered()), action, SLOT(processAction()));
        return;
    }
    auto* switchEntry = dynamic_cast<KRSMenuSwitchComponent*>(&entry);
    auto* enumEntry = dynamic_cast<KRSMenuEnumSwitchComponent*>(&entry);
    if (!switchEntry && !enumEntry) {
        return;
    }
    QString label;
    const KRParam* param = nullptr;
    if (switchEntry) {
        const KRBoolParam* boolParam = switchEntry->getParam();
        param = boolParam;
        label = boolParam ? withHotKey(text(boolParam->getTextRsc(), "text-not-found"), boolParam)
                          : QStringLiteral("text-not-found");
    } else {
        param = enumEntry->getParam();
        label = enumItemText(enumEntry->getParam(), enumEntry->getItem());
    }
    auto* action = new MyMenuQAction(label, this);
    addTo(parent, action);
    if (param) {
        action->setEnabled(param->isEnabled());
    }
    m_platformObject = action;
    action->setCheckable(true);
    QObject::connect(action, SIGNAL(triggered()), action, SLOT(processAction()));
    updateChecked();
}

void KRSMenuComponent_NO_Qt::onChildAdded(int index) {
    KRSMenuComponent* entry = getEntry();
    if (!entry || !m_platformObject) {
        return;
    }
    KRSMenuComponent* child = entry->getChild(index < 0 ? entry->getNumChildren() - 1 : index);
    if (KRSMenuComponent_NO_Qt* peer = child ? child->getMenuPeer() : nullptr) {
        peer->update();
    }
}

void KRSMenuComponent_NO_Qt::updateChecked() {
    auto* action = qobject_cast<QAction*>(m_platformObject.data());
    KRSMenuComponent* entry = getEntry();
    if (!action || !entry) {
        return;
    }
    if (auto* switchEntry = dynamic_cast<KRSMenuSwitchComponent*>(entry)) {
        if (const KRBoolParam* param = switchEntry->getParam()) {
            action->setChecked(param->getValue());
        }
        return;
    }
    if (auto* enumEntry = dynamic_cast<KRSMenuEnumSwitchComponent*>(entry)) {
        if (const KREnumParam* param = enumEntry->getParam()) {
            action->setChecked(param->getSelectedItemIndex() == enumEntry->getItem());
        }
        return;
    }
    action->setChecked(false);
}

void KRSMenuComponent_NO_Qt::updateEnabled() {
    auto* action = qobject_cast<QAction*>(m_platformObject.data());
    KRSMenuComponent* entry = getEntry();
    if (!action || !entry) {
        return;
    }
    if (auto* commandEntry = dynamic_cast<KRSMenuCommandComponent*>(entry)) {
        if (const KRCommand* command = commandEntry->getCommand()) {
            action->setEnabled(command->isEnabled());
        }
    } else if (auto* switchEntry = dynamic_cast<KRSMenuSwitchComponent*>(entry)) {
        if (const KRBoolParam* param = switchEntry->getParam()) {
            action->setEnabled(param->isEnabled());
        }
    } else if (auto* enumEntry = dynamic_cast<KRSMenuEnumSwitchComponent*>(entry)) {
        // Refreshed like the others, so that an enum entry greys with its
        // param too.
        if (const KREnumParam* param = enumEntry->getParam()) {
            action->setEnabled(param->isEnabled());
        }
    }
}

void KRSMenuComponent_NO_Qt::updateEnabled_Rec() {
    updateEnabled();
    KRSMenuComponent* entry = getEntry();
    if (!entry) {
        return;
    }
    for (int i = 0; i < entry->getNumChildren(); ++i) {
        if (KRSMenuComponent_NO_Qt* peer = entry->getChild(i)->getMenuPeer()) {
            peer->updateEnabled_Rec();
        }
    }
}

void KRSMenuComponent_NO_Qt::onActionChosen(QAction* action) {
    KRSMenuComponent* entry = getEntry();
    if (!entry) {
        return;
    }
    if (auto* commandEntry = dynamic_cast<KRSMenuCommandComponent*>(entry)) {
        const KRCommand* command = commandEntry->getCommand();
        if (!command) {
            return;
        }
        // Held across the run: the command may delete the menu.
        KRCountedPtr<const KRCommand> hold(command);
        if (isHotKeyChoice()) {
            startHotKeyDefinition(const_cast<KRCommand*>(command));
        } else {
            runCommand(*command, *entry);
        }
        return;
    }
    if (auto* switchEntry = dynamic_cast<KRSMenuSwitchComponent*>(entry)) {
        KRCountedPtr<KRBoolParam> param(switchEntry->getParam());
        if (!param) {
            return;
        }
        if (isHotKeyChoice()) {
            startHotKeyDefinition(param.get());
            // Qt toggled the mark on the click; the value did not change.
            if (action) {
                action->setChecked(param->getValue());
            }
            return;
        }
        param->switchValue(entry);
        // Recorded as a switch widget's change is, so that a replay script
        // opens and closes the windows of the "Windows" menu again.
        KRWidgetReplay::addLine("kr.SetParamValue(", param->getId(), KRStringC(param->getValue() ? ", 1)" : ", 0)"));
        return;
    }
    if (auto* enumEntry = dynamic_cast<KRSMenuEnumSwitchComponent*>(entry)) {
        KRCountedPtr<KREnumParam> param(enumEntry->getParam());
        if (!param) {
            return;
        }
        // Qt unchecks an item chosen again, whose selection does not change.
        QPointer<QAction> guard(action);
        param->setSelectedItem(enumEntry->getItem(), nullptr);
        auto* chosen = qobject_cast<MyMenuQAction*>(guard.data());
        if (chosen && chosen->getPeer()) {
            chosen->getPeer()->updateChecked();
        }
    }
}
