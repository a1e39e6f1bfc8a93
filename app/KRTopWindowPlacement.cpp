#include "app/KRTopWindowPlacement.h"

#include "app/KRTopWindowContainer.h"
#include "app/KRTopWindowMgr.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <algorithm>

namespace {

int atLeastZero(int extent) { return extent < 0 ? 0 : extent; }

// The preferred extent of the content, or kStretchingExtent where the
// window inside has none of its own (a text or a list that stretches, or a
// window with nothing in it yet).
int preferredExtent(int content, int window) {
    return window <= 0 || content <= 0 ? KRTopWindowPlacement::kStretchingExtent : content;
}

}  // namespace

KRPixSize KRTopWindowPlacement::openingSize(KRUIComponent& content, const KRPixSize& wanted) {
    const KRPixSize minimum = content.getKeySize(kKRKeySize_Minimum);
    KRPixSize size = wanted;
    if (size.width <= 0 || size.height <= 0) {
        const KRPixSize preferred = content.getKeySize(kKRKeySize_Preferred);
        KRTopWindow* window = KRTopWindowMgr::getTopWindowUnder(&content);
        KRUIComponent* inside = window ? window->asComponent() : &content;
        const KRPixSize own = inside->getKeySize(kKRKeySize_Preferred);
        size = KRPixSize(preferredExtent(preferred.width, own.width), preferredExtent(preferred.height, own.height));
    }
    return KRPixSize(std::max(size.width, atLeastZero(minimum.width)),
                     std::max(size.height, atLeastZero(minimum.height)));
}

int KRTopWindowPlacement::cascadeStep() {
    KRTopWindowContainer::updateTopRowHeights();
    return KRTopWindowContainer::TOP_ROW_SIZE_ROUNDSTYLE + 8;
}

KRVec2i KRTopWindowPlacement::cascadedPosition(const KRFrame* front, const KRFrame* mainFrame, const KRPixSize& size,
                                               const KRPixRect& screen) {
    KRVec2i pos(20, 20);
    if (front) {
        const int step = cascadeStep();
        pos = front->getPosition() + KRVec2i(step, step);
    } else if (mainFrame) {
        const KRVec2i& at = mainFrame->getPosition();
        const KRPixSize& extent = mainFrame->getSize();
        pos = KRVec2i(at.x + (extent.width - size.width) / 2, at.y + (extent.height - size.height) / 2);
    }
    KRPixSize onScreen = size;
    screen.keepWhollyInside(pos, onScreen);
    return pos;
}
