#include "framework/ui/layouts/KRTopWindow.h"

#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRTopWindowHooks.h"

KR_TYPED_DEFINE(KRTopWindow, KRTyped);

int KRTopWindow::KR_DEFAULT_TopWindow_SizeX = 280;

namespace {

constexpr int kCollapsedEvent = 12;
constexpr int kExpandedEvent = 13;

void savePlace(KRTopWindowClass* record, bool pos, bool size) {
    KRTopWindowHooks* hooks = KRTopWindowHooks::get();
    if (record && hooks) {
        hooks->savePreviousPosAndSize(record, pos, size);
    }
}

KRTopWindowClass* buildClass(const KRClassType& type, const KRStringC& id, bool singleton) {
    KRTopWindowHooks* hooks = KRTopWindowHooks::get();
    return hooks ? hooks->buildTopWindowClass(type, id, singleton) : nullptr;
}

}  // namespace

KRUIComponent* KRTopWindow::asComponent() const { return dynamic_cast<KRUIComponent*>(const_cast<KRTopWindow*>(this)); }

void KRTopWindow::buildContent() {
    if (KRUIComponent* component = asComponent()) {
        component->setContentLocked(true);
    }
}

void KRTopWindow::onTopWindowEvent(KRTopWindowEvent& event) {
    KRUIComponent* component = asComponent();
    switch (event.getKind()) {
        case kCollapsedEvent:
            if (component) {
                component->setVisible(false);
            }
            break;
        case kExpandedEvent:
            if (component) {
                component->setVisible(true);
            }
            break;
        case KRTopWindowEvent::kMoveEnded:
            savePlace(m_class, true, false);
            break;
        case KRTopWindowEvent::kResizeEnded:
            savePlace(m_class, false, true);
            break;
        default:
            break;
    }
}

bool KRTopWindow::computeKeySize_Default(KRPixSize& size, KRKeySizeTypesEnum type, int) {
    KRUIComponent* component = asComponent();
    if (!component || component->getNumChildren() == 0) {
        return false;
    }
    if (type != kKRKeySize_Minimum && type != kKRKeySize_Maximum && type != kKRKeySize_Preferred) {
        return false;
    }
    size = component->getChild(0)->getKeySize(kKRKeySize_Preferred);
    if (type == kKRKeySize_Minimum && size.width < 0) {
        size.width = KR_DEFAULT_TopWindow_SizeX;
    }
    return true;
}

bool KRTopWindow::isInTopWindowContainer() const { return getTopWindowContainer() != nullptr; }

KRUIComponent* KRTopWindow::getTopWindowContainer() const {
    KRUIComponent* component = asComponent();
    KRUIComponent* parent = component ? component->getParent() : nullptr;
    return parent && KRUIComponentsInternal::isOfClass(parent, "KRTopWindowContainer") ? parent : nullptr;
}

bool KRTopWindow::isInPopUpMode() const {
    KRUIComponent* container = getTopWindowContainer();
    const auto* frame = container ? dynamic_cast<const KRFrame*>(container->getParent()) : nullptr;
    return frame && frame->isPopUp();
}

bool KRTopWindow::sendTopWindowEvent(KRUIComponent* component, KRTopWindowEvent& event) {
    auto* window = dynamic_cast<KRTopWindow*>(component);
    if (!window) {
        return false;
    }
    window->onTopWindowEvent(event);
    return true;
}

KRTopWindowClass* KRTopWindow::buildTopWindowClassForSingleton(const KRClassType& type, KRStringC id) {
    return buildClass(type, id, true);
}

KRTopWindowClass* KRTopWindow::buildTopWindowClassForNonSingleton(const KRClassType& type, KRStringC id) {
    return buildClass(type, id, false);
}
