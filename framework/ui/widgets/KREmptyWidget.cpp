/*
 * Builds a blank spacer widget, square when given a size, by fixing only its preferred key size.
 */
#include "framework/ui/widgets/KREmptyWidget.h"

KR_TYPED_DEFINE(KREmptyWidget, KRWidget);

KREmptyWidget::KREmptyWidget(int size) { setKeySize(kKRKeySize_Preferred, KRPixSize(size, size), true, true); }

KREmptyWidget::KREmptyWidget(const KREmptyWidget& other)
    : KRTyped(other), KRCounted(other), KRNativeObjectContainer(other), KRUIComponent(other), KRWidget(other) {}
