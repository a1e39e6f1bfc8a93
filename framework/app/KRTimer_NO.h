#pragma once

#include "framework/app/KRNativeObject.h"

#if LOFTAN_DESKTOP
class MyQTimer;
#endif

// The timer's native peer in a build without an event loop: there is no
// platform timer behind it, so it never starts, never runs and never ticks.
// A KRTimer therefore stays idle whatever is asked of it.
//
// Registered as "KRTimer_NO_Mac" (the desktop build's peer as
// "KRTimer_NO_Qt"): files and the class registry know the peer by that name. The class builder and emptyClone make a
// peer without an owner; copyClone makes a peer with the same owner (which keeps holding the original).
class KRTimer_NO : public virtual KRNativeObject {
    KR_TYPED_DECLARE();

public:
#if LOFTAN_DESKTOP
    // The desktop build's peer runs a platform timer (MyQTimer, made on the
    // first start) with its owner's interval and one-shot setting; each
    // expiry, delivered by the event loop, calls the owner's signalNotify
    // with the application time of the tick. The owner may stop or delete
    // itself (and so this peer) during that call: a platform timer let go
    // inside its own tick is deleted once the tick has returned. A copy has
    // no platform timer of its own.
    KRTimer_NO() = default;
    KRTimer_NO(const KRTimer_NO& other) : KRTyped(other), KRNativeObject(other) {}
    KRTimer_NO& operator=(const KRTimer_NO&) = delete;
    ~KRTimer_NO() override;

    // Makes the platform timer when there is none, sets its interval and
    // single-shot property from the owner and (re)starts it; false without
    // an owner timer.
    bool onStartTimer();
    // Stops and deletes the platform timer; false when there was none.
    bool onStopTimer();
    bool isRunning() const;
    // The platform timer (null while stopped).
    MyQTimer* getQtTimer() const { return m_qtimer; }

private:
    friend class MyQTimer;
    void releaseQtTimer();

    MyQTimer* m_qtimer = nullptr;

public:
#else
    KRTimer_NO() = default;
    KRTimer_NO(const KRTimer_NO&) = default;
    KRTimer_NO& operator=(const KRTimer_NO&) = default;
    ~KRTimer_NO() override = default;

    // Starts nothing: false.
    bool onStartTimer() { return false; }
    // Nothing to stop: false.
    bool onStopTimer() { return false; }
    // Never running: false.
    bool isRunning() const { return false; }
#endif
};
