#pragma once

#include "KRUIComponent.h"

// The placeholder that shows where a dragged component would dock: a light
// grey outline at half transparency, never laid out inside and deaf to the
// mouse. It takes its key sizes and size from the moving component.
class KRDockGhostComp : public virtual KRUIComponent {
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
