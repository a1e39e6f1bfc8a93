#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/math/KRVec2i.h"
#include "framework/native/Qt/KRUIComponent_NO.h"

// The peer of a frame: a component peer that also sizes and places the
// window by its outer frame (decorations included) and runs it modally.
// Without a widget every operation answers its neutral value: (-1, -1) for
// the size, (0, 0) for the position, -1 for a modal run.
class KRFrameBase_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    KRFrameBase_NO() = default;
    explicit KRFrameBase_NO(KRUIComponent* frame) : KRUIComponent_NO(frame) {}
    KRFrameBase_NO(const KRFrameBase_NO& other) = default;
    ~KRFrameBase_NO() override = default;

    // Resizes the client area so that the outer frame gets this size.
    void onSetFrameSize(const KRPixSize& outer);
    KRPixSize onGetFrameSize() const;
    // Qt places a window's outer frame at the point.
    void onSetFramePosition(const KRVec2i& position);
    KRVec2i onGetFramePosition() const;

    // The decorations' extra width and height, each at least 0, from the
    // outer and the client sizes. Windows without a window manager have no
    // decorations, so the arithmetic is its own function.
    static KRPixSize decorationSize(const KRPixSize& outer, const KRPixSize& client);
};
