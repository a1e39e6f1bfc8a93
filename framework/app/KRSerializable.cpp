/*
 * Registers the abstract serializable type and supplies its empty after-load hook.
 */
#include "framework/app/KRSerializable.h"

KR_TYPED_DEFINE_ABSTRACT(KRSerializable, KRTyped);

void KRSerializable::onAfterAllDeserialized(KRNativeFormatIO&) {}
