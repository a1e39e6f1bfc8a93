/*
 * Supplies the shared behaviour of widgets: stored key sizes, mouse-over tracking, and helpers for
 * subclasses that hold a platform peer. Such a subclass asks heldPeer() first and hands a newly
 * made peer to adoptPeer() only when there is none.
 */
#include "framework/ui/widgets/KRWidget.h"

#include "framework/app/KRApplication.h"
#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRMouseEvent.h"

#include <stdexcept>

KR_TYPED_DEFINE(KRWidget, KRUIComponent);

KRWidget::KRWidget() { setUseChildWindow(true); }

KRWidget::KRWidget(const KRWidget& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      m_widgetFlags(other.m_widgetFlags) {}

KRExecutiveLayerObject* KRWidget::getExecutiveLayerObject() const { return nullptr; }

bool KRWidget::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int) {
    const KRPixSize& stored = getStoredKeySize(kind);
    // A dimension counts as known when it is either valid or fixed, and each is judged on its own:
    // a known width of 200 with an unknown height gives (200, -1).
    const bool known[2] = {isKeySizeValid(kind, 0) || isKeySizeFixed(kind, 0),
                           isKeySizeValid(kind, 1) || isKeySizeFixed(kind, 1)};
    out = KRPixSize(known[0] ? stored.width : -1, known[1] ? stored.height : -1);
    return true;
}

void KRWidget::onMouseEvent(KRMouseEvent& event) {
    const _KRMouseEventType type = event.getType();
    if (type != kKRMouseEvent_Enter && type != kKRMouseEvent_Leave) {
        return;
    }
    if (type == kKRMouseEvent_Enter) {
        m_widgetFlags |= kFlagMouseOver;
    } else {
        m_widgetFlags &= ~kFlagMouseOver;
    }
    // The mouse-over bit is already updated here, so a repaint sees the new state.
    if ((m_widgetFlags & kFlagRepaintOnEnterLeave) != 0) {
        askRepaint();
    }
}

KRUIComponent_NO* KRWidget::heldPeer() const { return static_cast<KRUIComponent_NO*>(getHeldNativeObject()); }

// The peer is taken before the update, so code that runs during the update and asks for the peer
// finds this one held instead of making a second.
KRUIComponent_NO* KRWidget::adoptPeer(KRUIComponent_NO* peer) {
    takeNativeObject(peer);
    updateNOIfNeeded();
    return heldPeer();
}

bool KRWidget::documentIsLocked() { return KRApplication::s_app && KRApplication::s_app->documentIsLocked(); }

int KRWidget::checkedCount(int n) {
    if (n < 0) {
        throw std::length_error("KRArray: too many elements");
    }
    return n;
}
