#pragma once

#include "framework/app/KRTimer.h"

// The timer of the deferred auto-save: one-shot, 500 ms. Its tick saves the
// auto-save preferences of the preference manager when they are pending, so
// that a burst of changes is written once.
class KRAutoSavePrefTimer : public KRTimer {
    KR_TYPED_DECLARE();

public:
    KRAutoSavePrefTimer();
    KRAutoSavePrefTimer(const KRAutoSavePrefTimer&) = default;
    KRAutoSavePrefTimer& operator=(const KRAutoSavePrefTimer&) = default;
    ~KRAutoSavePrefTimer() override = default;

    static constexpr int s_intervalMS = 500;

    // KRPrefMgr::saveAutoSavePreferencesNow(true); nothing without a
    // manager.
    void onNotify(KRNotifyTimerEvent& event) override;
};
