#pragma once

#include "KRNativeObject.h"

#if LOFTAN_DESKTOP
#include <memory>

class QTimer;
#endif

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
#if LOFTAN_DESKTOP
    // The desktop build's peer runs a platform timer with its owner's
    // interval and one-shot setting; each expiry, delivered by the event
    // loop, calls the owner's signalNotify. The owner may delete itself (and
    // so this peer) during that call: the platform timer then goes once its
    // signal has returned. A copy has no platform timer of its own.
    KRTimer_NO() = default;
    KRTimer_NO(const KRTimer_NO& other) : KRTyped(other), KRNativeObject(other) {}
    KRTimer_NO& operator=(const KRTimer_NO&) = delete;
    ~KRTimer_NO() override;

    // Starts (or restarts) the platform timer; false without an owner timer.
    bool onStartTimer();
    void onStopTimer();
    bool isRunning() const;

private:
    void onExpiry();

    QTimer* m_qtimer = nullptr;
    bool m_inExpiry = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
#else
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
#endif
};
