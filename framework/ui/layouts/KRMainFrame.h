#pragma once

#include "KRFrame.h"

// The application's main window. Its peer builds the platform main window
// once; everything else is frame behaviour. Made at (0, 0) with size
// (-1, -1), which its creator replaces.
class KRMainFrame : public virtual KRFrame {
    KR_TYPED_DECLARE();

    KRMainFrame();
    KRMainFrame(const KRMainFrame& other) = default;
    ~KRMainFrame() override = default;

    // The main-frame peer, made on the first call (its afterNew runs, then a
    // pending update).
    KRUIComponent_NO* getNativeObject() override;
};
