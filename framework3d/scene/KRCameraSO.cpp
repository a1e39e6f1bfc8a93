/*
 * Stores a camera node as the base object, an integer and the camera, and reads them back in that
 * same order.
 */
#include "framework3d/scene/KRCameraSO.h"

#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

KR_TYPED_DEFINE(KRCameraSO, KRSceneObject);

bool KRCameraSO::onSerialize(KRNativeFormatIO& io) const {
    bool ok = KRSceneObject::onSerialize(io);
    // The call precedes ok so that it runs even after a failure.
    ok = io.getBinaryFile().writeInt(0) && ok;
    return KRNativeFormatIO_Fmk3D::writeCamera(io, camera) && ok;
}

bool KRCameraSO::onDeserialize(KRNativeFormatIO& io) {
    int version = 0;
    return KRSceneObject::onDeserialize(io) && io.getBinaryFile().readInt(version) &&
           KRNativeFormatIO_Fmk3D::readCamera(io, camera);
}

void KRCameraSO::getDescriptionString(KRStringW& out) const { out = KRStringW("Camera"); }
