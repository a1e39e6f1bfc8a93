#pragma once

#include "framework/ui/widgets/KRWidget.h"

// The base of the widgets that are one whole platform control.
class KRSysWidget : public virtual KRWidget {
    KR_TYPED_DECLARE();

    KRSysWidget() = default;
    KRSysWidget(const KRSysWidget& other) = default;
    ~KRSysWidget() override = default;

    // A platform control cannot be drawn inside a 3D window.
    bool canBeDrawnInWindow3D() const override;
};
