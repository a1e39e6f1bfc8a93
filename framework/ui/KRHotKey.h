#pragma once

#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/app/KRModifierFlags.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringW.h"

class KRBoolParam;
class KRCommand;

// A key and an exact modifier word bound to a target: a command that the key
// runs, or a bool param that it toggles (a tool's switch param is one). The
// hot key holds one count on its target; copies share the target.
class KRHotKey {
public:
    KRHotKey() = default;
    KRHotKey(int keyCode, KRModifierFlags modifiers, KRExecutiveLayerObject* target);
    KRHotKey(const KRHotKey& other) = default;
    KRHotKey& operator=(const KRHotKey& other) = default;
    virtual ~KRHotKey() = default;

    int getKeyCode() const { return m_keyCode; }
    void setKeyCode(int keyCode) { m_keyCode = keyCode; }
    // Compared as a whole word: mouse-button bits count too.
    KRModifierFlags getModifiers() const { return m_modifiers; }
    void setModifiers(KRModifierFlags modifiers) { m_modifiers = modifiers; }

    KRExecutiveLayerObject* getTarget() const { return m_target.get(); }
    // The new target is counted before the old one is released.
    void setTarget(KRExecutiveLayerObject* target) { m_target = target; }
    void setCommand(KRCommand* command);
    void setBoolParam(KRBoolParam* param);
    // The target when it is of that kind; null otherwise.
    KRCommand* getCommand() const;
    KRBoolParam* getBoolParam() const;

    // What menus and messages show: "Ctrl+Shift+Del" style for the Delete
    // key, otherwise Qt's portable text of the key with Ctrl, Shift and Alt
    // (Meta and mouse buttons are not shown; a key without a Qt key shows
    // only its modifiers).
    KRStringW toString() const;
    // Hot keys are not read back from text: nothing.
    void fromString(const KRStringW&) {}

private:
    int m_keyCode = 0;
    KRModifierFlags m_modifiers = 0;
    KRCountedPtr<KRExecutiveLayerObject> m_target;
};
