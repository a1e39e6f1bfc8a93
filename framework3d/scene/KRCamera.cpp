#include "KRCamera.h"

#include "KRBinaryFile.h"

KRCamera::KRCamera() {
    viewDirection = centralPoint - position;
    viewDirection.normalize();
    upVector = KRVec3f(1.0f, 0.0f, 0.0f).cross(viewDirection);
}

bool KRCamera::write(KRBinaryFile& file) const {
    bool ok = file.writeVec3f(position);
    ok = file.writeVec3f(viewDirection) && ok;
    ok = file.writeVec3f(centralPoint) && ok;
    ok = file.writeVec3f(upVector) && ok;
    ok = file.writeInt(projectionMode) && ok;
    ok = file.writeFloat(fieldOfView) && ok;
    ok = file.writeFloat(orthoSize) && ok;
    ok = file.writeFloat(ratio) && ok;
    ok = file.writeFloat(nearPlane) && ok;
    return file.writeFloat(farPlane) && ok;
}

bool KRCamera::read(const KRBinaryFile& file) {
    return file.readVec3f(position) && file.readVec3f(viewDirection) && file.readVec3f(centralPoint) &&
           file.readVec3f(upVector) && file.readInt(projectionMode) && file.readFloat(fieldOfView) &&
           file.readFloat(orthoSize) && file.readFloat(ratio) && file.readFloat(nearPlane) &&
           file.readFloat(farPlane);
}
