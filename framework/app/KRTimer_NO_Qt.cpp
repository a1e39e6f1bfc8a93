// The desktop build's timer peer over a platform timer.
#if LOFTAN_DESKTOP

#include "framework/app/KRTimer_NO.h"

#include "framework/app/KRTimer.h"
#include "framework/app/MyQTimer.h"
#include "framework/core/KRTimeServer.h"

#include <QPointer>

KR_TYPED_DEFINE_NAMED(KRTimer_NO, "KRTimer_NO_Qt", KRNativeObject);

KRTimer_NO::~KRTimer_NO() { releaseQtTimer(); }

bool KRTimer_NO::onStartTimer() {
    KRTimer* owner = dynamic_cast<KRTimer*>(getOwner());
    if (owner == nullptr) {
        return false;
    }
    if (m_qtimer == nullptr) {
        m_qtimer = new MyQTimer(this);
    }
    m_qtimer->setInterval(owner->getInterval() > 0 ? owner->getInterval() : 0);
    m_qtimer->setSingleShot(owner->isOneShot());
    m_qtimer->start();
    return true;
}

bool KRTimer_NO::onStopTimer() {
    if (m_qtimer == nullptr) {
        return false;
    }
    releaseQtTimer();
    return true;
}

bool KRTimer_NO::isRunning() const { return m_qtimer != nullptr && m_qtimer->isActive(); }

void KRTimer_NO::releaseQtTimer() {
    MyQTimer* qtimer = m_qtimer;
    m_qtimer = nullptr;
    if (qtimer != nullptr) {
        qtimer->release();
    }
}

MyQTimer::~MyQTimer() {
    if (m_peer != nullptr) {
        m_peer->m_qtimer = nullptr;
    }
}

void MyQTimer::release() {
    m_peer = nullptr;
    stop();
    // Deleting the timer inside its own timerEvent would leave Qt's handler
    // running on freed memory.
    if (m_inTick) {
        deleteLater();
    } else {
        delete this;
    }
}

void MyQTimer::timerEvent(QTimerEvent* event) {
    KRTimer* owner = m_peer != nullptr ? dynamic_cast<KRTimer*>(m_peer->getOwner()) : nullptr;
    if (owner == nullptr) {
        QTimer::timerEvent(event);
        return;
    }
    const QPointer<MyQTimer> self(this);
    m_inTick = true;
    KRNotifyTimerEvent tick;
    tick.setTimeStamp(KRTimeServer::getAppTimeInMS());
    owner->signalNotify(tick);
    // Released during the tick (the owner stopped or deleted itself): the
    // deferred deletion is queued and nothing of the owner may be touched.
    if (self.isNull() || m_peer == nullptr) {
        return;
    }
    m_inTick = false;
    QTimer::timerEvent(event);
}

#endif
