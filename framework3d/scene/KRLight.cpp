/*
 * Holds a light's starting colours and its binary record. write and read list the same fields in
 * the same order, so a change to one needs the same change in the other.
 */
#include "framework3d/scene/KRLight.h"

#include "framework/core/KRBinaryFile.h"

KRLight::KRLight() : colorA(KRColor4ub::s_WHITE), colorB(KRColor4ub::s_WHITE), colorC(KRColor4ub::s_WHITE) {}

bool KRLight::write(KRBinaryFile& file) const {
    bool ok = file.writeStringW(name);
    ok = file.writeInt(kind) && ok;
    ok = file.writeVec3f(position) && ok;
    ok = file.writeVec3f(direction) && ok;
    ok = file.writeFloat(floatA) && ok;
    ok = file.writeFloat(floatB) && ok;
    ok = file.writeFloat(floatC) && ok;
    ok = file.writeColor4ub(colorA) && ok;
    ok = file.writeColor4ub(colorB) && ok;
    ok = file.writeColor4ub(colorC) && ok;
    ok = file.writeFloat(floatD) && ok;
    return file.writeFloat(floatE) && ok;
}

bool KRLight::read(const KRBinaryFile& file) {
    // The chain stops at the first failed read: fields before it are already replaced, later ones
    // keep their values.
    return file.readStringW(name) && file.readInt(kind) && file.readVec3f(position) && file.readVec3f(direction) &&
           file.readFloat(floatA) && file.readFloat(floatB) && file.readFloat(floatC) && file.readColor4ub(colorA) &&
           file.readColor4ub(colorB) && file.readColor4ub(colorC) && file.readFloat(floatD) && file.readFloat(floatE);
}
