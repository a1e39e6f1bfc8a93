#pragma once

#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRTopWindow.h"

// The application's main window. Its peer builds the platform main window
// once; everything else is frame behaviour. It is also a top window, so that
// the moves and resizes of its platform window reach it as window notices
// and its place can be remembered like any top window's. Made at (0, 0)
// with size (-1, -1), which its creator replaces.
class KRMainFrame : public virtual KRFrame, public virtual KRTopWindow {
    KR_TYPED_DECLARE();

    KRMainFrame();
    KRMainFrame(const KRMainFrame& other) = default;
    ~KRMainFrame() override = default;

    // One title for the platform window and the top window.
    void setTitle(KRTextResource* title);
    KRTextResource* getTitle() const { return KRFrame::getTitle(); }

    // The main-frame peer, made on the first call (its afterNew runs, then a
    // pending update).
    KRUIComponent_NO* getNativeObject() override;
};
