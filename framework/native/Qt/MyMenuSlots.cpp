/*
 * Hands each menu signal to the matching handler of the peer, testing the peer at every call
 * because setPeer can clear it while the signals are still connected.
 */
#include "framework/native/Qt/MyMenuSlots.h"

#include "framework/native/Qt/KRSMenu_NO.h"

void MyMenuSlots::aboutToShow() {
    if (m_peer) {
        m_peer->onAboutToShow();
    }
}

void MyMenuSlots::aboutToHide() {
    if (m_peer) {
        m_peer->onAboutToHide();
    }
}

void MyMenuSlots::hovered(QAction* qAction) {
    if (m_peer) {
        m_peer->onHovered(qAction);
    }
}

void MyMenuSlots::triggered(QAction* qAction) {
    if (m_peer) {
        m_peer->onTriggered(qAction);
    }
}

void MyMenuSlots::customContextMenuRequested(const QPoint& pos) {
    if (m_peer) {
        m_peer->onCustomContextMenuRequested(pos);
    }
}
