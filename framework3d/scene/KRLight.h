#pragma once

#include "framework/core/KRStringW.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec3f.h"

class KRBinaryFile;

// One light description: a light object's content and the scene's default
// lights. kind 2 is placed by position, kind 1 by a unit direction.
class KRLight {
public:
    KRLight();

    // The stored fields in order (lightSwitch is not stored); readers keep
    // going after a short read and answer false.
    bool write(KRBinaryFile& file) const;
    bool read(const KRBinaryFile& file);

    KRStringW name;
    bool lightSwitch = true;
    int kind = 2;
    KRVec3f position{0.0f, 0.0f, 0.0f};
    KRVec3f direction{0.0f, 0.0f, 0.0f};
    float floatA = 0.0f;
    float floatB = 0.1f;
    float floatC = 0.0f;
    KRColor4ub colorA;
    KRColor4ub colorB;
    KRColor4ub colorC;
    float floatD = 0.2f;
    float floatE = 0.3f;
};
