#pragma once

#include "framework/core/KRTyped.h"

class KRUIComponent;

// Mixed into a component that accepts data dragged from outside the
// program (files above all). The component's native peer describes the drag
// in KRCurrentDropInfo and asks these operations, which answer a drop effect:
// 0 copy, 1 move, 2 link, 3 refused. By default the application decides
// (KRApplication::onDefaultDragOver and onDefaultDrop), and it refuses.
class KRDropTargetHandler : public virtual KRTyped {
    KR_TYPED_DECLARE();

    static constexpr int kDropCopy = 0;
    static constexpr int kDropMove = 1;
    static constexpr int kDropLink = 2;
    static constexpr int kDropNone = 3;

    KRDropTargetHandler() = default;
    KRDropTargetHandler(const KRDropTargetHandler&) = default;
    KRDropTargetHandler& operator=(const KRDropTargetHandler&) = default;
    ~KRDropTargetHandler() override = default;

    // Copy.
    virtual int onDragEnter();
    virtual void onDragLeave() {}
    // The application's answer for this handler's component.
    virtual int onDragOver();
    virtual int onDrop();

    // The component this handler is part of; null when it is none.
    KRUIComponent* getUIComponent();
    const KRUIComponent* getUIComponent() const;
};
