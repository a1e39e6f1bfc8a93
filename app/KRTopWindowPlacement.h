#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/app/KRPixSize.h"
#include "framework/math/KRVec2i.h"

class KRFrame;
class KRUIComponent;

// Where and how big a top window's frame opens: at its content's preferred
// size the first time (a stretching content, whose preferred extent is
// unbounded, gets kStretchingExtent), never below the content's minimum, so
// that nothing of it is clipped; a window never placed opens cascaded from
// the window in front, or centred on the main frame when none is open.
class KRTopWindowPlacement {
public:
    // The extent a content that stretches opens at, frame included.
    static constexpr int kStretchingExtent = 400;

    // The frame size for the content (a top-window container or the window
    // itself): `wanted` when it is given (both sides positive), else the
    // content's preferred size; each side at least the content's minimum.
    static KRPixSize openingSize(KRUIComponent& content, const KRPixSize& wanted);
    // A never-placed window: one title bar's height below and to the right
    // of the frame in front; centred on the main frame when there is none;
    // (20, 20) without a main frame. Kept whole on the screen, which `size`
    // is already no larger than.
    static KRVec2i cascadedPosition(const KRFrame* front, const KRFrame* mainFrame, const KRPixSize& size,
                                    const KRPixRect& screen);
    // The distance between two cascaded windows.
    static int cascadeStep();
};
