#pragma once

#include "framework/core/KRTyped.h"

class KRHotKeyEvent;

// Mixed into a hot key's target (a command or a bool param, such as a tool's
// switch param) that wants to see every key event of its hot key first: the
// down and up, typed, double-key and long-press events. It may consume the
// event to take it over, and set the hot-key event's show-text flag to have
// the hit recorded.
class KRHotKeyScopeInterface : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRHotKeyScopeInterface() = default;
    KRHotKeyScopeInterface(const KRHotKeyScopeInterface&) = default;
    ~KRHotKeyScopeInterface() override = default;

    virtual void onHotKeyEvent(KRHotKeyEvent&) {}
};
