#pragma once

#include "KRVec3f.h"

class KRBinaryFile;

// The camera of a camera object: where it stands, where it looks and how it
// projects. Copying copies every field. Only what the scene stores of it is
// here; views, matrices and interaction are not part of the engine.
class KRCamera {
public:
    // At (0, 10, 50) looking at the origin, perspective.
    KRCamera();

    bool write(KRBinaryFile& file) const;
    bool read(const KRBinaryFile& file);

    KRVec3f position{0.0f, 10.0f, 50.0f};
    KRVec3f viewDirection;
    KRVec3f centralPoint{0.0f, 0.0f, 0.0f};
    KRVec3f upVector;
    int projectionMode = 0;
    float fieldOfView = 0.6981111f;
    float orthoSize = 10.0f;
    float ratio = 1.0f;
    float nearPlane = 0.005f;
    float farPlane = 5000.0f;
};
