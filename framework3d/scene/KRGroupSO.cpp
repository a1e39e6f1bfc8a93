/*
 * Stores a group exactly as its base class does and describes it with a fixed label, without the
 * user name.
 */
#include "framework3d/scene/KRGroupSO.h"

KR_TYPED_DEFINE(KRGroupSO, KRSceneObject);

bool KRGroupSO::onSerialize(KRNativeFormatIO& io) const { return KRSceneObject::onSerialize(io); }

bool KRGroupSO::onDeserialize(KRNativeFormatIO& io) { return KRSceneObject::onDeserialize(io); }

void KRGroupSO::getDescriptionString(KRStringW& out) const { out = KRStringW("Group: "); }
