#pragma once

#include "framework/app/KRTimer.h"

// The one-shot timer of one mouse button of the advanced events manager.
// Its tick goes to the current manager, whichever manager owns the timer: a
// tick during a nested event loop reaches the nested loop's manager.
class KRAdvEventTimer : public KRTimer {
public:
    void onNotify(KRNotifyTimerEvent& event) override;
};

// The one-shot timer of one pressed key; its tick goes to the current
// manager, which ignores a timer it does not own.
class KRAdvKeyEventTimer : public KRTimer {
public:
    void onNotify(KRNotifyTimerEvent& event) override;
};
