#include "framework/native/Qt/myQWidgetBase.h"

#include "framework/native/Qt/KRUIComponent_NO.h"

void myQWidgetBase::notifyPeerOfDestruction() {
    KRUIComponent_NO* peer = m_peer;
    m_peer = nullptr;
    if (peer) {
        peer->onQWidgetDestroyed();
    }
}
