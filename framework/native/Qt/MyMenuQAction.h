#pragma once

#include <QAction>

class KRSMenuComponent_NO_Qt;

// The platform action of a menu entry. Choosing it hands the choice to the
// entry's peer (nothing once the peer let it go).
class MyMenuQAction : public QAction {
    Q_OBJECT

public:
    MyMenuQAction(const QString& text, KRSMenuComponent_NO_Qt* peer) : QAction(text, nullptr), m_peer(peer) {}

    KRSMenuComponent_NO_Qt* getPeer() const { return m_peer; }
    void setPeer(KRSMenuComponent_NO_Qt* peer) { m_peer = peer; }

public slots:
    void processAction();

private:
    KRSMenuComponent_NO_Qt* m_peer = nullptr;
};
