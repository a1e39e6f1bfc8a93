/*
 * Stores a light object as the scene object's record, a version number and the light's fields, and
 * reads them back in that order, stopping at the first failure.
 */
#include "framework3d/scene/KRLightSO.h"

#include "framework/app/KRNativeFormatIO.h"

KR_TYPED_DEFINE(KRLightSO, KRSceneObject);

bool KRLightSO::onSerialize(KRNativeFormatIO& io) const {
    bool ok = KRSceneObject::onSerialize(io);
    ok = io.getBinaryFile().writeInt(0) && ok;
    return light.write(io.getBinaryFile()) && ok;
}

bool KRLightSO::onDeserialize(KRNativeFormatIO& io) {
    int version = 0;
    return KRSceneObject::onDeserialize(io) && io.getBinaryFile().readInt(version) && light.read(io.getBinaryFile());
}

void KRLightSO::getDescriptionString(KRStringW& out) const {
    out = KRStringW("Light: ");
    out += light.name;
}
