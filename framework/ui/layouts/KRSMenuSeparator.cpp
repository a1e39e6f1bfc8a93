#include "framework/ui/layouts/KRSMenuSeparator.h"

KR_TYPED_DEFINE(KRSMenuSeparator, KRSMenuComponent);
