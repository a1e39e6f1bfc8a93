#include "framework/native/Qt/MyMenuQAction.h"

#include "framework/app/KRAutoBackInEventLoop.h"
#include "framework/native/Qt/KRSMenuComponent_NO_Qt.h"

void MyMenuQAction::processAction() {
    // The back-in-event-loop work runs once, after the choice was handled.
    KRAutoBackInEventLoop deferral(0);
    if (m_peer) {
        m_peer->onActionChosen(this);
    }
}
