#pragma once

#include "KRNativeObject.h"

// The timer's native peer in a build without an event loop: there is no
// platform timer behind it, so it never starts, never runs and never ticks.
// A KRTimer therefore stays idle whatever is asked of it.
//
// Registered as "KRTimer_NO_Mac": files and the class registry know the peer
// by that name. The class builder and emptyClone make a peer without an
// owner; copyClone makes a peer with the same owner (which keeps holding the
// original).
class KRTimer_NO : public virtual KRNativeObject {
    KR_TYPED_DECLARE();

public:
    KRTimer_NO() = default;
    KRTimer_NO(const KRTimer_NO&) = default;
    KRTimer_NO& operator=(const KRTimer_NO&) = default;
    ~KRTimer_NO() override = default;

    // Starts nothing: false.
    bool onStartTimer() { return false; }
    // Nothing to stop.
    void onStopTimer() {}
    // Never running: false.
    bool isRunning() const { return false; }
};
