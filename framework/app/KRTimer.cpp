/*
 * Runs a timer through a native peer made on demand: starting, stopping and the running query all
 * reach it through getTimerPeer. Ticks come in through signalNotify, which measures from the time
 * startTimer recorded and passes each one to either onNotify or onDurationEnded.
 */
#include "framework/app/KRTimer.h"

#include "framework/app/KRTimer_NO.h"
#include "framework/core/KRTimeServer.h"

#include <climits>

// The event types first, then the timer: the order in which this unit
// registers them.
KR_TYPED_DEFINE(KRNotifyTimerEvent, KREvent);
KR_TYPED_DEFINE(KRTimerDurationEndedEvent, KREvent);
KR_TYPED_DEFINE(KRTimer, KRNativeObjectContainer);

namespace {

constexpr long long kNoDuration = -1;

// now - start, saturated: a clock source may answer times far apart enough
// for the plain difference to overflow.
long long elapsedBetween(long long start, long long now) {
    long long elapsed = 0;
    if (__builtin_sub_overflow(now, start, &elapsed)) {
        return now < start ? LLONG_MIN : LLONG_MAX;
    }
    return elapsed;
}

}  // namespace

KRNativeObject* KRTimer::getNativeObject() {
    KRNativeObject* held = getHeldNativeObject();
    if (held != nullptr) {
        return held;
    }
    auto* peer = new KRTimer_NO();
    // Stored before afterNew runs, so a nested getNativeObject call finds this peer instead of
    // making another.
    takeNativeObject(peer);
    peer->afterNew();
    return peer;
}

KRTimer_NO* KRTimer::getTimerPeer() { return dynamic_cast<KRTimer_NO*>(getNativeObject()); }

bool KRTimer::startTimer() {
    KRTimer_NO* peer = getTimerPeer();
    if (peer == nullptr) {
        return false;
    }
    // Recorded before the peer starts, so that even an immediate tick measures from this start.
    m_startTime = KRTimeServer::getAppTimeInMS();
    return peer->onStartTimer();
}

void KRTimer::stopTimer() {
    KRTimer_NO* peer = getTimerPeer();
    if (peer != nullptr) {
        peer->onStopTimer();
    }
}

void KRTimer::onNotify(KRNotifyTimerEvent&) {}

void KRTimer::onDurationEnded(KRTimerDurationEndedEvent&) {}

bool KRTimer::isRunning() {
    KRTimer_NO* peer = getTimerPeer();
    return peer != nullptr && peer->isRunning();
}

void KRTimer::signalNotify(KRNotifyTimerEvent& tick) {
    if (m_duration != kNoDuration) {
        m_elapsed = elapsedBetween(m_startTime, KRTimeServer::getAppTimeInMS());
        // With a duration of 2000, an elapsed 2000 still reaches onNotify; 3000 ends the timer.
        if (m_elapsed > m_duration) {
            stopTimer();
            KRTimerDurationEndedEvent ended;
            ended.setTimeStamp(tick.getTimeStamp());
            // No member is touched after this hook, so an override may delete the timer.
            onDurationEnded(ended);
            return;
        }
    }
    onNotify(tick);
}
