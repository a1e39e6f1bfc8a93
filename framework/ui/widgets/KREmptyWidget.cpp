#include "KREmptyWidget.h"

KR_TYPED_DEFINE(KREmptyWidget, KRUIComponent);

KREmptyWidget::KREmptyWidget(int size) {
    setKeySize(kKRKeySize_Preferred, KRPixSize(size, size), true, true);
}
