#pragma once

#include "framework/native/Qt/KRFrameBase_NO.h"

// The main frame's peer: builds the platform main window on its first
// update and never rebuilds, moves or re-titles it there afterwards. The
// main window keeps Qt's default window flags.
class KRMainFrame_NO : public KRFrameBase_NO {
    KR_TYPED_DECLARE();

    KRMainFrame_NO() = default;
    explicit KRMainFrame_NO(KRUIComponent* frame) : KRFrameBase_NO(frame) {}
    KRMainFrame_NO(const KRMainFrame_NO& other) = default;
    ~KRMainFrame_NO() override = default;

    void update() override;
    virtual bool onSystemWindowDestroyed() { return true; }
};
