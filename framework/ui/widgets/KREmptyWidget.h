#pragma once

#include "framework/ui/widgets/KRWidget.h"

// A widget that draws nothing: a spacer whose size its user fixes.
class KREmptyWidget : public virtual KRWidget {
    KR_TYPED_DECLARE();

    KREmptyWidget() = default;
    // With a fixed preferred size of that many pixels (scaled by the UI
    // scaling factor) in both dimensions.
    explicit KREmptyWidget(int size);
    KREmptyWidget(const KREmptyWidget& other);
    ~KREmptyWidget() override = default;
};
