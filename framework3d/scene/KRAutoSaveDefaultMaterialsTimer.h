#pragma once

#include "framework/app/KRTimer.h"

// The one-shot timer that saves the default materials once a burst of
// change requests is over.
class KRAutoSaveDefaultMaterialsTimer : public virtual KRTimer {
    KR_TYPED_DECLARE();

public:
    KRAutoSaveDefaultMaterialsTimer() = default;

    // Saves the default materials when a manager exists.
    void onNotify(KRNotifyTimerEvent& event) override;
};
