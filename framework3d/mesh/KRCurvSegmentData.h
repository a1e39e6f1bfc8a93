#pragma once

#include "framework/math/KRVec3f.h"

// One per-segment record of a curve on a mesh. The curve never computes or
// reads these: they travel with it only so that the framework's scene file
// can store and restore them.
struct KRCurvSegmentData {
    KRVec3f firstVector;
    KRVec3f secondVector;
    int index = -1;
};
