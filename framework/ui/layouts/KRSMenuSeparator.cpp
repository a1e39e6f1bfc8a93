#include "KRSMenuSeparator.h"

KR_TYPED_DEFINE(KRSMenuSeparator, KRSMenuComponent);
