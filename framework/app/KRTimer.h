#pragma once

#include "framework/app/KRNativeObjectContainer.h"
#include "framework/app/KRTimerEvents.h"

class KRTimer_NO;

// The framework's timer. Once started, its native peer (a KRTimer_NO) ticks
// every interval, once only when one-shot, and calls signalNotify, which
// hands the tick to onNotify; with a duration set, the first tick strictly
// past the duration stops the timer and goes to onDurationEnded instead.
// Classes derive from it and override the two hooks, which do nothing here.
//
// Times are application times (KRTimeServer::getAppTimeInMS), which advance
// in whole seconds: start and elapsed times are multiples of 1000 ms.
//
// In the engine's build the peer has no platform timer: startTimer answers
// false (it still records the start time), isRunning is always false and no
// tick ever comes by itself. signalNotify stays callable, and is how a tick
// is fed. In the desktop build the peer runs a platform timer whose expiries
// come from the event loop; a timer may delete itself in its own tick.
//
// A timer belongs to one thread and locks nothing. It owns its peer: the
// destructor (of the container part) deletes it. A copy has the same
// settings and times but no peer.
class KRTimer : public virtual KRNativeObjectContainer {
    KR_TYPED_DECLARE();

public:
    // Interval 100 ms, no duration (-1), not one-shot, start and elapsed
    // time 0, no peer yet.
    KRTimer() = default;
    KRTimer(const KRTimer&) = default;
    KRTimer& operator=(const KRTimer&) = default;
    ~KRTimer() override = default;

    // The peer, made on first request: a new KRTimer_NO owned by this timer,
    // whose afterNew runs once it is in place. A peer given through
    // takeNativeObject is answered as it is.
    KRNativeObject* getNativeObject() override;

    // Records the current application time as the start time and asks the
    // peer to start; answers what the peer answers (false in this build).
    // False, changing nothing, when the peer is not a KRTimer_NO.
    virtual bool startTimer();
    // Asks the peer to stop, when it is a KRTimer_NO.
    virtual void stopTimer();
    // One tick; empty here.
    virtual void onNotify(KRNotifyTimerEvent& event);
    // The timer stopped itself past its duration; empty here.
    virtual void onDurationEnded(KRTimerDurationEndedEvent& event);

    // The peer's answer (false in this build); false when the peer is not a
    // KRTimer_NO. Asking makes the peer when there is none yet.
    bool isRunning();

    // Called by the peer on every tick. With a duration set, the elapsed time
    // (now minus the start time) is stored first; when it is strictly
    // greater than the duration, the timer stops and onDurationEnded gets an
    // event stamped with the tick's time stamp, and the tick does not reach
    // onNotify. Otherwise the tick goes to onNotify.
    void signalNotify(KRNotifyTimerEvent& tick);

    // Milliseconds between ticks, for the platform timer.
    void setInterval(int ms) { m_interval = ms; }
    int getInterval() const { return m_interval; }
    // Milliseconds from the start after which the timer ends itself; -1 for
    // none.
    void setDuration(int ms) { m_duration = ms; }
    long long getDuration() const { return m_duration; }
    // A single tick, for the platform timer.
    void setOneShot(bool oneShot) { m_oneShot = oneShot; }
    bool isOneShot() const { return m_oneShot; }

    // Application time (ms) at which startTimer last ran; 0 before.
    long long getStartTime() const { return m_startTime; }
    // Milliseconds from the start time to the last tick; updated only while
    // a duration is set.
    long long getElapsedTime() const { return m_elapsed; }

private:
    // The peer as a KRTimer_NO, made when there is none; null when the peer
    // held is of another class.
    KRTimer_NO* getTimerPeer();

    bool m_oneShot = false;
    int m_interval = 100;
    long long m_duration = -1;
    long long m_startTime = 0;
    long long m_elapsed = 0;
};
