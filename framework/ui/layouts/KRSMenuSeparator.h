#pragma once

#include "framework/ui/layouts/KRSMenuComponent.h"

// A separator line between entries.
class KRSMenuSeparator : public KRSMenuComponent {
    KR_TYPED_DECLARE();

    KRSMenuSeparator() = default;
    KRSMenuSeparator(const KRSMenuSeparator& other)
        : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other) {}
    ~KRSMenuSeparator() override = default;
};
