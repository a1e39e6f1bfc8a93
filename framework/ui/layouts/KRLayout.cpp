#include "framework/ui/layouts/KRLayout.h"

KR_TYPED_DEFINE(KRLayout, KRUIComponent);
