#pragma once

#include "framework/app/KRReplayHooks.h"

// The framework's way to the program's replay recorder: the recorder of the
// moment (KRReplayMgr::s_mgr), when there is one. Stateless; installed when
// the program's library is loaded (it is linked whole wherever it is).
class KRAppReplayHooks : public KRReplayHooks {
public:
    bool isRecording() const override;
    void addLine(const KRStringC& line) override;
    // "kr.MoveMouseToUIComp(<id>)" for a widget, "kr.ShowKeyboardShortCutHit
    // (<key>, <modifiers>)" for a key event.
    KRStringC sourceLine(const KRStringC& commandId, KRTyped* source) const override;

    static KRAppReplayHooks& instance();
};
