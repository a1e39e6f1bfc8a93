#include "KRApplication_NO.h"

KR_TYPED_DEFINE(KRApplication_NO, KRNativeObject);
