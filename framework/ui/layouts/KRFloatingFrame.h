#pragma once

#include "framework/ui/layouts/KRFrame.h"

// The window that floats above the main window: it holds a docked-out
// component, the window of a top-window container or a pop-up's content, and
// shows and hides with that content. Made at (200, 200), 300 x 200.
class KRFloatingFrame : public virtual KRFrame {
    KR_TYPED_DECLARE();

    KRFloatingFrame();
    KRFloatingFrame(const KRFloatingFrame& other) = default;
    ~KRFloatingFrame() override = default;

    // The frame takes the child's visibility.
    void onChildVisibilityChanged(KRUIComponent* child) override;
    // A frame peer, made on the first call.
    KRUIComponent_NO* getNativeObject() override;
};
