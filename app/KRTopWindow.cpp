/*
 * Gives a top window its default reactions to events, its size answers and the lookup of its
 * container, and builds the class records through which windows are opened. A window reaches its
 * own component side through asComponent, so the methods here allow for a null answer. The two
 * build functions differ in one main point: a singleton gets a state parameter and a switch
 * command, a non-singleton just a create command.
 */
#include "KRTopWindow.h"

#include "KRBoolParam.h"
#include "KRCommandMgr.h"
#include "KRParamMgr.h"
#include "KRParamPool.h"
#include "KRResourceServer.h"
#include "KRTopWindowClass.h"
#include "KRTopWindowContainer.h"
#include "KRTopWindowEvent.h"
#include "KRTopWindowMgr.h"
#include "KRTopWindowSwitchParam.h"

KR_TYPED_DEFINE(KRTopWindow, KRTyped);

int KRTopWindow::KR_DEFAULT_TopWindow_SizeX = 280;

namespace {

constexpr int kCollapsedEvent = 12;
constexpr int kExpandedEvent = 13;

// The handler is null because the record does not exist yet; it makes itself the handler when the
// command is set on it. Null when there is no command manager, and the callers then go on without
// a command.
KRCommand* createCommand(const KRStringC& id) {
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    return commands ? commands->createCommand(static_cast<KRCommandHandler*>(nullptr), id, id) : nullptr;
}

} // namespace

// KRTopWindow does not derive from KRUIComponent, so this casts across to another base of the
// concrete window and gives null when it has none.
KRUIComponent* KRTopWindow::asComponent() const {
    return dynamic_cast<KRUIComponent*>(const_cast<KRTopWindow*>(this));
}

void KRTopWindow::buildContent() {
    if (KRUIComponent* component = asComponent())
        component->setContentLocked(true);
}

void KRTopWindow::onTopWindowEvent(KRTopWindowEvent& event) {
    KRUIComponent* component = asComponent();
    switch (event.getKind()) {
    case kCollapsedEvent:
        if (component)
            component->setVisible(false);
        break;
    case kExpandedEvent:
        if (component)
            component->setVisible(true);
        break;
    // A finished move saves the position alone and a finished resize the size alone, so each
    // leaves the other remembered value as it was.
    case KRTopWindowEvent::kMoveEnded:
        if (m_class)
            m_class->savePreviousPosAndSize(true, false);
        break;
    case KRTopWindowEvent::kResizeEnded:
        if (m_class)
            m_class->savePreviousPosAndSize(false, true);
        break;
    default:
        break;
    }
}

bool KRTopWindow::computeKeySize_Default(KRPixSize& size, KRKeySizeTypesEnum type, int) {
    KRUIComponent* component = asComponent();
    if (!component || component->getNumChildren() == 0)
        return false;
    if (type != kKRKeySize_Minimum && type != kKRKeySize_Maximum && type != kKRKeySize_Preferred)
        return false;
    // All three size types answer with the first child's preferred size. Only the minimum replaces
    // a negative width: a child preferring (-1, 90) gives (280, 90) as minimum but (-1, 90) as
    // maximum and preferred. A negative height stays.
    size = component->getChild(0)->getKeySize(kKRKeySize_Preferred);
    if (type == kKRKeySize_Minimum && size.width < 0)
        size.width = KR_DEFAULT_TopWindow_SizeX;
    return true;
}

bool KRTopWindow::isInTopWindowContainer() const {
    return getTopWindowContainer() != nullptr;
}

KRUIComponent* KRTopWindow::getTopWindowContainer() const {
    KRUIComponent* component = asComponent();
    KRUIComponent* parent = component ? component->getParent() : nullptr;
    return KRTopWindowMgr::isTopWindowContainer(parent) ? parent : nullptr;
}

bool KRTopWindow::isInPopUpMode() const {
    const auto* container = dynamic_cast<const KRTopWindowContainer*>(getTopWindowContainer());
    return container && container->isInPopUpMode();
}

bool KRTopWindow::sendTopWindowEvent(KRUIComponent* component, KRTopWindowEvent& event) {
    auto* window = dynamic_cast<KRTopWindow*>(component);
    if (!window)
        return false;
    window->onTopWindowEvent(event);
    return true;
}

// One id names everything: for "log" the state parameter is "log", the command "TWpopup-log" and
// the title text "log-title". The record's constructor adds "log-pos" and "log-size", and
// setWinStateParam adds "log-open".
KRTopWindowClass* KRTopWindow::buildTopWindowClassForSingleton(const KRClassType& type, KRStringC id) {
    KRCountedPtr<KRTopWindowSwitchParam> state(new KRTopWindowSwitchParam(id));
    state->setTextRsc(KRResourceServer::findTextRsc(id));
    // Whether a window is open is never saved.
    state->removeFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton())
        pool->addParam(state.get());

    KRCommand* toggle = createCommand(KRStringC("TWpopup-") + id);
    if (toggle)
        toggle->setTextRsc(KRResourceServer::findTextRsc(id + "-title"));

    auto* record = new KRTopWindowClass(id);
    record->setFlags(record->getFlags() | KRTopWindowClass::kFlagSingleton);
    record->setClassType(&type);
    record->setId(id);
    record->setWinStateParam(state.get());
    state->setTopWindowClass(record);
    if (toggle)
        record->setSwitchWindowCmd(toggle);
    KRTopWindowMgr::getMgr()->addTopWindowClass(record);
    return record;
}

// Without a state parameter the record makes a new window at each opening. The create command
// carries the plain id, with no prefix.
KRTopWindowClass* KRTopWindow::buildTopWindowClassForNonSingleton(const KRClassType& type, KRStringC id) {
    KRCommand* create = createCommand(id);
    auto* record = new KRTopWindowClass(id);
    record->setFlags(record->getFlags() & ~KRTopWindowClass::kFlagSingleton);
    record->setClassType(&type);
    if (create)
        record->setCreateWindowCmd(create);
    KRTopWindowMgr::getMgr()->addTopWindowClass(record);
    return record;
}
