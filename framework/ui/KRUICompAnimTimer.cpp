/*
 * Turns timer ticks into key frames for one component and puts off the timer's own deletion when
 * it is retired during a tick. Both hooks raise m_tickDepth around their call into the component
 * and finish in afterTick, which at depth zero moves a retired timer to a static list.
 * deleteRetiredTimers empties that list, from a queued call or directly when there is no
 * QCoreApplication.
 */
#include "framework/ui/KRUICompAnimTimer.h"

#include "framework/ui/KRUIAnimKeyFrameEvent.h"
#include "framework/ui/KRUIComponent.h"

#include <QCoreApplication>
#include <QMetaObject>

KR_TYPED_DEFINE(KRUICompAnimTimer, KRTimer);

KRArray<KRUICompAnimTimer*> KRUICompAnimTimer::s_animTimers;

namespace {

// Retired timers waiting for their tick to return.
KRArray<KRUICompAnimTimer*> s_retiredTimers;
bool s_deletionQueued = false;

}  // namespace

KRUICompAnimTimer::KRUICompAnimTimer(KRUIComponent* component, const KRStartUIAnimOptions& options)
    : m_component(component), m_options(options) {
    setInterval(options.interval);
    setDuration(options.duration);
    setOneShot(false);
}

KRUICompAnimTimer::KRUICompAnimTimer(const KRUICompAnimTimer& other)
    : KRNativeObjectContainer(other), KRTimer(other), m_component(other.m_component), m_options(other.m_options) {}

void KRUICompAnimTimer::fillTimeInfo(KRUIAnimKeyFrameEvent& event) const {
    const long long elapsed = getElapsedTime();
    event.setCurrentTime(static_cast<int>(elapsed));
    // 250 ms into a duration of 1000 gives 0.25; a duration of zero or less gives 0 instead of a
    // division by zero.
    event.setRatio(m_options.duration > 0 ? static_cast<float>(elapsed) / static_cast<float>(m_options.duration)
                                          : 0.0f);
}

void KRUICompAnimTimer::onNotify(KRNotifyTimerEvent& tick) {
    if (!m_component) {
        return;
    }
    KRUIAnimKeyFrameEvent frame;
    frame.setTimeStamp(tick.getTimeStamp());
    fillTimeInfo(frame);
    // The component may call retire() from inside this call; the raised depth makes that only mark
    // the timer, so this object still exists for afterTick.
    ++m_tickDepth;
    m_component->onAnimationKeyFrameEvent(frame);
    afterTick();
}

void KRUICompAnimTimer::onDurationEnded(KRTimerDurationEndedEvent&) {
    if (!m_component) {
        return;
    }
    ++m_tickDepth;
    if (m_component->hasFlag(KRUIComponent::kFlagAnimationRunning)) {
        m_component->endAnimation();
    }
    afterTick();
}

void KRUICompAnimTimer::afterTick() {
    --m_tickDepth;
    if (!m_retired || m_tickDepth > 0) {
        return;
    }
    s_retiredTimers.push_back(this);
    if (!QCoreApplication::instance()) {
        // Nothing but the direct caller ticks the timer, and the timer
        // touches nothing of its own once this hook has returned.
        deleteRetiredTimers();
        return;
    }
    // One queued call frees every timer listed by the time it runs.
    if (s_deletionQueued) {
        return;
    }
    s_deletionQueued = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { deleteRetiredTimers(); }, Qt::QueuedConnection);
}

void KRUICompAnimTimer::retire() {
    stopTimer();
    if (m_tickDepth > 0) {
        m_retired = true;
        return;
    }
    delete this;
}

void KRUICompAnimTimer::deleteRetiredTimers() {
    // Reset before the deletions, so that a timer retired while they run can queue a call of its
    // own.
    s_deletionQueued = false;
    KRArray<KRUICompAnimTimer*> retired;
    retired.swap(s_retiredTimers);
    for (KRUICompAnimTimer* timer : retired) {
        delete timer;
    }
}
