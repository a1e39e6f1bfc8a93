#pragma once

#include "framework/core/KRTyped.h"

class KRHotKey;
class KRKeyEvent;

// What a hot key's scope (KRHotKeyScopeInterface) is handed: the key event
// being handled and the hot key it matched (neither owned), and whether the
// scope wants the hit recorded among the last hit hot keys.
class KRHotKeyEvent : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRHotKeyEvent() = default;
    KRHotKeyEvent(KRKeyEvent* keyEvent, const KRHotKey* hotKey) : m_keyEvent(keyEvent), m_hotKey(hotKey) {}
    KRHotKeyEvent(const KRHotKeyEvent&) = default;
    KRHotKeyEvent& operator=(const KRHotKeyEvent&) = default;
    ~KRHotKeyEvent() override = default;

    KRKeyEvent* getKeyEvent() const { return m_keyEvent; }
    const KRHotKey* getHotKey() const { return m_hotKey; }
    bool getShowText() const { return m_showText; }
    void setShowText(bool show) { m_showText = show; }

private:
    KRKeyEvent* m_keyEvent = nullptr;
    const KRHotKey* m_hotKey = nullptr;
    bool m_showText = false;
};
