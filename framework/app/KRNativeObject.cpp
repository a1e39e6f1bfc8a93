/*
 * Defines the type data of the abstract peer root under KRTyped.
 */
#include "framework/app/KRNativeObject.h"

KR_TYPED_DEFINE_ABSTRACT(KRNativeObject, KRTyped);
