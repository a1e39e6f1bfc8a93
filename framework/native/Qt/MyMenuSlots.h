#pragma once

#include <QObject>

class KRSMenu_NO;
class QAction;
class QPoint;

// Receives a menu's platform signals for its peer; does nothing once the
// peer is cleared.
class MyMenuSlots : public QObject {
    Q_OBJECT

public:
    explicit MyMenuSlots(KRSMenu_NO* peer) : m_peer(peer) {}
    void setPeer(KRSMenu_NO* peer) { m_peer = peer; }

public slots:
    void aboutToShow();
    void aboutToHide();
    void hovered(QAction* qAction);
    void triggered(QAction* qAction);
    void customContextMenuRequested(const QPoint& pos);

private:
    KRSMenu_NO* m_peer = nullptr;
};
