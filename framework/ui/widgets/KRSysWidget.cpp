/*
 * Keeps widgets that are whole platform controls out of 3D windows.
 */
#include "framework/ui/widgets/KRSysWidget.h"

KR_TYPED_DEFINE(KRSysWidget, KRWidget);

bool KRSysWidget::canBeDrawnInWindow3D() const { return false; }
