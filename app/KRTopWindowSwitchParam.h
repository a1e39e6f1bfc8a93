#pragma once

#include "framework/params/KRBoolParam.h"

class KRTopWindowClass;

// The window-state param of a singleton top-window class: its id is the
// class id and it is true while the class's window is open. Menus reach the
// record through it to show the switch command's hot key.
class KRTopWindowSwitchParam : public virtual KRBoolParam {
    KR_TYPED_DECLARE();

    KRTopWindowSwitchParam() = default;
    explicit KRTopWindowSwitchParam(const KRStringC& id) : KRParam(id) {}
    KRTopWindowSwitchParam(const KRTopWindowSwitchParam& other) = default;
    ~KRTopWindowSwitchParam() override = default;

    // Not owned; the record outlives the param's use.
    void setTopWindowClass(KRTopWindowClass* record) { m_class = record; }
    KRTopWindowClass* getTopWindowClass() const { return m_class; }

private:
    KRTopWindowClass* m_class = nullptr;
};
