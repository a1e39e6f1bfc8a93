// The desktop build's timer peer over a platform timer.
#if LOFTAN_DESKTOP

#include "KRTimer_NO.h"

#include "KRTimeServer.h"
#include "KRTimer.h"

#include <QTimer>

KRTimer_NO::~KRTimer_NO() {
    *m_alive = false;
    if (m_qtimer == nullptr) {
        return;
    }
    m_qtimer->stop();
    // Deleting the platform timer inside its own signal would pull it from
    // under the emission.
    if (m_inExpiry) {
        m_qtimer->deleteLater();
    } else {
        delete m_qtimer;
    }
}

bool KRTimer_NO::onStartTimer() {
    KRTimer* owner = dynamic_cast<KRTimer*>(getOwner());
    if (owner == nullptr) {
        return false;
    }
    if (m_qtimer == nullptr) {
        m_qtimer = new QTimer();
        QObject::connect(m_qtimer, &QTimer::timeout, [this] { onExpiry(); });
    }
    m_qtimer->setInterval(owner->getInterval() > 0 ? owner->getInterval() : 0);
    m_qtimer->setSingleShot(owner->isOneShot());
    m_qtimer->start();
    return true;
}

void KRTimer_NO::onStopTimer() {
    if (m_qtimer != nullptr) {
        m_qtimer->stop();
    }
}

bool KRTimer_NO::isRunning() const { return m_qtimer != nullptr && m_qtimer->isActive(); }

void KRTimer_NO::onExpiry() {
    KRTimer* owner = dynamic_cast<KRTimer*>(getOwner());
    if (owner == nullptr) {
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_inExpiry = true;
    KRNotifyTimerEvent tick;
    tick.setTimeStamp(KRTimeServer::getAppTimeInMS());
    owner->signalNotify(tick);
    if (*alive) {
        m_inExpiry = false;
    }
}

#endif
