/*
 * Saves a scene's root as a plain scene object and, on load, ties it to the scene being read.
 */
#include "framework3d/scene/KRRootSO.h"

#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

KR_TYPED_DEFINE(KRRootSO, KRSceneObject);

bool KRRootSO::onSerialize(KRNativeFormatIO& io) const { return KRSceneObject::onSerialize(io); }

bool KRRootSO::onDeserialize(KRNativeFormatIO& io) {
    if (!KRSceneObject::onDeserialize(io)) {
        return false;
    }
    // The scene pointer is not saved; without a 3D reader it ends null.
    const KRNativeFormatIO_Fmk3D* reader = KRNativeFormatIO_Fmk3D::from(io);
    scene = reader != nullptr ? reader->getScene() : nullptr;
    return true;
}

void KRRootSO::getDescriptionString(KRStringW& out) const { out = KRStringW("Root:"); }
