#pragma once

#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

// The placeholder that shows where a dragged component would dock: a light
// grey outline at half transparency, never laid out inside and deaf to the
// mouse. It takes its key sizes and size from the moving component. It is a
// top window, standing in the layout for the one being docked (it has no
// class record, so no room layout stores it).
class KRDockGhostComp : public virtual KRUIComponent, public virtual KRTopWindow {
    KR_TYPED_DECLARE();

    KRDockGhostComp();
    KRDockGhostComp(const KRDockGhostComp& other) = default;
    ~KRDockGhostComp() override = default;

    void layout() override {}
    void onMouseEvent(KRMouseEvent&) override {}
    void onMouseMoveEvent(KRMouseEvent&) override {}
    void onMouseButtonEvent(KRMouseEvent&) override {}
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
};
