#pragma once

#if LOFTAN_DESKTOP

#include <QTimer>

class KRTimer_NO;

// The platform timer of a framework timer's peer. Each expiry notifies the
// peer's owner, then runs Qt's own handling (the timeout signal, the stop of
// a single-shot timer). Its destructor tells the peer, which then holds no
// platform timer.
class MyQTimer : public QTimer {
public:
    explicit MyQTimer(KRTimer_NO* peer) : m_peer(peer) {}
    ~MyQTimer() override;

    // The peer lets this timer go: no more notices, deleted at once or,
    // inside its own tick, once the tick has returned.
    void release();
    bool isInTick() const { return m_inTick; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    KRTimer_NO* m_peer;
    bool m_inTick = false;
};

#endif
