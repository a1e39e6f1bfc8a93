#pragma once

class KRUIComponent_NO;

// What every Qt widget a component peer makes carries: the back pointer to
// that peer. The peer sets it when it adopts the widget and clears it before
// it lets the widget go, so that a widget destroyed later calls nobody.
class myQWidgetBase {
public:
    KRUIComponent_NO* getPeer() const { return m_peer; }
    void setPeer(KRUIComponent_NO* peer) { m_peer = peer; }

protected:
    // From the widget's destructor: the peer forgets the widget.
    void notifyPeerOfDestruction();

private:
    KRUIComponent_NO* m_peer = nullptr;
};
