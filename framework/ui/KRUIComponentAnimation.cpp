// The animation operations of KRUIComponent, over KRUICompAnimTimer.

#include "framework/ui/KRUIComponent.h"

#include "framework/ui/KRUIAnimKeyFrameEvent.h"
#include "framework/ui/KRUICompAnimTimer.h"

// Running animations live in one static timer list shared by all components, and a flag on the
// component mirrors its entry there: starting sets both, ending clears both, and the time query
// searches the list alone.
bool KRUIComponent::startAnimation(KRStartUIAnimOptions& options) {
    if (hasFlag(kFlagAnimationRunning)) {
        return false;
    }
    auto* timer = new KRUICompAnimTimer(this, options);
    timer->startTimer();
    KRUICompAnimTimer::s_animTimers.push_back(timer);
    setFlag(kFlagAnimationRunning, true);
    return true;
}

bool KRUIComponent::endAnimation() {
    if (!hasFlag(kFlagAnimationRunning)) {
        return false;
    }
    KRArray<KRUICompAnimTimer*>& timers = KRUICompAnimTimer::s_animTimers;
    for (long long i = 0; i < timers.size(); ++i) {
        if (timers[i]->getComponent() != this) {
            continue;
        }
        KRUICompAnimTimer* timer = timers[i];
        // Out of the list before retire(), so a search made during that call no longer finds this
        // timer.
        timers.erase(timers.begin() + i);
        timer->retire();
        break;
    }
    // Cleared last, even when no timer matched; while it is set, startAnimation returns false.
    setFlag(kFlagAnimationRunning, false);
    return true;
}

bool KRUIComponent::getCurrentAnimTimeInfo(const KRStringC& name, KRUIAnimKeyFrameEvent& record) const {
    for (const KRUICompAnimTimer* timer : KRUICompAnimTimer::s_animTimers) {
        if (timer->getComponent() == this && timer->getOptions().name == name) {
            timer->fillTimeInfo(record);
            return true;
        }
    }
    return false;
}
