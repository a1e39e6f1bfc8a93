#pragma once

#include "framework/app/KRTimer.h"
#include "framework/core/KRArray.h"
#include "framework/ui/KRStartUIAnimOptions.h"

class KRUIAnimKeyFrameEvent;
class KRUIComponent;

// The repeating timer behind one component's animation: every tick within
// the duration becomes a key frame for the component; the first tick past
// it ends the component's animation.
//
// The component may end its animation (and so retire this timer) from
// inside a tick: a retired timer is freed only once the tick has returned,
// when control is back in the platform event loop (at once after the tick
// when there is no platform application, since then only a direct call
// ticks it).
class KRUICompAnimTimer : public KRTimer {
    KR_TYPED_DECLARE();

    // A timer for no component (the class registry's): its ticks do
    // nothing.
    KRUICompAnimTimer() = default;
    KRUICompAnimTimer(KRUIComponent* component, const KRStartUIAnimOptions& options);
    // The same component and options, not running, not retired.
    KRUICompAnimTimer(const KRUICompAnimTimer& other);
    KRUICompAnimTimer& operator=(const KRUICompAnimTimer&) = delete;
    ~KRUICompAnimTimer() override = default;

    void onNotify(KRNotifyTimerEvent& tick) override;
    void onDurationEnded(KRTimerDurationEndedEvent& event) override;

    KRUIComponent* getComponent() const { return m_component; }
    const KRStartUIAnimOptions& getOptions() const { return m_options; }
    // Current time and ratio of the animation as of the last tick.
    void fillTimeInfo(KRUIAnimKeyFrameEvent& event) const;

    // Stops the timer and frees it, or, inside its own tick, has it freed
    // once the tick has returned.
    void retire();
    // Frees the retired timers whose tick has returned (also called at
    // release, so that none outlives the program).
    static void deleteRetiredTimers();

    // The running timers of all components, in start order.
    static KRArray<KRUICompAnimTimer*> s_animTimers;

private:
    void afterTick();

    KRUIComponent* m_component = nullptr;
    KRStartUIAnimOptions m_options;
    int m_tickDepth = 0;
    bool m_retired = false;
};
