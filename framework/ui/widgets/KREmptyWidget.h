#pragma once

#include "KRUIComponent.h"

// A widget that draws nothing: a spacer whose size its user fixes.
class KREmptyWidget : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    KREmptyWidget() = default;
    // With a fixed preferred size of that many pixels (scaled by the UI
    // scaling factor) in both dimensions.
    explicit KREmptyWidget(int size);
    KREmptyWidget(const KREmptyWidget& other) = default;
    ~KREmptyWidget() override = default;
};
