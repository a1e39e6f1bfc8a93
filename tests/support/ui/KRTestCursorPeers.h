#pragma once

#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/ui/KRNativePeerFactory.h"

// Platform peers whose mouse cursor is where the test last sent a platform
// event, as a pointer device would move it (the display-less platform moves
// no cursor for QTest's window events).
class KRTestCursorMgrPeer : public KRUIComponentsMgr_NO {
public:
    using KRUIComponentsMgr_NO::KRUIComponentsMgr_NO;
    KRVec2i getMouseScreenPos() const override { return cursor; }
    KRVec2i cursor;
};

// The platform's peers, with the components manager's above.
class KRTestCursorPeerFactory : public KRNativePeerFactory {
public:
    KRUIComponentsMgr_NO* createComponentsMgrPeer(KRUIComponentsMgr* mgr) override {
        return new KRTestCursorMgrPeer(mgr);
    }
};
